#include "objects/virstone.h"

#include "files/databuf.h"
#include "map/gamemap.h"

void Virtue_stone_object::write_ireg(DataSource *out) {
    Virtue_stone_record r;
    r.c = common_record();
    r.x = target.tx;
    r.y = target.ty;
    r.schunk = target.get_schunk();
    r.tlift = target.tz;
    r.lift = get_lift();
    write_ireg_entry(out, r);
    // Its scripts ride behind it like every other object's, so they
    // survive a save.
    Game_map::write_scheduled_scripts(out, this);
}

int Virtue_stone_object::get_ireg_size() {
    return must_not_write_now() ? -1 : 13;
}
