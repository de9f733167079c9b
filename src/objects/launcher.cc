/*
 * Fires a projectile when the time queue calls, then queues itself again. It aims at a fixed tile
 * or at a party member with a clear line. Once the egg is out of view nothing is queued, so the
 * firing stops until it is started anew.
 */
#include "objects/launcher.h"

#include <algorithm>
#include <cstdlib>

#include "actors/actors.h"
#include "base/random.h"
#include "effects/effects.h"
#include "effects/projectile.h"
#include "engine/gamewin.h"
#include "objects/egg.h"
#include "schedules/paths.h"

namespace {

const int steps[8][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
const int shot_reach = 20;

} // namespace

Missile_launcher::~Missile_launcher() {
    // Leaving the queue keeps it from calling a deleted launcher.
    Time_sensitive_queue *tq = gwin ? gwin->get_tqueue() : nullptr;
    if (tq)
        tq->remove_all(this);
}

Tile_position Missile_launcher::fixed_target(const Tile_position &src, int dir) {
    // The mask keeps the index within the table; direction 3 from (100, 100) aims at (120, 120).
    const int *s = steps[dir & 7];
    return src.moved(shot_reach * s[0], shot_reach * s[1]);
}

void Missile_launcher::handle_event(uint32_t curtime, intptr_t udata) {
    Tile_position src = egg->get_tile();
    int vx = gwin->get_scrolltx(), vy = gwin->get_scrollty();
    // Rounded up so that a partly shown tile counts: 321 pixels make 41 tiles.
    int vw = (gwin->get_width() + 7) / 8, vh = (gwin->get_height() + 7) / 8;
    if (src.tx < vx || src.tx >= vx + vw || src.ty < vy || src.ty >= vy + vh)
        return; // out of view: the egg's next paint starts it again
    Projectile_effect *shot = nullptr;
    if (dir < 8) {
        last_target = fixed_target(src, dir);
        shot = new Projectile_effect(src, last_target, projectile, weapon);
    } else {
        // At the first party member, from a random one on, in line of fire.
        Actor *party[9]; // the avatar and at most eight others
        const int n = gwin->get_party(party, true);
        // With three members and a start of 2 they are tried in the order 2, 0, 1.
        const int first = random_below(n);
        for (int i = 0; i < n && !shot; i++) {
            Actor *member = party[(first + i) % n];
            if (Fast_pathfinder_client::is_line_clear(src, member->get_tile()))
                shot = new Projectile_effect(src, member, projectile, weapon);
        }
    }
    if (shot)
        gwin->get_effects()->add_effect(shot);
    // Queued even when no member could be hit; at least 1 ms on, so the next event never falls at
    // the present time.
    gwin->get_tqueue()->add(curtime + static_cast<uint32_t>(std::max(delay, 1)), this, udata);
}
