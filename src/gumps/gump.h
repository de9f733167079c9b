// The user-interface window base as the world sees it: a gump shows a
// container's contents, or the object it was opened for.
#pragma once

#include "shapes/shapeid.h"
#include "singles.h"

class Container_game_object;
class Game_object;

class Gump : public ShapeID, public Game_singletons {
public:
    explicit Gump(Container_game_object *cont = nullptr) : container(cont) {}
    // The gump of a gump shape, opened for an object (a container or not).
    Gump(Game_object *obj, Container_game_object *cont, int shapenum)
        : ShapeID(shapenum, 0, SF_GUMPS_VGA), container(cont), object(obj) {}
    Container_game_object *get_container() const { return container; }
    Game_object *get_object() const { return object; }

protected:
    Container_game_object *container;
    Game_object *object = nullptr;
};
