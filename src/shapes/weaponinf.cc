#include "shapes/weaponinf.h"

#include "shapes/shapeinf_block.h"

namespace {
// Where the fields sit; the reader and the writer both go through these.
// The use code and the range share byte 8 (2 and 5 bits); the explosion,
// return and obstacle flags are single bits (byte 7 bits 1 and 2, byte 9
// bit 0); byte 11 holds the special-effect bits of a hit and the word at
// 13 the hit script's function.
constexpr Record_bits damage_bits{6, 0, 8};
constexpr Record_bits explodes_bits{7, 1, 1};
constexpr Record_bits returns_bits{7, 2, 1};
constexpr Record_bits byte7_high_bits{7, 4, 4};
constexpr Record_bits uses_bits{8, 1, 2};
constexpr Record_bits range_bits{8, 3, 5};
constexpr Record_bits no_blocking_bits{9, 0, 1};
constexpr Record_bits actor_frames_bits{10, 0, 4};
constexpr Record_bits special_bits{11, 0, 8};
enum {
    ammo_pos = 2,
    projectile_pos = 4,
    usecode_pos = 13,
    sfx_pos = 15,
    hitsfx_pos = 17
};
} // namespace

int Weapon_data::read(DataSource &in, bool first_part) {
    unsigned char buf[record_size];
    if (read_record_block(in, buf, sizeof(buf)) < 2)
        return -1;
    const int shapenum = get_u16(buf);
    ammo = static_cast<short>(get_s16(buf + ammo_pos));
    const int proj = get_s16(buf + projectile_pos);
    projectile = static_cast<short>((proj == shapenum || proj < 0) ? 0 : proj);
    damage = static_cast<unsigned char>(damage_bits.get(buf));
    explodes = explodes_bits.get(buf);
    returns = returns_bits.get(buf);
    byte7_high = static_cast<unsigned char>(byte7_high_bits.get(buf));
    uses = static_cast<unsigned char>(uses_bits.get(buf));
    range = static_cast<unsigned char>(range_bits.get(buf));
    no_blocking = no_blocking_bits.get(buf);
    actor_frames = static_cast<unsigned char>(actor_frames_bits.get(buf));
    special = static_cast<unsigned char>(special_bits.get(buf));
    usecode = static_cast<short>(get_s16(buf + usecode_pos));
    sfx = static_cast<short>(get_s16(buf + sfx_pos));
    hitsfx = static_cast<short>(get_s16(buf + hitsfx_pos));
    // The two game parts number their sound effects differently.
    if (first_part) {
        sfx--;
        hitsfx--;
    } else if (hitsfx == 123)
        hitsfx = 61;
    return shapenum;
}

void Weapon_data::write(int shapenum, unsigned char (&buf)[record_size], bool first_part) const {
    for (unsigned char &b : buf)
        b = 0;
    put_u16(buf, shapenum);
    put_u16(buf + ammo_pos, ammo);
    put_u16(buf + projectile_pos, projectile);
    damage_bits.put(buf, damage);
    explodes_bits.put(buf, explodes);
    returns_bits.put(buf, returns);
    byte7_high_bits.put(buf, byte7_high);
    uses_bits.put(buf, uses);
    range_bits.put(buf, range);
    no_blocking_bits.put(buf, no_blocking);
    actor_frames_bits.put(buf, actor_frames);
    special_bits.put(buf, special);
    put_u16(buf + usecode_pos, usecode);
    const int adjust = first_part ? 1 : 0;
    put_u16(buf + sfx_pos, sfx + adjust);
    put_u16(buf + hitsfx_pos, hitsfx + adjust);
}
