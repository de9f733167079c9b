/*
 * Reads one armour record into a small buffer and picks single bytes from it.
 */
#include "shapes/armorinf.h"

#include "shapes/shapeinf_block.h"

int Armor_data::read(DataSource &in) {
    unsigned char buf[record_size];
    if (read_record_block(in, buf, sizeof(buf)) < 2)
        return -1;
    armour = buf[2];
    byte4 = buf[4];
    return get_u16(buf);
}
