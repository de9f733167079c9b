// Writes the seeds of the world, shape and script fuzz targets into DIR/<target>/,
// laid out by the project's own builders and writers: object records with
// deep nesting, bodies and scripts, map and terrain pieces, shape files,
// fonts, translucency tables and voice files.
#include <sys/stat.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "actors/monsters.h"
#include "engine/game.h"
#include "files/databuf.h"
#include "files/flex.h"
#include "files/utils.h"
#include "map/savegame.h"
#include "shapes/ammoinf.h"
#include "shapes/armorinf.h"
#include "shapes/monsters.h"
#include "shapes/weaponinf.h"
#include "support/archive_builder.h"
#include "support/font_builder.h"
#include "support/shape_builder.h"
#include "support/shape_files_builder.h"
#include "support/shapeinfo_builder.h"
#include "support/sound_builder.h"
#include "support/usecode/ucasm.h"
#include "support/world/savegame_builder.h"
#include "support/world/world_builder.h"
#include "usecode/uctable.h"
#include "usecode/useval.h"

namespace {

using Bytes = std::vector<unsigned char>;
using W = World_builder;

// Set once by main before anything is written; the seed functions read it to build their target
// directories, so none of them may run earlier.
std::string out_dir;

// Writes one seed as the lead byte followed by the body. With a body from at(), the offset lands
// in bytes 1-3 and the laid bytes start at byte 4, which is how fuzz_overlay reads its input.
void seed(const std::string &target, const std::string &name, unsigned char lead,
          const Bytes &body) {
    const std::string dir = out_dir + "/" + target;
    // The result is ignored because the directory already exists from the second seed of a target
    // on. mkdir makes a single level, so out_dir itself must exist by now.
    mkdir(dir.c_str(), 0755);
    Bytes all{lead};
    all.insert(all.end(), body.begin(), body.end());
    write_bytes_file(dir + "/" + name, all);
}

// An overlay: the three offset bytes, then the bytes laid at the offset.
Bytes at(size_t offset, const Bytes &bytes) {
    // Low byte first. The offset 13 * 512 + 40 = 6696 = 0x1a28, for example, becomes 0x28, 0x1a,
    // 0x00. Three bytes hold offsets up to 0xffffff, and fuzz_overlay takes them modulo one past
    // the file's size.
    Bytes b{static_cast<unsigned char>(offset & 0xff), static_cast<unsigned char>(offset >> 8),
            static_cast<unsigned char>(offset >> 16)};
    b.insert(b.end(), bytes.begin(), bytes.end());
    return b;
}

// A scheduled script's special entry: no code, index 0, the delay.
Bytes script(int delay) {
    // The entry is 16 bytes: these four, then twelve more. The 12 here equals the count added by
    // the resize, so the two must change together. The delay sits in bytes 8 and 9 of the twelve,
    // low byte first.
    Bytes b{255, 1, 12, 0};
    b.resize(b.size() + 12, 0);
    b[4 + 8] = static_cast<unsigned char>(delay & 0xff);
    b[4 + 9] = static_cast<unsigned char>((delay >> 8) & 0xff);
    return b;
}

// A body of character npc (shape 400, quality 1, the body byte's bit 7).
Bytes body(int cx16, int cy16, int npc, bool with_contents) {
    // The number shares its byte with bit 7, so npc must stay within 0 to 127. A caller passing
    // with_contents has to append the contents, and an end byte 1 if the list is to be closed.
    return W::container(cx16, cy16, 3, 3, 400, 0, 0, with_contents ? 1 : 0, 1, 0x80 | npc, 0, 0);
}

// Containers nested `depth` deep, a body and a script every few levels;
// closed with end bytes when `closed`.
Bytes nested(int depth, bool closed, int cx16 = 0, int cy16 = 0) {
    // Every level opens a container and leaves it open, so whatever is appended next lies inside
    // it. Levels 2, 7, 12 and so on are bodies numbered after their depth: a depth of 70 holds 14
    // of them, numbers 2 to 67.
    Bytes b;
    for (int d = 0; d < depth; d++) {
        if (d % 5 == 2) {
            W::append(b, body(cx16, cy16, d, true));
            W::append(b, script(50 + d));
        } else {
            // The modulo keeps the tile within 0 to 15 at any depth, and the shape cycles through
            // 803, 811 and 819.
            W::append(b,
                      W::container(cx16, cy16, d % 16, 1, 803 + 8 * (d % 3), 0, 0, 1, 0, 0, 0, 0));
        }
        W::append(b, W::plain(cx16, cy16, 1, 1, 160 + 8 * (d % 4), 0, 0, d));
        W::append(b, script(20));
    }
    // The levels are all still open here, so closing them takes one end byte for each, 63 for a
    // depth of 63. Without `closed` the bytes stop inside the innermost list.
    if (closed)
        for (int d = 0; d < depth; d++)
            b.push_back(1);
    return b;
}

// A superchunk's movable-object file: the given records in the first chunk,
// then the end words of every chunk.
Bytes superchunk(const Bytes &records) {
    // The first pair of zero bytes ends the list that holds the records; the other 255 pairs stand
    // for empty chunks, which makes 512 bytes after the records.
    Bytes b = records;
    for (int k = 0; k < 256; k++) {
        b.push_back(0);
        b.push_back(0);
    }
    return b;
}

// One list mixing the record forms: plain objects, eggs, an open container, bodies with and
// without contents, a spellbook and scripts. The same cx16 and cy16 go into every positioned
// record, so they share one chunk.
Bytes mixed_records(int cx16, int cy16) {
    Bytes b;
    W::append(b, W::plain(cx16, cy16, 1, 1, 160, 0, 0, 5));
    W::append(b, script(30));
    W::append(b, W::plain(cx16, cy16, 2, 2, 161, 0, 1, 0x85, true));
    W::append(b, W::plain(cx16, cy16, 2, 3, 170, 0, 0, 9));
    W::append(b, W::egg(cx16, cy16, 4, 4, 164, 0, 0, 0x0102, 50, 7, 9));
    W::append(b, W::egg(cx16, cy16, 4, 5, 165, 0, 2, 0x0203, 100, 1, 2));
    // This container stays open over the next two objects, shapes 168 and 176, until the end byte
    // 1 pushed after them.
    W::append(b, W::container(cx16, cy16, 5, 5, 803, 0, 0, 1, 0, 0, 0, 0));
    W::append(b, W::plain(cx16, cy16, 5, 5, 168, 0, 0, 1));
    W::append(b, {2, 3, 0}); // a readied spot for the next one
    W::append(b, W::plain(cx16, cy16, 5, 5, 176, 0, 0, 1));
    b.push_back(1);
    // Body 7 holds shape 184 and is closed by the next end byte, so the script that follows is
    // back in the outer list. Body 12 has no contents and therefore takes no end byte.
    W::append(b, body(cx16, cy16, 7, true));
    W::append(b, W::plain(cx16, cy16, 6, 6, 184, 0, 0, 0));
    b.push_back(1);
    W::append(b, script(100));
    W::append(b, body(cx16, cy16, 12, false));
    // The first eight bytes each set a different single bit and the ninth sets them all, so every
    // bit position occurs both alone and in a full byte.
    const unsigned char spells[9] = {1, 2, 4, 8, 16, 32, 64, 128, 255};
    W::append(b, W::spellbook(cx16, cy16, 7, 7, 186, 0, 0, spells, 3));
    W::append(b, W::container(cx16, cy16, 8, 8, 961, 0, 0, 0, 8, 0, 0, 0)); // a barge
    W::append(b, W::container(cx16, cy16, 9, 9, 330, 0, 0, 0x0102, 3, 0, 0, 0));
    return b;
}

// In this group bit 7 of the lead byte is the game part and the low bits choose what is done with
// the bytes. The loop over `part` writes each of its seeds twice; the names end in 0 and 128,
// since to_string prints the byte as a number.
void objfiles_seeds() {
    const std::string t = "fuzz_objfiles";
    const Bytes mixed = mixed_records(0, 0);
    // The open nesting is handed over without chunk end words, so its data runs out while 70 lists
    // are open. The closed one goes through superchunk() where a whole file is wanted and is used
    // bare for the inventory.
    const Bytes deep_open = nested(70, false), deep_closed = nested(63, true);
    const Bytes bodies = [] {
        Bytes b;
        for (int n = 0; n < 6; n++) {
            // The outer bodies are numbered 0, 3, 6, 9, 12 and 15. The even turns also hold
            // nested(3, true), whose level 2 is a body numbered 2, so that number comes up three
            // times in one file.
            W::append(b, body(n % 2, n / 2, n * 3, n % 2 == 0));
            if (n % 2 == 0) {
                W::append(b, nested(3, true));
                b.push_back(1);
            }
            W::append(b, script(10 * n));
        }
        return b;
    }();
    // A body whose own contents were read, in a list that fails further on.
    Bytes body_then_deep = W::container(0, 0, 2, 2, 803, 0, 0, 1, 0, 0, 0, 0);
    W::append(body_then_deep, body(0, 0, 9, true));
    W::append(body_then_deep, W::plain(0, 0, 1, 1, 160, 0, 0, 1));
    // Closes body 9 but not the container of shape 803 around it. The 70 open levels added below
    // thus lie in the same container as a body that has been read completely.
    body_then_deep.push_back(1);
    W::append(body_then_deep, script(40));
    W::append(body_then_deep, nested(70, false));
    for (unsigned char part : {0x00, 0x80}) {
        seed(t, "file_body_then_deep_" + std::to_string(part), part | 1, body_then_deep);
        seed(t, "readback_body_then_deep_" + std::to_string(part), part | 6, body_then_deep);
        seed(t, "kept_mixed_" + std::to_string(part), part | 0, mixed);
        seed(t, "file_mixed_" + std::to_string(part), part | 1, superchunk(mixed));
        seed(t, "file_deep_open_" + std::to_string(part), part | 1, deep_open);
        seed(t, "file_deep_closed_" + std::to_string(part), part | 1, superchunk(deep_closed));
        seed(t, "file_bodies_" + std::to_string(part), part | 1, superchunk(bodies));
        seed(t, "inventory_" + std::to_string(part), part | 2, deep_closed);
        seed(t, "work_mixed_" + std::to_string(part), part | 4, superchunk(mixed));
        seed(t, "work_deep_open_" + std::to_string(part), part | 4, deep_open);
        seed(t, "readback_mixed_" + std::to_string(part), part | 6, superchunk(mixed));
        seed(t, "readback_bodies_" + std::to_string(part), part | 6, superchunk(bodies));
        seed(t, "readback_deep_" + std::to_string(part), part | 6, superchunk(deep_closed));
        seed(t, "readback_deep_open_" + std::to_string(part), part | 6, deep_open);
    }
    // Fixed records at an offset and count, and whole fixed-object files.
    Bytes recs{8, 0, 3, 0, 0xaa, 0xbb, 0xcc, 0xdd};
    // The first record starts at byte 8 of recs, after four header bytes and four filler bytes, in
    // step with the 8 and the count 3 that open it. A record is four bytes; k = 2 gives 0x42, 2,
    // 166, 2.
    for (int k = 0; k < 3; k++)
        W::append(recs, {static_cast<unsigned char>(k * 0x21), static_cast<unsigned char>(k),
                         static_cast<unsigned char>(150 + k * 8), static_cast<unsigned char>(k)});
    seed(t, "fixed_records", 3, recs);
    Temp_dir tmp;
    World_builder b;
    // Superchunk 131 starts at chunk (176, 160).
    b.add_fixed(176, 160, 1, 2, 0, 158, 0);
    // Chunk (191, 175) is 15 past the superchunk's start both ways, its last chunk, so with (176,
    // 160) above both ends of the file carry a record.
    b.add_fixed(191, 175, 3, 4, 5, 166, 1);
    b.add_fixed(179, 160, 15, 15, 0, 175, 2);
    b.add_fixed(0, 0, 15, 15, 0, 175, 2);
    b.write(tmp.path());
    // The file's suffix is the superchunk number in hexadecimal: 131 is 0x83, from column 176 / 16
    // = 11 and row 160 / 16 = 10 with 12 to a row. The object added at chunk (0, 0) lands in the
    // file ending in 00.
    seed(t, "fixed_file", 5, read_bytes_file(tmp.file("static/j4ifix83")));
    seed(t, "fixed_file_first_chunk", 7, read_bytes_file(tmp.file("static/j4ifix00")));
}

void map_seeds() {
    // The low two bits of the lead byte name the file: 0 terrain, 1 map, 2 fixed objects, 3
    // movable objects. Adding 4 means the body is an overlay from at() instead of a whole file,
    // 0x20 leaves the file out, 0x40 adds map editing and 0x80 takes the second game part.
    const std::string t = "fuzz_map";
    // Terrain records: flats of several shapes and frames, a run-length one.
    Bytes flats;
    for (int i = 0; i < 32; i++) {
        // Multiples of three give shape 120; of the rest, odd turns give 10 and even ones 0. The
        // frame goes in from bit 2 up, so i = 7 yields the two bytes 10 and 12 (frame 3).
        int shnum = (i % 3 == 0) ? 120 : (i % 2 ? 10 : 0);
        flats.push_back(static_cast<unsigned char>(shnum));
        flats.push_back(static_cast<unsigned char>((i % 4) << 2 | (i & 0x80 ? 1 : 0)));
    }
    seed(t, "terrain_second_record", 4 | 0, at(512, flats));
    // At 512 bytes to a terrain record, 700 bytes are one whole record and 188 bytes of a second.
    seed(t, "terrain_short", 0, Bytes(700, 0));
    // Map entries naming each terrain and one past the last.
    Bytes terrains;
    // An entry is two bytes, low byte first, so entry n starts at byte 2 * n. The overlay at
    // offset 2 below therefore changes the second entry, and the one at 100 puts 0x80ff in entry
    // 50.
    for (int n : {0, 1, 2, 1, 2, 0, 2, 2})
        W::append(terrains, {static_cast<unsigned char>(n), 0});
    seed(t, "map_first", 4 | 1, at(0, terrains));
    seed(t, "map_later", 4 | 1, at(13 * 512 + 40, terrains));
    seed(t, "map_past_last", 4 | 1, at(2, {3, 0}));
    seed(t, "map_high_terrain", 4 | 1, at(100, {0xff, 0x80}));
    seed(t, "map_short", 1, Bytes(1000, 0));
    // Fixed objects of the first superchunk, written by the world builder.
    Temp_dir tmp;
    World_builder b;
    b.add_fixed(0, 0, 1, 2, 0, 158, 0);
    b.add_fixed(1, 1, 15, 0, 3, 166, 1);
    b.add_fixed(0, 1, 0, 15, 0, 175, 0);
    b.add_fixed(2, 2, 8, 8, 1, 190, 0);
    b.write(tmp.path());
    seed(t, "fixed_file", 2, read_bytes_file(tmp.file("static/j4ifix00")));
    seed(t, "fixed_index", 4 | 2, at(128, {0, 0, 0, 0, 4, 0, 0, 0}));
    // Movable objects of the first superchunk.
    seed(t, "ireg_mixed", 3, superchunk(mixed_records(1, 1)));
    seed(t, "ireg_deep_open", 3, nested(70, false, 2, 2));
    // The container stays open while body 9 is closed, as in objfiles_seeds, so the nesting goes
    // inside it. No chunk end words follow, and the file ends in mid-list.
    Bytes body_then_deep = W::container(1, 1, 2, 2, 803, 0, 0, 1, 0, 0, 0, 0);
    W::append(body_then_deep, body(1, 1, 9, true));
    W::append(body_then_deep, W::plain(1, 1, 1, 1, 160, 0, 0, 1));
    body_then_deep.push_back(1);
    W::append(body_then_deep, nested(70, false, 1, 1));
    seed(t, "ireg_body_then_deep", 3, body_then_deep);
    seed(t, "ireg_deep_closed", 3, superchunk(nested(63, true, 1, 0)));
    seed(t, "ireg_mixed_second_part", 0x80 | 3, superchunk(mixed_records(0, 2)));
    // Files missing, with and without map editing.
    for (int which = 0; which < 4; which++) {
        // The empty body leaves a seed of just the lead byte.
        seed(t, "missing_" + std::to_string(which), static_cast<unsigned char>(0x20 | which), {});
        seed(t, "missing_editing_" + std::to_string(which),
             static_cast<unsigned char>(0x60 | which), {});
    }
}

// Frames differ so that they can be told apart: flat tiles are built from 0, 17, 34 and so on,
// while a run-length frame starts at 3 by 2 and grows by one each way per frame.
Bytes shape_entry(int frames, bool flats) {
    Shape_builder b;
    for (int f = 0; f < frames; f++) {
        if (flats)
            b.flat_tile(static_cast<unsigned char>(f * 17));
        else
            b.rle_frame(Shape_builder::Block::pattern(3 + f, 2 + f, f, 1, f));
    }
    return b.entry();
}

void shapeman_seeds() {
    const std::string t = "fuzz_shapeman";
    // File numbers as the target lists them.
    enum {
        // The values count up from 0 and have to keep the target's order; a name inserted in the
        // middle shifts every later one. first_data_file comes out as 16, so the eleven data files
        // take 16 to 26. That fits in five bits and leaves 0x20, 0x40 and 0x80 free as flags.
        shapes = 0,
        shapes_patch,
        xform,
        palettes,
        fonts,
        fonts_patch,
        gumps,
        gumps_patch,
        sprites,
        faces,
        engine_flx,
        game_flx,
        qm_paperdolls,
        qm_gumps,
        qm_shapes,
        paperdolls,
        first_data_file
    };
    // Entry 0 has two run-length frames, entry 1 is empty and entry 2 has three flat tiles, so a
    // reader meets both kinds of frame and a gap between them.
    const Bytes small_shapes =
        Shape_builder::flex_bytes({shape_entry(2, false), {}, shape_entry(3, true)});
    seed(t, "shapes_small", shapes, small_shapes);
    seed(t, "shapes_patch", shapes_patch, small_shapes);
    // Lays the little-endian number 0x3ff, 1023, over the entry count without adding any entries
    // to go with it.
    seed(t, "shapes_count", 0x40 | shapes, at(84, {0xff, 0x03, 0, 0}));
    // Index slots are 8 bytes each from byte 128 on, so this replaces the slot of entry 2 with the
    // two little-endian words 0x40 and 0x10.
    seed(t, "shapes_entry", 0x40 | shapes_patch, at(128 + 8 * 2, {0x40, 0, 0, 0, 0x10, 0, 0, 0}));
    seed(t, "gumps_small", gumps, small_shapes);
    seed(t, "gumps_patch_small", gumps_patch, small_shapes);
    seed(t, "sprites_small", sprites, small_shapes);
    seed(t, "faces_plain", faces, shape_entry(2, false));
    seed(t, "engine_small", engine_flx, small_shapes);
    seed(t, "game_small", game_flx, small_shapes);
    seed(t, "paperdolls_second_part", 0x80 | paperdolls, small_shapes);
    seed(t, "qm_paperdolls", qm_paperdolls, small_shapes);
    seed(t, "qm_gumps_empty", qm_gumps, Shape_builder::flex_bytes({}));
    seed(t, "qm_shapes", qm_shapes, small_shapes);
    std::vector<Bytes> tables;
    // The first three tables are full at 256 bytes, filled with 0, 40 and 80; the fourth stops
    // after 100 bytes of 120.
    for (int k = 0; k < 4; k++)
        tables.push_back(Bytes(k == 3 ? 100 : 256, static_cast<unsigned char>(k * 40)));
    seed(t, "xform_short", xform, flex_bytes(tables));
    seed(t, "xform_missing", 0x20 | xform, {});
    Bytes pal = Shape_files_builder::palette0();
    seed(t, "palettes", palettes, flex_bytes({pal, pal}));
    seed(t, "palettes_plain", palettes, pal);
    std::vector<Bytes> font_entries;
    for (int i = 0; i < 11; i++)
        font_entries.push_back(Shape_files_builder::font_entry(i));
    // entry(true) gives this one font the form with a header, so the file mixes both forms.
    font_entries[4] = Font_builder().glyphs('a', 'c', 2, 7, 2, 9).entry(true);
    seed(t, "fonts", fonts, flex_bytes(font_entries));
    seed(t, "fonts_patch", fonts_patch, flex_bytes({font_entries[0], {}}));
    // One builder gathers the entries of all the data files, and info.bytes(name) later yields
    // those of one. Additions belong in the chain before that loop.
    Shapeinfo_builder info;
    Bytes wpn = Shapeinfo_builder::record(150, Weapon_data::record_size);
    wpn[4] = 0xff;
    Bytes pairs(64, 9);
    info.tfa(3, 1, 2, 3)
        .tfa(1030, 0xff, 0xff, 0xff)
        .wgtvol(200, 1, 2)
        .shpdims(151, 4, 5)
        .ready(150, 3)
        .ready(2000, 1)
        .weapon(wpn)
        .armor(Shapeinfo_builder::record(152, Armor_data::record_size))
        .ammo(Shapeinfo_builder::record(153, Ammo_data::record_size))
        .monster(Shapeinfo_builder::record(154, Monster_data::record_size))
        .equip_set({{155, 10, 3}})
        .wihh(151, pairs)
        .wihh_shapes(200)
        .occlude(151);
    // The position in this list is added to first_data_file, so the order is part of the seed
    // format. "wihh.dat" at index 7 gets lead byte 23, and 0x20 | 23 = 55 when it is missing.
    const char *const data_files[] = {"shpdims.dat",  "wgtvol.dat",  "tfa.dat",    "ready.dat",
                                      "armor.dat",    "weapons.dat", "ammo.dat",   "wihh.dat",
                                      "monsters.dat", "equip.dat",   "occlude.dat"};
    for (int k = 0; k < 11; k++) {
        seed(t, data_files[k], static_cast<unsigned char>(first_data_file + k),
             info.bytes(data_files[k]));
        seed(t, std::string("missing_") + data_files[k],
             static_cast<unsigned char>(0x20 | (first_data_file + k)), {});
    }
}

void fontfile_seeds() {
    const std::string t = "fuzz_fontfile";
    // These seeds carry no lead byte: the whole input is the font file. They bypass seed() for
    // that reason, and the directory has to be made here.
    const std::string dir = out_dir + "/" + t;
    mkdir(dir.c_str(), 0755);
    std::vector<Bytes> entries;
    for (int i = 0; i < 11; i++)
        entries.push_back(Shape_files_builder::font_entry(i));
    write_bytes_file(dir + "/flex", flex_bytes(entries));
    // The entries are changed in place, so the plain "flex" file must already be written. Entry 3
    // takes the form with a header and entry 7 becomes empty.
    entries[3] = Font_builder().glyphs(' ', '~', 3, 6, 4, 12).entry(true);
    entries[7].clear();
    write_bytes_file(dir + "/flex_header_and_empty", flex_bytes(entries));
    write_bytes_file(dir + "/plain", Font_builder().glyphs('a', 'z', 2, 4, 3, 5).entry());
    write_bytes_file(dir + "/iff", iff_bytes({{"FONT", Shape_files_builder::font_entry(1)},
                                              {"FONT", Shape_files_builder::font_entry(2)}}));
}

} // namespace

// Actor records written by the engine's own writer, with contents (a
// readied entry, a loose container holding a body) spliced in.
void actor_seeds() {
    const std::string t = "fuzz_actors";
    // Builds a record by letting the engine write the actor into a buffer, which must be large
    // enough for it, and then inserting the extra bytes. Contents go right after the fixed part of
    // Actor::record_size bytes; specials go before the last two bytes, counted from the end so
    // that inserted contents do not matter.
    auto record = [](Actor *a, const Bytes &contents, const Bytes &specials = {}) {
        unsigned char buf[512];
        BufferDataSource out(buf, sizeof(buf));
        Actor::save_record(a, &out);
        Bytes b(buf, buf + out.position());
        if (!contents.empty()) {
            // Bit 0 of byte 4 accompanies a contents list. It is set just when one is inserted,
            // since the flag and the bytes have to agree.
            b[4] |= 1;
            b.insert(b.begin() + Actor::record_size, contents.begin(), contents.end());
        }
        b.insert(b.end() - 2, specials.begin(), specials.end()); // before the end mark
        return b;
    };
    Bytes contents{2, 3, 0};
    W::append(contents, W::plain(0, 0, 0, 0, 150, 0, 0, 0));
    W::append(contents, {2, 255, 0});
    W::append(contents, W::container(0, 0, 0, 0, 3, 0, 0, 5, 0, 0, 0, 0));
    W::append(contents, body(0, 0, 9, false));
    // The first end byte closes the container of shape 3, the second the actor's own list. The
    // body has no contents and needs none.
    W::append(contents, {1, 1});
    Npc_actor npc("Tester", 500, 5, 1029);
    npc.set_property(Actor::strength, 20);
    npc.set_property(Actor::health, -3);
    npc.set_frame(13);
    seed(t, "npc", 1, record(&npc, contents));
    Main_actor avatar("Avatar", 721, 0, 1024);
    avatar.set_property(Actor::magic, 20);
    avatar.set_property(Actor::mana, 12);
    Bytes two = record(&avatar, {});
    W::append(two, record(&npc, {}));
    seed(t, "avatar_and_npc", 0, two);
    seed(t, "avatar_second_part", 0x80, record(&avatar, {}));
    Monster_actor monster("", 530, -1, 700);
    seed(t, "monster", 0x22, record(&monster, {}, script(5)));
    seed(t, "new_game", 0x41, record(&npc, contents));
}

// The characters' files as the engine writes them: two characters, one
// monster, a schedule of one entry.
void npcfile_seeds() {
    const std::string t = "fuzz_npcfiles";
    auto record = [](Actor *a, int tx) {
        std::ostringstream out;
        {
            // The inner block ends the sink's life before the string is taken from the stream.
            StreamDataSource sink(&out);
            Tile_position at(tx, 1000, 0);
            Actor::save_record(a, &sink, &at);
        }
        const std::string s = out.str();
        return Bytes(s.begin(), s.end());
    };
    Main_actor avatar("Avatar", 721, 0, 1024);
    Npc_actor npc("One", 500, 1, 1025);
    // Two little-endian counts whose sum is the number of records that follow: 1 + 1 for the
    // avatar and one character here, 2 + 1 for the three records further down.
    Bytes npcs{1, 0, 1, 0};
    W::append(npcs, record(&avatar, 1000));
    W::append(npcs, record(&npc, 1002));
    seed(t, "npc", 0, npcs);
    // A character out of the game keeps its belongings in the file; the one
    // after it must still be read from its own bytes.
    Npc_actor gone("Gone", 500, 1, 1025), next("Next", 500, 2, 1026);
    gone.set_unused(true);
    Bytes belongings{2, 255, 0};
    W::append(belongings, W::container(0, 0, 0, 0, 3, 0, 0, 5, 0, 0, 0, 0));
    W::append(belongings, W::plain(0, 0, 0, 0, 150, 0, 0, 0));
    W::append(belongings, {1, 1});
    Bytes three{2, 0, 1, 0};
    W::append(three, record(&avatar, 1000));
    Bytes gone_bytes = record(&gone, 1002);
    // The belongings are spliced in by hand as in actor_seeds: flag first, then the list right
    // after the fixed part. Its two end bytes close the container and the list, so the next record
    // starts directly behind what remains of this one.
    gone_bytes[4] |= 1;
    gone_bytes.insert(gone_bytes.begin() + Actor::record_size, belongings.begin(),
                      belongings.end());
    W::append(three, gone_bytes);
    W::append(three, record(&next, 1004));
    seed(t, "npc_out_of_game_with_belongings", 0, three);
    // Choices for a cast the engine writes itself.
    Bytes choices;
    // A fixed start value makes the 256 bytes the same on every run. Unsigned arithmetic wraps by
    // definition, and bits 16 to 23 are taken because the lowest bits of such a generator repeat
    // after a few steps.
    unsigned v = 7;
    for (int i = 0; i < 256; i++) {
        v = v * 1103515245u + 12345u;
        choices.push_back(static_cast<unsigned char>(v >> 16));
    }
    seed(t, "cast", 3, choices);
    Monster_actor monster("", 530, -1, -1);
    // The count, 2 as a little-endian word, must match the records appended; the same monster is
    // written twice at different tiles.
    Bytes mons{2, 0};
    W::append(mons, record(&monster, 1004));
    W::append(mons, record(&monster, 1006));
    seed(t, "monsters", 1, mons);
    seed(t, "schedule", 2, {2, 0, 0, 0, 0, 0, 2, 0, 0x5b, 232, 232, 39, 0x70, 1, 2, 3});
}

// Saved games of every form packed by the engine's own writer from a small
// work directory, hostile zips and level-2 records, and save information.
void savegame_seeds() {
    const std::string t = "fuzz_savegame";
    Temp_dir tmp;
    make_dir(tmp.file("gamedat"));
    // The mapping must be in place before Savegame::pack runs, because pack is given the names
    // from file_list() and not this directory.
    add_path_key("<GAMEDAT>", tmp.file("gamedat"));
    Bytes info(64, 0);
    // The 2 equals the number of 64-byte blocks after the first one; they begin at 64 and 128 and
    // are marked 'A' and 'B'. The three blocks make 192 bytes.
    info[12] = 2;
    info.resize(64 * 3, 0);
    info[64] = 'A';
    info[128] = 'B';
    for (const std::string &f : Savegame::file_list()) {
        std::string base = Savegame::base_name(f);
        // Most files simply hold their own name, which tells them apart once unpacked. The save
        // information and the identity file get contents of their own form.
        if (base == "saveinfo.dat")
            write_bytes_file(tmp.file("gamedat/" + base), info);
        else
            write_text_file(tmp.file("gamedat/" + base), base == "identity" ? "ID\x1a" : base);
    }
    for (int level : {0, 1, 2}) {
        // Each level is packed once and written under two lead bytes, 0 to unpack it and 1 to list
        // it.
        std::string packed = Savegame::pack(Savegame::file_list(), "seed", level);
        Bytes b(packed.begin(), packed.end());
        seed(t, "unpack_level" + std::to_string(level), 0, b);
        seed(t, "list_level" + std::to_string(level), 1, b);
    }
    // Names that climb out of the directory occur at both depths: "../x" as an entry of the zip,
    // and "../y" as a record inside GAMEDAT next to the ordinary "ok".
    Bytes hostile =
        zip_bytes({{"../x", {'e'}}, {"GAMEDAT", level2_records({{"../y", {'e'}}, {"ok", {'k'}}})}},
                  "hostile", "comment");
    seed(t, "unpack_hostile", 0, hostile);
    seed(t, "list_hostile", 1, hostile);
    seed(t, "saveinfo", 2, info);
}

// Script files assembled from text, split into base and patch by the lead
// byte, and script values in their byte form.
void usecode_seeds() {
    // Function 0x0100 uses the ordinary instructions and 0x0101 the extended, 32-bit ones. Both
    // ids must stay defined, as the machine seeds below look them up and use the result at once.
    const std::string base = R"(
function 0x0100
    args 1
    locals 2
    extern 0x0101
    data hello "Hello"
    data name "name"
top:
    pushs hello
    push 0
    add
    pop 1
    initloop
    loop 1, 2, 0, 1, out
    pushi -1
    pushw 3
    arrc 2
    aidx 1
    callis 0x0023, 2
    jne top
out:
    startconv done
    cmps 1, done
    call 0
    pushf 12
    popf 13
    push static 0
    ret
done:
    abrt
function 0x0101 extended
    data t "text"
    pushs32 t
    pushi32 100000
    jmp32 end
    setr
end:
    rts
)";
    // Defines 0x0100 a second time, so the patch meets a function the base already has, and adds
    // 0x0200 from raw bytes.
    const std::string patch = R"(
function 0x0100
    callo 0x0100
    ret
function 0x0200 raw
    bytes 0x00 0x00 0x00 0x00 0x00 0x00 0x25
)";
    const Bytes b = usecode_assemble(base), p = usecode_assemble(patch);
    Bytes both = b;
    both.insert(both.end(), p.begin(), p.end());
    const std::string t = "fuzz_usecode";
    seed(t, "base", 255, b);
    // The lead byte is the base's share of the input in 256ths: a base of 300 bytes in 400 would
    // give 192. The patch is not empty, so the quotient stays below 256.
    seed(t, "base_and_patch", static_cast<unsigned char>(256 * b.size() / both.size()), both);
    seed(t, "patch_only", 0, p);

    // The machine's target: game part, counts, data length and split, then
    // the data and the code of a function read back from the base file.
    Usecode_function_table table;
    table.read(b.data(), b.size(), false, "usecode");
    for (int id : {0x100, 0x101}) {
        const Usecode_function *f = table.find(id);
        const Usecode_function::Layout &l = f->get_layout();
        // The data length gets a single byte, so the functions' data must stay under 256 bytes for
        // it to match what is copied. The final 0 is the split.
        Bytes m{static_cast<unsigned char>(l.num_args), static_cast<unsigned char>(l.num_locals),
                static_cast<unsigned char>(l.data_size), 0};
        m.insert(m.end(), f->get_body() + l.data, f->get_body() + l.data + l.data_size);
        // Copies from the start of the code to the end of the function. Whatever lies between the
        // data and the code is left out; the argument and local counts travel in the leading bytes
        // instead.
        m.insert(m.end(), f->get_body() + l.code, f->get_body() + f->get_length());
        // The id is printed in decimal, so 0x100 gives the name function256.
        seed("fuzz_ucmachine", "function" + std::to_string(id), 0, m);
        seed("fuzz_ucmachine", "function" + std::to_string(id) + "_second_part", 1, m);
    }

    const std::string v = out_dir + "/fuzz_useval";
    mkdir(v.c_str(), 0755);
    // Elements 0 and 1 are set to a number and a string, and the third stays as constructed.
    // `inner` is built around this array and adds a reference, so the values include an array
    // within an array.
    Usecode_value arr(3, nullptr);
    arr.put_elem(0, Usecode_value(-2));
    arr.put_elem(1, Usecode_value("text"));
    Usecode_value inner(2, &arr);
    inner.put_elem(1, Usecode_value(Usecode_ref{0x4000001}));
    const Usecode_value values[] = {Usecode_value(7), Usecode_value("hi"), arr, inner};
    int n = 0;
    for (const Usecode_value &val : values) {
        Bytes form(256);
        // save() fills the buffer and returns the length used, to which the form is then cut. A
        // value added to the list has to fit in the 256 bytes.
        form.resize(static_cast<size_t>(val.save(form.data(), static_cast<int>(form.size()))));
        write_bytes_file(v + "/value" + std::to_string(n++), form);
    }
}

// Voice files: 8-bit and packed blocks, the blocks walked over, the edges
// of the length and the rate. The lead byte picks the output.
void voc_seeds() {
    // Lead bytes 0 to 5 each occur, one for every output in the table of fuzz_voc.cc: 3 is 44100
    // in stereo, for instance, and 4 is 4000 in mono.
    const std::string t = "fuzz_voc";
    // In a voice file a rate byte r stands for 1000000 / (256 - r) samples a second, so the 166
    // used below matches 11111. By the same rule 240 gives 62500, 250 about 166667 and 0 about
    // 3906.
    const Bytes tone = tone8(440, 40, 11111);
    seed(t, "plain", 0, Voc_builder().whole_sound(166, tone).terminator().bytes());
    seed(t, "mono", 1, Voc_builder().whole_sound(0, tone).bytes());
    // Packed samples are four bits wide, so the values stay within 0 to 15; each added 0x11 byte
    // carries the value 1 twice.
    Bytes packed = packed_samples(128, {1, 2, 3, 9, 10, 11, 7, 15, 0, 4});
    packed.insert(packed.end(), 62, 0x11);
    seed(t, "packed", 2, Voc_builder().sound(166, 1, packed).bytes());
    // Silence, text and a continuation block come before the sound, so the decoder has to get past
    // three other block types to reach it.
    seed(t, "walked", 3,
         Voc_builder()
             .block(3, {16, 0, 166})
             .block(5, {'h', 'i', 0})
             .block(2, {1, 2})
             .whole_sound(240, tone)
             .bytes());
    seed(t, "short_block", 4, Voc_builder().sound(166, 0, {1, 2, 3}).bytes());
    // The block declares 0xffffff bytes, the most its three-byte length can say, but holds five.
    seed(t, "long_length", 5, Voc_builder().block(1, {166, 0, 9, 9, 9}, 0xffffff).bytes());
    seed(t, "too_fast", 0, Voc_builder().whole_sound(250, tone).bytes());
    seed(t, "unknown", 1, Voc_builder().block(7, {1, 2, 3}).bytes());
}

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    // Must come before the calls below, and the directory must be made first too, since seed()
    // creates just the level beneath it.
    out_dir = argv[1];
    mkdir(out_dir.c_str(), 0755);
    objfiles_seeds();
    map_seeds();
    shapeman_seeds();
    fontfile_seeds();
    actor_seeds();
    npcfile_seeds();
    savegame_seeds();
    usecode_seeds();
    voc_seeds();
    return 0;
}
