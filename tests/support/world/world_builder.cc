/*
 * Turns terrains, a table of terrain numbers, fixed objects and movable-object bytes held in
 * memory into the files that the engine reads. Callers fill the builder first; write() then puts
 * everything down in one pass and points the path keys at the result. Terrains and fixed objects
 * go through the engine's own record writers, while the map table and the movable entries are laid
 * out byte by byte. The world is 12 x 12 superchunks of 16 x 16 chunks, and tables over it are
 * indexed by cx * 192 + cy.
 */
#include "support/world/world_builder.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "files/databuf.h"
#include "files/flex.h"
#include "files/utils.h"
#include "map/gamemap.h"
#include "objects/chunkter.h"
#include "objects/gameobj.h"
#include "objects/ifixobj.h"

namespace {

void write_bytes(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream failed and the write does nothing, so this one check also
    // catches a missing directory.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

} // namespace

// All 192 x 192 chunks start with number 0, so terrain 0 has to exist at once; the first terrain a
// caller adds is number 1.
World_builder::World_builder() : terrain_nums(192 * 192, 0) {
    add_terrain(0, 0);
}

int World_builder::add_terrain(int shapenum, int framenum) {
    Flat f;
    f.shapenum = shapenum;
    f.framenum = framenum;
    return add_terrain(std::vector<Flat>(256, f));
}

int World_builder::add_terrain(const std::vector<Flat> &flats) {
    terrains.push_back(flats);
    // A short list is filled up with shape 0 frame 0 and a long one is cut, so write() can read
    // 256 flats without checking.
    terrains.back().resize(256);
    // The number is also the place in j4chunks: terrain n starts at byte n * 512.
    return static_cast<int>(terrains.size()) - 1;
}

void World_builder::add_fixed(int cx, int cy, int tx, int ty, int lift, int shapenum,
                              int framenum) {
    fixed[cx * 192 + cy].push_back({tx, ty, lift, shapenum, framenum});
}

void World_builder::write(const std::string &dir, bool with_shapes) const {
    const std::string stat = dir + "/static", gamedat = dir + "/gamedat";
    if (with_shapes)
        shapes.write(dir);
    // The results are ignored because a directory that is already there will do; if one could not
    // be made, write_bytes throws later. Only one level is created, so dir itself must exist.
    mkdir(stat.c_str(), 0755);
    mkdir(gamedat.c_str(), 0755);

    // Terrains through the terrain's own record writer.
    std::string chunks;
    for (const auto &flats : terrains) {
        unsigned char rec[512];
        for (int i = 0; i < 256; i++) {
            rec[2 * i] = static_cast<unsigned char>(flats[i].shapenum & 0xff);
            // The shape number takes ten bits and the frame the six above them. Shape 677 (0x2a5)
            // frame 3 becomes 0xa5, then 2 | 12 = 0x0e.
            rec[2 * i + 1] = static_cast<unsigned char>(((flats[i].shapenum >> 8) & 3) |
                                                        (flats[i].framenum << 2));
        }
        Chunk_terrain ter(rec);
        unsigned char out[512];
        ter.write_flats(out);
        chunks.append(reinterpret_cast<const char *>(out), sizeof(out));
    }
    write_bytes(stat + "/j4chunks", chunks);

    std::string map(144 * 512, '\0');
    for (int s = 0; s < 144; s++)
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++) {
                // The file goes superchunk by superchunk and row by row inside each, unlike
                // terrain_nums. Chunk (17, 18) is s = 13, x = 1, y = 2, so its number is at 13 *
                // 512 + 2 * 33 = 6722, low byte first.
                int cx = (s % 12) * 16 + x, cy = (s / 12) * 16 + y;
                int n = terrain_nums[cx * 192 + cy];
                size_t at = static_cast<size_t>(s) * 512 + 2 * (y * 16 + x);
                map[at] = static_cast<char>(n & 0xff);
                map[at + 1] = static_cast<char>((n >> 8) & 0xff);
            }
    // The minimum means that truncate_map can shorten the file but never pad it.
    map.resize(std::min(map.size(), map_len));
    write_bytes(stat + "/j4map", map);

    // Fixed objects through the Flex writer and the objects' record writer.
    for (int s = 0; s < 144; s++) {
        std::ofstream out(superchunk_file_name(stat + "/j4ifix", s),
                          std::ios::binary | std::ios::trunc);
        Flex_writer flex(out, "Quarn", 256);
        for (int k = 0; k < 256; k++) {
            // k counts chunks row by row inside the superchunk: k = 18 is column 2 of row 1.
            int cx = (s % 12) * 16 + k % 16, cy = (s / 12) * 16 + k / 16;
            auto it = fixed.find(cx * 192 + cy);
            if (it != fixed.end())
                for (const Fixed &f : it->second) {
                    Ifix_game_object obj(f.shapenum, f.framenum, f.tx, f.ty, f.lift);
                    std::ostringstream rec;
                    StreamDataSource sink(&rec);
                    obj.write_ifix(&sink);
                    std::string r = rec.str();
                    out.write(r.data(), static_cast<std::streamsize>(r.size()));
                }
            // Called for chunks without objects too, so that entry k keeps belonging to chunk k.
            flex.end_object();
        }
        if (!flex.close())
            throw std::runtime_error("cannot write fixed objects");
    }
    // Only superchunks that were named get a file; merely calling ireg(n) creates an entry and so
    // an empty file.
    for (const auto &e : iregs)
        write_bytes(superchunk_file_name(gamedat + "/j4ireg", e.first),
                    std::string(e.second.begin(), e.second.end()));
    add_path_key("<STATIC>", stat);
    add_path_key("<GAMEDAT>", gamedat);
}

World_builder::Bytes World_builder::common(int cx16, int cy16, int tx, int ty, int shapenum,
                                           int framenum) {
    // Each position byte has the chunk in the high four bits and the tile in the low four: cx16 3
    // and tx 5 give 0x35. Both must be 0 to 15, or their bits mix.
    return {static_cast<unsigned char>((cx16 << 4) | tx),
            static_cast<unsigned char>((cy16 << 4) | ty),
            static_cast<unsigned char>(shapenum & 0xff),
            static_cast<unsigned char>(((shapenum >> 8) & 3) | (framenum << 2))};
}

World_builder::Bytes World_builder::plain(int cx16, int cy16, int tx, int ty, int shapenum,
                                          int framenum, int lift, int quality, bool temporary) {
    // The braces make one byte of value 10, not ten bytes. It counts what follows: 4 common bytes
    // and 6 more.
    Bytes b{10};
    append(b, common(cx16, cy16, tx, ty, shapenum, framenum));
    append(b, {static_cast<unsigned char>(lift << 4), static_cast<unsigned char>(quality),
               static_cast<unsigned char>(temporary ? 1 : 0), 0, 0, 0});
    return b;
}

World_builder::Bytes World_builder::egg(int cx16, int cy16, int tx, int ty, int shapenum,
                                        int framenum, int lift, int type_word, int probability,
                                        int data1, int data2) {
    // Twelve bytes follow: the 4 common ones and 8 more, with two-byte values low byte first.
    Bytes b{12};
    append(b, common(cx16, cy16, tx, ty, shapenum, framenum));
    append(b, {static_cast<unsigned char>(type_word & 0xff),
               static_cast<unsigned char>((type_word >> 8) & 0xff),
               static_cast<unsigned char>(probability), static_cast<unsigned char>(data1 & 0xff),
               static_cast<unsigned char>((data1 >> 8) & 0xff),
               static_cast<unsigned char>(lift << 4), static_cast<unsigned char>(data2 & 0xff),
               static_cast<unsigned char>((data2 >> 8) & 0xff)});
    return b;
}

World_builder::Bytes World_builder::container(int cx16, int cy16, int tx, int ty, int shapenum,
                                              int framenum, int lift, int marker, int quality,
                                              int body, int resistance, int flags) {
    // The same length as an egg, and the lift is again at offset 10, in the high four bits.
    Bytes b{12};
    append(b, common(cx16, cy16, tx, ty, shapenum, framenum));
    append(b, {static_cast<unsigned char>(marker & 0xff),
               static_cast<unsigned char>((marker >> 8) & 0xff), 0,
               static_cast<unsigned char>(quality), static_cast<unsigned char>(body),
               static_cast<unsigned char>(lift << 4), static_cast<unsigned char>(resistance),
               static_cast<unsigned char>(flags)});
    return b;
}

World_builder::Bytes World_builder::spellbook(int cx16, int cy16, int tx, int ty, int shapenum,
                                              int framenum, int lift, const unsigned char spells[9],
                                              int bookmark) {
    // Eighteen bytes follow. The nine spell bytes are split five and four around the lift, which
    // keeps it at offset 10.
    Bytes b{18};
    append(b, common(cx16, cy16, tx, ty, shapenum, framenum));
    append(b, {spells[0], spells[1], spells[2], spells[3], spells[4],
               static_cast<unsigned char>(lift << 4), spells[5], spells[6], spells[7], spells[8], 0,
               0, 0, static_cast<unsigned char>(bookmark)});
    return b;
}

World_builder::Bytes World_builder::record_of(Game_object *obj) {
    std::ostringstream rec;
    {
        // The inner block ends the sink's life before rec is read.
        StreamDataSource sink(&rec);
        obj->write_ireg(&sink);
    }
    std::string r = rec.str();
    return Bytes(r.begin(), r.end());
}
