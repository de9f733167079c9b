/*
 * Loads the world in pieces and releases them again. init reads the terrain number of each chunk
 * and sizes the terrain list, so it must run before terrains or superchunks are read; terrain
 * records and objects follow when first needed. A superchunk is staged into a Pending and then
 * placed in one go, after which its superchunk_read flag stops a second read. Releasing it turns
 * its movable objects into bytes in kept_ireg, from which a later read can bring them back. Edited
 * fixed objects, marked in fixed_changed, hold their superchunk in memory.
 */
#include "map/gamemap.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <sstream>

#include "actors/actors.h"
#include "engine/game.h"
#include "engine/gamewin.h"
#include "files/atomic_file.h"
#include "files/autoarray.h"
#include "files/databuf.h"
#include "files/exceptions.h"
#include "files/utils.h"
#include "map/gamemap_pending.h"
#include "objects/chunks.h"
#include "objects/chunkter.h"
#include "objects/contain.h"
#include "objects/mappatch.h"
#include "objects/objrecords.h"
#include "shapes/shapeinf.h"
#include "shapes/shapeman.h"
#include "usecode/ucsched.h"

namespace {

const char *const terrain_file = "j4chunks";
const char *const map_file = "j4map";

} // namespace

std::string superchunk_file_name(const std::string &base, int schunk) {
    static const char digits[] = "0123456789abcdef";
    std::string name = base;
    // Number 90 gives 90 / 16 = 5 and 90 % 16 = 10, so the name ends in "5a". The number must not
    // be negative, as the remainder would then index before the digits.
    name += digits[(schunk / 16) & 15];
    name += digits[schunk % 16];
    return name;
}

char *superchunk_file_name(const char *base, int schunk, char *buf) {
    std::string name = superchunk_file_name(std::string(base), schunk);
    name.copy(buf, name.size());
    // std::string::copy writes no terminator, so it is added here; this is the third byte needed
    // beyond the base name.
    buf[name.size()] = 0;
    return buf;
}

// The grids get their full size of 192 x 192 = 36864 entries at once and keep it. Chunk slots
// start as null and are filled by get_chunk; terrain numbers start at 0.
Game_map::Game_map()
    : terrain_numbers(c_num_chunks * c_num_chunks), chunk_grid(c_num_chunks * c_num_chunks),
      map_patches(std::make_unique<Map_patch_collection>()) {}

Game_map::~Game_map() {
    clear();
}

void Game_map::clear() {
    // Chunks go before the terrains, since they point into the terrain list. The terrain numbers
    // and the map patches are left alone.
    for (auto &chunk : chunk_grid)
        chunk.reset();
    chunk_terrains.clear();
    terrain_stream.reset();
    map_changed = false;
    superchunk_read.fill(false);
    fixed_changed.fill(false);
    for (auto &kept : kept_ireg)
        kept.reset();
}

void Game_map::init() {
    // Chunks hold pointers into the terrain list: a map that was in use is
    // cleared before the list is rebuilt.
    if (!chunk_terrains.empty())
        clear();
    terrain_stream.reset(new std::ifstream());
    std::string tname = patch_or_static(terrain_file);
    try {
        open_game_istream(*terrain_stream, tname);
    } catch (const file_exception &) {
        // A missing terrain file is survivable only for an editor with a patch directory to write
        // to; otherwise the first exception goes on unchanged.
        if (!Game::is_editing() || !is_path_key_defined("<PATCH>"))
            throw;
        // An editor starts a new world from one empty terrain.
        std::string pname = std::string("<PATCH>/") + terrain_file;
        replace_game_file(pname, std::string(Chunk_terrain::record_size, '\0'));
        terrain_stream.reset(new std::ifstream());
        open_game_istream(*terrain_stream, pname);
    }
    terrain_stream->seekg(0, std::ios::end);
    std::streamoff len = terrain_stream->tellg();
    // tellg gives -1 on failure, which must be caught before the cast to size_t would make it a
    // huge count.
    if (len < 0)
        throw file_read_exception(tname);
    // The division drops an incomplete record at the end of the file. The list is then filled with
    // null entries, and read_terrain loads each one on demand.
    size_t num_terrains = static_cast<size_t>(len) / Chunk_terrain::record_size;
    chunk_terrains.clear();
    chunk_terrains.resize(num_terrains);
    map_changed = false;
    all_terrains_read = false;

    std::string mname = patch_or_static(map_file);
    // One superchunk takes 16 x 16 chunks of 2 bytes, which is 512; the whole map is 144 x 512 =
    // 73728 bytes.
    const int rec_size = 512;
    std::unique_ptr<unsigned char[]> data;
    try {
        data = read_game_file_range(mname, 0, c_num_superchunks * rec_size);
    } catch (const file_open_exception &) {
        // An editor may go on without a map file: data stays null, and the chunks get terrain 0
        // further down.
        if (!Game::is_editing())
            throw;
    }
    if (data) {
        const unsigned char *p = data.get();
        for (int s = 0; s < c_num_superchunks; s++) {
            // Records follow each other by superchunk, and within one the chunks run row by row.
            // Superchunk 13 starts at chunk (16, 16), so chunk (19, 18) is found at byte 13 * 512
            // + (2 * 16 + 3) * 2 = 6726.
            const auto [scx, scy] = schunk_origin(s);
            for (int y = 0; y < c_chunks_per_schunk; y++)
                for (int x = 0; x < c_chunks_per_schunk; x++, p += 2) {
                    int n = p[0] | (p[1] << 8);
                    // Checked here, so that reading a chunk later never
                    // indexes past the terrain list.
                    if (!is_terrain_num(n))
                        throw quarn_exception("Terrain " + std::to_string(n) + " of chunk (" +
                                              std::to_string(scx + x) + ", " +
                                              std::to_string(scy + y) + ") in " + mname +
                                              " is past the last terrain (" +
                                              std::to_string(num_terrains) + ")");
                    set_terrain_num(scx + x, scy + y, n);
                }
        }
    } else {
        std::fill(terrain_numbers.begin(), terrain_numbers.end(), 0);
    }
    // Needed even after the clear at the top, which is skipped when the terrain list was empty
    // although chunks may already have been created.
    for (auto &chunk : chunk_grid)
        chunk.reset();
    superchunk_read.fill(false);
    fixed_changed.fill(false);
    for (auto &kept : kept_ireg)
        kept.reset();
}

Shape_info &Game_map::record_info(int shnum) {
    try {
        // The table's range error is turned into a quarn_exception, so callers meet a bad shape
        // number as the same kind of error as other damaged data.
        return sman->get_info(shnum);
    } catch (const autoarray<Shape_info>::range_error &) {
        throw quarn_exception("Object record names shape " + std::to_string(shnum) +
                              ", which has no shape information");
    }
}

void Game_map::refuse_chunk(int cx, int cy) {
    throw quarn_exception("Chunk (" + std::to_string(cx) + ", " + std::to_string(cy) +
                          ") is outside the world");
}

Map_chunk *Game_map::create_chunk(int cx, int cy) {
    if (!is_chunk_in_world(cx, cy))
        refuse_chunk(cx, cy);
    // Chunk (2, 5) has index 2 * 192 + 5 = 389. A chunk already in the slot is destroyed by the
    // reset, which is why get_chunk comes here only for an empty one.
    auto &slot = chunk_grid[cx * c_num_chunks + cy];
    slot.reset(new Map_chunk(cx, cy));
    return slot.get();
}

Chunk_terrain *Game_map::read_terrain(int chunk_num) {
    if (!is_terrain_num(chunk_num))
        throw quarn_exception("Terrain " + std::to_string(chunk_num) +
                              " is past the last terrain (" +
                              std::to_string(chunk_terrains.size()) + ")");
    unsigned char buf[Chunk_terrain::record_size];
    if (!terrain_stream)
        throw quarn_exception("No terrain file is open");
    // An earlier short read leaves the stream in a failed state, in which the seek would do
    // nothing.
    terrain_stream->clear();
    terrain_stream->seekg(static_cast<std::streamoff>(chunk_num) * Chunk_terrain::record_size);
    terrain_stream->read(reinterpret_cast<char *>(buf), sizeof(buf));
    if (terrain_stream->gcount() != static_cast<std::streamsize>(sizeof(buf)))
        throw file_read_exception(terrain_file);
    // Stored only once the record is complete, so a failed read leaves the slot as it was. The
    // assignment destroys a terrain already there, to which chunks may still point;
    // chunk_terrain_of therefore calls this for null slots only.
    chunk_terrains[chunk_num] = std::make_unique<Chunk_terrain>(buf);
    report_flats_without_pictures(chunk_num);
    return chunk_terrains[chunk_num].get();
}

void Game_map::report_flats_without_pictures(int n) {
    // Without the shape manager there are no pictures to check against. Missing pictures are only
    // reported, and the terrain stays usable.
    if (!sman)
        return;
    const Chunk_terrain *ter = chunk_terrains[n].get();
    int bad = 0, first_x = 0, first_y = 0;
    for (int ty = 0; ty < c_tiles_per_chunk; ty++)
        for (int tx = 0; tx < c_tiles_per_chunk; tx++) {
            ShapeID flat = ter->get_flat(tx, ty);
            if (flat.get_shape())
                continue;
            // The count is still 0 at the first bad tile, so just that position is remembered.
            // Three bad tiles give its place and "and 2 more tiles".
            if (!bad++) {
                first_x = tx;
                first_y = ty;
            }
        }
    if (!bad)
        return;
    const ShapeID first = ter->get_flat(first_x, first_y);
    std::cerr << "Terrain " << n << " of " << resolve_path_key(patch_or_static(terrain_file))
              << " is damaged: tile (" << first_x << ", " << first_y << ") names shape "
              << first.get_shapenum() << " frame " << first.get_framenum()
              << ", which has no picture"
              << (bad > 1 ? " (and " + std::to_string(bad - 1) + " more tiles)" : std::string())
              << std::endl;
}

Chunk_terrain *Game_map::chunk_terrain_of(int cx, int cy) {
    int n = get_terrain_num(cx, cy);
    // Checked again although init did so, because set_terrain_num stores any 16-bit number. The
    // terrain returned stays owned by the list.
    if (!is_terrain_num(n))
        throw quarn_exception("Terrain " + std::to_string(n) + " of chunk (" + std::to_string(cx) +
                              ", " + std::to_string(cy) + ") is past the last terrain");
    Chunk_terrain *ter = chunk_terrains[n].get();
    return ter ? ter : read_terrain(n);
}

void Game_map::attach_chunk_terrain(int cx, int cy) {
    Chunk_terrain *ter = chunk_terrain_of(cx, cy);
    get_chunk(cx, cy)->create_terrain_objects(ter);
}

// Brings in the ground alone; superchunk_read is not set, so the objects can still be read later.
void Game_map::attach_superchunk_terrains(int schunk) {
    Pending p;
    stage_superchunk_terrains(schunk, p);
    place(p);
}

void Game_map::stage_superchunk_terrains(int schunk, Pending &p) {
    const auto [scx, scy] = schunk_origin(schunk);
    // Many of the 256 chunks can share a terrain, so its frames are fetched once. chunk_terrain_of
    // must run before fetched is indexed, as it refuses numbers past the list.
    std::vector<bool> fetched(chunk_terrains.size());
    for (int cy = scy; cy < scy + c_chunks_per_schunk; cy++)
        for (int cx = scx; cx < scx + c_chunks_per_schunk; cx++) {
            Chunk_terrain *ter = chunk_terrain_of(cx, cy);
            int n = get_terrain_num(cx, cy);
            if (!fetched[n]) {
                // The frames are fetched now, so that placing reads no
                // shape data.
                for (int ty = 0; ty < c_tiles_per_chunk; ty++)
                    for (int tx = 0; tx < c_tiles_per_chunk; tx++)
                        ter->get_flat_ref(tx, ty).fetch_frame();
                fetched[n] = true;
            }
            p.terrains.push_back({cx, cy, ter});
        }
}

void Game_map::read_superchunk(int schunk) {
    // Everything is read before anything is placed: a read that fails
    // part-way leaves the superchunk as it was, to be tried again.
    Pending p;
    stage_superchunk_terrains(schunk, p);
    stage_ifix_objects(schunk, p);
    bool from_kept = stage_ireg_objects(schunk, p);
    place(p);
    finish_ireg_objects(schunk, from_kept);
    // Set after place, so that a failed read is tried again, and before the patches, so that code
    // they reach finds this superchunk already read.
    superchunk_read[schunk] = true;
    map_patches->apply(schunk);
}

void Game_map::read_superchunks_in_view() {
    int stx = gwin->get_scrolltx(), sty = gwin->get_scrollty();
    int w = gwin->get_width(), h = gwin->get_height();
    const int per = c_tiles_per_schunk;
    int sx0 = (stx - 1) / per, sy0 = (sty - 1) / per;
    // The end is one past the last superchunk touched, wrapped into the world. With a start of 11
    // and an end of 1 the loop visits 11 and then 0.
    int x_end = ((stx + (w + c_tilesize - 2) / c_tilesize + 8) / per + 1) % c_num_schunks;
    int y_end = ((sty + (h + c_tilesize - 2) / c_tilesize + 8) / per + 1) % c_num_schunks;
    // The loops wrap at the world's edge; a start outside 0..11 (a scroll
    // position out of the world) is brought into it first.
    sx0 = ((sx0 % c_num_schunks) + c_num_schunks) % c_num_schunks;
    sy0 = ((sy0 % c_num_schunks) + c_num_schunks) % c_num_schunks;
    // The counters stop each walk after 12 steps. A scroll position far below 0 can make an end
    // negative, and the wrapped index would never meet it.
    int guard_y = 0;
    for (int sy = sy0; sy != y_end && guard_y < c_num_schunks;
         sy = (sy + 1) % c_num_schunks, guard_y++) {
        int guard_x = 0;
        for (int sx = sx0; sx != x_end && guard_x < c_num_schunks;
             sx = (sx + 1) % c_num_schunks, guard_x++) {
            int s = sy * c_num_schunks + sx;
            if (!superchunk_read[s])
                read_superchunk(s);
        }
    }
}

void Game_map::unlist_bodies(Game_object *obj) {
    int npc = obj->get_body_npc_num();
    // The list entry is cleared only if it still names this object, since another body may be
    // listed for the same NPC. Contents are searched to any depth.
    if (npc >= 0 && gwin->get_body(npc) == obj)
        gwin->set_body(npc, nullptr);
    if (Container_game_object *cont = obj->as_container()) {
        Object_iterator next(cont->get_objects());
        while (Game_object *in = next.get_next())
            unlist_bodies(in);
    }
}

void Game_map::cache_out_superchunk(int schunk) {
    // A superchunk not in memory has nothing to keep: releasing it would
    // replace its file's records with empty ones at the next save.
    if (!superchunk_read[schunk])
        return;
    if (fixed_changed[schunk])
        return; // edited fixed objects must not be lost
    const auto [scx, scy] = schunk_origin(schunk);
    Object_vector objs;
    std::vector<Game_object *> actors;
    int total = 0;
    for (int cy = scy; cy < scy + c_chunks_per_schunk; cy++)
        for (int cx = scx; cx < scx + c_chunks_per_schunk; cx++) {
            int size = get_chunk(cx, cy)->get_ireg_objects(objs, actors);
            // Up to here the world is unchanged, so giving up halfway through the chunks needs no
            // undoing.
            if (size < 0)
                return; // something must not be written now: try again later
            // Each chunk takes 2 bytes beyond its objects, so an empty superchunk still comes to
            // 256 * 2 = 512.
            total += size + 2;
        }
    // Taking objects out is not an edit, so whatever the removal does to this flag is undone at
    // the end.
    bool save_map_changed = map_changed;
    superchunk_read[schunk] = false;
    // The records go into a buffer that grows as they are written, so a
    // record writer that writes more than its size query said can never
    // overrun the block.
    std::ostringstream bytes;
    {
        StreamDataSource out(&bytes);
        write_superchunk_objects(schunk, &out);
    }
    std::string data = bytes.str();
    // A wrong size is reported but not fatal: the bytes really written are the ones kept.
    if (data.size() != static_cast<size_t>(total))
        std::cerr << "Superchunk " << schunk << ": " << data.size() << " bytes of records written, "
                  << total << " expected" << std::endl;
    kept_ireg[schunk].emplace(data.begin(), data.end());

    for (Game_object *obj : objs) {
        // The body list must not keep a body that leaves the world, nor
        // one inside what leaves.
        unlist_bodies(obj);
        // The contents go after unlist_bodies, which has to walk through them, and before the
        // object that holds them.
        obj->delete_contents();
        obj->remove_this();
    }
    // Actors are not removed with the objects; their schedules start again once those objects are
    // gone.
    for (Game_object *obj : actors)
        if (Actor *act = obj->as_actor())
            act->restart_schedule();
    for (int cy = scy; cy < scy + c_chunks_per_schunk; cy++)
        for (int cx = scx; cx < scx + c_chunks_per_schunk; cx++)
            get_chunk(cx, cy)->cache_out();
    fixed_changed[schunk] = false;
    map_changed = save_map_changed;
}

void Game_map::cache_out_far_superchunks(int cx, int cy) {
    int sx = cx / c_chunks_per_schunk, sy = cy / c_chunks_per_schunk;
    // Neighbours wrap at the world's edge. Chunk (5, 100) lies in superchunk column 0 and row 6,
    // so columns 11, 0 and 1 and rows 5 to 7 stay.
    auto near = [](int a, int b) {
        return a == b || a == (b + 1) % c_num_schunks ||
               a == (b + c_num_schunks - 1) % c_num_schunks;
    };
    for (int y = 0; y < c_num_schunks; y++)
        for (int x = 0; x < c_num_schunks; x++) {
            if (near(x, sx) && near(y, sy))
                continue;
            int s = y * c_num_schunks + x;
            if (superchunk_read[s] && !fixed_changed[s])
                cache_out_superchunk(s);
        }
}

namespace {

// A chunk's objects in search order: a container comes right before its
// contents, which are walked in the same direction.
void flatten(Object_list &list, bool upwards, std::vector<Game_object *> &out) {
    std::vector<Game_object *> level;
    if (upwards) {
        Object_iterator_backward next(list);
        while (Game_object *obj = next.get_next())
            level.push_back(obj);
    } else {
        Object_iterator next(list);
        while (Game_object *obj = next.get_next())
            level.push_back(obj);
    }
    // For A, a bag holding B and C, then D, the order is A, bag, B, C, D; upwards it is D, bag, C,
    // B, A.
    for (Game_object *obj : level) {
        out.push_back(obj);
        if (Container_game_object *cont = obj->as_container())
            flatten(cont->get_objects(), upwards, out);
    }
}

} // namespace

Game_object *Game_map::locate_shape(int shapenum, bool upwards, Game_object *start) {
    // cx starts one step outside the row because the main loop moves before it looks: the first
    // chunk is (0, 0), or (191, 191) upwards.
    int cx = upwards ? c_num_chunks : -1, cy = upwards ? c_num_chunks - 1 : 0;
    const int dir = upwards ? -1 : 1;
    const int stop = upwards ? -1 : c_num_chunks;
    std::vector<Game_object *> seq;
    // The start may lie inside a container, and only the outermost object has a place in a chunk.
    // A start that is off the map is treated like none.
    Game_object *outer = start ? start->get_outermost() : nullptr;
    if (outer && outer->in_world()) {
        cx = outer->get_cx();
        cy = outer->get_cy();
        flatten(get_chunk(cx, cy)->get_objects(), upwards, seq);
        bool after = false;
        for (Game_object *obj : seq) {
            if (after && obj->get_shapenum() == shapenum)
                return obj;
            // Tested after the comparison, so the start itself is never the answer, even when it
            // has the wanted shape.
            if (obj == start)
                after = true;
        }
    }
    for (;;) {
        cx += dir;
        // At the end of a row the search goes on in the next one: from (191, 4) to (0, 5), or
        // upwards from (0, 5) to (191, 4).
        if (cx == stop) {
            cy += dir;
            if (cy == stop)
                return nullptr;
            cx = upwards ? c_num_chunks - 1 : 0;
        }
        Map_chunk *chunk = get_chunk(cx, cy);
        int s = (cy / c_chunks_per_schunk) * c_num_schunks + cx / c_chunks_per_schunk;
        // Must come before the chunk's objects are listed, or an unread chunk would look empty. A
        // search without a match leaves the superchunks it crossed in memory.
        if (!superchunk_read[s])
            read_superchunk(s);
        seq.clear();
        flatten(chunk->get_objects(), upwards, seq);
        for (Game_object *obj : seq)
            if (obj->get_shapenum() == shapenum)
                return obj;
    }
}

void Game_map::write_scheduled_scripts(DataSource *out, Game_object *obj, bool write_mark) {
    Usecode_script *scr = nullptr;
    unsigned char buf[256];
    // Each find continues behind the script found last, so an object with several scripts gets one
    // entry for each. A script that cannot be saved is reported and left out, and the others are
    // still written.
    while ((scr = Usecode_script::find(obj, scr)) != nullptr) {
        int len = scr->save(buf, sizeof(buf));
        if (len < 0) {
            std::cerr << "Error saving Usecode script" << std::endl;
        } else if (len > 0) {
            write_special_entry(out, special_script, buf, static_cast<uint32_t>(len));
        }
    }
    // Written even when there was no script, since the reader of an actor record goes on until it
    // meets this mark.
    if (write_mark)
        write_special_end(out);
}
