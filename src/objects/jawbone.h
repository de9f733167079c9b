// The second game part's jawbone, a container for teeth.
#pragma once

#include "objects/contain.h"

class Jawbone_object : public Container_game_object {
public:
    using Container_game_object::Container_game_object;
};
