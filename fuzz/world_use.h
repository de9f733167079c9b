// What the world-reading fuzz targets do with what they read: every object
// is walked, painted, measured and written, every terrain painted, and every
// body and scheduled script the readers registered must belong to an object
// still in the world. A registration left pointing at a deleted object shows
// as a use after free (or, when the memory is still there, as an abort).
#pragma once

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "engine/gamewin.h"
#include "files/databuf.h"
#include "map/gamemap.h"
#include "objects/chunks.h"
#include "objects/chunkter.h"
#include "objects/contain.h"
#include "objects/gameobj.h"
#include "objects/objlist.h"
#include "usecode/ucsched.h"

namespace fuzz_world {

using Live = std::set<const Game_object *>;

inline void walk(Game_object *obj, Live &live, DataSource &sink) {
    if (!live.insert(obj).second)
        std::abort(); // an object listed twice
    obj->get_info();
    obj->paint();
    obj->get_outermost();
    obj->get_ireg_size();
    obj->write_ireg(&sink);
    Container_game_object *cont = obj->as_container();
    if (!cont)
        return;
    Object_iterator next(cont->get_objects());
    while (Game_object *in = next.get_next()) {
        if (in->get_owner() != cont)
            std::abort();
        walk(in, live, sink);
    }
}

// Walks the whole world and checks the registrations; returns the objects
// found.
inline Live use_world(Game_window *gwin, bool paint_terrain = true) {
    Game_map *map = gwin->get_map();
    Live live;
    std::set<Chunk_terrain *> terrains;
    std::ostringstream bytes;
    StreamDataSource sink(&bytes);
    for (int cx = 0; cx < c_num_chunks; cx++)
        for (int cy = 0; cy < c_num_chunks; cy++) {
            Map_chunk *chunk = map->peek_chunk(cx, cy);
            if (!chunk)
                continue;
            // Each terrain once, painted where the view shows it.
            if (Chunk_terrain *ter = chunk->get_terrain();
                ter && paint_terrain && terrains.insert(ter).second) {
                ter->render_flats();
                ter->paint_tiles(0, 0);
            }
            Object_iterator next(chunk->get_objects());
            while (Game_object *obj = next.get_next()) {
                if (obj->get_cx() != cx || obj->get_cy() != cy || obj->get_owner())
                    std::abort();
                walk(obj, live, sink);
            }
        }
    for (int n = 0; n < gwin->get_num_bodies(); n++) {
        Dead_body *body = gwin->get_body(n);
        if (!body)
            continue;
        if (body->get_body_npc_num() != n || !live.count(body))
            std::abort(); // a body registered but not in the world
    }
    int found = 0;
    for (const Game_object *obj : live)
        for (Usecode_script *s = Usecode_script::find(obj); s; s = Usecode_script::find(obj, s))
            found++;
    if (found != Usecode_script::get_count())
        std::abort(); // a script whose object is not in the world
    return live;
}

// The records the engine writes of a superchunk's objects (fixed or
// movable), chunk by chunk, each chunk's sorted: writing and reading back
// may turn the order of objects at one spot, never change or lose one.
inline std::string records(Game_map *map, int schunk, bool fixed) {
    const int scx = (schunk % c_num_schunks) * c_chunks_per_schunk;
    const int scy = (schunk / c_num_schunks) * c_chunks_per_schunk;
    std::string all;
    for (int cy = scy; cy < scy + c_chunks_per_schunk; cy++)
        for (int cx = scx; cx < scx + c_chunks_per_schunk; cx++) {
            std::vector<std::string> recs;
            if (Map_chunk *chunk = map->peek_chunk(cx, cy)) {
                Object_iterator next(chunk->get_objects());
                while (Game_object *obj = next.get_next()) {
                    std::ostringstream bytes;
                    {
                        StreamDataSource out(&bytes);
                        if (fixed)
                            obj->write_ifix(&out);
                        else
                            obj->write_ireg(&out);
                    }
                    if (!bytes.str().empty())
                        recs.push_back(bytes.str());
                }
            }
            std::sort(recs.begin(), recs.end());
            for (const std::string &r : recs)
                all += std::to_string(r.size()) + ":" + r;
            all += ";";
        }
    return all;
}

} // namespace fuzz_world
