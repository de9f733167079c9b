/*
 * Runs a tailor's round as a state machine: handle the bale, spin, weave, cut the cloth on a
 * table, carry the garment to the wares and thin out the surplus. Each call of next_step does one
 * state, gives the NPC an action where it can and starts the timer for the next call. The spindle
 * and cloth live in handles across calls and are checked anew at the start of each one, since they
 * may be taken away meanwhile. From the loom to the garment's pickup, a missing loom, table or
 * cloth sends the round back to its beginning.
 */
#include <algorithm>

#include "actors/actions.h"
#include "actors/actors.h"
#include "base/random.h"
#include "engine/game.h"
#include "map/gamemap.h"
#include "objects/chunks.h"
#include "objects/iregobj.h"
#include "schedules/crafts.h"
#include "schedules/sit.h"
#include "shapes/shapeinf.h"
#include "shapes/shapeman.h"

using namespace Craft;

namespace {

bool second_part() {
    return Game::get_game_type() == SECOND_GAME_PART;
}

// A random frame of the shape; shapes of 0 or 1 frames give frame 0.
int random_frame(int shapenum) {
    // Without a shape manager the count is taken as 0, which leads to frame 0.
    int n =
        Game_singletons::sman ? Game_singletons::sman->get_shapes().get_num_frames(shapenum) : 0;
    return n > 1 ? random_below(n) : 0;
}

// One tile east and two north of the table's own tile; the tailor stands here at both the work
// table and the wares table.
Tile_position table_approach(Game_object *table) {
    return offset(table->get_tile(), 1, -2);
}

// Makes an object of the shape on a free tile beside `by` and has the NPC
// pick it up; its frame is drawn from the first `frames` once there is room.
void make_for_pickup(Actor *npc, Game_object *by, int shape, int frames, Object_handle<> &made) {
    // A missing `by` gives the same -1 as a failed search, so both leave without making anything.
    // The caller moves to its next state all the same and must cope with an empty handle.
    Tile_position spot =
        by ? Map_chunk::find_spot(by->get_tile(), 1, shape, 0, 0) : Tile_position(-1, -1, -1);
    if (spot.tx == -1)
        return;
    // The release takes the new object out of its unique_ptr; from here on `made` is how the
    // schedule finds it again in later states.
    Game_object *obj =
        Game_singletons::gmap->create_ireg_object(shape, frames > 1 ? random_below(frames) : 0)
            .release();
    made = obj;
    obj->move(spot.tx, spot.ty, spot.tz);
    mark_dirty(obj);
    npc->replace_action(new Pickup_actor_action(obj, 250));
}

} // namespace

// The handles end with the schedule, so this is the last point from which a spindle or cloth that
// was never placed can be reached.
Sew_schedule::~Sew_schedule() {
    free_if_unplaced(spindle);
    free_if_unplaced(cloth);
}

void Sew_schedule::next_step() {
    // Work pieces taken into some container are no longer the tailor's.
    forget_if_taken(cloth, npc);
    forget_if_taken(spindle, npc);
    // The delay stays at 100 for the states that break out of the switch. States 1 and 2 return
    // early with a 2.5 second wait of their own when furniture is missing, and keep their state to
    // try again.
    int delay = 100;
    switch (state) {
        case 0: {
            // Clears what a broken-off round left behind, both through the handles and in the
            // NPC's belongings, before new pieces are made.
            remove(spindle);
            remove(cloth);
            npc->remove_quantity(2, spindle_shape, c_any, c_any);
            npc->remove_quantity(2, cloth_shape, c_any, c_any);
            Game_object *b = closest(npc, bale_shape);
            bale = b;
            if (b) {
                // The bale is picked up and put down where it was: its tile is read now, while it
                // still lies there. Without a bale or a route the round simply goes on.
                if (Actor_action *walk = walk_to(npc, b->get_tile()))
                    npc->replace_action(
                        new Sequence_actor_action(walk, new Pickup_actor_action(b, 250),
                                                  new Pickup_actor_action(b, b->get_tile(), 250)));
            }
            state = 1;
            break;
        }
        case 1: {
            Game_object *c = closest(npc, chair_shape);
            chair = c;
            // The null test has to come first, because set_action takes a null chair as a request
            // to look for one itself.
            if (!c || !Sit_schedule::set_action(npc, c, 0, nullptr)) {
                npc->start(250, 2500);
                return;
            }
            state = 2;
            break;
        }
        case 2: {
            Game_object *wheel = closest(npc, spinwheel_shape);
            spinwheel = wheel;
            if (!wheel) {
                npc->start(250, 2500);
                return;
            }
            npc->replace_action(new Object_animate_actor_action(wheel, 8, 200));
            state = 3;
            break;
        }
        case 3: {
            make_for_pickup(npc, on_map(spinwheel), spindle_shape, 1, spindle);
            state = 4;
            break;
        }
        case 4: {
            // The spindle is used up here, before the weaving starts.
            remove(spindle);
            Game_object *l = closest(npc, loom_shape);
            loom = l;
            if (!l) {
                state = 0;
                break;
            }
            // The weaver stands one tile west of the loom. If there is no route the animation is
            // left out, but state 5 still follows and makes the cloth.
            if (Actor_action *walk = walk_to(npc, offset(l->get_tile(), -1, 0)))
                npc->replace_action(
                    new Sequence_actor_action(walk, new Face_pos_actor_action(l, 250),
                                              new Object_animate_actor_action(l, 4, 200)));
            state = 5;
            break;
        }
        case 5: {
            make_for_pickup(npc, on_map(loom), cloth_shape, 2, cloth);
            state = 6;
            break;
        }
        case 6: {
            // The cloth is read straight from its handle, as the tailor may be carrying it; state
            // 8 instead needs it lying on the map.
            Game_object *table = closest(npc, work_table_shape), *c = cloth.get();
            work_table = table;
            if (!table || !c) {
                state = 0;
                break;
            }
            // The cloth goes to the middle of the table top: a footprint of 4 by 2 tiles at (100,
            // 40) gives (102, 41), at the table's lift plus its height.
            Rectangle foot = table->get_footprint();
            Tile_position spot =
                offset(Tile_position(foot.x + foot.w / 2, foot.y + foot.h / 2,
                                     table->get_lift() + table->get_info().get_3d_height()),
                       0, 0);
            if (Actor_action *walk = walk_to(npc, table_approach(table)))
                npc->replace_action(
                    new Sequence_actor_action(walk, new Face_pos_actor_action(table, 250),
                                              new Pickup_actor_action(c, spot, 250)));
            state = 7;
            break;
        }
        case 7: {
            // Anything but shears is cleared from the hand first. Shears lying within 3 tiles are
            // then used before a new pair is made.
            Game_object *held = npc->get_readied(3);
            if (held && held->get_shapenum() != shears_shape)
                clear_spot(npc, 3);
            if (!npc->get_readied(3)) {
                Object_vector found;
                Game_object::find_nearby_at(found, npc->get_tile(), shears_shape, 3, 0);
                Game_object *shears = nullptr;
                if (!found.empty()) {
                    shears = found[0];
                    // The screen must be marked while the shears still have a place on the map.
                    // They are removed with true because the object itself is readied next.
                    mark_dirty(shears);
                    shears->remove_this(true);
                } else
                    shears = gmap->create_ireg_object(shears_shape, 0).release();
                // Shears that do not fit the hand go into the NPC's belongings, so they still have
                // an owner.
                if (!npc->ready_in_spot(shears, 3, false, true))
                    npc->add(shears, true);
            }
            sew_count = 0;
            state = 8;
            break;
        }
        case 8: {
            Game_object *c = on_map(cloth);
            if (!c) {
                state = 0;
                break;
            }
            unsigned char frames[Actor::max_attack_frames];
            int cnt = npc->get_attack_frames(shears_shape, false, npc->get_direction(c), frames);
            signed char cut[Actor::max_attack_frames];
            for (int i = 0; i < cnt; i++)
                cut[i] = static_cast<signed char>(frames[i]);
            npc->replace_action(new Frames_actor_action(cut, cnt, 200));
            // This state runs five times. The first cut leaves the cloth as it is, cuts two to
            // four (old = 1 to 3) give it a random frame, and the fifth brings sew_count to 5 and
            // makes the garment.
            int old = sew_count++;
            if (old >= 1 && old <= 3)
                c->change_frame(random_frame(cloth_shape));
            if (sew_count == 5) {
                mark_dirty(c);
                // The tile is saved before the removal, as the object is put back there after its
                // change of shape. It stays the same object, so the cloth handle now refers to the
                // garment.
                Tile_position t = c->get_tile();
                c->remove_this(true);
                int shape = second_part()     ? garment_second
                            : random_below(2) ? garment_a
                                              : garment_b;
                c->set_shape(shape, random_frame(shape));
                c->move(t.tx, t.ty, t.tz);
                state = 9;
            }
            break;
        }
        case 9: {
            Game_object *c = on_map(cloth);
            if (!c) {
                state = 0;
                break;
            }
            // With shears in hand, the garment is picked up first and the shears are laid on the
            // tile it leaves. That tile is read while the garment still lies on it.
            Game_object *held = npc->get_readied(3);
            if (!held)
                npc->replace_action(new Pickup_actor_action(c, 250));
            else
                npc->replace_action(
                    new Sequence_actor_action(new Pickup_actor_action(c, 250),
                                              new Pickup_actor_action(held, c->get_tile(), 250)));
            state = 10;
            break;
        }
        case 10: {
            state = 11;
            Game_object *c = cloth.get();
            if (!c)
                break;
            Game_object *table = closest(npc, wares_table_shape);
            wares_table = table;
            if (!table)
                remove(cloth);
            else {
                Rectangle foot = table->get_footprint();
                // A random tile of the table top; the lower bound of 1 keeps random_below from
                // being called with 0 for an empty footprint.
                Tile_position spot =
                    offset(Tile_position(foot.x + random_below(std::max(foot.w, 1)),
                                         foot.y + random_below(std::max(foot.h, 1)),
                                         table->get_lift() + table->get_info().get_3d_height()),
                           0, 0);
                if (Actor_action *walk = walk_to(npc, table_approach(table)))
                    npc->replace_action(
                        new Sequence_actor_action(walk, new Pickup_actor_action(c, spot, 250)));
            }
            // Lets go of the garment, which would otherwise be removed as leftover cloth by state
            // 0 or on_end. The queued action has its own pointer to it.
            cloth.reset();
            break;
        }
        case 11: {
            state = 0;
            Object_vector garments;
            if (second_part())
                Game_object::find_nearby_at(garments, npc->get_tile(), garment_second, 4, 0);
            else {
                Game_object::find_nearby_at(garments, npc->get_tile(), garment_a, 4, 0);
                Game_object::find_nearby_at(garments, npc->get_tile(), garment_b, 4, 0);
            }
            // One garment at random goes once more than five lie within 4 tiles. As a round makes
            // at most one, this keeps the wares from piling up.
            if (garments.size() > 5) {
                Game_object *extra = garments[random_below(static_cast<int>(garments.size()))];
                mark_dirty(extra);
                extra->remove_this();
            }
            break;
        }
        default:
            state = 0;
            break;
    }
    npc->start(250, delay);
}

// Empties the hand and removes the unfinished cloth. Cloth without an owner lies in the world, so
// its place is marked for repainting before it goes; the spindle is left to the destructor.
void Sew_schedule::on_end(int) {
    if (npc->get_readied(3))
        clear_spot(npc, 3);
    if (Game_object *c = cloth.get()) {
        if (!c->get_owner())
            mark_dirty(c);
    }
    remove(cloth);
}
