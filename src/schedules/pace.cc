// Pacing, patrolling, waiting, and the schedules bound to the avatar.
#include <cstdlib>
#include <iostream>

#include "actors/actions.h"
#include "actors/actors.h"
#include "base/random.h"
#include "engine/gamewin.h"
#include "objects/chunks.h"
#include "schedules/basic.h"
#include "schedules/paths.h"
#include "schedules/screen.h"
#include "schedules/sit.h"
#include "shapes/monsters.h"
#include "shapes/shapeinf.h"

namespace {
// Only x and y wrap at the world's edge; the lift passes through as given. Callers add offsets to
// a position freely, so any goal computed that way has to come through here before a walk.
Tile_position wrapped(int tx, int ty, int tz) {
    return Tile_position(wrap_tile(tx), wrap_tile(ty), tz);
}

// Gives the NPC a path found by the client and restarts it; false when
// there is none.
bool walk_route(Actor *npc, const Tile_position &goal, Pathfinder_client &client, int speed,
                int delay) {
    // On failure the NPC keeps its current action and no timer is started, so a caller that gets
    // false must restart the NPC itself or its schedule gets no next step from here.
    Path_walking_actor_action *route =
        Path_walking_actor_action::plan_route(npc->get_tile(), goal, &client);
    if (!route)
        return false;
    npc->replace_action(route);
    npc->start(speed, delay);
    return true;
}
} // namespace

// The ends lie four tiles to either side of where the NPC stands now, so one at x 100 paces
// between 96 and 104. Near the world's edge an end can be negative here; next_step wraps it when
// it walks.
std::unique_ptr<Pace_schedule> Pace_schedule::create_horizontal(Actor *n) {
    const Tile_position t = n->get_tile();
    return std::make_unique<Pace_schedule>(n, Tile_position(t.tx - 4, t.ty, t.tz),
                                           Tile_position(t.tx + 4, t.ty, t.tz));
}

std::unique_ptr<Pace_schedule> Pace_schedule::create_vertical(Actor *n) {
    const Tile_position t = n->get_tile();
    return std::make_unique<Pace_schedule>(n, Tile_position(t.tx, t.ty - 4, t.tz),
                                           Tile_position(t.tx, t.ty + 4, t.tz));
}

// Each step flips the end walked to and starts one walk. Street maintenance returns before the
// flip, so pacing later resumes with the end that was due.
void Pace_schedule::next_step() {
    if (random_below(6) == 0 && try_street_maintenance())
        return;
    which = which ? 0 : 1;
    int delay = 750;
    // A set blocked.tx means something stood in the way. It is cleared at once so that one
    // obstruction gives at most one remark, and a remark lengthens the pause from 750 to 1200. The
    // flip above has already turned the NPC round.
    if (blocked.tx != -1) {
        Game_object *obj = Game_object::find_blocking(blocked);
        blocked.tx = -1;
        const Monster_data *minfo = npc->get_info().get_monster_info();
        if (obj && obj->as_actor() && (!minfo || !minfo->get_cant_talk())) {
            npc->say_from_range(1024, 1026);
            delay = 1200;
        }
    }
    const Tile_position &end = which ? end2 : end1;
    npc->walk_to_tile(wrapped(end.tx, end.ty, end.tz), gwin->get_frame_delay(), delay, 3);
}

// Null covers both a number outside the list and a slot without a marker, since storing marker 5
// first leaves slots 0 to 4 empty. next_step takes null as the cue to search.
Game_object *Patrol_schedule::known_marker(int num) const {
    if (num < 0 || num >= static_cast<int>(markers.size()))
        return nullptr;
    return markers[num].get();
}

// Returns true when the action has used up this step and has arranged the next one; false lets
// next_step go on to the following marker. Only the low five bits of the quality choose the
// action, so 35 acts like 3.
bool Patrol_schedule::do_marker_action(Game_object *marker) {
    switch (marker->get_raw_quality() & 31) {
        case 1: // start again from the first marker
            // next_step adds dir straight after this, so -1 with dir 1 leads to marker 0.
            pathnum = -1;
            dir = 1;
            break;
        case 3: // sit down on a free chair nearby
            if (Sit_schedule::set_action(npc)) {
                seated = 1;
                return true;
            }
            break;
        case 7:
        case 8: // turn back
            // At marker 5 going up, dir becomes -1 and the next marker is 4. At marker 0 going up
            // nothing changes, as turning there would lead to -1.
            if (pathnum == 0 && dir == -1)
                dir = 1;
            else if (pathnum > 0 && dir == 1)
                dir = -1;
            break;
        case 15: // TODO(usecode): run the NPC's own script as a scheduled script
            skip_marker_action = 1;
            npc->start(250, 500);
            return true;
        default:
            break;
    }
    return false;
}

// A step acts on the marker just reached, moves pathnum on, finds that marker among the known ones
// or nearby, and walks to it. pathnum therefore names the marker being walked to until the next
// step begins.
void Patrol_schedule::next_step() {
    if (seated) {
        // The step after sitting down is only a pause: 5000 to 14999 when the low four bits of the
        // frame are 10, otherwise under 1000. The skip flag keeps the next step from acting on the
        // same marker and sitting down again.
        npc->start(250, (npc->get_framenum() & 0xf) == 10 ? 5000 + random_below(10000)
                                                          : random_below(1000));
        skip_marker_action = 1;
        seated = 0;
        return;
    }
    if (random_below(8) == 0 && try_street_maintenance())
        return;
    const Tile_position pos = npc->get_tile();
    if (!skip_marker_action) {
        Game_object *marker = known_marker(pathnum);
        if (marker && marker->get_tile().distance(pos) <= 1 && do_marker_action(marker))
            return;
    }
    pathnum += dir;
    skip_marker_action = 0;
    Game_object *marker = known_marker(pathnum);
    if (!marker && pathnum >= 0) {
        Object_vector found;
        // The search covers 25 tiles, and the nearest object whose frame equals pathnum wins. A
        // negative pathnum is never searched for.
        Game_object::find_nearby_at(found, pos, marker_shape, 25, 0x90, c_any, pathnum);
        int best = -1;
        for (Game_object *obj : found) {
            const int d = obj->get_tile().distance(pos);
            if (obj->get_framenum() == pathnum && (best < 0 || d < best)) {
                best = d;
                marker = obj;
            }
        }
    }
    if (marker) {
        failures = 0;
        // pathnum cannot be negative here, because such a number finds no marker. Remembering the
        // marker lets later rounds reach it even from beyond the search range.
        if (pathnum >= static_cast<int>(markers.size()))
            markers.resize(pathnum + 1);
        markers[pathnum] = marker;
    } else {
        // A missing marker means the end of the route, so the NPC goes back to marker 0 if that is
        // known. Walking down past 0 ends here too: pathnum -1 becomes 0 and dir becomes 1.
        failures++;
        dir = 1;
        // Marker 0 itself is looked for again after a short wait on the first three failures; -1
        // plus dir gives 0 once more. From the fourth failure on the NPC wanders instead.
        if (pathnum == 0 && failures <= 3) {
            pathnum = -1;
            npc->start(200, 500);
            return;
        }
        if (pathnum != 0) {
            pathnum = 0;
            marker = known_marker(0);
        }
    }
    if (!marker) {
        // No marker to go to: wander about, farther after each failure.
        const int n = failures + 2;
        // With four failures n is 6, so each axis moves by -3 to 2 tiles and the delay is 1200.
        // The random pathnum set afterwards makes the next step try some other marker.
        npc->walk_to_tile(
            wrapped(pos.tx + random_below(n) - n / 2, pos.ty + random_below(n) - n / 2, pos.tz),
            gwin->get_frame_delay(), 300 * failures, 3);
        pathnum = random_below(std::max<int>(static_cast<int>(markers.size()), 4));
        return;
    }
    const int speed = gwin->get_frame_delay();
    const Tile_position mpos = marker->get_tile();
    if (npc->walk_path_to_tile(pos, mpos, speed, random_below(1000), 0, 3))
        return;
    // The marker's own tile may be unreachable, so a free spot within one tile is tried next. If
    // that fails too, the NPC waits, and since pathnum has already moved on, the following step
    // goes for the marker after this one.
    const Tile_position spot =
        Map_chunk::find_spot(mpos, 1, npc->get_shapenum(), npc->get_framenum());
    if (spot.tx != -1 && npc->walk_path_to_tile(pos, spot, speed, random_below(1000), 0, 3))
        return;
    npc->start(200, 2000);
}

void Hound_schedule::next_step() {
    Actor *avatar = gwin->get_main_actor();
    if (!avatar || avatar == npc)
        return;
    const Tile_position pos = npc->get_tile(), apos = avatar->get_tile();
    const int dist = pos.distance(apos);
    const int speed = gwin->get_frame_delay();
    // Closer than 3 tiles is near enough and beyond 20 is too far to follow, so both just wait and
    // look again.
    if (dist < 3 || dist > 20) {
        npc->start(speed, 500 + random_below(1000));
        return;
    }
    const Tile_position goal =
        wrapped(apos.tx + random_below(3) - 1, apos.ty + random_below(3) - 1, apos.tz);
    Fast_pathfinder_client client(32, 1 + random_below(2));
    if (!walk_route(npc, goal, client, speed, 50))
        npc->start(speed, 2000 + random_below(3000));
}

// Beyond 10 tiles the NPC idles or drifts a little; within 10 it heads directly away from the
// avatar.
void Shy_schedule::next_step() {
    Actor *avatar = gwin->get_main_actor();
    if (!avatar || avatar == npc)
        return;
    const Tile_position pos = npc->get_tile(), apos = avatar->get_tile();
    if (pos.distance(apos) > 10) {
        if (random_below(3) == 0)
            npc->walk_to_tile(
                wrapped(pos.tx + random_below(6) - 3, pos.ty + random_below(6) - 3, pos.tz), 250, 0,
                3);
        else
            npc->start(250, 1000 + random_below(1000));
        return;
    }
    const int dx = pos.tx - apos.tx, dy = pos.ty - apos.ty;
    const int m = std::max(std::abs(dx), std::abs(dy));
    // The nearer the avatar, the larger the multiple of the offset: 3 tiles apart on an axis gives
    // factor 4 and a goal 12 to 14 tiles farther on or back along it, while 8 apart gives factor
    // 1.
    const int factor = m < 2 ? 9 : m < 4 ? 4 : m < 7 ? 2 : 1;
    const Tile_position goal = wrapped(pos.tx + dx * factor + random_below(3),
                                       pos.ty + dy * factor + random_below(3), pos.tz);
    Monster_pathfinder_client client(npc, goal, 4);
    if (!walk_route(npc, goal, client, 200, 100 + random_below(200)))
        npc->start(250, 500 + random_below(1000));
}

// Phase 0 approaches, 1 and 2 sidestep, 3 checks the way and turns to the avatar, and 4 talks. One
// step handles one phase.
void Talk_schedule::next_step() {
    Actor *avatar = gwin->get_main_actor();
    if (!avatar || avatar == npc)
        return;
    const Tile_position pos = npc->get_tile(), apos = avatar->get_tile();
    const int dist = pos.distance(apos);
    // Coming within 7 tiles cuts the approach short. Phase 0 is left out so that a path is planned
    // first, and phase 4 so that a talk about to begin is not put off.
    if (phase != 0 && phase != 4 && dist <= 7)
        phase = 3;
    switch (phase) {
        case 0: {
            if (dist > 50) {
                npc->start(250, 5000);
                return;
            }
            Actor_pathfinder_client client(npc, 5);
            if (!walk_route(npc, apos, client, 400, 250))
                npc->follow(avatar);
            phase = 1;
            return;
        }
        case 1:
        case 2: {
            const int step = random_below(2) ? 1 : -1;
            npc->walk_to_tile(wrapped(pos.tx + step, pos.ty - step, pos.tz), 300, 500, 3);
            phase = 3;
            return;
        }
        case 3:
            // The avatar may have moved behind something since the approach, in which case the
            // approach starts over.
            if (!Fast_pathfinder_client::is_reachable(pos, apos)) {
                phase = 0;
                npc->start(250, 1000);
                return;
            }
            npc->change_frame(base_frame(npc->get_direction(avatar)));
            phase = 4;
            npc->start(250, 250);
            return;
        default: {
            npc->stop();
            phase = 4;
            // The script may end the talk by setting another schedule, which
            // deletes this one only after the step.
            npc->activate(Quarn_Game == SECOND_GAME_PART ? 9 : 1);
            gwin->paint();
            return;
        }
    }
}
