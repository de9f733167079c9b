#include "schedules/walk_to.h"

#include <cstdlib>
#include <iostream>

#include "actors.h"
#include "gamewin.h"

namespace {
enum {
    arrived_distance = 4,
    max_legs = 40,
    max_retries = 2,
    view_margin = 6,
    far_distance = 80,
    few_legs = 10
};
} // namespace

Walk_to_schedule::Walk_to_schedule(Actor *n, const Tile_position &d, int type, int delay)
    : Schedule(n), dest(d), first_delay(delay < 0 ? 2 * (std::rand() % 10000) : delay),
      new_type(type) {}

void Walk_to_schedule::walk_off_screen(const Rectangle &screen, Tile_position &t) {
    if (t.tx >= screen.x + screen.w) {
        t.tx = screen.x + screen.w - 1;
        t.ty = -1;
    } else if (t.tx < screen.x) {
        t.tx = screen.x;
        t.ty = -1;
    } else if (t.ty >= screen.y + screen.h) {
        t.ty = screen.y + screen.h - 1;
        t.tx = -1;
    } else if (t.ty < screen.y) {
        t.ty = screen.y;
        t.tx = -1;
    }
}

void Walk_to_schedule::next_step() {
    Tile_position pos = npc->get_tile();
    // Setting the type replaces this schedule: nothing of it is used after.
    if (pos.distance(dest) < arrived_distance) {
        npc->set_schedule_type(new_type);
        return;
    }
    if (legs >= max_legs || retries >= max_retries) {
        npc->move(dest.tx, dest.ty, dest.tz);
        npc->set_schedule_type(new_type);
        return;
    }
    Rectangle screen(gwin->get_scrolltx(), gwin->get_scrollty(), (gwin->get_width() + 7) / 8,
                     (gwin->get_height() + 7) / 8);
    screen.enlarge(view_margin);
    Tile_position from = pos, to = dest;
    bool from_in = screen.has_point(from.tx, from.ty), to_in = screen.has_point(to.tx, to.ty);
    if (!to_in) {
        if (!from_in) {
            // Nobody sees the walk: the next step puts the NPC there.
            retries = 100;
            npc->start(200, 100);
            return;
        }
        if (from.distance(to) > far_distance || legs < few_legs)
            walk_off_screen(screen, to);
    } else if (!from_in) {
        walk_off_screen(screen, from);
    }
    blocked = Tile_position(-1, -1, -1);
    std::cout << "Finding path to schedule for " << npc->get_name() << std::endl;
    int speed = gwin->get_frame_delay();
    if (npc->walk_path_to_tile(from, to, speed, first_delay + std::rand() % 1000, 0, 3)) {
        legs++;
        retries = 0;
    } else {
        npc->walk_to_tile(dest, speed, 1000, 3);
        retries++;
    }
    first_delay = 0;
}
