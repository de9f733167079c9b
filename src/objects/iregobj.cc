#include "objects/iregobj.h"

#include "files/databuf.h"
#include "gamemap.h"
#include "gamewin.h"
#include "gumps/gump_manager.h"
#include "objects/contain.h"
#include "shapes/shapeinf.h"
#include "shapes/shapeman.h"
#include "shapes/shapes.h"
#include "usecode/ucsched.h"

void Ireg_game_object::move(int newtx, int newty, int newlift) {
    // A target outside the world is refused before the object leaves its
    // owner, so a refused move never strands it in no list at all.
    if (newtx < 0 || newtx >= c_num_tiles || newty < 0 || newty >= c_num_tiles)
        return;
    if (owner) {
        owner->remove(this);
        set_invalid();
    }
    move_in_world(newtx, newty, newlift);
}

void Ireg_game_object::paint() {
    if (!get_flag(invisible_flag)) {
        Game_object::paint();
        return;
    }
    int x, y;
    gwin->get_shape_location(this, x, y);
    Shape_frame *frame = get_shape();
    if (frame && frame->get_data() && sman)
        frame->paint_rle_transformed(shape_paint_buffer, x, y, sman->get_invis_xform());
}

void Ireg_game_object::remove_this(bool keep) {
    if (owner) {
        owner->remove(this);
    } else {
        remove_from_chunk();
    }
    if (!keep)
        gwin->file_for_deletion(this);
}

bool Ireg_game_object::is_draggable() const {
    return get_info().get_weight() != 0;
}

void Ireg_game_object::set_flag(int flag) {
    if (flag >= 0 && flag < 32)
        flags_low |= 1u << flag;
    else if (flag >= 32 && flag < 64)
        flags_high |= 1u << (flag - 32);
}

void Ireg_game_object::clear_flag(int flag) {
    if (flag >= 0 && flag < 32)
        flags_low &= ~(1u << flag);
    else if (flag >= 32 && flag < 64)
        flags_high &= ~(1u << (flag - 32));
}

bool Ireg_game_object::get_flag(int flag) const {
    if (flag >= 0 && flag < 32)
        return (flags_low >> flag) & 1;
    if (flag >= 32 && flag < 64)
        return (flags_high >> (flag - 32)) & 1;
    return false;
}

void Ireg_game_object::write_common_ireg(unsigned char *buf, int frame) const {
    int shnum = get_shapenum();
    if (frame < 0)
        frame = get_framenum();
    buf[0] = static_cast<unsigned char>(((cx % 16) << 4) | get_tx());
    buf[1] = static_cast<unsigned char>(((cy % 16) << 4) | get_ty());
    buf[2] = static_cast<unsigned char>(shnum & 0xff);
    buf[3] = static_cast<unsigned char>(((shnum >> 8) & 3) | (frame << 2));
}

void Ireg_game_object::write_plain_record(unsigned char buf[11], int frame) {
    buf[0] = 10;
    write_common_ireg(buf + 1, frame);
    buf[5] = static_cast<unsigned char>((get_lift() & 15) << 4);
    const Shape_info &info = get_info();
    int q = get_raw_quality();
    unsigned char qbyte;
    if (info.has_quality_flags()) {
        qbyte = (get_flag(invisible_flag) ? 1 : 0) | (get_flag(okay_to_take_flag) ? 8 : 0);
    } else if (info.has_quantity()) {
        // Bit 7 belongs to okay_to_take alone: a quantity above 127 must not
        // come back as the flag.
        qbyte = static_cast<unsigned char>((q & 0x7f) | (get_flag(okay_to_take_flag) ? 0x80 : 0));
    } else {
        qbyte = static_cast<unsigned char>(q & 0xff);
    }
    buf[6] = qbyte;
    buf[7] = get_flag(is_temporary_flag) ? 1 : 0;
    buf[8] = buf[9] = buf[10] = 0;
}

void Ireg_game_object::write_ireg(DataSource *out) {
    unsigned char buf[11];
    write_plain_record(buf, get_framenum());
    out->write_bytes(reinterpret_cast<const char *>(buf), sizeof(buf));
    Game_map::write_scheduled_scripts(out, this);
}

bool Ireg_game_object::must_not_write_now() {
    if (gumpman && gumpman->find_gump_for_object(this))
        return true;
    return Usecode_script::find(this) != nullptr;
}

int Ireg_game_object::get_ireg_size() {
    return must_not_write_now() ? -1 : 11;
}
