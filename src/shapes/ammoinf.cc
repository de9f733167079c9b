#include "shapes/ammoinf.h"

#include "shapes/shapeinf_block.h"

namespace {
// Where the fields sit; the reader and the writer both go through these.
// The obstacle flag is the record's one free single bit; the damage sits
// at byte 6 as in a weapon's record, the special-effect bits of a hit in
// byte 10.
constexpr Record_bits damage_bits{6, 0, 8};
constexpr Record_bits no_blocking_bits{9, 3, 1};
constexpr Record_bits byte9_high_bits{9, 4, 4};
constexpr Record_bits special_bits{10, 0, 8};
enum {
    family_pos = 2,
    word4_pos = 4
};
} // namespace

int Ammo_data::read(DataSource &in) {
    unsigned char buf[record_size];
    if (read_record_block(in, buf, sizeof(buf)) < 2)
        return -1;
    family_shape = static_cast<unsigned short>(get_u16(buf + family_pos));
    word4 = static_cast<short>(get_s16(buf + word4_pos));
    damage = static_cast<unsigned char>(damage_bits.get(buf));
    no_blocking = no_blocking_bits.get(buf);
    byte9_high = static_cast<unsigned char>(byte9_high_bits.get(buf));
    special = static_cast<unsigned char>(special_bits.get(buf));
    return get_u16(buf);
}

void Ammo_data::write(int shapenum, unsigned char (&buf)[record_size]) const {
    for (unsigned char &b : buf)
        b = 0;
    put_u16(buf, shapenum);
    put_u16(buf + family_pos, family_shape);
    put_u16(buf + word4_pos, word4);
    damage_bits.put(buf, damage);
    no_blocking_bits.put(buf, no_blocking);
    byte9_high_bits.put(buf, byte9_high);
    special_bits.put(buf, special);
}
