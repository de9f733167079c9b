// Invisible triggers lying on the map.
#pragma once

#include <memory>

#include "base/rect.h"
#include "objects/animate.h"
#include "objects/iregobj.h"
#include "objects/launcher.h"
#include "objects/objrecords.h"

class Egglike_game_object : public Ireg_game_object {
public:
    using Ireg_game_object::Ireg_game_object;
    // Seen and found only while the window shows eggs.
    void paint() override;
    bool is_findable() override;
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
        monster = 1,
        jukebox = 2,
        sound_effect = 3,
        voice = 4,
        usecode = 5,
        missile = 6,
        teleport = 7,
        weather = 8,
        path = 9,
        button = 10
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
               const Egg_word &w, int prob, int d1, int d2);
    // A default egg of the given type, as fields and mirrors use.
    Egg_object(int shapenum, int framenum, unsigned tilex, unsigned tiley, unsigned lft,
               unsigned char ty)
        : Egglike_game_object(shapenum, framenum, tilex, tiley, lft), type(ty), probability(100),
          criteria(party_footpad), distance(0), nocturnal(0), once(0), hatched(0), auto_reset(1),
          data1(0), data2(0) {}
    ~Egg_object() override;
    Egg_object *as_egg() override { return this; }
    // Painted while the window shows eggs; a launcher that stopped out of
    // view starts again.
    void paint() override;
    // Takes the launcher out of the queue and deletes it.
    void remove_this(bool keep = false) override;
    Missile_launcher *get_launcher() const { return launcher.get(); }
    // Computes the area from the egg's tile, criteria and distance; the
    // chunk's add_egg calls it before registering the area.
    virtual void set_area();
    // Through the chunk's add_egg, which registers the new area.
    void move(int newtx, int newty, int newlift) override;
    // Whether an object that moved from (from_tx, from_ty) to the tile
    // (tx, ty) at a lift sets the egg off.
    virtual bool is_active(Game_object *obj, int tx, int ty, int tz, int from_tx, int from_ty);
    // Sets the egg off; with now the chance roll always succeeds and a
    // script runs at once.
    virtual void hatch(Game_object *obj, bool now = false);
    // Weather w for len game minutes (0: 120), started by the egg.
    static void set_weather(int w, int len, Game_object *egg);
    virtual void reset() { hatched = 0; }
    void activate(int event = 1) override;
    // The 12-byte egg entry.
    void write_ireg(DataSource *out) override;
    int get_ireg_size() override;
    bool is_egg() const override { return true; }
    bool is_hatched() const { return hatched; }
    bool is_once() const { return once; }
    bool is_auto_reset() const { return auto_reset; }
    bool is_nocturnal() const { return nocturnal; }
    int get_data1() const { return data1; }
    int get_data2() const { return data2; }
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
    std::unique_ptr<Missile_launcher> launcher;
};

class Animated_egg_object : public Egg_object {
public:
    Animated_egg_object(int shapenum, int framenum, unsigned tilex, unsigned tiley, unsigned lft,
                        const Egg_word &w, int prob, int d1, int d2);
    Animated_egg_object(int shapenum, int framenum, unsigned tilex, unsigned tiley, unsigned lft,
                        unsigned char ty);
    ~Animated_egg_object() override;
    // Always painted; the paint starts the animator.
    void paint() override;
    bool is_findable() override { return true; }
    // Hatches, then stays ready to hatch again.
    void activate(int event = 1) override;
    void remove_this(bool keep = false) override;
    // Deletes the animator; the egg then stands still.
    void stop_animation();
    Animator *get_animator() const { return animator.get(); }

protected:
    std::unique_ptr<Animator> animator;
};
