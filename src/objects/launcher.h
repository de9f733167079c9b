// The trap that a missile egg sets up: it fires one projectile per period
// while its egg is in view.
#pragma once

#include <cstdint>

#include "base/tiles.h"
#include "engine/singles.h"
#include "engine/tqueue.h"

class Egg_object;

class Missile_launcher : public Time_sensitive, public Game_singletons {
public:
    Missile_launcher(Egg_object *e, int weapon, int projectile, int dir, int delay)
        : egg(e), weapon(weapon), projectile(projectile), dir(dir), delay(delay) {}
    // Leaves the time queue.
    ~Missile_launcher() override;
    Missile_launcher(const Missile_launcher &) = delete;
    Missile_launcher &operator=(const Missile_launcher &) = delete;
    // One shot while the egg is in view, then the next in delay ms.
    void handle_event(uint32_t curtime, intptr_t udata) override;
    // Where a shot in a fixed direction 0-7 flies: twenty tiles on, worked
    // out before wrapping, so that a trap by the world's seam shoots across
    // it rather than back across the whole world.
    static Tile_position fixed_target(const Tile_position &src, int dir);

    int get_weapon() const { return weapon; }
    int get_projectile() const { return projectile; }
    int get_dir() const { return dir; }
    int get_delay() const { return delay; }
    // The target of the last shot (fixed directions), for the effects.
    const Tile_position &get_last_target() const { return last_target; }

private:
    Egg_object *egg; // the owner
    int weapon;
    int projectile;
    int dir; // 0-7 fixed, 8 and up at the party
    int delay;
    Tile_position last_target{-1, -1, -1};
};
