/*
 * Changes, removes and records fixed objects, and marks their superchunk's fixed objects as
 * changed after a move and before a removal.
 */
#include "objects/ifixobj.h"

#include "files/databuf.h"
#include "map/gamemap.h"

void Ifix_game_object::mark_fixed_changed() {
    // A cx or cy at or past c_num_chunks marks nothing.
    if (cx < c_num_chunks && cy < c_num_chunks)
        gmap->set_ifix_changed(cx, cy);
}

void Ifix_game_object::move(int newtx, int newty, int newlift) {
    move_in_world(newtx, newty, newlift);
    // After a refused move cx, cy still name the old superchunk.
    mark_fixed_changed();
}

void Ifix_game_object::remove_this(bool keep) {
    // Marked first, while the object is still in its chunk.
    mark_fixed_changed();
    Game_object::remove_this(keep);
}

Ifix_record Ifix_game_object::ifix_record(int frame) const {
    Ifix_record r;
    r.tx = get_tx();
    r.ty = get_ty();
    r.lift = get_lift();
    r.shape = get_shapenum();
    r.frame = frame < 0 ? get_framenum() : frame;
    return r;
}

void Ifix_game_object::write_ifix(DataSource *out) {
    write_record(out, ifix_record());
}
