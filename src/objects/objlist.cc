/*
 * Links objects into a ring through their own next and prev, so the last is found from the first
 * without a walk. A change during iteration is reported but still carried out.
 */
#include "objects/objlist.h"

#include <iostream>

void Object_list::report_change() const {
    if (iter_count)
        std::cerr << "Danger! Danger! Object list modified while being iterated." << std::endl;
}

void Object_list::append(Game_object *obj) {
    report_change();
    if (!first) {
        // A lone object is its own neighbour on both sides.
        first = obj->next = obj->prev = obj;
        return;
    }
    link_before(obj, first); // before the first is the end of the ring
}

void Object_list::insert_before(Game_object *obj, Game_object *before) {
    report_change();
    link_before(obj, before);
    if (before == first)
        first = obj;
}

void Object_list::link_before(Game_object *obj, Game_object *before) {
    obj->next = before;
    // Read before the last line below overwrites it.
    obj->prev = before->prev;
    before->prev->next = obj;
    before->prev = obj;
}

void Object_list::remove(Game_object *obj) {
    report_change();
    // Settled while the links are intact; a lone object leaves the list empty.
    if (obj == first)
        first = (obj->next == obj) ? nullptr : obj->next;
    obj->next->prev = obj->prev;
    obj->prev->next = obj->next;
    obj->next = obj->prev = nullptr;
}
