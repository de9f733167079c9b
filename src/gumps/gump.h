// The user-interface window base as the world sees it: a gump shows a
// container's contents.
#pragma once

#include "shapes/shapeid.h"
#include "singles.h"

class Container_game_object;

class Gump : public ShapeID, public Game_singletons {
public:
    explicit Gump(Container_game_object *cont = nullptr) : container(cont) {}
    Container_game_object *get_container() const { return container; }

protected:
    Container_game_object *container;
};
