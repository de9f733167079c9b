/*
 * Decodes and edits a shape's packed three-byte tfa record, its optional table of weapon offsets
 * and its optional weapon, ammo, armor and monster records. The tile sizes are cached copies of
 * tfa bits, so set_tfa and set_3d each rewrite both sides together.
 */
#include "shapes/shapeinf.h"

#include <cstring>

Shape_info::~Shape_info() = default;

void Shape_info::set_tfa(const unsigned char bytes[3]) {
    std::memcpy(tfa, bytes, sizeof(tfa));
    // Height is the top three bits of byte 0. Each footprint side is stored less one in byte 2, so
    // 0x0A there gives xtiles 3 and ytiles 2.
    ztiles = tfa[0] >> 5;
    xtiles = (tfa[2] & 7) + 1;
    ytiles = ((tfa[2] >> 3) & 7) + 1;
}

bool Shape_info::get_weapon_offset(int frame, unsigned char &x, unsigned char &y) const {
    x = y = no_weapon;
    if (!weapon_offsets || frame < 0 || frame >= num_weapon_frames)
        return false;
    x = weapon_offsets[2 * frame];
    y = weapon_offsets[2 * frame + 1];
    return !(x == no_weapon && y == no_weapon);
}

void Shape_info::set_3d(int x, int y, int z) {
    // The two top flag bits of byte 2 stay. A side of 8 is stored as 7, while 9 wraps round to 1.
    tfa[2] = (tfa[2] & 0xC0) | ((x - 1) & 7) | (((y - 1) & 7) << 3);
    tfa[0] = (tfa[0] & 0x1F) | ((z & 7) << 5);
    xtiles = (tfa[2] & 7) + 1;
    ytiles = ((tfa[2] >> 3) & 7) + 1;
    ztiles = tfa[0] >> 5;
}

void Shape_info::set_weapon_offset(int frame, unsigned char x, unsigned char y) {
    if (frame < 0 || frame >= num_weapon_frames)
        return;
    if (x == no_weapon && y == no_weapon) {
        // Clearing never creates a table.
        if (!weapon_offsets)
            return;
    } else if (!weapon_offsets) {
        weapon_offsets.reset(new unsigned char[2 * num_weapon_frames]);
        // Filled with 255, so frames not set yet show no weapon.
        std::memset(weapon_offsets.get(), no_weapon, 2 * num_weapon_frames);
    }
    weapon_offsets[2 * frame] = x;
    weapon_offsets[2 * frame + 1] = y;
}

// Each setter makes a zeroed record on demand or drops the record.
template <typename T>
static T *set_record(std::unique_ptr<T> &rec, bool tf) {
    if (!tf)
        rec.reset();
    else if (!rec)
        rec.reset(new T());
    return rec.get();
}

Weapon_data *Shape_info::set_weapon_info(bool tf) {
    return set_record(weapon, tf);
}
Ammo_data *Shape_info::set_ammo_info(bool tf) {
    return set_record(ammo, tf);
}
Armor_data *Shape_info::set_armor_info(bool tf) {
    return set_record(armor, tf);
}
Monster_data *Shape_info::set_monster_info(bool tf) {
    return set_record(monster, tf);
}
