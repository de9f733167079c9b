/*
 * Loads the shape data files one after another, whole into memory, and spreads their contents over
 * the entries of the information table. read_all fetches the bytes of a file and hands them to
 * read_file, which picks the parser for that kind. The parsers advance the source's read position
 * as they go and stop when the count, the shape limit or the bytes run out. The equip file is the
 * exception: its contents go to Monster_data, not to the table.
 */
#include "shapes/shapeinf_reader.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "files/databuf.h"
#include "files/exceptions.h"
#include "files/utils.h"
#include "shapes/shapeinf_block.h"

namespace {

using Table = Shape_info_reader::Table;

// Indexed by File_kind, so the order here must match that enum.
const char *const names[Shape_info_reader::num_files] = {
    "shpdims.dat", "wgtvol.dat", "tfa.dat",      "ready.dat", "armor.dat",   "weapons.dat",
    "ammo.dat",    "wihh.dat",   "monsters.dat", "equip.dat", "occlude.dat",
};

// shpdims.dat starts at this shape.
const int first_shpdims_shape = 150;
// wihh.dat covers at most this many shapes.
const int max_wihh_shapes = 1024;

// The entry of a shape a data file names; a number outside the table is
// damage in that file, not a programming error.
Shape_info &entry(Table &info, int shapenum, const char *file) {
    if (shapenum < 0 || shapenum >= info.size())
        throw quarn_exception(std::string("Shape data file ") + file + " names shape " +
                              std::to_string(shapenum) + ", outside the table of " +
                              std::to_string(info.size()));
    return info[shapenum];
}

void read_shpdims(Table &info, int num_shapes, DataSource &in) {
    // The records carry no shape number: the first two bytes belong to shape 150, the next two to
    // 151. A single byte left at the end is ignored.
    for (int i = first_shpdims_shape; i < num_shapes && bytes_left(in) >= 2; i++) {
        unsigned char b[2];
        read_record_block(in, b, 2);
        entry(info, i, names[Shape_info_reader::shpdims]).set_shpdims(b[0], b[1]);
    }
}

void read_wgtvol(Table &info, int num_shapes, DataSource &in) {
    for (int i = 0; i < num_shapes && bytes_left(in) >= 2; i++) {
        unsigned char b[2];
        read_record_block(in, b, 2);
        entry(info, i, names[Shape_info_reader::wgtvol]).set_weight_volume(b[0], b[1]);
    }
}

void read_tfa(Table &info, int num_shapes, DataSource &in) {
    // The position gives the shape here too: bytes 3i to 3i+2 belong to shape i.
    for (int i = 0; i < num_shapes && bytes_left(in) >= 3; i++) {
        unsigned char b[3];
        read_record_block(in, b, 3);
        entry(info, i, names[Shape_info_reader::tfa]).set_tfa(b);
    }
}

// A u8 count, then at most that many records; a record cut short by the
// end of the file still counts when its owner number is there.
unsigned read_count(DataSource &in) {
    unsigned char cnt;
    // An empty source counts as 0 records, so the callers' loops do not run.
    return read_record_block(in, &cnt, 1) == 1 ? cnt : 0;
}

void read_ready(Table &info, DataSource &in) {
    const unsigned cnt = read_count(in);
    // A record is nine bytes: a 16-bit shape number, the ready type and six bytes read only to
    // step over them. Three bytes are enough to use a last record that is cut short.
    for (unsigned i = 0; i < cnt && bytes_left(in) >= 3; i++) {
        unsigned char b[9];
        read_record_block(in, b, sizeof(b));
        entry(info, get_u16(b), names[Shape_info_reader::ready]).set_ready_type(b[2]);
    }
}

// Each record's reader answers the shape it belongs to, or below 0 at the
// end of the bytes.
template <typename Rec, typename Read>
void read_records(Table &info, DataSource &in, const char *file, Read read,
                  void (Shape_info::*attach)(std::unique_ptr<Rec>)) {
    const unsigned cnt = read_count(in);
    for (unsigned i = 0; i < cnt && bytes_left(in) > 0; i++) {
        // The record is filled before its owner is known and belongs to this loop until it is
        // attached, so a negative shape number or an exception frees it. A second record for the
        // same shape replaces the first.
        auto rec = std::make_unique<Rec>();
        const int shapenum = read(*rec);
        if (shapenum < 0)
            break;
        (entry(info, shapenum, file).*attach)(std::move(rec));
    }
}

void read_wihh(Table &info, int num_shapes, DataSource &in) {
    const int n = std::min(num_shapes, max_wihh_shapes);
    const std::size_t total = in.size();
    std::vector<int> offsets;
    offsets.reserve(n);
    // The file opens with one 16-bit offset per shape. All of them are collected before any is
    // followed, because seek moves the read position away from this list.
    for (int i = 0; i < n && bytes_left(in) >= 2; i++) {
        unsigned char b[2];
        read_record_block(in, b, 2);
        offsets.push_back(get_u16(b));
    }
    const int table_size = 2 * Shape_info::num_weapon_frames;
    for (std::size_t i = 0; i < offsets.size(); i++) {
        const std::size_t off = offsets[i];
        // Offset 0 means the shape has no table, and an offset at or past the end is treated
        // alike. Any table the shape already had is dropped.
        if (off == 0 || off >= total) {
            // Nothing there to read.
            entry(info, static_cast<int>(i), names[Shape_info_reader::wihh])
                .set_weapon_offsets(nullptr);
            continue;
        }
        in.seek(off);
        std::unique_ptr<unsigned char[]> table(new unsigned char[table_size]);
        // Rounds down to whole pairs: with 33 bytes left, got is 32, so 16 frames come from the
        // file and the other 16 are filled with 255.
        const std::size_t got = read_record_block(in, table.get(), table_size) & ~1u;
        // A coordinate of 64 or more hides the weapon in that frame. Both bytes become 255, the
        // pair that get_weapon_offset reports as no weapon.
        for (std::size_t p = 0; p < got; p += 2)
            if (table[p] >= 64 || table[p + 1] >= 64)
                table[p] = table[p + 1] = Shape_info::no_weapon;
        // Pairs cut off by the end of the file show no weapon.
        for (std::size_t p = got; p < static_cast<std::size_t>(table_size); p++)
            table[p] = Shape_info::no_weapon;
        entry(info, static_cast<int>(i), names[Shape_info_reader::wihh])
            .set_weapon_offsets(std::move(table));
    }
}

void read_occlude(Table &info, DataSource &in) {
    // One bit per shape, lowest bit first: bit 3 of byte 2 is shape 19. The 128 bytes reach up to
    // shape 1023, and a clear bit leaves the entry's flag as it was.
    unsigned char bits[128];
    const std::size_t got = read_record_block(in, bits, sizeof(bits));
    for (std::size_t i = 0; i < got; i++)
        for (int j = 0; j < 8; j++)
            if (bits[i] & (1 << j))
                entry(info, static_cast<int>(8 * i + j), names[Shape_info_reader::occlude])
                    .set_occludes(true);
}

// The whole file, from the patch directory when it is there; null when it
// is missing and the game is being edited.
std::unique_ptr<unsigned char[]> load_file(const char *name, bool editing, std::size_t &len) {
    try {
        return read_game_file(patch_or_static(name), len);
    } catch (const file_open_exception &) {
        // Only a failure to open is forgiven while editing; other exceptions pass straight
        // through.
        if (editing)
            return nullptr;
        throw;
    }
}
} // namespace

const char *Shape_info_reader::file_name(File_kind kind) {
    return kind >= 0 && kind < num_files ? names[kind] : nullptr;
}

void Shape_info_reader::read_file(File_kind kind, Table &info, int num_shapes, DataSource &in,
                                  bool first_part) {
    switch (kind) {
        case shpdims:
            read_shpdims(info, num_shapes, in);
            break;
        case wgtvol:
            read_wgtvol(info, num_shapes, in);
            break;
        case tfa:
            read_tfa(info, num_shapes, in);
            break;
        case ready:
            read_ready(info, in);
            break;
        case armor:
            read_records(
                info, in, names[armor], [&](Armor_data &r) { return r.read(in); },
                &Shape_info::attach_armor_info);
            break;
        case weapons:
            // Weapon records are the only ones here whose parsing depends on first_part.
            read_records(
                info, in, names[weapons], [&](Weapon_data &r) { return r.read(in, first_part); },
                &Shape_info::attach_weapon_info);
            break;
        case ammo:
            read_records(
                info, in, names[ammo], [&](Ammo_data &r) { return r.read(in); },
                &Shape_info::attach_ammo_info);
            break;
        case wihh:
            read_wihh(info, num_shapes, in);
            break;
        case monsters:
            read_records(
                info, in, names[monsters], [&](Monster_data &r) { return r.read(in); },
                &Shape_info::attach_monster_info);
            break;
        case equip:
            Monster_data::read_equip(in);
            break;
        case occlude:
            read_occlude(info, in);
            break;
        case num_files:
            break;
    }
}

void Shape_info_reader::read_all(Table &info, int num_shapes, bool first_part, bool editing) {
    for (int k = 0; k < num_files; k++) {
        std::size_t len = 0;
        std::unique_ptr<unsigned char[]> bytes = load_file(names[k], editing, len);
        // Without a buffer the file is skipped, and the entries keep what they had for that kind.
        if (!bytes)
            continue;
        // The buffer is declared before src, so it outlives the source that reads from it.
        BufferDataSource src(bytes.get(), static_cast<uint32_t>(len));
        read_file(static_cast<File_kind>(k), info, num_shapes, src, first_part);
    }
}
