// Chairs: sitting down, eating, desk work and eating at the inn.
#include "schedules/sit.h"
#include "base/random.h"

#include <algorithm>
#include <cstdlib>

#include "actors/actors.h"
#include "engine/gamewin.h"
#include "objects/chunks.h"
#include "schedules/screen.h"
#include "shapes/shapeinf.h"
#include "usecode/ucmachine.h"

namespace {
// The tile beside a chair, by its frame: north, east, south or west.
const int sit_offsets[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};

signed char pose(int base, int n) {
    return static_cast<signed char>(base + n);
}

// The two frames of sitting down, pose 11 and then pose 10, which is the one the schedules test
// for as seated. A chair of frame 2 faces base 16 and gives frames 27 and 26.
struct Sit_frames {
    signed char f[2];
    explicit Sit_frames(Game_object *chair) {
        const int base = Sit_actor_action::facing_frame(chair);
        f[0] = pose(base, 11);
        f[1] = pose(base, 10);
    }
};

bool shows(Actor *actor, int pose_num) {
    return (actor->get_framenum() & 0xf) == pose_num;
}
} // namespace

// An object that is inside another or has no valid position counts as gone. The handle is emptied
// as well, so later calls do not find it again.
Game_object *in_world(Object_handle<> &h) {
    Game_object *obj = h.get();
    if (obj && (obj->is_pos_invalid() || obj->get_owner())) {
        h.reset();
        obj = nullptr;
    }
    return obj;
}

const int Sit_actor_action::chair_shapes[3] = {873, 292, 283};

// The chair's frame decides the side: a chair of frame 1 at (50, 60) is sat on from (51, 60).
Tile_position Sit_actor_action::sit_position(Game_object *chair) {
    const Tile_position t = chair->get_tile();
    const int *off = sit_offsets[chair->get_framenum() % 4];
    return t.moved(off[0], off[1]);
}

int Sit_actor_action::facing_frame(Game_object *chair) {
    // Chairs have four directions and base_frame takes eight, hence the doubling: chair frame 1
    // becomes direction 2, base 48.
    return Schedule::base_frame(2 * (chair->get_framenum() % 4));
}

// The chair's tile and the seat are recorded now, so that next_step can tell whether the chair was
// moved during the walk.
Sit_actor_action::Sit_actor_action(Game_object *ch, Actor *actor)
    : Frames_actor_action(Sit_frames(ch).f, 2, 200), chair(ch), chairloc(ch->get_tile()),
      sitloc(sit_position(ch)) {}

// A seat is taken if another actor there is seated or sitting down. Otherwise the actor's own
// presence must not count as an obstacle, so standing on the tile already is accepted before the
// test for blocking.
bool Sit_actor_action::is_occupied(const Tile_position &sitloc, Actor *actor) {
    Actor_vector sitters;
    Game_object::find_nearby_actors_at(sitters, sitloc, c_any, 0, 8);
    for (Actor *other : sitters)
        if (other != actor && (shows(other, 10) || shows(other, 11)))
            return true;
    if (actor->get_tile() == sitloc)
        return false;
    Tile_position t = sitloc;
    return Map_chunk::is_blocked(t, actor->get_info().get_3d_height(), 32);
}

int Sit_actor_action::next_step(Actor *actor) {
    // The seat is checked again on arrival, because it may have been taken or moved since
    // set_action chose it. Once the first frame has been shown, the rest run without a check.
    if (index == 0) {
        if (is_occupied(sitloc, actor))
            return 0;
        Game_object *ch = in_world(chair);
        if (!ch || ch->get_tile() != chairloc) {
            actor->say_from_range(2800, 2804);
            return 0;
        }
    }
    return Frames_actor_action::next_step(actor);
}

// Without a chair it takes the first free one from the list of chairs within 24 tiles. A chair
// that was passed in but is occupied means failure, with no substitute. The store is emptied
// first, so it holds a chair only on success.
bool Sit_schedule::set_action(Actor *actor, Game_object *chair, int delay, Object_handle<> *store) {
    if (store)
        store->reset();
    if (!chair) {
        Object_vector chairs;
        actor->find_closest_list(chairs, Sit_actor_action::chair_shapes, 3, 24);
        for (Game_object *c : chairs)
            if (!Sit_actor_action::is_occupied(c, actor)) {
                chair = c;
                break;
            }
    } else if (Sit_actor_action::is_occupied(chair, actor)) {
        chair = nullptr;
    }
    if (!chair)
        return false;
    start_walk_sequence(actor, Sit_actor_action::sit_position(chair),
                        new Sit_actor_action(chair, actor), false, delay);
    if (store)
        *store = chair;
    return true;
}

void Sit_schedule::next_step() {
    Game_object *ch = in_world(chair);
    if (ch && shows(npc, 10) && npc->get_tile().distance(ch->get_tile()) <= 1) {
        // A party member seated on a bench may set off the journey script, and the flag limits
        // this to one attempt.
        if (ch->get_shapenum() == bench_shape && !departure_tried) {
            departure_tried = 1;
            Actor *party[16];
            const int n = gwin->get_party(party, false);
            // Starts false for an NPC outside the party, which skips the loop; otherwise the first
            // member not seated ends it.
            bool all_seated = npc->get_flag(Actor::in_party);
            for (int i = 0; i < n && all_seated; i++)
                all_seated = shows(party[i], 10);
            Object_vector journey;
            if (all_seated && !gwin->get_moving_barge() &&
                ch->find_nearby(journey, journey_shape, 24, 0) > 0 && ucmachine)
                ucmachine->call_usecode(1588, gwin->get_main_actor(), 1);
        }
        return;
    }
    // The first attempt starts at once; after having sat, the NPC waits 2 to 5 seconds before
    // sitting down again. A failed attempt is repeated after 5 seconds.
    const int delay = sat ? 2000 + random_below(3000) : 0;
    if (set_action(npc, ch, delay, &chair))
        sat = 1;
    else
        npc->start(200, 5000);
}

void Desk_schedule::next_step() {
    if (!in_world(chair)) {
        ensure_standing(npc);
        static const int desks[2] = {283, 407};
        static const int chairs[2] = {873, 292};
        Game_object *desk = npc->find_closest(desks, 2, 24);
        // The search starts from the desk, not from the NPC, so that the chair found is one near
        // the desk.
        Game_object *ch = desk ? desk->find_closest(chairs, 2, 24) : nullptr;
        if (!ch) {
            npc->start(200, 5000);
            return;
        }
        chair = ch;
    }
    if (!shows(npc, 10)) {
        if (Sit_schedule::set_action(npc, chair.get(), 0)) {
            npc->start(250, 0);
        } else {
            // Forgetting the chair makes the next step look for a desk and chair afresh.
            chair.reset();
            npc->start(200, 5000);
        }
        return;
    }
    const int base = npc->get_framenum() & 0x30;
    // Up, then down again: at base 48 the frames are 48, 59 and 58. Ending on pose 10 matters,
    // since the next step would otherwise send the NPC to sit down anew.
    const signed char work[3] = {pose(base, 0), pose(base, 11), pose(base, 10)};
    npc->replace_action(new Frames_actor_action(work, 3, 200));
    npc->start(250, 10000 + random_below(5000));
}

void Eat_at_inn_schedule::next_step() {
    if (!shows(npc, 10) && !Sit_schedule::set_action(npc)) {
        npc->start(250, 5000);
        return;
    }
    Object_vector foods;
    npc->find_nearby(foods, food_shape, 2, 0);
    // The test also protects the search below, which has no element to return for an empty list.
    if (!foods.empty()) {
        const Tile_position pos = npc->get_tile();
        Game_object *food =
            *std::min_element(foods.begin(), foods.end(), [&pos](Game_object *a, Game_object *b) {
                return a->get_tile().distance(pos) < b->get_tile().distance(pos);
            });
        // One time in five the nearest food is eaten. Its rectangle is taken before the removal,
        // while the object still has a place on the screen.
        if (random_below(5) == 0) {
            Rectangle r = gwin->get_shape_rect(food);
            r.enlarge(5);
            gwin->add_dirty(r);
            food->remove_this();
        }
        if (random_below(4))
            npc->say_from_range(1061, 1064);
    } else if (random_below(4)) {
        npc->say_from_range(1056, 1060);
    }
    npc->start(250, 5000 + random_below(12000));
}
