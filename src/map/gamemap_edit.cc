// Map editing: the terrain list operations, the bookkeeping of what was
// edited and the writer of the patch files (fixed objects, terrains, map).
#include <algorithm>
#include <cstring>
#include <iostream>
#include <string>

#include "effects/effects.h"
#include "engine/gamewin.h"
#include "files/atomic_file.h"
#include "files/exceptions.h"
#include "files/utils.h"
#include "map/gamemap.h"
#include "objects/chunks.h"
#include "objects/chunkter.h"
#include "objects/contain.h"
#include "shapes/shapeinf.h"
#include "shapes/shapeman.h"
#include "shapes/vgafile.h"
#include "shapes/weaponinf.h"
#include "video/imagewin.h"
#include <cstdio>

// Keeps the list of terrains and the terrain number stored for each chunk in step. Inserting,
// deleting or swapping terrains shifts positions in the list, so these operations mark the shifted
// terrains as modified and walk the whole map to renumber its chunks. Their changes stay in
// memory, with map_changed set, until write_static writes them to the patch files. The other code
// commits or undoes edits inside terrains, searches the map for a chunk with a given terrain and
// collects the shapes that are in use.
void Game_map::read_all_terrains() {
    if (all_terrains_read)
        return;
    // Entries already in memory are left alone, so their unsaved edits survive.
    for (int n = 0; n < get_num_terrains(); n++)
        if (!chunk_terrains[n])
            read_terrain(n);
    // Set only after the loop: if read_terrain throws, the flag stays false and a later call goes
    // on with the entries that are still null.
    all_terrains_read = true;
}

void Game_map::set_chunk_terrain(int cx, int cy, int terrain) {
    set_terrain_num(cx, cy, terrain);
    attach_chunk_terrain(cx, cy);
}

// Fixed objects and terrains are written only when marked as changed, the map on every call. A
// failed write throws before map_changed is cleared.
void Game_map::write_static() {
    make_game_dir("<PATCH>");
    for (int s = 0; s < c_num_superchunks; s++)
        if (fixed_changed[s])
            write_ifix(s);
    bool any_modified = false;
    // One modified terrain is enough to write the whole file again, since it is replaced as one
    // block.
    for (const auto &t : chunk_terrains)
        any_modified = any_modified || (t && t->is_modified());
    if (any_modified) {
        try {
            // Terrains not loaded so far are fetched first; otherwise their records would be
            // replaced by zeros.
            read_all_terrains();
        } catch (const quarn_exception &) {
            // What cannot be read is written as zeros below.
        }
        // Terrain n has its record at n * record_size. The string starts as zeros, so a null entry
        // leaves a blank record and those behind it keep their places.
        std::string bytes(chunk_terrains.size() * Chunk_terrain::record_size, '\0');
        for (size_t n = 0; n < chunk_terrains.size(); n++) {
            if (!chunk_terrains[n]) {
                std::cerr << "NULL terrain.  J4chunks may be bad." << std::endl;
                continue;
            }
            chunk_terrains[n]->write_flats(
                reinterpret_cast<unsigned char *>(&bytes[n * Chunk_terrain::record_size]));
        }
        // Written beside the old file and renamed over it: a failed write
        // never leaves a cut terrain file.
        replace_game_file("<PATCH>/j4chunks", bytes);
        // Cleared only once the file is in place, so after a failed write the terrains still count
        // as modified.
        for (auto &t : chunk_terrains)
            if (t)
                t->set_modified(false);
        // The terrains are read from the new file from now on.
        terrain_stream.reset(new std::ifstream());
        open_game_istream(*terrain_stream, "<PATCH>/j4chunks");
    }
    // 512 bytes are the 16 x 16 chunks of a superchunk at two bytes each.
    std::string map(static_cast<size_t>(c_num_superchunks) * 512, '\0');
    size_t pos = 0;
    for (int s = 0; s < c_num_superchunks; s++) {
        int scx = (s % c_num_schunks) * c_chunks_per_schunk;
        int scy = (s / c_num_schunks) * c_chunks_per_schunk;
        for (int y = 0; y < c_chunks_per_schunk; y++)
            for (int x = 0; x < c_chunks_per_schunk; x++) {
                int n = get_terrain_num(scx + x, scy + y);
                // The low byte goes first: terrain 300 is 0x012c and is stored as 0x2c, 0x01.
                map[pos++] = static_cast<char>(n & 0xff);
                map[pos++] = static_cast<char>((n >> 8) & 0xff);
            }
    }
    replace_game_file("<PATCH>/j4map", map);
    map_changed = false;
}

namespace {

void repaint_all() {
    if (Game_window *gw = Game_window::get_instance())
        gw->set_all_dirty();
}

} // namespace

// The new terrain goes behind t, and -1 puts it at the front. It is blank unless duplicate is set
// and t names a terrain. With t = 2 it becomes number 3 and the old 3 becomes 4.
bool Game_map::insert_terrain(int t, bool duplicate) {
    if (t < -1 || t >= get_num_terrains())
        return false;
    // The code below uses entries without a null test, so all of them must be loaded.
    read_all_terrains();
    map_changed = true;
    unsigned char record[Chunk_terrain::record_size] = {};
    if (duplicate && t >= 0)
        chunk_terrains[t]->write_flats(record);
    std::unique_ptr<Chunk_terrain> ter(new Chunk_terrain(record));
    ter->set_modified(false);
    chunk_terrains.insert(chunk_terrains.begin() + (t + 1), std::move(ter));
    for (size_t i = t + 2; i < chunk_terrains.size(); i++)
        chunk_terrains[i]->set_modified();
    // Added at the end, the terrain shifts no other, so no chunk needs a new number.
    if (t + 1 == get_num_terrains() - 1)
        return true;
    for (int cx = 0; cx < c_num_chunks; cx++)
        for (int cy = 0; cy < c_num_chunks; cy++) {
            int n = get_terrain_num(cx, cy);
            if (n > t)
                set_terrain_num(cx, cy, n + 1);
        }
    repaint_all();
    return true;
}

// Chunks that show t are first given a neighbour, then the entry is erased and the higher numbers
// move down by one.
bool Game_map::delete_terrain(int t) {
    if (t < 0 || t >= get_num_terrains())
        return false;
    // The chunks that show the terrain need another one to show.
    if (get_num_terrains() == 1) {
        std::cerr << "The last terrain cannot be deleted" << std::endl;
        return false;
    }
    read_all_terrains();
    map_changed = true;
    // The terrain before t takes over, or terrain 1 when t is 0. In that case the chunks are set
    // to 1 here and return to 0 in the second walk, when the old terrain 1 has become number 0.
    const int replacement = t > 0 ? t - 1 : t + 1;
    Chunk_terrain *old = chunk_terrains[t].get();
    Chunk_terrain *repl = chunk_terrains[replacement].get();
    for (int cx = 0; cx < c_num_chunks; cx++)
        for (int cy = 0; cy < c_num_chunks; cy++) {
            int n = get_terrain_num(cx, cy);
            if (n == t)
                set_terrain_num(cx, cy, replacement);
            // Existing chunks refer to their terrain by pointer, so they are switched to the
            // replacement before the erase below destroys the old one.
            Map_chunk *chunk = peek_chunk(cx, cy);
            if (chunk && chunk->get_terrain() == old)
                chunk->create_terrain_objects(repl);
        }
    chunk_terrains.erase(chunk_terrains.begin() + t);
    for (size_t i = t; i < chunk_terrains.size(); i++)
        chunk_terrains[i]->set_modified();
    // This must follow the first walk: by now no chunk has number t, and those above it can close
    // the gap.
    for (int cx = 0; cx < c_num_chunks; cx++)
        for (int cy = 0; cy < c_num_chunks; cy++) {
            int n = get_terrain_num(cx, cy);
            if (n > t)
                set_terrain_num(cx, cy, n - 1);
        }
    repaint_all();
    return true;
}

// Exchanges t with t + 1, so the last terrain is refused.
bool Game_map::swap_terrains(int t) {
    if (t < 0 || t >= get_num_terrains() - 1)
        return false;
    map_changed = true;
    if (!chunk_terrains[t])
        read_terrain(t);
    if (!chunk_terrains[t + 1])
        read_terrain(t + 1);
    // Only the owning pointers change places. A loaded chunk keeps pointing at the same terrain
    // and needs just its new number, so nothing is rebuilt.
    std::swap(chunk_terrains[t], chunk_terrains[t + 1]);
    chunk_terrains[t]->set_modified();
    chunk_terrains[t + 1]->set_modified();
    for (int cx = 0; cx < c_num_chunks; cx++)
        for (int cy = 0; cy < c_num_chunks; cy++) {
            int n = get_terrain_num(cx, cy);
            if (n == t)
                set_terrain_num(cx, cy, t + 1);
            else if (n == t + 1)
                set_terrain_num(cx, cy, t);
        }
    repaint_all();
    return true;
}

// The edited terrains are collected first, so that one walk over the map rebuilds each affected
// chunk once, however many terrains changed.
void Game_map::commit_terrain_edits() {
    std::vector<bool> edited(chunk_terrains.size(), false);
    for (size_t n = 0; n < chunk_terrains.size(); n++)
        if (chunk_terrains[n] && chunk_terrains[n]->commit_edits())
            edited[n] = true;
    for (int cx = 0; cx < c_num_chunks; cx++)
        for (int cy = 0; cy < c_num_chunks; cy++) {
            Map_chunk *chunk = peek_chunk(cx, cy);
            int n = get_terrain_num(cx, cy);
            // The number is checked before it is used as an index into edited.
            if (chunk && chunk->get_terrain() && is_terrain_num(n) && edited[n])
                chunk->create_terrain_objects(chunk->get_terrain());
        }
}

void Game_map::undo_terrain_edits() {
    for (auto &t : chunk_terrains)
        if (t)
            t->undo_edits();
}

// Searches row by row from the chunk after cx, cy, or before it when upwards, and stops at the
// edge of the map without wrapping round. When nothing is found, cx and cy keep their values.
bool Game_map::locate_terrain(int tnum, int &cx, int &cy, bool upwards) {
    const int total = c_num_chunks * c_num_chunks;
    int c = cy * c_num_chunks + cx;
    int step = upwards ? -1 : 1;
    // A cx of -1 means a fresh search from the first or last chunk. Otherwise the current chunk is
    // skipped, so repeated calls walk through the matches: from 5, 0 downwards the search starts
    // at index 6.
    int start = cx == -1 ? (upwards ? total - 1 : 0) : c + step;
    for (int i = start; i >= 0 && i < total; i += step) {
        int x = i % c_num_chunks, y = i / c_num_chunks;
        if (get_terrain_num(x, y) == tnum) {
            cx = x;
            cy = y;
            if (gwin) {
                unsigned tx = static_cast<unsigned>(x * c_tiles_per_chunk + c_tiles_per_chunk / 2);
                unsigned ty = static_cast<unsigned>(y * c_tiles_per_chunk + c_tiles_per_chunk / 2);
                // The middle tile of the chunk is packed with x in the low 16 bits and y above
                // them.
                gwin->center_view(tx | (ty << 16));
            }
            return true;
        }
    }
    return false;
}

namespace {

// Sets one bit per shape, going into containers at any depth. Shape 10 is bit 2 of byte 1. Numbers
// from limit up are skipped, as they would fall outside the bits.
void mark_shapes(Object_list &list, unsigned char *bits, int limit) {
    Object_iterator next(list);
    while (Game_object *obj = next.get_next()) {
        int sh = obj->get_shapenum();
        if (sh >= 0 && sh < limit)
            bits[sh / 8] |= static_cast<unsigned char>(1 << (sh % 8));
        if (Container_game_object *cont = obj->as_container())
            mark_shapes(cont->get_objects(), bits, limit);
    }
}

} // namespace

// The caller's buffer must hold size bytes; it is cleared first. Every superchunk not yet read is
// loaded, so that the walk over the chunks sees the whole map.
void Game_map::find_used_shapes(unsigned char *bits, int size) {
    std::memset(bits, 0, static_cast<size_t>(size));
    std::cout << "Reading all chunks";
    for (int s = 0; s < c_num_superchunks; s++) {
        if (superchunk_read[s])
            continue;
        std::cout << "." << std::flush;
        if (gwin) {
            char msg[80];
            std::snprintf(msg, sizeof(msg), "Scanning superchunk %d", s);
            if (Effects_manager *eman = gwin->get_effects())
                eman->center_text(msg);
            gwin->paint();
            if (gwin->get_painted()) {
                if (Image_window8 *win = gwin->get_win())
                    win->show();
                gwin->clear_painted();
            }
        }
        // Asked again, because the painting above could have read the superchunk in the meantime.
        if (!superchunk_read[s])
            read_superchunk(s);
    }
    std::cout << std::endl;
    int counts = sman ? std::max(sman->get_shapes().get_num_shapes(),
                                 sman->get_shapes().get_info_table().size())
                      : 0;
    // Neither the buffer nor the shape tables may be overrun: 4 bytes allow at most 32 shapes.
    // Without a shape manager the limit is 0, so the loops below never use sman.
    const int limit = std::min(size * 8, counts);
    for (int cx = 0; cx < c_num_chunks; cx++)
        for (int cy = 0; cy < c_num_chunks; cy++)
            if (Map_chunk *chunk = peek_chunk(cx, cy))
                mark_shapes(chunk->get_objects(), bits, limit);
    for (int sh = 0; sh < limit; sh++) {
        Shape_info &info = sman->get_info(sh);
        // Monsters and the projectiles of weapons count as used even if none is on the map.
        if (info.get_monster_info())
            bits[sh / 8] |= static_cast<unsigned char>(1 << (sh % 8));
        if (Weapon_data *weapon = info.get_weapon_info()) {
            int proj = weapon->get_projectile();
            if (proj > 0 && proj < limit)
                bits[proj / 8] |= static_cast<unsigned char>(1 << (proj % 8));
        }
    }
    // Shapes below 150 are marked like the others but never reported as missing.
    for (int sh = 150; sh < limit; sh++)
        if (!(bits[sh / 8] & (1 << (sh % 8))))
            std::cout << "Shape " << sh << " not found in game" << std::endl;
}
