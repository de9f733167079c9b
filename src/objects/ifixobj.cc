#include "objects/ifixobj.h"

#include "files/databuf.h"
#include "gamemap.h"

void Ifix_game_object::mark_fixed_changed() {
    if (cx < c_num_chunks && cy < c_num_chunks)
        gmap->set_ifix_changed(cx, cy);
}

void Ifix_game_object::move(int newtx, int newty, int newlift) {
    move_in_world(newtx, newty, newlift);
    // After a refused move cx, cy still name the old superchunk.
    mark_fixed_changed();
}

void Ifix_game_object::remove_this(bool keep) {
    mark_fixed_changed();
    Game_object::remove_this(keep);
}

void Ifix_game_object::write_ifix_bytes(unsigned char buf[4], int frame) const {
    int shnum = get_shapenum();
    buf[0] = static_cast<unsigned char>(get_tile_in_chunk());
    buf[1] = static_cast<unsigned char>(get_lift());
    buf[2] = static_cast<unsigned char>(shnum & 0xff);
    buf[3] = static_cast<unsigned char>(((shnum >> 8) & 3) | (frame << 2));
}

void Ifix_game_object::write_ifix(DataSource *out) {
    unsigned char buf[4];
    write_ifix_bytes(buf, get_framenum());
    out->write_bytes(reinterpret_cast<const char *>(buf), sizeof(buf));
}
