#include "objects/chunkcache.h"

#include <algorithm>

#include "objects/chunks.h"
#include "objects/egg.h"

void Chunk_blocking_cache::set_blocked_area(int x0, int y0, int x1, int y1, int lift, int height,
                                            bool add) {
    int top = std::min(lift + height - 1, 15);
    for (int ty = y0; ty <= y1; ty++) {
        for (int tx = x0; tx <= x1; tx++) {
            uint32_t &word = blocked[ty * 16 + tx];
            for (int l = std::max(lift, 0); l <= top; l++) {
                uint32_t c = (word >> (2 * l)) & 3;
                if (add ? c == 3 : c == 0)
                    continue;
                c = add ? c + 1 : c - 1;
                word = (word & ~(3u << (2 * l))) | (c << (2 * l));
            }
        }
    }
}

void Chunk_blocking_cache::remove_door(Game_object *door) {
    auto it = std::find(doors.begin(), doors.end(), door);
    if (it != doors.end())
        doors.erase(it);
}

void Chunk_blocking_cache::update_egg(Egg_object *egg, int x0, int y0, int x1, int y1, bool add) {
    auto it = std::find(eggs.begin(), eggs.end(), egg);
    size_t slot;
    if (add) {
        if (it == eggs.end()) {
            it = std::find(eggs.begin(), eggs.end(), nullptr);
            if (it == eggs.end())
                it = eggs.insert(eggs.end(), egg);
            else
                *it = egg;
        }
        slot = static_cast<size_t>(it - eggs.begin());
    } else {
        if (it == eggs.end())
            return;
        slot = static_cast<size_t>(it - eggs.begin());
        // Bit 15 stays while any other egg of slot 15 or later remains.
        if (slot >= 15 && std::any_of(eggs.begin() + 15, eggs.end(),
                                      [egg](Egg_object *e) { return e && e != egg; }))
            return;
    }
    uint16_t bit = static_cast<uint16_t>(1u << std::min<size_t>(slot, 15));
    for (int ty = y0; ty <= y1; ty++)
        for (int tx = x0; tx <= x1; tx++) {
            uint16_t &w = egg_bits[ty * 16 + tx];
            w = add ? (w | bit) : (w & ~bit);
        }
}

void Chunk_blocking_cache::release_egg(Egg_object *egg) {
    auto it = std::find(eggs.begin(), eggs.end(), egg);
    if (it != eggs.end())
        *it = nullptr;
}

void Chunk_blocking_cache::setup(Map_chunk *chunk) {
    std::vector<Game_object *> objs;
    {
        Object_iterator next(chunk->get_objects());
        while (Game_object *obj = next.get_next())
            objs.push_back(obj);
    }
    for (Game_object *obj : objs) {
        if (Egg_object *egg = obj->is_egg() ? obj->as_egg() : nullptr)
            Map_chunk::update_egg_area(this, chunk, egg, true);
        else
            Map_chunk::set_blocked(this, chunk, obj, true);
    }
    owner = chunk;
}
