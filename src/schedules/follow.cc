// Following the avatar.
#include <iostream>

#include "actors/actors.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "objects/chunks.h"
#include "schedules/basic.h"
#include "schedules/screen.h"

// Ordinary following is left to npc->follow; only a step that begins with blocked set looks for a
// free spot and plans its own path.
void Follow_avatar_schedule::next_step() {
    const bool was_blocked = blocked.tx != -1;
    blocked = Tile_position(-1, -1, -1);
    Actor *avatar = gwin->get_main_actor();
    if (!avatar || avatar == npc)
        return;
    if (npc->get_flag(Actor::asleep) || npc->get_flag(Actor::dead) ||
        npc->get_flag(Actor::paralyzed) || gwin->main_actor_frozen())
        return;
    const Tile_position pos = npc->get_tile(), apos = avatar->get_tile();
    if (avatar->get_frame_time() == 0 && pos.distance(apos) <= 6)
        return;
    const uint32_t now = Ticks::now();
    if (!was_blocked) {
        npc->follow(avatar);
        return;
    }
    // Still inside the wait set by a failed attempt: sleep for the rest of it, so that costly path
    // searches are not repeated at once.
    if (tick_before(now, next_path_time)) {
        npc->start(gwin->get_frame_delay(), static_cast<int>(next_path_time - now));
        return;
    }
    const Tile_position spot = Map_chunk::find_spot_near_object(
        apos, 3, npc, 0, gwin->get_skip_above_actor() < 31 ? 1 : 2);
    if (spot.tx == -1) {
        std::cout << npc->get_name() << " can't find free spot" << std::endl;
        next_path_time = now + 1000;
        return;
    }
    const int speed = avatar->get_frame_time() ? avatar->get_frame_time() : gwin->get_frame_delay();
    if (spot.distance(pos) <= 3)
        return;
    // Three quarters of the avatar's frame time, so the follower gains ground: 200 gives 150.
    const int step = speed - speed / 4;
    if (npc->walk_path_to_tile(pos, spot, step, 0, 3, 1))
        return;
    std::cout << "... but failed to find path." << std::endl;
    // The on-screen test allows for height by moving the tile back half its lift on both axes: tz
    // 6 moves it by -3, -3.
    const Tile_position seen = pos.moved(-pos.tz / 2, -pos.tz / 2);
    bool ok;
    if (in_wrapped_rect(screen_tiles(gwin), seen))
        ok = npc->walk_path_to_tile(pos, Tile_position(-1, -1, -1), step, 0, 0, 3);
    else
        ok = npc->walk_next_to(avatar);
    if (!ok)
        next_path_time = now + 1000;
}
