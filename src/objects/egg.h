// Invisible triggers lying on the map.
#pragma once

#include "objects/iregobj.h"
#include "objects/objrecords.h"
#include "rect.h"

class Egglike_game_object : public Ireg_game_object {
public:
    using Ireg_game_object::Ireg_game_object;
};

class Egg_object : public Egglike_game_object {
public:
    enum {
        fire_field = 128,
        sleep_field = 129,
        poison_field = 130,
        hazard_field = 131,
        mirror_object = 132
    };
    enum {
        jukebox = 2,
        teleport = 7,
        path = 9
    };
    // What sets an egg off.
    enum {
        cached_in = 0,
        party_near = 1,
        avatar_near = 2,
        avatar_far = 3,
        avatar_footpad = 4,
        party_footpad = 5,
        something_on = 6,
        external_criteria = 7
    };
    // From a movable-object entry.
    Egg_object(int shapenum, int framenum, unsigned tilex, unsigned tiley, unsigned lft,
               const Egg_word &w, int prob, int d1, int d2)
        : Egglike_game_object(shapenum, framenum, tilex, tiley, lft),
          type(static_cast<unsigned char>(w.type)), probability(static_cast<unsigned char>(prob)),
          criteria(w.criteria & 7), distance(w.distance & 0x1f), nocturnal(w.nocturnal),
          once(w.once), hatched(w.hatched), auto_reset(w.auto_reset),
          data1(static_cast<unsigned short>(d1)), data2(static_cast<unsigned short>(d2)) {
        solid_area = criteria == cached_in || criteria == something_on || type == teleport;
    }
    // A default egg of the given type, as fields and mirrors use.
    Egg_object(int shapenum, int framenum, unsigned tilex, unsigned tiley, unsigned lft,
               unsigned char ty)
        : Egglike_game_object(shapenum, framenum, tilex, tiley, lft), type(ty), probability(100),
          criteria(party_footpad), distance(0), nocturnal(0), once(0), hatched(0), auto_reset(1),
          data1(0), data2(0) {}
    Egg_object *as_egg() override { return this; }
    // Computes the area from the egg's tile, criteria and distance; the
    // chunk's add_egg calls it before registering the area.
    virtual void set_area();
    // Through the chunk's add_egg, which registers the new area.
    void move(int newtx, int newty, int newlift) override;
    // Whether an object that moved from (from_tx, from_ty) to the tile
    // (tx, ty) at a lift sets the egg off, and the egg's action. Both come
    // with the egg behaviour; until then they throw quarn_exception.
    virtual bool is_active(Game_object *obj, int tx, int ty, int tz, int from_tx, int from_ty);
    virtual void hatch(Game_object *obj, bool now = false);
    // The 12-byte egg entry.
    void write_ireg(DataSource *out) override;
    int get_ireg_size() override;
    bool is_egg() const override { return true; }
    int get_type() const { return type; }
    int get_probability() const { return probability; }
    int get_criteria() const { return criteria; }
    int get_distance() const { return distance; }
    const Rectangle &get_area() const { return area; }
    bool is_solid_area() const { return solid_area; }

protected:
    unsigned char type;
    unsigned char probability;
    unsigned short criteria : 3, distance : 6, nocturnal : 1, once : 1, hatched : 1, auto_reset : 1;
    unsigned short data1, data2;
    Rectangle area;
    bool solid_area = false;
};

class Animated_egg_object : public Egg_object {
public:
    using Egg_object::Egg_object;
};
