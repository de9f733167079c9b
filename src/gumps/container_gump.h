// The window of a container object: its contents inside an object area
// that depends on the container's gump shape.
#pragma once

#include "gumps/gump.h"

class Container_gump : public Gump {
public:
    Container_gump(Game_object *owner, int px, int py, int shnum) : Gump(owner, px, py, shnum) {}
    // Sets the object area and the checkmark of the gump shape's row.
    void init_area(int shnum);
};
