/*
 * Sets up and empties the map's chunk and superchunk tables, and writes an object's usecode
 * scripts into a record stream. The destructor relies on clear, which marks each superchunk as
 * unread and sets its kept size to -1, meaning no kept records. The terrain numbers stay as they
 * are through clear.
 */
#include "gamemap.h"

#include <iostream>

#include "files/databuf.h"
#include "objects/chunks.h"
#include "objects/chunkter.h"
#include "usecode/ucsched.h"

Game_map::Game_map()
    : terrain_numbers(new int16_t[c_num_chunks * c_num_chunks]()),
      chunk_grid(new std::unique_ptr<Map_chunk>[c_num_chunks * c_num_chunks]) {
    for (int s = 0; s < c_num_superchunks; s++)
        kept_ireg_size[s] = -1;
}

Game_map::~Game_map() { clear(); }

void Game_map::clear() {
    for (int i = 0; i < c_num_chunks * c_num_chunks; i++)
        chunk_grid[i].reset();
    for (Chunk_terrain *t : chunk_terrains)
        delete t;
    chunk_terrains.clear();
    terrain_stream.reset();
    map_changed = false;
    for (int s = 0; s < c_num_superchunks; s++) {
        superchunk_read[s] = false;
        fixed_changed[s] = false;
        kept_ireg_data[s].reset();
        kept_ireg_size[s] = -1;
    }
}

Map_chunk *Game_map::create_chunk(int cx, int cy) {
    auto &slot = chunk_grid[cx * c_num_chunks + cy];
    // Destroys a chunk already in the slot; the grid owns the new one and the caller just borrows
    // it.
    slot.reset(new Map_chunk(cx, cy));
    return slot.get();
}

void Game_map::write_scheduled_scripts(DataSource *out, Game_object *obj, bool write_mark) {
    Usecode_script *scr = nullptr;
    unsigned char buf[256];
    while ((scr = Usecode_script::find(obj, scr)) != nullptr) {
        int len = scr->save(buf, sizeof(buf));
        if (len < 0) {
            std::cerr << "Error saving Usecode script" << std::endl;
        } else if (len > 0) {
            out->write_u8(255);
            out->write_u8(1);
            out->write_u16le(static_cast<uint32_t>(len));
            out->write_bytes(reinterpret_cast<const char *>(buf), static_cast<uint32_t>(len));
        }
    }
    // The pair 255, 2 ends the script list; read_special_ireg_entries stops after reading it.
    if (write_mark) {
        out->write_u8(255);
        out->write_u8(2);
    }
}
