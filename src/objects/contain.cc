#include "objects/contain.h"

#include "game.h"
#include "shapes/shapenums.h"

Container_game_object::~Container_game_object() {
    Game_object *obj;
    while ((obj = objects.get_first()) != nullptr) {
        objects.remove(obj);
        obj->set_owner(nullptr);
        delete obj;
    }
}

bool Container_game_object::add(Game_object *obj, bool dont_check, bool combine) {
    int shnum = get_shapenum();
    if (Quarn_Game == SECOND_GAME_PART && shnum == c_shape_npc_token)
        return false;
    if (!dont_check) {
        if (obj->get_shapenum() == shnum || shnum == c_shape_refusing_container ||
            (Quarn_Game == FIRST_GAME_PART && shnum == c_shape_first_part_refusing_container))
            return false;
    }
    // Never into itself or into anything inside it.
    for (Game_object *o = this; o; o = o->get_owner())
        if (o == obj)
            return false;
    int vol = obj->get_volume();
    if (!dont_check) {
        int cap = get_volume();
        if (cap > 0 && volume_used + vol > cap)
            return false;
    }
    volume_used += vol;
    obj->set_owner(this);
    obj->set_invalid();
    objects.append(obj);
    if (get_flag(okay_to_take_flag))
        obj->set_flag(okay_to_take_flag);
    return true;
}

void Container_game_object::delete_contents() {
    Game_object *obj;
    while ((obj = objects.get_first()) != nullptr) {
        remove(obj);
        obj->delete_contents();
        delete obj;
    }
}
