// Fields of fire, sleep and poison, and wall mirrors: eggs with their own
// behaviour.
#pragma once

#include "objects/egg.h"

class Field_object : public Animated_egg_object {
public:
    Field_object(int shapenum, int framenum, unsigned tilex, unsigned tiley, unsigned lft,
                 unsigned char ty)
        : Animated_egg_object(shapenum, framenum, tilex, tiley, lft, ty) {}
    // Stored as plain objects, not as eggs.
    void write_ireg(DataSource *out) override { Ireg_game_object::write_ireg(out); }
    int get_ireg_size() override { return Ireg_game_object::get_ireg_size(); }
};

class Mirror_object : public Egg_object {
public:
    Mirror_object(int shapenum, int framenum, unsigned tilex, unsigned tiley, unsigned lft)
        : Egg_object(shapenum, framenum, tilex, tiley, lft, mirror_object) {
        solid_area = true;
    }
    void write_ireg(DataSource *out) override { Ireg_game_object::write_ireg(out); }
    int get_ireg_size() override { return Ireg_game_object::get_ireg_size(); }
};
