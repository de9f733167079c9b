// Painting characters against painting their bare frames. Sixteen actors
// stand in a 320x200 view; each call paints all of them. The baseline of
// each case is the world's plain object paint of the same frames at the same
// places, measured between the calls: the actor's own work (hand offsets,
// the weapon, status tests, waking) must stay within 15% of it.
#include <memory>
#include <vector>

#include "actors/actors.h"
#include "engine/gamewin.h"
#include "map/gamemap.h"
#include "measure.h"
#include "objects/iregobj.h"
#include "shapes/shapeinf.h"
#include "shapes/shapeman.h"
#include "shapes/shapes.h"
#include "support/world/world_fixture.h"

namespace {

enum {
    person = 500,
    sword = 510,
    actors = 16
};

// A standing figure: a rounded silhouette with runs of one colour and some
// noise, no translucent colours, as character frames mostly are.
Shape_builder::Block figure(int w, int h, unsigned seed) {
    Shape_builder::Block b = Shape_builder::Block::solid(w, h, 255, w - 1, h - 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int dx = 2 * x - w, dy = 2 * y - h;
            if (dx * dx * h * h + dy * dy * w * w > w * w * h * h)
                continue;
            seed = seed * 1103515245u + 12345u;
            b.at(x, y) = (y / 6) & 1 ? static_cast<unsigned char>(30 + y / 3)
                                     : static_cast<unsigned char>((seed >> 16) % 240);
        }
    return b;
}

// Sixteen actors and sixteen plain objects of their frames; armed actors
// hold a sword, whose bare frame the baseline paints at the hand offset.
struct Group {
    std::vector<std::unique_ptr<Npc_actor>> npcs;
    std::vector<std::unique_ptr<Ireg_game_object>> bodies, blades;
    int hand_dx = 0, hand_dy = 0;

    Group(bool armed, int first_num) {
        for (int i = 0; i < actors; ++i) {
            const int tx = 6 + (i % 4) * 9, ty = 8 + (i / 4) * 6;
            auto npc = std::make_unique<Npc_actor>("", person, first_num + i);
            npc->move(tx, ty, 0);
            npc->set_nearby(); // already in the proximity checks, as in play
            auto body = std::make_unique<Ireg_game_object>(person, 0, tx, ty);
            body->move(tx, ty, 0);
            if (armed) {
                npc->add_readied(new Ireg_game_object(sword, 0, 0, 0), 3);
                blades.push_back(std::make_unique<Ireg_game_object>(sword, 1, 0, 0));
            }
            npcs.push_back(std::move(npc));
            bodies.push_back(std::move(body));
        }
        int wf;
        npcs[0]->weapon_in_hand_offset(hand_dx, hand_dy, wf);
    }
    ~Group() {
        for (auto &b : bodies)
            b->remove_this(true);
        for (auto &n : npcs)
            n->remove_this(true);
    }
    void paint_actors() {
        for (auto &n : npcs)
            n->paint();
    }
    void paint_bare() {
        for (size_t i = 0; i < bodies.size(); ++i) {
            bodies[i]->paint();
            if (blades.empty())
                continue;
            int x, y;
            Game_singletons::gwin->get_shape_location(bodies[i].get(), x, y);
            if (Shape_frame *f = blades[i]->get_shape())
                f->paint_rle(shape_paint_buffer, x + hand_dx, y + hand_dy);
        }
    }
};

// The shape manager is one per run: one world holds both groups.
struct Scene {
    World_fixture w;
    std::unique_ptr<Group> plain, armed;

    Scene() {
        for (int f = 0; f < 4; ++f)
            w.shape(person).rle.push_back(figure(24, 40, 7 + f));
        for (int f = 0; f < 4; ++f)
            w.shape(sword).rle.push_back(figure(6, 18, 3 + f));
        w.build();
        mark_superchunks_read(w.gwin()->get_map());
        Shape_info &pinfo = w.sman()->get_info(person);
        for (int f = 0; f < 32; ++f)
            pinfo.set_weapon_offset(f, 12, 20);
        w.sman()->get_info(sword).set_weapon_offset(1, 20, 14);
        set_weapon_damage(w.sman(), sword, 5);
        plain = std::make_unique<Group>(false, 1);
        armed = std::make_unique<Group>(true, 1 + actors);
    }
    ~Scene() {
        armed.reset();
        plain.reset();
    }
};

Scene &scene() {
    static Scene s;
    return s;
}

void add(const char *name, Group *g) {
    measure::Case c;
    c.name = name;
    c.work = [g] { g->paint_actors(); };
    c.baseline = [g] { g->paint_bare(); };
    c.baseline_name = "bare_frame";
    c.goal_ratio = 1.15;
    c.items = actors;
    measure::cases().push_back(std::move(c));
}

} // namespace

int main(int argc, char **argv) {
    add("ActorPaint", scene().plain.get());
    add("ActorPaintWithWeapon", scene().armed.get());
    return measure::main(argc, argv);
}
