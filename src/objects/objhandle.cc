/*
 * Counts handles in a cell that the object also points to but is not counted in. The last handle
 * frees the cell; a departing object only clears the cell's pointer.
 */
#include "objects/objhandle.h"

#include "objects/gameobj.h"

Object_handle_base::Object_handle_base(Game_object *obj) {
    if (!obj)
        return;
    // Made for the first handle; it starts at 0 because the increment below counts this one.
    if (!obj->liveness)
        obj->liveness = new Object_liveness{obj, 0};
    cell = obj->liveness;
    ++cell->refs;
}

Object_handle_base::Object_handle_base(const Object_handle_base &o) : cell(o.cell) {
    if (cell)
        ++cell->refs;
}

Object_handle_base &Object_handle_base::operator=(const Object_handle_base &o) {
    // The extra reference comes first, or release could free a cell that both sides share.
    Object_liveness *keep = o.cell; // o may be this
    if (keep)
        ++keep->refs;
    release();
    cell = keep;
    return *this;
}

Object_handle_base &Object_handle_base::operator=(Object_handle_base &&o) noexcept {
    if (this != &o) {
        release();
        cell = o.cell;
        o.cell = nullptr;
    }
    return *this;
}

void Object_handle_base::release() {
    if (!cell)
        return;
    if (--cell->refs == 0) {
        // A living object must forget the cell, so that its next handle makes a new one.
        if (cell->obj)
            cell->obj->liveness = nullptr;
        delete cell;
    }
    cell = nullptr;
}

void Game_object::release_liveness() {
    if (!liveness)
        return;
    liveness->obj = nullptr; // the handles still hold the cell
    liveness = nullptr;
}
