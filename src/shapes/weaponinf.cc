#include "shapes/weaponinf.h"

#include "shapes/shapeinf_block.h"

int Weapon_data::read(DataSource &in, bool first_part) {
    unsigned char buf[record_size];
    if (read_record_block(in, buf, sizeof(buf)) < 2)
        return -1;
    const int shapenum = get_u16(buf);
    ammo = get_s16(buf + 2);
    const int proj = get_s16(buf + 4);
    projectile = (proj == shapenum || proj < 0) ? 0 : proj;
    damage = buf[6];
    byte7_bit1 = (buf[7] >> 1) & 1;
    byte7_bit2 = (buf[7] >> 2) & 1;
    byte7_high = buf[7] >> 4;
    byte8_bits1_2 = (buf[8] >> 1) & 3;
    byte8_high = buf[8] >> 3;
    byte9_bit0 = buf[9] & 1;
    actor_frames = buf[10] & 15;
    byte11 = buf[11];
    word13 = get_s16(buf + 13);
    sfx = get_s16(buf + 15);
    hitsfx = get_s16(buf + 17);
    // The two game parts number their sound effects differently.
    if (first_part) {
        sfx--;
        hitsfx--;
    } else if (hitsfx == 123)
        hitsfx = 61;
    return shapenum;
}
