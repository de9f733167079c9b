// Movable-object records of the object classes: containers, eggs, barges
// and spellbooks. The plain record and the fixed record live with their
// classes.
#include "files/databuf.h"
#include "game.h"
#include "gamemap.h"
#include "gamewin.h"
#include "objects/barge.h"
#include "objects/contain.h"
#include "objects/egg.h"
#include "objects/spellbook.h"
#include "usecode/ucsched.h"

namespace {

void write_record(DataSource *out, const unsigned char *buf, uint32_t len) {
    out->write_bytes(reinterpret_cast<const char *>(buf), len);
}

unsigned char lift_byte(const Game_object *obj) {
    return static_cast<unsigned char>((obj->get_lift() & 15) << 4);
}

} // namespace

// --- Containers, bodies, the jawbone ---

int Container_game_object::get_ireg_size() {
    if (must_not_write_now())
        return -1;
    Object_list &objs = get_objects();
    if (objs.is_empty())
        return 13;
    int total = 13;
    Object_iterator next(objs);
    while (Game_object *obj = next.get_next()) {
        int size = obj->get_ireg_size();
        if (size < 0)
            return -1;
        total += size;
    }
    return total + 1;
}

void Container_game_object::write_ireg(DataSource *out) {
    unsigned char buf[13];
    buf[0] = 12;
    write_common_ireg(buf + 1);
    Object_list &objs = get_objects();
    unsigned marker = 0;
    if (!objs.is_empty()) {
        marker = static_cast<unsigned>(objs.get_first()->get_prev()->get_shapenum()) & 0xffff;
        // A last object of shape 0 would read as "no contents": mark the
        // list with a number that no shape has.
        if (marker == 0)
            marker = 0xffff;
    }
    buf[5] = static_cast<unsigned char>(marker & 0xff);
    buf[6] = static_cast<unsigned char>(marker >> 8);
    buf[7] = 0;
    buf[8] = static_cast<unsigned char>(get_raw_quality() & 0xff);
    int npc = get_body_npc_num();
    if (Quarn_Game == FIRST_GAME_PART && (npc < 0 || npc > 127))
        buf[9] = 0;
    else
        buf[9] = static_cast<unsigned char>((npc + 128) & 0xff);
    buf[10] = lift_byte(this);
    buf[11] = static_cast<unsigned char>(get_resistance());
    buf[12] = static_cast<unsigned char>((get_flag(invisible_flag) ? 1 : 0) |
                                         (get_flag(okay_to_take_flag) ? 8 : 0));
    write_record(out, buf, sizeof(buf));
    write_contents(out);
    Game_map::write_scheduled_scripts(out, this);
}

void Container_game_object::write_contents(DataSource *out) {
    Object_list &objs = get_objects();
    if (objs.is_empty())
        return;
    {
        Object_iterator next(objs);
        while (Game_object *obj = next.get_next())
            obj->write_ireg(out);
    }
    out->write_u8(1);
}

// --- Eggs ---

int Egg_object::get_ireg_size() {
    return must_not_write_now() ? -1 : 13;
}

void Egg_object::write_ireg(DataSource *out) {
    unsigned char buf[13];
    buf[0] = 12;
    write_common_ireg(buf + 1);
    unsigned word = (type & 0xf) | ((criteria & 7) << 4) | ((nocturnal & 1) << 7) |
                    ((once & 1) << 8) | ((hatched & 1) << 9) | ((distance & 0x1f) << 10) |
                    ((auto_reset & 1) << 15);
    buf[5] = static_cast<unsigned char>(word & 0xff);
    buf[6] = static_cast<unsigned char>(word >> 8);
    buf[7] = probability;
    buf[8] = static_cast<unsigned char>(data1 & 0xff);
    buf[9] = static_cast<unsigned char>(data1 >> 8);
    buf[10] = lift_byte(this);
    buf[11] = static_cast<unsigned char>(data2 & 0xff);
    buf[12] = static_cast<unsigned char>(data2 >> 8);
    write_record(out, buf, sizeof(buf));
    Game_map::write_scheduled_scripts(out, this);
}

// --- Barges ---

int Barge_object::get_ireg_size() {
    // Open gumps are not asked: a barge shows none.
    if (gwin->get_moving_barge() == this || Usecode_script::find(this))
        return -1;
    return 14;
}

void Barge_object::write_ireg(DataSource *out) {
    unsigned char buf[13];
    buf[0] = 12;
    write_common_ireg(buf + 1);
    buf[5] = xtiles;
    buf[6] = ytiles;
    buf[7] = 0;
    buf[8] =
        static_cast<unsigned char>(((dir & 3) << 1) | (gwin->get_moving_barge() == this ? 8 : 0));
    buf[9] = 0;
    buf[10] = lift_byte(this);
    buf[11] = buf[12] = 0;
    write_record(out, buf, sizeof(buf));
    // Riders are saved as objects of their chunks: the list is always empty.
    out->write_u8(1);
    Game_map::write_scheduled_scripts(out, this);
}

// --- Spellbooks ---

int Spellbook_object::get_ireg_size() {
    return must_not_write_now() ? -1 : 19;
}

void Spellbook_object::write_ireg(DataSource *out) {
    unsigned char buf[19];
    buf[0] = 18;
    write_common_ireg(buf + 1);
    for (int i = 0; i < 5; i++)
        buf[5 + i] = circles[i];
    buf[10] = lift_byte(this);
    for (int i = 5; i < 9; i++)
        buf[6 + i] = circles[i];
    buf[15] = buf[16] = buf[17] = 0;
    buf[18] = static_cast<unsigned char>(bookmark < 0 ? 255 : bookmark);
    write_record(out, buf, sizeof(buf));
    Game_map::write_scheduled_scripts(out, this);
}
