// A missile in flight: it flies tile by tile along a straight line, hits
// what it was aimed at (or what stopped it), may leave an impact picture,
// an explosion or a death vortex, and a thrown weapon that returns flies
// back to its thrower.
#pragma once

#include <memory>

#include "effects/effects.h"
#include "shapes/shapeid.h"

class PathFinder;

class Projectile_effect : public Special_effect {
public:
    // From a tile at an object; with ret the missile is a weapon flying
    // back to its thrower, the object.
    Projectile_effect(const Tile_position &s, Game_object *to, int shnum, int weap,
                      bool ret = false);
    // From a tile to a tile.
    Projectile_effect(const Tile_position &s, const Tile_position &d, int shnum, int weap);
    // From the attacker at the target.
    Projectile_effect(Game_object *att, Game_object *to, int shnum, int weap);
    ~Projectile_effect() override;

    void handle_event(uint32_t curtime, intptr_t udata) override;
    void paint() override;
    void object_gone(Game_object *obj) override;

    const Tile_position &get_pos() const { return pos; }
    int get_framenum() const { return sprite.get_framenum(); }
    int get_sprite_shape() const { return sprite.get_shapenum(); }
    Game_object *get_target() const { return target; }
    Game_object *get_attacker() const { return attacker; }
    bool get_no_blocking() const { return no_blocking; }
    bool is_return_path() const { return return_path; }
    // Where the missile is drawn on the screen.
    void screen_pos(int &x, int &y) const;

private:
    void init(const Tile_position &s, const Tile_position &t);
    void add_dirty();
    void impact(const Tile_position &o);
    Game_object *attacker = nullptr; // borrowed
    Game_object *target = nullptr;   // borrowed; the thrower of a returning weapon
    int projectile_shape;
    ShapeID sprite;
    int weapon;
    int frames = 0;
    std::unique_ptr<PathFinder> path;
    Tile_position pos; // x is -1 once it has ended
    bool return_path = false;
    bool no_blocking = false;
};
