// The user-interface window base as the world sees it: a gump shows a
// container's contents.
#pragma once

#include "shapes/shapeid.h"

class Container_game_object;

class Gump : public ShapeID {
public:
    explicit Gump(Container_game_object *cont = nullptr) : container(cont) {}
    Container_game_object *get_container() const { return container; }

protected:
    Container_game_object *container;
};
