// A non-flat ground tile that its chunk turned into an object.
#pragma once

#include "objects/gameobj.h"

class Terrain_game_object : public Game_object {
public:
    using Game_object::Game_object;
    void paint_terrain() override { paint(); }
    Terrain_game_object *as_terrain() override { return this; }
};
