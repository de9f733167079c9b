// Preaching.
#include "schedules/preach.h"
#include "base/random.h"

#include <cstdlib>

#include "actors/actions.h"
#include "actors/actors.h"
#include "engine/game.h"
#include "engine/gamewin.h"
#include "schedules/paths.h"
#include "schedules/screen.h"

namespace {
// A path searched to the tile within the goal distance; null when none.
Path_walking_actor_action *route_to(Actor *npc, const Tile_position &goal, int dist) {
    // A distance of 0 asks for the exact tile, as the podium and icon walks do. The walk to a
    // listener passes 1, so it may end beside the tile the listener takes up.
    Actor_pathfinder_client client(npc, dist);
    return Path_walking_actor_action::plan_route(npc->get_tile(), goal, &client);
}

// The scheduled script that makes a listener answer (or the preacher
// pray).
// TODO(usecode): start it once scheduled scripts hold their operations.
void start_script(Game_object *, const int *, int) {}
} // namespace

// Listeners are told by their schedule type alone, not by their pose, so one still on the way to a
// chair counts too. The search covers 16 tiles, and each match is equally likely to be drawn.
Actor *Preach_schedule::find_congregant() {
    Actor_vector near, listeners;
    npc->find_nearby_actors(near, c_any, 16);
    for (Actor *a : near)
        if (a != npc && a->get_schedule_type() == listener_type && !a->get_flag(Actor::in_party))
            listeners.push_back(a);
    return listeners.empty() ? nullptr
                             : listeners[random_below(static_cast<int>(listeners.size()))];
}

// Works as a state machine on phase. Phase 0 walks to the podium and phase 1 waits there and picks
// what follows: 2 speaks and returns to 1, 3 visits a listener and leads to 4, 5 goes to the icon
// and leads to 6. The visits end in phase 0, which brings the preacher back to the podium.
void Preach_schedule::next_step() {
    const int std_delay = gwin->get_frame_delay();
    switch (phase) {
        case 0: {
            Object_vector podiums;
            npc->find_nearby(podiums, podium_shape, 17, 0);
            if (podiums.empty()) {
                // This schedule is deleted after the step: touch nothing.
                npc->set_schedule_type(Actor::loiter_schedule);
                return;
            }
            Game_object *podium = podiums[0];
            static const int offsets[4][2] = {{-1, 0}, {1, 0}, {0, -2}, {0, 1}};
            const Tile_position pt = podium->get_tile();
            // The podium's frame selects the side to stand on. Frame 6 gives 6 % 4 = 2, the offset
            // (0, -2), so a podium at (100, 50) is preached from (100, 48).
            const int *off = offsets[podium->get_framenum() % 4];
            const Tile_position goal = pt.moved(off[0], off[1]);
            Path_walking_actor_action *walk = route_to(npc, goal, 0);
            // With no route the phase stays 0, and the walk is tried again after 5 to 10 seconds.
            if (!walk) {
                npc->start(250, 5000 + random_below(5000));
                return;
            }
            npc->replace_action(
                new Sequence_actor_action(walk, new Face_pos_actor_action(podium, 200)));
            phase = 1;
            npc->start(std_delay, 0);
            return;
        }
        case 1:
            // Half of the steps only wait up to three seconds more and stay in this phase.
            if (random_below(2)) {
                npc->start(std_delay, random_below(3000));
                return;
            }
            npc->start(std_delay, 2000 + random_below(2000));
            // Speaking has two chances in three. Outside the second game part the remaining third
            // is split again, which gives 2/9 for visiting a listener and 1/9 for the icon.
            if (random_below(3))
                phase = 2;
            else if (Quarn_Game == SECOND_GAME_PART)
                phase = 3;
            else
                phase = random_below(3) ? 3 : 5;
            return;
        case 2: {
            const int n = 1 + random_below(7);
            // Keeps the facing and drops the pose: frame 25 gives base 16, and the poses drawn
            // become 16, 24 or 25.
            const int base = npc->get_framenum() & 0x30;
            static const int poses[3] = {0, 8, 9};
            signed char frames[7];
            for (int i = 0; i < n - 1; i++)
                frames[i] = static_cast<signed char>(base + poses[random_below(3)]);
            // The last frame is the standing one, so the gestures end at rest; with n = 1 it is
            // the only one.
            frames[n - 1] = static_cast<signed char>(base);
            npc->replace_action(new Frames_actor_action(frames, n, 250));
            npc->start(std_delay, 0);
            npc->say_from_range(1027, 1031);
            phase = 1;
            if (Actor *listener = find_congregant()) {
                const int dir = listener->get_facing_direction();
                const int codes[] = {0x27, 3, 0x59, dir, 0x61, 0x52, 1036 + random_below(4),
                                     0x27, 2, 0x6b};
                start_script(listener, codes, sizeof(codes) / sizeof(codes[0]));
            }
            return;
        }
        case 3:
            // Set first as the fallback: only a listener who is found and can be reached turns it
            // into 4.
            phase = 0;
            npc->start(std_delay, 1000 + random_below(2000));
            if (Actor *listener = find_congregant())
                if (Path_walking_actor_action *walk = route_to(npc, listener->get_tile(), 1)) {
                    npc->replace_action(
                        new Sequence_actor_action(walk, new Face_pos_actor_action(listener, 200)));
                    phase = 4;
                }
            return;
        case 4:
            phase = 0;
            npc->say_from_range(1032, 1035);
            npc->start(250, 2000);
            return;
        case 5: {
            phase = 0;
            npc->start(2 * std_delay, 0);
            static const int icons[1] = {icon_shape};
            if (Game_object *icon = npc->find_closest(icons, 1, 24)) {
                const Tile_position it = icon->get_tile();
                // Two tiles east and one north of the icon: from (200, 80) the goal is (202, 79).
                // It must be reached exactly, or phase 0 stands.
                const Tile_position goal = it.moved(2, -1);
                if (Path_walking_actor_action *walk = route_to(npc, goal, 0)) {
                    npc->replace_action(walk);
                    phase = 6;
                }
            }
            return;
        }
        case 6: {
            const int codes[] = {0x59, 6, 0x61, 0x6c, 0x27, 3,   0x6d, 0x52, 1036 + random_below(2),
                                 0x27, 5, 0x6c, 0x27, 3,    0x61};
            start_script(npc, codes, sizeof(codes) / sizeof(codes[0]));
            phase = 0;
            npc->start(2 * std_delay, 4000);
            return;
        }
        // set_phase accepts any number, so a phase outside 0 to 6 starts again at the podium.
        default:
            phase = 0;
            npc->start(250, 0);
            return;
    }
}
