/*
 * Runs a baker's round as a state machine: each next_step handles one state, usually queues an
 * action, and restarts the NPC after a delay. The round goes from flour to a worktable, kneads
 * dough there, empties the oven onto a display table and then puts the new dough in. What goes
 * into the oven in state 7 comes out in state 4 of the following round, so two handles are needed.
 * The handles are tested again in the states that use them, because objects can vanish between
 * steps.
 */
#include <algorithm>

#include "actors/actions.h"
#include "actors/actors.h"
#include "base/random.h"
#include "engine/game.h"
#include "map/gamemap.h"
#include "objects/iregobj.h"
#include "schedules/crafts.h"
#include "shapes/shapeinf.h"

using namespace Craft;

namespace {

bool second_part() {
    return Game::get_game_type() == SECOND_GAME_PART;
}

// A random tile of the object's footprint on top of it.
Tile_position random_top_tile(Game_object *table) {
    // An empty footprint still counts as one tile here, so random_below gets at least 1.
    Rectangle foot = table->get_footprint();
    Tile_position t(foot.x + random_below(std::max(foot.w, 1)),
                    foot.y + random_below(std::max(foot.h, 1)),
                    table->get_lift() + table->get_info().get_3d_height());
    return offset(t, 0, 0);
}

} // namespace

// State 2 releases new dough from its owner before the queued action has put it down, so dough
// that never got a place is left to the schedule.
Bake_schedule::~Bake_schedule() {
    free_if_unplaced(dough);
    free_if_unplaced(dough_in_oven);
}

void Bake_schedule::on_end(int) {
    remove(dough);
    remove(dough_in_oven);
}

// Dropping the handle lets the null tests in the states notice the loss. The test of obj keeps a
// null argument from matching an empty handle.
void Bake_schedule::on_object_removed(Game_object *obj) {
    if (obj && obj == dough.get())
        dough.reset();
    else if (obj && obj == dough_in_oven.get())
        dough_in_oven.reset();
}

void Bake_schedule::next_step() {
    // Dough taken into some container is no longer the baker's.
    forget_if_taken(dough, npc);
    forget_if_taken(dough_in_oven, npc);
    int delay = 100;
    switch (state) {
        // The three frames gather in one list, so each find has the same chance. State 2 is set
        // first: with no flour, or no way to it, the baker goes straight on to the dough.
        case 0: {
            Object_vector found;
            for (int frame : {0, 13, 14})
                Game_object::find_nearby_at(found, npc->get_tile(), flour_shape, 24, 0, c_any,
                                            frame);
            state = 2;
            if (found.empty())
                break;
            Game_object *flour = found[random_below(static_cast<int>(found.size()))];
            flourbag = flour;
            if (Actor_action *walk = walk_to(npc, flour->get_tile())) {
                npc->replace_action(walk);
                state = 1;
            }
            break;
        }
        // The bag may have gone during the walk; the search then starts again.
        case 1: {
            Game_object *flour = on_map(flourbag);
            if (!flour) {
                state = 0;
                break;
            }
            npc->change_frame(facing_frame(npc->get_direction(flour), 11));
            if (flour->get_framenum() != 0)
                flour->change_frame(0);
            state = 2;
            delay = 750;
            break;
        }
        case 2: {
            Game_object *a = closest(npc, worktable_a), *b = closest(npc, worktable_b);
            Game_object *table = b;
            // The nearer table wins; at equal distance, or when only one kind is found, b is kept
            // unless it is missing.
            if (a && (!b || a->get_tile().distance(npc->get_tile()) <
                                b->get_tile().distance(npc->get_tile())))
                table = a;
            worktable = table;
            if (!table) {
                state = 0;
                delay = 2500;
                break;
            }
            Tile_position spot = random_top_tile(table);
            // The walk aims at lift 0 while spot keeps the lift of the table top, where the dough
            // is to be put.
            Actor_action *walk = walk_to(npc, Tile_position(spot.tx, spot.ty, 0));
            if (!walk) {
                state = 0;
                delay = 2500;
                break;
            }
            // The handle holds one piece of dough, so a leftover from an interrupted round goes
            // before it is overwritten.
            remove(dough);
            Game_object *d =
                second_part()
                    ? gmap->create_ireg_object(dough_shape_second, dough_frame_second).release()
                    : gmap->create_ireg_object(dough_shape_first, 0).release();
            dough = d;
            npc->replace_action(
                new Sequence_actor_action(walk, new Pickup_actor_action(d, spot, 250)));
            state = 3;
            break;
        }
        case 3: {
            Game_object *d = dough.get();
            if (!d) {
                state = 2;
                delay = 2500;
                break;
            }
            int f = facing_frame(npc->get_direction(d), 0);
            // Two arm frames alternate, and after each bout of kneading the dough moves on to its
            // next frame: 1 then 2, or 17 then 18 in the second part.
            signed char knead[2] = {static_cast<signed char>(f + 3), static_cast<signed char>(f)};
            bool second = second_part();
            npc->replace_action(new Sequence_actor_action(
                new Frames_actor_action(knead, 2, 500), frame_of(second ? 17 : 1, d, 250),
                new Frames_actor_action(knead, 2, 500), frame_of(second ? 18 : 2, d, 250)));
            state = 4;
            break;
        }
        case 4: {
            // Filled by state 7 of an earlier round. In the first round it is empty and the baker
            // skips to fetching the dough.
            Game_object *baked = dough_in_oven.get();
            if (!baked) {
                state = 6;
                break;
            }
            Game_object *ov = closest(npc, oven_shape);
            oven = ov;
            if (!ov) {
                remove(dough_in_oven);
                state = 2;
                delay = 2500;
                break;
            }
            // Marked before and after the change, since the old and the new shape need not cover
            // the same area.
            mark_dirty(baked);
            baked->set_shape(baked_shape, random_below(7));
            mark_dirty(baked);
            Actor_action *take = new Pickup_actor_action(baked, 250);
            Actor_action *walk = walk_to(npc, offset(ov->get_tile(), 1, 1));
            // Without a way to the oven the pickup is queued alone.
            npc->replace_action(walk ? new Sequence_actor_action(walk, take) : take);
            state = 5;
            break;
        }
        case 5: {
            Game_object *item = dough_in_oven.get();
            if (!item) {
                state = 0;
                delay = 2500;
                break;
            }
            Game_object *table = closest(npc, display_shape);
            displaytable = table;
            if (!table) {
                remove(dough_in_oven);
                state = 0;
                delay = 2500;
                break;
            }
            // The first five pieces are put on the table. From the sixth on the baker still walks
            // there, but the piece is removed, so the table does not fill up.
            baked_count++;
            Actor_action *walk = walk_to(npc, table->get_tile());
            Tile_position spot = random_top_tile(table);
            if (!walk)
                item->remove_this();
            else if (baked_count < 6)
                npc->replace_action(
                    new Sequence_actor_action(walk, new Pickup_actor_action(item, spot, 250)));
            else {
                npc->replace_action(walk);
                item->remove_this();
            }
            // Letting go of the handle leaves a displayed piece in the world when on_end clears
            // up.
            dough_in_oven.reset();
            state = 6;
            break;
        }
        case 6: {
            Game_object *d = dough.get();
            // The oven is looked for only while there is dough to put into it.
            Game_object *ov = d ? closest(npc, oven_shape) : nullptr;
            oven = ov;
            if (!d || !ov) {
                state = 0;
                delay = 2500;
                break;
            }
            Actor_action *take = new Pickup_actor_action(d, 250);
            Actor_action *walk = walk_to(npc, d->get_tile());
            npc->replace_action(walk ? new Sequence_actor_action(walk, take) : take);
            state = 7;
            break;
        }
        case 7: {
            Game_object *d = dough.get();
            if (!d) {
                state = 0;
                delay = 2500;
                break;
            }
            Game_object *ov = closest(npc, oven_shape);
            oven = ov;
            if (!ov) {
                remove(dough);
                state = 2;
                delay = 2500;
                break;
            }
            Actor_action *walk = walk_to(npc, offset(ov->get_tile(), 1, 1));
            Rectangle foot = ov->get_footprint();
            Tile_position spot = offset(
                Tile_position(foot.x + 1, foot.y, ov->get_lift() + ov->get_info().get_3d_height()),
                0, 0);
            if (!walk)
                remove(dough);
            else {
                npc->replace_action(
                    new Sequence_actor_action(walk, new Pickup_actor_action(d, spot, 250)));
                // The dough changes handles here, which is how state 4 finds it next round.
                // Clearing the first handle afterwards frees it for new dough.
                dough_in_oven = d;
            }
            dough.reset();
            state = 0;
            break;
        }
        default:
            state = 0;
            break;
    }
    // Reached by each state through its break, so the baker is called again even when nothing was
    // queued.
    npc->start(250, delay);
}
