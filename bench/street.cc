// Street maintenance's searches: an NPC with ten signs in reach, each walled
// in, tries an attempt (which gives up after a few capped searches) beside
// one successful search for a sign in the open 15 tiles away. The goal is
// the attempt within 5 times the successful search.
#include <cstdlib>
#include <memory>

#include "actors/actions.h"
#include "actors/actors.h"
#include "engine/gameclk.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "map/gamemap.h"
#include "measure.h"
#include "objects/chunkcache.h"
#include "objects/iregobj.h"
#include "schedules/basic.h"
#include "schedules/paths.h"
#include "support/world/world_fixture.h"

namespace {

enum {
    post = 310, // solid 1 x 1 x 5
    sign = 526, // worked by day
    walker = 500
};

struct Scene {
    Scene() {
        Ticks::use_virtual(100000);
        for (int s : {post, sign}) {
            w.shape(s).ztiles = 5;
            w.shape(s).tfa[0] = World_fixture::tfa0_solid;
        }
        w.shape(walker).ztiles = 4;
        w.build();
        mark_superchunks_read(w.gwin()->get_map());
        w.gwin()->set_scroll_corner(0, 0);
        w.gwin()->get_clock()->set_time(0, 10, 0);
        // Ten signs in post boxes around the NPC at (30, 30).
        for (int i = 0; i < 10; i++) {
            const int cx = 14 + 7 * (i % 5), cy = i < 5 ? 18 : 42;
            for (int dx = -2; dx <= 2; dx++)
                for (int dy = -2; dy <= 2; dy++)
                    if (dx == -2 || dx == 2 || dy == -2 || dy == 2)
                        place(post, cx + dx, cy + dy);
            place(sign, cx, cy);
        }
        npc = std::make_unique<Npc_actor>("", walker, 1);
        npc->set_type_flags(move_walk);
        npc->move(30, 30, 0);
        sched = std::make_unique<Wait_schedule>(npc.get());
    }
    ~Scene() {
        sched.reset();
        npc->remove_this(true);
    }
    void place(int shape, int x, int y) { (new Ireg_game_object(shape, 0, 0, 0))->move(x, y, 0); }
    World_fixture w;
    std::unique_ptr<Npc_actor> npc;
    std::unique_ptr<Wait_schedule> sched;
};

Scene &scene() {
    static Scene s;
    return s;
}

} // namespace

int main(int argc, char **argv) {
    measure::Case c;
    c.name = "street_maintenance/ten_walled_in";
    c.work = [] {
        Scene &s = scene();
        // A fresh schedule: no pause after the last attempt's failures.
        s.sched = std::make_unique<Wait_schedule>(s.npc.get());
        if (s.sched->try_street_maintenance())
            std::abort();
    };
    c.baseline = [] {
        Scene &s = scene();
        Actor_pathfinder_client client(s.npc.get(), 1);
        std::unique_ptr<Path_walking_actor_action> path(
            Path_walking_actor_action::plan_route({30, 30, 0}, {45, 30, 0}, &client));
        if (!path)
            std::abort();
    };
    c.baseline_name = "one_search_15_tiles";
    c.goal_ratio = 5;
    measure::cases().push_back(std::move(c));
    return measure::main(argc, argv);
}
