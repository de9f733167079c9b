// Fields of fire, sleep and poison, and wall mirrors: eggs with their own
// behaviour.
#pragma once

#include "objects/egg.h"

class Actor;

class Field_object : public Animated_egg_object {
public:
    // The default egg of the field's type with its field animator (none
    // for a hazard).
    Field_object(int shapenum, int framenum, unsigned tilex, unsigned tiley, unsigned lft,
                 unsigned char ty);
    // Acts on one actor; true when the field is used up.
    bool field_effect(Actor *actor);
    // The field acts on whoever set it off, and goes when used up.
    void hatch(Game_object *obj, bool now = false) override;
    // Event 0 (from the animator) acts on the actors standing in the field.
    void activate(int event = 1) override;
    // Stored as plain objects, not as eggs.
    void write_ireg(DataSource *out) override { Ireg_game_object::write_ireg(out); }
    int get_ireg_size() override { return Ireg_game_object::get_ireg_size(); }

private:
    // The animator tries again at its next events.
    void reactivate();
};

class Mirror_object : public Egg_object {
public:
    Mirror_object(int shapenum, int framenum, unsigned tilex, unsigned tiley, unsigned lft)
        : Egg_object(shapenum, framenum, tilex, tiley, lft, mirror_object) {
        solid_area = true;
    }
    void set_area() override;
    bool is_active(Game_object *obj, int tx, int ty, int tz, int from_tx, int from_ty) override;
    // Shows the reflection while the space in front is taken.
    void hatch(Game_object *obj, bool now = false) override;
    void paint() override { Ireg_game_object::paint(); }
    bool is_findable() override { return true; }
    void activate(int event = 1) override { Game_object::activate(event); }
    void write_ireg(DataSource *out) override { Ireg_game_object::write_ireg(out); }
    int get_ireg_size() override { return Ireg_game_object::get_ireg_size(); }
};
