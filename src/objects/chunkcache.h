// Per-chunk record of the lifts occupied by solid objects, of the eggs
// covering each tile and of the chunk's doors.
#pragma once

#include <cstdint>
#include <vector>

class Egg_object;
class Game_object;
class Map_chunk;
class Tile_position;

class Chunk_blocking_cache {
public:
    Chunk_blocking_cache() { eggs.reserve(4); }

    // Adds 1 to (or takes 1 from) the counters of lifts lift .. lift+height-1
    // of every tile in the inclusive bounds; counters saturate at 0 and 3.
    void set_blocked_area(int x0, int y0, int x1, int y1, int lift, int height, bool add);
    // Counter of one lift at a tile.
    int get_blocked_count(int tx, int ty, int lift) const {
        return lift < 0 || lift > 15 ? 0 : (blocked[ty * 16 + tx] >> (2 * lift)) & 3;
    }
    // Enters or takes out an egg's area part (tile bounds within the chunk).
    // Slots 0-14 own a bit each; later slots share bit 15. Taking out leaves
    // the egg's slot to release_egg, so an area of several parts clears all
    // of them.
    void update_egg(Egg_object *egg, int x0, int y0, int x1, int y1, bool add);
    // Frees the egg's slot for the next egg.
    void release_egg(Egg_object *egg);
    // Bits of the eggs covering a tile.
    unsigned get_egg_bits(int tx, int ty) const { return egg_bits[ty * 16 + tx]; }
    const std::vector<Egg_object *> &get_eggs() const { return eggs; }
    // Fills the cache from the chunk's objects.
    void setup(Map_chunk *chunk);
    Map_chunk *get_owner() const { return owner; }
    // Lowest blocked lift at or above `lift` (up to 15), -1 when none.
    int get_lowest_blocked(int lift, int tx, int ty) const {
        uint32_t word = blocked[ty * 16 + tx];
        for (int l = lift < 0 ? 0 : lift; l < 16; l++)
            if ((word >> (2 * l)) & 3)
                return l;
        return -1;
    }
    void add_door(Game_object *door) { doors.push_back(door); }
    void remove_door(Game_object *door);
    const std::vector<Game_object *> &get_doors() const { return doors; }
    // The first door whose solid volume holds the tile, or null.
    Game_object *find_door(const Tile_position &tile) const;

private:
    Map_chunk *owner = nullptr;
    uint32_t blocked[256] = {}; // two-bit counters, lift L in bits 2L, 2L+1
    std::vector<Egg_object *> eggs;
    uint16_t egg_bits[256] = {};
    std::vector<Game_object *> doors;
};
