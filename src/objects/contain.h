// An object that holds other objects: chests, bags, bodies, actors.
#pragma once

#include "objects/iregobj.h"
#include "objects/objlist.h"

class Container_game_object : public Ireg_game_object {
public:
    Container_game_object(int shapenum, int framenum, unsigned tilex, unsigned tiley,
                          unsigned lft = 0, signed char res = 0)
        : Ireg_game_object(shapenum, framenum, tilex, tiley, lft), resistance(res) {}
    Container_game_object *as_container() override { return this; }
    Object_list &get_objects() { return objects; }
    // Takes an object out of the contents.
    void remove(Game_object *obj) {
        objects.remove(obj);
        obj->set_owner(nullptr);
        obj->set_invalid();
    }
    // The container's own quality byte.
    int get_resistance() const { return resistance; }

private:
    Object_list objects;
    signed char resistance;
};
