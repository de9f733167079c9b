// The fixed-object files: one Flex archive per superchunk, one entry of
// 4-byte records per chunk.
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/game.h"
#include "files/atomic_file.h"
#include "files/databuf.h"
#include "files/exceptions.h"
#include "files/flex.h"
#include "files/utils.h"
#include "map/gamemap.h"
#include "map/gamemap_pending.h"
#include "objects/animated.h"
#include "objects/chunks.h"
#include "objects/ifixobj.h"
#include "objects/objrecords.h"
#include "shapes/shapeinf.h"
#include "shapes/shapeman.h"

namespace {

// Moves fixed objects between the superchunk archives and the chunks. Reading has two stages: the
// records are decoded into a Pending, and only then does place put the objects on the map, so data
// that fails to decode leaves the map as it was. A whole file and a single block of records both
// pass through stage_ifix_records. Writing builds the complete archive in memory before it
// replaces the file. Both directions number the slots row by row within the superchunk.
const int num_slots = c_chunks_per_schunk * c_chunks_per_schunk; // 256

} // namespace

void Game_map::get_ifix_objects(int schunk) {
    Pending p;
    stage_ifix_objects(schunk, p);
    place(p);
}

void Game_map::read_ifix_objects(DataSource *in, uint32_t offset, uint32_t count, int cx, int cy) {
    Pending p;
    stage_ifix_records(in, offset, count, cx, cy, p);
    place(p);
}

void Game_map::stage_ifix_objects(int schunk, Pending &p) {
    const std::string name = patch_or_static(superchunk_file_name("j4ifix", schunk));
    std::size_t len = 0;
    std::unique_ptr<unsigned char[]> bytes;
    try {
        // Read whole: each chunk's records are checked against the size,
        // which a file would answer with seeks that drop its buffer.
        bytes = read_game_file(name, len);
    } catch (const file_open_exception &) {
        // Nothing has been staged at this point, so the superchunk simply has no fixed objects.
        // Outside the editor a file that cannot be opened is an error.
        if (Game::is_editing())
            return; // an editor may start from nothing
        throw;
    }
    BufferDataSource in(bytes.get(), static_cast<uint32_t>(len));
    uint32_t fsize = in.size();
    // The whole index is checked before anything is placed, so a damaged
    // file changes nothing.
    if (fsize < Flex::header_size + num_slots * 8u)
        throw file_read_exception(name);
    Flex::Entry slots[num_slots];
    in.seek(Flex::header_size);
    for (int k = 0; k < num_slots; k++) {
        slots[k].offset = in.read_u32le();
        slots[k].length = in.read_u32le();
        // An offset of 0 marks an empty slot, whose length is ignored. The offset is tested first
        // so that the subtraction cannot wrap, while offset + length could. In a file of 3000
        // bytes, a slot at 2900 may have up to 100.
        if (slots[k].offset != 0 &&
            (slots[k].offset > fsize || slots[k].length > fsize - slots[k].offset))
            throw file_read_exception(name);
    }
    const auto [scx, scy] = schunk_origin(schunk);
    // Slot 18 is the chunk at scx + 2, scy + 1. Dividing the length by 4 drops a last record that
    // is incomplete.
    for (int k = 0; k < num_slots; k++)
        if (slots[k].offset != 0)
            stage_ifix_records(&in, slots[k].offset, slots[k].length / 4,
                               scx + k % c_chunks_per_schunk, scy + k / c_chunks_per_schunk, p);
}

void Game_map::stage_ifix_records(DataSource *in, uint32_t offset, uint32_t count, int cx, int cy,
                                  Pending &p) {
    uint32_t size = in->size();
    // Dividing the remaining bytes avoids count * length, which could overflow 32 bits and let a
    // huge count pass. It also bounds the buffer allocated below.
    if (offset > size || count > (size - offset) / Ifix_record::length)
        throw quarn_exception("Fixed-object records reach past the end of their data");
    std::vector<unsigned char> recs(static_cast<size_t>(count) * Ifix_record::length);
    in->seek(offset);
    if (count)
        in->read_bytes(reinterpret_cast<char *>(recs.data()), count * Ifix_record::length);
    // A chunk is filed even when count is 0, and place then still sets up its dungeon levels.
    Pending::Fixed_chunk chunk{cx, cy, {}};
    chunk.objects.reserve(count);
    for (uint32_t i = 0; i < count; i++) {
        Ifix_record r;
        decode_record(&recs[i * Ifix_record::length], r);
        Shape_info &info = record_info(r.shape);
        // Only the low four bits are used, so the lift is 0 to 15.
        const int lift = r.lift & 15;
        std::unique_ptr<Ifix_game_object> obj;
        if (info.needs_animator())
            obj.reset(new Animated_ifix_object(r.shape, r.frame, r.tx, r.ty, lift));
        else
            obj.reset(new Ifix_game_object(r.shape, r.frame, r.tx, r.ty, lift));
        // The frame is fetched now, so that placing reads no shape data.
        obj->get_shape();
        chunk.objects.push_back(std::move(obj));
    }
    // Filed once all its records are decoded; an exception before this frees the objects made so
    // far.
    p.fixed.push_back(std::move(chunk));
}

void Game_map::write_ifix(int schunk) {
    std::string name = superchunk_file_name("<PATCH>/j4ifix", schunk);
    std::ostringstream bytes;
    {
        StreamDataSource out(&bytes);
        Flex::write_header(&out, "Quarn", num_slots);
        Flex::Entry slots[num_slots];
        const auto [scx, scy] = schunk_origin(schunk);
        int k = 0;
        for (int cy = scy; cy < scy + c_chunks_per_schunk; cy++)
            for (int cx = scx; cx < scx + c_chunks_per_schunk; cx++, k++) {
                Map_chunk *chunk = get_chunk(cx, cy);
                // An empty chunk still gets its offset, with a length of 0, and is read back as a
                // chunk without records.
                slots[k].offset = out.position();
                {
                    Object_iterator_backward next(chunk->get_objects());
                    while (Game_object *obj = next.get_next())
                        obj->write_ifix(&out);
                }
                slots[k].length = out.position() - slots[k].offset;
            }
        // The table comes before the entries but is filled in last, because offsets and lengths
        // are known only after the objects have been written.
        out.seek(Flex::header_size);
        for (const Flex::Entry &e : slots) {
            out.write_u32le(e.offset);
            out.write_u32le(e.length);
        }
    }
    // Checked before the replacement, so a failed stream leaves the old file untouched.
    if (!bytes)
        throw file_write_exception(name);
    replace_game_file(name, bytes.str());
}
