// A group of objects that travels together: ships, carts, carpets.
#pragma once

#include "objects/contain.h"
#include "tqueue.h"

class Barge_object : public Container_game_object, public Time_sensitive {
public:
    using Container_game_object::Container_game_object;
    Barge_object *as_barge() override { return this; }
};
