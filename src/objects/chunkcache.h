// Per-chunk record of the lifts occupied by solid objects, of the eggs
// covering each tile and of the chunk's doors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class Egg_object;
class Game_object;
class Map_chunk;
class Tile_position;

// How a mover may move; an actor's type-flag word is its move-flag word.
enum Move_flags {
    move_keep_lift = 0x08, // never falls
    move_fly = 0x10,       // any ground; may rise as far as it may drop
    move_walk = 0x20,      // ordinary ground and objects
    move_swim = 0x40,      // water
    move_ethereal = 0x80,  // never blocked
    move_edit = 0x100      // falls cut to the allowed depth; the ground never blocks
};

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
        return lowest_blocked(blocked[ty * 16 + tx], lift);
    }
    // Highest blocked lift below `lift`, -1 when none.
    int get_highest_blocked(int lift, int tx, int ty) const {
        return highest_blocked(blocked[ty * 16 + tx], lift);
    }
    // Whether a mover of a height may stand at a tile of the chunk when it
    // comes at a lift; new_lift is where it ends up (after stepping up or
    // falling). A maximum rise of -1 is the default for the flags.
    bool is_blocked(int height, int lift, int tx, int ty, int &new_lift, int move_flags,
                    int max_drop, int max_rise = -1) const;
    // Hatches the active eggs among those of the egg bits of the tile an
    // object entered; stops when a hatch replaced the chunk's cache.
    void activate_eggs(Game_object *obj, Map_chunk *chunk, int tx, int ty, int tz, int from_tx,
                       int from_ty, unsigned eggbits, bool now);
    void add_door(Game_object *door) { doors.push_back(door); }
    void remove_door(Game_object *door);
    const std::vector<Game_object *> &get_doors() const { return doors; }
    // The first door whose solid volume holds the tile, or null.
    Game_object *find_door(const Tile_position &tile) const;

private:
    // One bit per lift (bit 2L) that is blocked.
    static uint32_t blocked_lifts(uint32_t word) { return (word | (word >> 1)) & 0x55555555u; }
    static int lowest_blocked(uint32_t word, int lift) {
        if (lift < 0)
            lift = 0;
        if (lift > 15)
            return -1;
        uint32_t m = blocked_lifts(word) >> (2 * lift);
        return m ? lift + __builtin_ctz(m) / 2 : -1;
    }
    static int highest_blocked(uint32_t word, int lift) {
        if (lift <= 0)
            return -1;
        uint32_t m = blocked_lifts(word);
        if (lift < 16)
            m &= (1u << (2 * lift)) - 1;
        return m ? (31 - __builtin_clz(m)) / 2 : -1;
    }
    // Whether an egg slot's egg is active for the move, and its hatch; true
    // when the cache was replaced meanwhile.
    bool try_egg(size_t slot, Game_object *obj, Map_chunk *chunk, int tx, int ty, int tz,
                 int from_tx, int from_ty, bool now);

    Map_chunk *owner = nullptr;
    uint32_t blocked[256] = {}; // two-bit counters, lift L in bits 2L, 2L+1
    std::vector<Egg_object *> eggs;
    uint16_t egg_bits[256] = {};
    std::vector<Game_object *> doors;
};
