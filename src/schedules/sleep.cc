// Sleeping: to the nearest bed and into it, or onto the floor.
#include <iostream>

#include "actors/actors.h"
#include "engine/game.h"
#include "engine/gamewin.h"
#include "objects/chunks.h"
#include "schedules/paths.h"
#include "schedules/screen.h"
#include "schedules/sit.h"
#include "shapes/shapeinf.h"

namespace {
bool in_spread(int frame, int lo, int hi) {
    return frame >= lo && frame <= hi;
}
} // namespace

// In the spread an odd frame is a bed without a sleeper and the even frame after it the same bed
// in use: next_step turns 3 into 4, and on_end turns 4 back into 3.
Sleep_schedule::Sleep_schedule(Actor *n) : Schedule(n) {
    const bool first_part = Quarn_Game == FIRST_GAME_PART;
    spread0 = first_part ? 3 : 7;
    spread1 = first_part ? 16 : 20;
}

// next_step skips its search while a bed is set, so state 0 makes it walk to this one. An NPC
// already lying stays where it is.
void Sleep_schedule::use_object(Game_object *obj) {
    bed = obj;
    state = 0;
}

// State 0 picks a bed and starts the walk, the next call, in state 1, lays the NPC down, and in
// state 2 nothing more happens.
void Sleep_schedule::next_step() {
    // A bed taken away before the NPC lay down in it: look again.
    if (state == 1 && !in_world(bed))
        state = 0;
    static const int beds[2] = {696, 1011};
    static const int old_beds[2] = {363, 312};
    const bool first_part = Quarn_Game == FIRST_GAME_PART;
    // One lying already stays where it is, keeping the bed it lies in (so
    // that it gets out of that bed when the schedule ends).
    if ((npc->get_framenum() & 0xf) == Actor::lying_frame) {
        if (state == 0 && !in_world(bed)) {
            bed = npc->find_closest(beds, 2, 1);
            if (!bed && first_part)
                bed = npc->find_closest(old_beds, 2, 1);
            if (bed)
                state = 2;
        }
        return;
    }
    if (!in_world(bed) && state == 0) {
        ensure_standing(npc);
        bed = npc->find_closest(beds, 2, 24);
        if (!bed && first_part)
            bed = npc->find_closest(old_beds, 2, 24);
    }
    Game_object *b = in_world(bed);
    if (state == 0 && !b) {
        // Without a bed the NPC lies down on the spot, keeping bits 4 and 5 of its frame. State
        // stays 0, and later calls end at the lying test above.
        npc->change_frame((npc->get_framenum() & 0x30) + Actor::lying_frame);
        return;
    }
    if (state == 0) {
        state = 1;
        // Of a double bed, the half with room left.
        Object_vector halves;
        b->find_nearby(halves, b->get_shapenum(), 1, 0);
        for (Game_object *h : halves)
            if (in_spread(h->get_framenum(), spread0, spread1)) {
                b = h;
                bed = h;
                break;
            }
        const Shape_info &info = b->get_info();
        const int frame = b->get_framenum();
        const Tile_position bt = b->get_tile();
        // The goal is the middle of the bed at floor level: tx 100 with 4 tiles in x gives 98, and
        // a lift of 7 becomes 5.
        const Tile_position goal(wrap_tile(bt.tx - info.get_3d_xtiles(frame) / 2),
                                 wrap_tile(bt.ty - info.get_3d_ytiles(frame) / 2), (bt.tz / 5) * 5);
        Actor_pathfinder_client client(npc, 3);
        // Without a route no walk is set, but state is already 1, so the next call lays the NPC in
        // the bed directly.
        if (Path_walking_actor_action *route =
                Path_walking_actor_action::plan_route(npc->get_tile(), goal, &client))
            npc->replace_action(route);
        npc->start(200, 0);
        return;
    }
    if (state == 1) {
        // The finished walk is dropped, so that stopping the NPC later does
        // not stand it up in bed.
        npc->stop();
        npc->replace_action(nullptr);
        const int shape = b->get_shapenum();
        npc->set_frame(shape == 363 || shape == 696 ? 32 + Actor::lying_frame : Actor::lying_frame);
        // Where the NPC stood before getting in; on_end looks for a place to stand around it.
        floorloc = npc->get_tile();
        int frame = b->get_framenum();
        if (frame >= spread0 && frame < spread1 && (frame % 2)) {
            b->change_frame(++frame);
        }
        const Tile_position bt = b->get_tile();
        // The frame here includes the change above. In an even frame the sleeper lies at the bed's
        // own lift, otherwise on top of it: lift 5 and height 2 give 7.
        const int lift =
            frame >= spread0 && frame % 2 == 0 ? bt.tz : bt.tz + b->get_info().get_3d_height();
        npc->move(bt.tx, bt.ty, lift);
        state = 2;
    }
}

void Sleep_schedule::on_end(int new_type) {
    if (new_type == Actor::sleep_schedule || new_type == Actor::wait_schedule)
        return;
    Game_object *b = in_world(bed);
    if (b && (npc->get_framenum() & 0xf) == Actor::lying_frame &&
        npc->get_tile().distance(b->get_tile()) <= 7) {
        // Still unset when the NPC was found lying and never walked to the bed.
        if (floorloc.tx < 0)
            floorloc = npc->get_tile();
        floorloc.tz = (floorloc.tz / 5) * 5;
        Tile_position spot = Map_chunk::find_spot(floorloc, 6, npc->get_shapenum(), 0, 0);
        if (spot.tx < 0)
            spot = Map_chunk::find_spot(floorloc, 6, npc->get_shapenum(), 0, 1);
        // If both searches failed, tx is negative, the move below is skipped and the NPC stands up
        // where it lies.
        floorloc = spot;
        const int frame = b->get_framenum();
        if (in_spread(frame, spread0, spread1) && frame % 2 == 0) {
            Actor_vector sleepers;
            // The NPC has not been moved yet and may be counted itself, so only a second sleeper
            // keeps the bed in its used frame.
            b->find_nearby_actors(sleepers, c_any, 0);
            if (sleepers.size() <= 1)
                b->set_frame(frame - 1);
        }
    }
    if (floorloc.tx >= 0)
        npc->move(floorloc.tx, floorloc.ty, floorloc.tz);
    npc->set_frame(0);
    gwin->set_all_dirty();
    state = 0;
}
