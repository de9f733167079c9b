/*
 * Unpacks monster records from packed bytes and keeps the shared table of equipment sets. Each
 * record stores only a set number, which get_equip resolves against the table that read_equip
 * filled. Loading or clearing that table invalidates pointers get_equip gave out before.
 */
#include "shapes/monsters.h"

#include <vector>

#include "shapes/shapeinf_block.h"

namespace {
// The equipment sets of "equip.dat"; global for the whole run.
std::vector<Equip_record> equip_table;
} // namespace

int Monster_data::read(DataSource &in) {
    unsigned char buf[record_size];
    if (read_record_block(in, buf, sizeof(buf)) < 2)
        return -1;
    // The upper six bits hold the value, so a byte of 75 gives 18 and the range is 0 to 63.
    strength = buf[2] >> 2;
    dexterity = buf[3] >> 2;
    poison_safe = buf[4] & 1;
    no_body = (buf[4] >> 1) & 1;
    intelligence = buf[4] >> 2;
    alignment = buf[5] & 3;
    combat = buf[5] >> 2;
    splits = buf[6] & 1;
    invulnerable = (buf[6] >> 1) & 1;
    armour = buf[6] >> 4;
    byte8_low = buf[8] & 15;
    weapon = buf[8] >> 4;
    move_flags = buf[9];
    byte10 = buf[10];
    byte11 = buf[11];
    cant_talk = (buf[12] >> 5) & 1;
    no_blood = (buf[12] >> 6) & 1;
    equip = buf[14];
    return get_u16(buf);
}

const Monster_data *Monster_data::get_default() {
    // Built once on first use; every caller shares the same constant record.
    static const Monster_data def = [] {
        Monster_data d;
        d.strength = d.dexterity = d.intelligence = d.combat = 4;
        d.move_flags = 4;
        return d;
    }();
    return &def;
}

void Monster_data::set_stats(int str, int dex, int intel, int cmb, int arm, int wpn, int low8) {
    strength = str;
    dexterity = dex;
    intelligence = intel;
    combat = cmb;
    armour = arm;
    weapon = wpn;
    byte8_low = low8;
}

int Monster_data::get_type_flags() const {
    // Move bits 0-3 (fly, swim, walk, ethereal) as type flags 4-7 (fly,
    // walk, swim, ethereal).
    static const int flag_of_bit[4] = {4, 6, 5, 7};
    // The default move_flags of 4 has only bit 2 set, which maps to flag 5 and gives 32.
    int flags = 0;
    for (int b = 0; b < 4; b++)
        if (move_flags & (1 << b))
            flags |= 1 << flag_of_bit[b];
    return flags;
}

const Equip_record *Monster_data::get_equip(int n) {
    // Set numbers start at 1, so 0 gives null and set 1 is entry 0.
    if (n < 1 || n > static_cast<int>(equip_table.size()))
        return nullptr;
    return &equip_table[n - 1];
}

int Monster_data::get_equip_count() {
    return static_cast<int>(equip_table.size());
}

void Monster_data::clear_equip() {
    equip_table.clear();
}

void Monster_data::read_equip(DataSource &in) {
    equip_table.clear();
    unsigned char count;
    if (read_record_block(in, &count, 1) < 1)
        return;
    const std::size_t set_size = Equip_record::num_elements * Equip_record::element_size;
    // Only sets that the file actually begins are kept.
    const std::size_t avail = bytes_left(in);
    // Rounding up keeps a set that is cut short: 130 bytes at 60 per set give 3, unless count is
    // lower.
    std::size_t num = (avail + set_size - 1) / set_size;
    if (num > count)
        num = count;
    equip_table.resize(num);
    for (Equip_record &rec : equip_table) {
        for (Equip_element &elem : rec.elements) {
            // All six bytes are read to stay in step with the file, though only the first four are
            // used.
            unsigned char buf[Equip_record::element_size];
            read_record_block(in, buf, sizeof(buf));
            elem.shapenum = get_u16(buf);
            elem.probability = buf[2];
            elem.quantity = buf[3];
        }
    }
}
