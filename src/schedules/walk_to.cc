// Walking to the place of the next schedule. Walks that nobody sees are
// cut at the edge of the view; the view may reach across the world's seam.
#include "schedules/walk_to.h"

#include <cstdlib>
#include <iostream>

#include "actors/actors.h"
#include "engine/gamewin.h"
#include "schedules/screen.h"

Walk_to_schedule::Walk_to_schedule(Actor *n, const Tile_position &d, int new_schedule_type,
                                   int delay)
    : Schedule(n), dest(d), first_delay(delay < 0 ? 2 * (std::rand() % 10000) : delay),
      new_type(new_schedule_type) {}

void Walk_to_schedule::walk_off_screen(const Rectangle &screen, Tile_position &t) {
    // Offsets into the rectangle across the world's seam.
    const int rx = wrap_tile(t.tx - screen.x), ry = wrap_tile(t.ty - screen.y);
    if (rx >= screen.w) {
        const bool right = rx - screen.w < c_num_tiles - rx;
        t.tx = wrap_tile(right ? screen.x + screen.w - 1 : screen.x);
        t.ty = -1;
    } else if (ry >= screen.h) {
        const bool below = ry - screen.h < c_num_tiles - ry;
        t.ty = wrap_tile(below ? screen.y + screen.h - 1 : screen.y);
        t.tx = -1;
    }
}

void Walk_to_schedule::next_step() {
    const Tile_position pos = npc->get_tile();
    if (pos.distance(dest) < 4) {
        npc->set_schedule_type(new_type); // deletes this schedule after the step
        return;
    }
    if (legs >= 40 || retries >= 2) {
        npc->move(dest.tx, dest.ty, dest.tz);
        npc->set_schedule_type(new_type);
        return;
    }
    Rectangle screen = screen_tiles(gwin);
    screen.enlarge(6);
    Tile_position from = pos, to = dest;
    const bool to_inside = in_wrapped_rect(screen, to), from_inside = in_wrapped_rect(screen, from);
    if (!to_inside) {
        if (!from_inside) {
            // Nobody sees either end: the next step puts the NPC there.
            retries = 100;
            npc->start(200, 100);
            return;
        }
        if (from.distance(to) > 80 || legs < 10)
            walk_off_screen(screen, to);
    } else if (!from_inside) {
        walk_off_screen(screen, from);
    }
    blocked = Tile_position(-1, -1, -1);
    std::cout << "Finding path to schedule for " << npc->get_name() << std::endl;
    const int speed = gwin->get_frame_delay();
    if (npc->walk_path_to_tile(from, to, speed, first_delay + std::rand() % 1000, 0, 3)) {
        legs++;
        retries = 0;
    } else {
        npc->walk_to_tile(dest, speed, 1000, 3);
        retries++;
    }
    first_delay = 0;
}
