// A fire field that burns a few seconds on the map, then dies down frame by
// frame and goes.
#pragma once

#include "effects/effects.h"

class Fire_field_effect : public Special_effect {
public:
    explicit Fire_field_effect(const Tile_position &t);
    void handle_event(uint32_t curtime, intptr_t udata) override;
    void object_gone(Game_object *obj) override;
    Game_object *get_field() const { return field; }
    enum {
        fire_field_shape = 895
    };

private:
    Game_object *field; // belongs to the map
};
