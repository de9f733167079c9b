// Pursuit in a fight: twenty creatures around the avatar each plan a new
// path per step (the goal is a pass of them in a tenth of a 50 ms frame,
// about 1 M instructions), beside the pursuit of one; and a creature whose
// quarry is walled in, whose failed search is held to the pursuit's node
// budget (the nodes it visits are printed first).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "actors/actors.h"
#include "actors/monsters.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "engine/tqueue.h"
#include "map/gamemap.h"
#include "measure.h"
#include "objects/chunkcache.h"
#include "objects/iregobj.h"
#include "pathfinder/astar.h"
#include "schedules/combat.h"
#include "schedules/paths.h"
#include "support/world/world_fixture.h"

namespace {

enum {
    post = 310, // solid 1 x 1 x 5
    walker = 500
};

constexpr int num_fighters = 20;

struct Scene {
    Scene() {
        Ticks::use_virtual(100000);
        std::srand(3);
        w.shape(post).ztiles = 5;
        w.shape(post).tfa[0] = World_fixture::tfa0_solid;
        w.shape(walker).ztiles = 4;
        // A wide desktop window: the pursuit's cost limit grows with it.
        w.build(1280, 1024);
        Game_window *gw = w.gwin();
        mark_superchunks_read(gw->get_map());
        gw->set_scroll_corner(0, 0);
        avatar = std::make_unique<Main_actor>("", walker, 0);
        avatar->set_type_flags(move_walk);
        avatar->move(80, 60, 0);
        gw->set_main_actor(avatar.get());
        gw->set_camera_actor(avatar.get());
        // A ring of fighters 6 to 12 tiles out, with a few posts between.
        for (int i = 0; i < num_fighters; i++) {
            const int dx = (i % 5) * 3 - 6, dy = i / 5 * 3 - 12 + (i % 2);
            Monster_actor *m = fighter(80 + dx + (dx < 0 ? -4 : 4), 60 + dy, 15);
            m->set_target(avatar.get());
            chasers.push_back(m);
        }
        for (int y = 52; y <= 68; y += 4)
            place(post, 77, y);
        // The quarry of the last one stands in a closed box of posts.
        quarry = std::make_unique<Npc_actor>("", walker, 1);
        quarry->set_type_flags(move_walk);
        quarry->move(160, 100, 0);
        for (int dx = -2; dx <= 2; dx++)
            for (int dy = -2; dy <= 2; dy++)
                if (dx == -2 || dx == 2 || dy == -2 || dy == 2)
                    place(post, 160 + dx, 100 + dy);
        walled_out = fighter(120, 100, 60);
        walled_out->set_target(quarry.get());
    }
    ~Scene() {
        while (Monster_actor *m = Monster_actor::first_monster()) {
            m->set_schedule_type(Actor::stand_schedule);
            m->remove_this();
        }
        quarry->remove_this(true);
        avatar->remove_this(true);
        w.gwin()->get_tqueue()->clear();
    }
    Monster_actor *fighter(int x, int y, int intelligence) {
        auto *m = new Monster_actor("", walker, -1);
        m->set_type_flags(move_walk);
        m->set_alignment(2);
        m->set_property(Actor::intelligence, intelligence);
        m->set_property(Actor::health, 20);
        m->move(x, y, 0);
        m->set_schedule_type(Actor::combat_schedule); // bare hands: a reach of 1
        return m;
    }
    static void place(int shape, int x, int y) {
        (new Ireg_game_object(shape, 0, 0, 0))->move(x, y, 0);
    }
    static Combat_schedule *sched(Actor *a) {
        return static_cast<Combat_schedule *>(a->get_schedule());
    }
    // One step of pursuit: the target is kept, so each plans anew.
    static void chase(Monster_actor *m, Game_object *target) {
        m->set_target(target);
        sched(m)->chase_foe();
    }

    World_fixture w;
    std::unique_ptr<Main_actor> avatar;
    std::unique_ptr<Npc_actor> quarry;
    std::vector<Monster_actor *> chasers;
    Monster_actor *walled_out = nullptr;
};

Scene &scene() {
    static Scene s;
    return s;
}

// The nodes a search takes from the open set.
class Counting_client : public Monster_pathfinder_client {
public:
    using Monster_pathfinder_client::Monster_pathfinder_client;
    bool reached_goal(const Tile_position &tile, const Tile_position &goal) override {
        expanded++;
        return Monster_pathfinder_client::reached_goal(tile, goal);
    }
    int expanded = 0;
};

void print_failed_search_nodes() {
    Scene &s = scene();
    for (int budget : {Combat_schedule::pursuit_node_budget, astar_node_budget}) {
        Counting_client client(s.walled_out, 1, s.quarry.get());
        Astar path;
        path.set_node_budget(budget);
        const bool found = path.start_path(s.walled_out->get_tile(), s.quarry->get_tile(), &client);
        std::printf("failed pursuit search, budget %d: %s, %d nodes expanded\n", budget,
                    found ? "found" : "no path", client.expanded);
    }
    int found = 0;
    for (Monster_actor *m : s.chasers) {
        Counting_client client(m, 1, s.avatar.get());
        Astar path;
        found += path.start_path(m->get_tile(), s.avatar->get_tile(), &client);
    }
    std::printf("pursuits found: %d of %d\n", found, num_fighters);
}

} // namespace

int main(int argc, char **argv) {
    print_failed_search_nodes();
    measure::Case twenty;
    twenty.name = "combat/twenty_pursuits";
    twenty.work = [] {
        Scene &s = scene();
        for (Monster_actor *m : s.chasers)
            Scene::chase(m, s.avatar.get());
    };
    twenty.baseline = [] {
        Scene &s = scene();
        Scene::chase(s.chasers.front(), s.avatar.get());
    };
    twenty.baseline_name = "one_pursuit";
    twenty.goal_instructions = 1e6;
    measure::cases().push_back(std::move(twenty));

    measure::Case failed;
    failed.name = "combat/walled_in_quarry";
    failed.work = [] {
        Scene &s = scene();
        Scene::chase(s.walled_out, s.quarry.get());
    };
    failed.baseline = [] {
        Scene &s = scene();
        Scene::chase(s.chasers.front(), s.avatar.get());
    };
    failed.baseline_name = "one_pursuit";
    failed.goal_instructions = 5e6;
    measure::cases().push_back(std::move(failed));
    return measure::main(argc, argv);
}
