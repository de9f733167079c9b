// Movable-object records of the object classes: containers, eggs, barges
// and spellbooks. The plain record and the fixed record live with their
// classes.
#include "engine/game.h"
#include "engine/gamewin.h"
#include "files/databuf.h"
#include "map/gamemap.h"
#include "objects/barge.h"
#include "objects/contain.h"
#include "objects/egg.h"
#include "objects/objrecords.h"
#include "objects/spellbook.h"
#include "usecode/ucsched.h"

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
    Container_record r;
    r.c = common_record();
    Object_list &objs = get_objects();
    if (!objs.is_empty()) {
        r.marker = objs.get_first()->get_prev()->get_shapenum() & 0xffff;
        // A last object of shape 0 would read as "no contents": mark the
        // list with a number that no shape has.
        if (r.marker == 0)
            r.marker = 0xffff;
    }
    r.quality = get_raw_quality();
    r.body = body_byte(get_body_npc_num(), Quarn_Game == FIRST_GAME_PART);
    r.lift = get_lift();
    r.resistance = get_resistance();
    r.invisible = get_flag(invisible_flag);
    r.okay_to_take = get_flag(okay_to_take_flag);
    write_ireg_entry(out, r);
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
    Egg_record r;
    r.c = common_record();
    r.word.type = type;
    r.word.criteria = criteria;
    r.word.nocturnal = nocturnal;
    r.word.once = once;
    r.word.hatched = hatched;
    r.word.distance = distance;
    r.word.auto_reset = auto_reset;
    r.probability = probability;
    r.data1 = data1;
    r.lift = get_lift();
    r.data2 = data2;
    write_ireg_entry(out, r);
    Game_map::write_scheduled_scripts(out, this);
}

// --- Barges ---

int Barge_object::get_ireg_size() {
    // Open gumps are not asked: a barge shows none.
    if (gwin->get_moving_barge() == this || Usecode_script::find(this))
        return -1;
    return has_list_mark() ? 14 : 13;
}

void Barge_object::write_ireg(DataSource *out) {
    Barge_record r;
    r.c = common_record();
    r.xtiles = xtiles;
    r.ytiles = ytiles;
    r.dir = dir;
    r.moving = gwin->get_moving_barge() == this;
    r.lift = get_lift();
    write_ireg_entry(out, r);
    // Riders are saved as objects of their chunks: the list is always empty.
    // The extents are the reader's content marker; without one the end byte
    // would end the list of a container holding the barge.
    if (has_list_mark())
        out->write_u8(1);
    Game_map::write_scheduled_scripts(out, this);
}

// --- Spellbooks ---

int Spellbook_object::get_ireg_size() {
    return must_not_write_now() ? -1 : 19;
}

void Spellbook_object::write_ireg(DataSource *out) {
    Spellbook_record r;
    r.c = common_record();
    for (int i = 0; i < 9; i++)
        r.spells[i] = circles[i];
    r.lift = get_lift();
    r.bookmark = bookmark < 0 ? 255 : bookmark;
    write_ireg_entry(out, r);
    Game_map::write_scheduled_scripts(out, this);
}
