/*
 * Keeps at most one tooth per frame by rebuilding a slot table from the contents, and shows the
 * count as the jawbone's own frame.
 */
#include "objects/jawbone.h"

void Jawbone_object::find_teeth() {
    for (Game_object *&t : teeth)
        t = nullptr;
    tooth_count = 0;
    Object_iterator next(get_objects());
    while (Game_object *obj = next.get_next()) {
        if (obj->get_shapenum() != tooth_shape)
            continue;
        // Counted before the range test, so a tooth without a slot still adds to the count.
        tooth_count++;
        int f = obj->get_framenum();
        if (f >= 0 && f < num_teeth)
            teeth[f] = obj;
    }
}

void Jawbone_object::update_frame() {
    set_frame(tooth_count);
    clear_cached_frame();
}

bool Jawbone_object::add(Game_object *obj, bool dont_check, bool) {
    if (obj->get_shapenum() != tooth_shape)
        return false;
    int f = obj->get_framenum();
    if (f < 0 || f >= num_teeth)
        return false;
    // Rescanned first, so that the slot test sees the present contents.
    find_teeth();
    if (teeth[f])
        return false;
    if (!Container_game_object::add(obj, dont_check, false))
        return false;
    teeth[f] = obj;
    tooth_count++;
    update_frame();
    return true;
}

void Jawbone_object::remove(Game_object *obj) {
    // Unlinked before the rescan, or the departing tooth would still be counted.
    Container_game_object::remove(obj);
    find_teeth();
    update_frame();
}
