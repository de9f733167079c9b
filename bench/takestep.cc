// One walking step of a character: an NPC steps back and forth between two
// tiles of open ground in view, inside a chunk and across a chunk border,
// among 30 other objects in each chunk, and in a chunk of its own. The
// baseline moves a plain object of the same shape between the same tiles
// without any step test, so the ratio is the cost of the step's tests over
// the relinking that every move pays (most of it the chunk's paint order).
// Reports steps per second; `scripts/bench --callgrind takestep` counts
// instructions per step against the goal of 1.5 k, once the walk has gone
// on for a few steps (the chunks then know what the walker's area meets).
#include <cstdlib>
#include <memory>

#include "actors/actors.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "map/gamemap.h"
#include "measure.h"
#include "objects/chunkcache.h"
#include "objects/chunks.h"
#include "objects/iregobj.h"
#include "support/world/world_fixture.h"

namespace {

enum {
    rock = 310, // solid 1 x 1 x 2
    walker = 500
};

struct Scene {
    Scene() {
        Ticks::use_virtual(0);
        auto &r = w.shape(rock);
        r.ztiles = 2;
        r.tfa[0] = World_fixture::tfa0_solid;
        w.shape(walker).ztiles = 4;
        w.shape(walker).rle.assign(64, World_fixture::box(16, 24));
        w.build();
        // Rocks along the north half of chunks (0, 0) and (1, 0): the
        // walkers keep to rows 10 and 11.
        for (int cx = 0; cx < 2; cx++)
            for (int i = 0; i < 30; i++)
                (new Ireg_game_object(rock, 0, 0, 0))
                    ->move(cx * 16 + i % 15, 1 + 2 * (i / 15) + (i % 2) * 4, 0);
        npc = std::make_unique<Npc_actor>("", walker, 1);
        npc->set_type_flags(move_walk);
        npc->move(5, 10, 0);
        // Both walking frames read now, not in the first measured step.
        for (int f : {33, 49}) {
            npc->set_frame(f);
            npc->get_shape();
        }
        plain = std::make_unique<Ireg_game_object>(walker, 0, 0, 0);
        plain->move(5, 11, 0);
        w.gwin()->get_map()->get_chunk(0, 0)->need_cache();
        w.gwin()->get_map()->get_chunk(1, 0)->need_cache();
    }
    ~Scene() {
        npc->remove_this(true);
        plain->remove_this(true);
    }
    World_fixture w;
    std::unique_ptr<Npc_actor> npc;
    std::unique_ptr<Ireg_game_object> plain;
};

Scene &scene() {
    static Scene s;
    return s;
}

void add(const char *name, int x0, int x1) {
    measure::Case c;
    c.name = name;
    c.work = [x0, x1] {
        Npc_actor *npc = scene().npc.get();
        int x = npc->get_tile().tx == x0 ? x1 : x0;
        if (!npc->take_step(Tile_position(x, 10, 0), x == x1 ? 49 : 33))
            std::abort();
    };
    c.baseline = [x0, x1] {
        Ireg_game_object *obj = scene().plain.get();
        obj->move(obj->get_tile().tx == x0 ? x1 : x0, 11, 0);
    };
    c.baseline_name = "plain_move";
    c.goal_instructions = 1500;
    c.items = 1;
    c.warmup_calls = 3;
    measure::cases().push_back(std::move(c));
}

} // namespace

int main(int argc, char **argv) {
    add("take_step/in_chunk", 5, 6);
    add("take_step/chunk_border", 15, 16);
    add("take_step/chunk_of_its_own", 37, 38);
    return measure::main(argc, argv);
}
