// Animations from the sprites file over the world: a sprite played once (at
// a tile or following an object), an explosion that blasts what is near, and
// the death vortex that hunts an actor.
#pragma once

#include <vector>

#include "effects/effects.h"
#include "shapes/shapeid.h"

class Actor;
class Game_object;

class Sprites_effect : public Special_effect {
public:
    // At a tile, drifting by (dx, dy) pixels per step, starting after delay.
    Sprites_effect(int num, const Tile_position &p, int dx = 0, int dy = 0, int delay = 0);
    // Following the object, from its tile plus the pixel offsets.
    Sprites_effect(int num, Game_object *it, int xf = 0, int yf = 0, int dx = 0, int dy = 0);
    void handle_event(uint32_t curtime, intptr_t udata) override;
    void paint() override;
    void object_gone(Game_object *obj) override;

    int get_framenum() const { return sprite.get_framenum(); }
    int get_frames() const { return frames; }
    const Tile_position &get_pos() const { return pos; }
    // Where the sprite's origin is drawn on the screen.
    void screen_pos(int &x, int &y) const;

protected:
    void add_dirty(int frnum);
    ShapeID sprite;
    int32_t frames;
    Game_object *item = nullptr; // followed, borrowed
    Tile_position pos;
    int32_t xoff = 0, yoff = 0, deltax = 0, deltay = 0;
};

class Explosion_effect : public Sprites_effect {
public:
    // The weapon shape is taken for the callers; the blast is always that
    // of a powder keg.
    Explosion_effect(const Tile_position &p, Game_object *exp, int delay = 0, int weapon = -1);
    void handle_event(uint32_t curtime, intptr_t udata) override;
    void object_gone(Game_object *obj) override;
    Game_object *get_exploder() const { return exploder; }
    enum {
        powder_keg = 704
    };

private:
    Game_object *exploder; // borrowed
};

class Death_vortex : public Special_effect {
public:
    Death_vortex(Game_object *trg, const Tile_position &tp);
    void handle_event(uint32_t curtime, intptr_t udata) override;
    void paint() override;
    void object_gone(Game_object *obj) override;
    const Tile_position &get_pos() const { return pos; }
    void set_pos(const Tile_position &p) { pos = p; }
    Actor *get_target() const { return target; }
    int get_framenum() const { return vortex.get_framenum(); }
    // The actors a vortex of that width at p hurts: those near it but the
    // party's.
    static void victims(const Tile_position &p, int width, std::vector<Actor *> &out);

private:
    void add_dirty();
    void screen_pos(int &x, int &y) const;
    ShapeID vortex;
    Actor *target;           // borrowed
    Game_object *target_obj; // the same, as the object it is
    Tile_position pos;
    int32_t frames;
    uint32_t stop_time, next_damage_time = 0;
};
