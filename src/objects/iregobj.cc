/*
 * Moves, draws, removes and records movable objects, which lie either in a chunk or in an owner's
 * contents; the owner pointer decides which list they are unlinked from. The flags sit in two
 * 32-bit words that drawing and saving read through get_flag. Saving fills a plain record on top
 * of the common part, writes it and then the object's scheduled scripts.
 */
#include "objects/iregobj.h"

#include "cheats/cheat.h"
#include "engine/gamewin.h"
#include "files/databuf.h"
#include "gumps/gump_manager.h"
#include "map/gamemap.h"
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
    // The contents list is left before the object enters a chunk, since its next and prev links
    // can serve only one ring at a time.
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
    // An invisible object is drawn through the invisibility transform instead of its own colours,
    // and not at all without frame data.
    int x, y;
    gwin->get_shape_location(this, x, y);
    Shape_frame *frame = get_shape();
    if (frame && frame->get_data() && sman)
        frame->paint_rle_transformed(shape_paint_buffer, x, y, sman->get_invis_xform());
}

// With keep the object is only unlinked, so that the caller can change it and place it again, as
// Map_patch_modify does.
void Ireg_game_object::remove_this(bool keep) {
    if (owner) {
        owner->remove(this);
    } else {
        remove_from_chunk();
    }
    if (!keep) {
        // The editor's selection must not keep what the flush will free.
        cheat.on_object_removed(this);
        gwin->file_for_deletion(this);
    }
}

bool Ireg_game_object::is_draggable() const {
    return get_info().get_weight() != 0;
}

// Flag 35, for example, is bit 3 of flags_high; numbers outside 0-63 are ignored here and read as
// unset in get_flag.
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

Ireg_common Ireg_game_object::common_record(int frame) const {
    Ireg_common c;
    // Only the chunk's place within its superchunk is kept, to fit four bits: chunk 37 gives 5.
    c.cx16 = cx % 16;
    c.cy16 = cy % 16;
    c.tx = get_tx();
    c.ty = get_ty();
    c.shape = get_shapenum();
    c.frame = frame < 0 ? get_framenum() : frame;
    return c;
}

Plain_record Ireg_game_object::plain_record(int frame) const {
    Plain_record r;
    r.c = common_record(frame);
    r.lift = get_lift();
    // The kind decides how the quality byte is packed, so the raw quality and both flags are
    // filled in and the layout picks what it stores.
    r.kind = quality_kind(get_info());
    r.q.quality = get_raw_quality();
    r.q.invisible = get_flag(invisible_flag);
    r.q.okay_to_take = get_flag(okay_to_take_flag);
    r.temporary = get_flag(is_temporary_flag);
    return r;
}

void Ireg_game_object::write_ireg(DataSource *out) {
    write_ireg_entry(out, plain_record());
    Game_map::write_scheduled_scripts(out, this);
}

bool Ireg_game_object::must_not_write_now() {
    if (gumpman && gumpman->find_gump_for_object(this))
        return true;
    return Usecode_script::find(this) != nullptr;
}

int Ireg_game_object::get_ireg_size() {
    // A container passes a -1 from its contents on as its own size.
    return must_not_write_now() ? -1 : 11;
}
