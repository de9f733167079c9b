#include "objects/virstone.h"

#include "files/databuf.h"
#include "gamemap.h"

void Virtue_stone_object::write_ireg(DataSource *out) {
    unsigned char buf[13];
    buf[0] = 12;
    write_common_ireg(buf + 1);
    buf[5] = static_cast<unsigned char>(target.tx & 0xff);
    buf[6] = static_cast<unsigned char>(target.ty & 0xff);
    buf[7] = static_cast<unsigned char>((target.ty / c_tiles_per_schunk) * c_num_schunks +
                                        target.tx / c_tiles_per_schunk);
    buf[8] = static_cast<unsigned char>(target.tz & 0xff);
    buf[9] = 0;
    buf[10] = static_cast<unsigned char>((get_lift() & 15) << 4);
    buf[11] = buf[12] = 0;
    out->write_bytes(reinterpret_cast<const char *>(buf), sizeof(buf));
    // Its scripts ride behind it like every other object's, so they
    // survive a save.
    Game_map::write_scheduled_scripts(out, this);
}

int Virtue_stone_object::get_ireg_size() {
    return must_not_write_now() ? -1 : 13;
}
