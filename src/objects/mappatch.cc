/*
 * Looks up world objects by tile, shape, quality and frame, and removes or alters them. The
 * collection files each patch under a number worked out from its tile, and apply must be given a
 * number of the same form.
 */
#include "objects/mappatch.h"

#include "objects/gameobj.h"

Game_object *Map_patch::find() {
    Object_vector vec;
    if (!Game_object::find_nearby_at(vec, spec.loc, spec.shapenum, 0, 0xb0, spec.quality,
                                     spec.framenum))
        return nullptr;
    return vec.front();
}

bool Map_patch_remove::apply() {
    bool removed = false;
    Game_object *last = nullptr;
    // Each round searches afresh because the removal changes the list; last is only compared,
    // never followed, as the object may be gone.
    while (Game_object *obj = find()) {
        // An object that stays where it was (an NPC) ends the search.
        if (obj == last)
            break;
        obj->remove_this();
        removed = true;
        last = obj;
        if (!all)
            break;
    }
    return removed;
}

bool Map_patch_modify::apply() {
    Game_object *obj = find();
    if (!obj)
        return false;
    // Kept alive, since it is changed below and then put back by move.
    obj->remove_this(true);
    if (changes.shapenum != c_any)
        obj->set_shape(changes.shapenum);
    if (changes.framenum != c_any)
        obj->set_frame(changes.framenum);
    obj->set_invalid();
    if (changes.quality != c_any)
        obj->set_quality(changes.quality);
    obj->move(changes.loc.tx, changes.loc.ty, changes.loc.tz);
    return true;
}

void Map_patch_collection::add(std::unique_ptr<Map_patch> p) {
    const Tile_position &t = p->get_spec().loc;
    // Superchunks are numbered row by row: row 2, column 3 is 2 * c_num_schunks + 3.
    int schunk = (t.ty / c_tiles_per_schunk) * c_num_schunks + t.tx / c_tiles_per_schunk;
    patches[schunk].push_back(std::move(p));
}

void Map_patch_collection::apply(int schunk) {
    auto it = patches.find(schunk);
    if (it == patches.end())
        return;
    for (auto &p : it->second)
        p->apply();
}
