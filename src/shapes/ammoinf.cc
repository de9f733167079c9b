#include "shapes/ammoinf.h"

#include "shapes/shapeinf_block.h"

int Ammo_data::read(DataSource &in) {
    unsigned char buf[record_size];
    if (read_record_block(in, buf, sizeof(buf)) < 2)
        return -1;
    family_shape = get_u16(buf + 2);
    word4 = get_s16(buf + 4);
    byte6 = buf[6];
    byte9_bit3 = (buf[9] >> 3) & 1;
    byte9_high = buf[9] >> 4;
    byte10 = buf[10];
    return get_u16(buf);
}
