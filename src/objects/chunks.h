// One 16 x 16-tile square of the world and the objects standing on it.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "base/rect.h"
#include "base/tiles.h"
#include "engine/singles.h"
#include "objects/objlist.h"

class Chunk_blocking_cache;
class Chunk_terrain;
class Egg_object;

class Map_chunk : public Game_singletons {
public:
    Map_chunk(int chunkx, int chunky);
    ~Map_chunk();
    Map_chunk(const Map_chunk &) = delete;
    Map_chunk &operator=(const Map_chunk &) = delete;

    // Drops the terrain, the cache and the dungeon map; the objects stay.
    void cache_out();
    // Takes a terrain and turns its non-flat tiles into objects.
    void create_terrain_objects(Chunk_terrain *ter);
    Chunk_terrain *get_terrain() const { return terrain; }

    void add(Game_object *obj);
    // Returns the object that followed the removed one.
    Game_object *remove(Game_object *obj);
    // Eggs also register their area in the egg caches.
    void add_egg(Egg_object *egg);
    void remove_egg(Egg_object *egg);

    void setup_dungeon_levels();
    void set_dungeon_levels(const Rectangle &area, unsigned lift);
    // Dungeon value of a tile of this chunk, 0 when not dungeon.
    int is_dungeon(int tx, int ty) const {
        if (!dungeon_levels)
            return 0;
        int i = ty * c_tiles_per_chunk + tx;
        return (i & 1) ? (dungeon_levels[i / 2] >> 4) : (dungeon_levels[i / 2] & 0xf);
    }
    bool has_dungeon() const { return dungeon_levels != nullptr; }

    // Appends the objects of exactly that shape and frame lying in the
    // world tile rectangle; answers how many.
    static int find_in_area(Object_vector &vec, const Rectangle &area, int shapenum, int framenum);
    // Sorts the objects into those written to the movable-object file and
    // the actors; answers their total record size, or -1 when one must not
    // be written now.
    int get_ireg_objects(Object_vector &objs, std::vector<Game_object *> &actors);

    // Enters or takes out an object's solid volume in the blocking caches.
    static void set_blocked(Chunk_blocking_cache *blocked, Map_chunk *chunk, Game_object *obj,
                            bool add);
    // Enters or takes out an egg's area in the egg caches of every chunk it
    // covers; a solid area whole, any other only its border.
    static void update_egg_area(Chunk_blocking_cache *blocked, Map_chunk *chunk, Egg_object *egg,
                                bool add);
    // The door whose solid volume holds the tile, from the cache of the
    // tile's chunk (built when missing); null when none.
    static Game_object *find_door(const Tile_position &tile);
    // Enters into a new cache of the chunk everything that covers it: its
    // own objects and eggs, the footprints of neighbours' objects reaching
    // into it and the egg areas of nearby eggs.
    static void enter_covering(Chunk_blocking_cache *blocked, Map_chunk *chunk);
    // The chunk's cache, built from its objects when it has none.
    Chunk_blocking_cache *need_cache() { return cache ? cache.get() : make_cache(); }

    // --- Blocked tests (move flags of Move_flags). ---
    // The single-tile test; when not blocked the tile's lift becomes the
    // new lift. A tile outside the world is never blocked.
    static bool is_blocked(Tile_position &tile, int height, int move_flags, int max_drop = 1,
                           int max_rise = -1);
    // An object of that footprint stepping from `from` to `to`: only the
    // tiles it newly enters are tested; to's lift becomes the new lift.
    static bool is_footprint_blocked(int xtiles, int ytiles, int height, Tile_position from,
                                     Tile_position &to, int move_flags, int max_drop = 1,
                                     int max_rise = -1);
    // The same walk over the newly entered tiles with the single-tile test
    // given: blocked(x, y, lift, new_lift) on world tiles not yet wrapped.
    template <class Blocked>
    static bool footprint_blocked_by(int xtiles, int ytiles, const Tile_position &from,
                                     Tile_position &to, Blocked blocked);
    // Every tile of the rectangle (wrapping) must pass; new_lift is the
    // highest new lift of them.
    static bool is_volume_blocked(int height, int lift, int x, int y, int xtiles, int ytiles,
                                  int &new_lift, int move_flags, int max_drop = 1,
                                  int max_rise = -1);
    // Hatches the active eggs in the 64 x 64 tiles around the object;
    // does nothing when called from inside such a hatch.
    static void try_eggs_around(Game_object *obj, int tx, int ty, int tz, int from_tx, int from_ty);

    // --- Free spots and falling. ---
    // A place for an object of the shape and frame at or near pos, within a
    // distance; (-1, -1, -1) when there is none. Direction -1 is random;
    // roof 0 any, 1 under a roof, else not under one.
    static Tile_position find_spot(Tile_position pos, int dist, int shapenum, int framenum,
                                   int max_drop = 0, int dir = -1, int roof = 0);
    static Tile_position find_spot_near_object(Tile_position pos, int dist, Game_object *obj,
                                               int max_drop = 0, int roof = 0);
    // Lets the objects at or above a lift whose support in the area has
    // gone fall, and those that rested on them after them.
    static void drop_unsupported_objects(const Rectangle &area, int lift);
    // Lowest blocked lift at or above lift + 4 at a tile, 31 when none (a
    // roof over whoever stands there).
    int get_lowest_blocked_above(int tx, int ty, int lift);

    Object_list &get_objects() { return objects; }
    Game_object *get_first_nonflat() const { return first_nonflat; }
    int get_cx() const { return cx; }
    int get_cy() const { return cy; }
    int get_from_below() const { return from_below; }
    int get_from_right() const { return from_right; }
    int get_from_below_right() const { return from_below_right; }
    unsigned get_quadrant_markers() const { return ice_dungeon; }
    bool get_class14() const { return class14; }
    int get_roofs_inside() const { return roof_inside; }
    int get_roofs_outside() const { return roof_outside; }
    Chunk_blocking_cache *get_cache() const { return cache.get(); }
    void set_cache(std::unique_ptr<Chunk_blocking_cache> c);
    // Changes whenever the cache is dropped or replaced, so a caller can tell
    // a new cache from the old one even when it reuses the old address.
    uint32_t get_cache_serial() const { return cache_serial; }

    // One of the chunk's objects changed its shape, frame or place: the
    // screen areas kept for the paint-order comparisons are read anew
    // before they are used next.
    void note_order_change() {
        areas_stale = true;
        order_serial++;
    }

    // Pairs whose screen areas met, so that the paint-order rules were asked
    // (for measurements; Game_object counts every pair considered).
    static inline uint64_t areas_met = 0;

    static bool is_flat(Game_object *obj);
    static bool is_roof(Game_object *obj);

private:
    Chunk_blocking_cache *make_cache();
    void add_dependencies(Game_object *newobj, const Paint_order_record &rec);
    // One of the non-flat objects came or went: what the last orderer met
    // holds only when that was the orderer itself.
    void nonflat_changed(const Game_object *obj) {
        if (obj != last_orderer)
            order_serial++;
    }
    void count_roof(Game_object *obj, int delta);
    // Marks a world tile rectangle with a dungeon level over every chunk it
    // covers.
    static void mark_dungeon(const Rectangle &area, unsigned lift);

    Chunk_terrain *terrain = nullptr; // shared, counted
    Object_list objects;
    Game_object *first_nonflat = nullptr;
    Object_vector nonflat_objects; // the non-flat objects, oldest first
    // Their screen areas, in step: most comparisons end at the areas, and
    // these are read without touching the objects. Kept from the chunk's
    // own corner, where they need no wrap round the world, as left, right,
    // top and bottom edges in columns.
    // One block of four columns, so that growing costs one allocation. The
    // columns run on to a multiple of four with areas that meet nothing, so
    // that the edge tests go four lanes at a time without a remainder.
    class Screen_areas {
    public:
        void push(const Rectangle &world_area, int ox, int oy);
        void set(size_t i, const Rectangle &world_area, int ox, int oy);
        void erase(size_t i);
        size_t padded_size() const { return (count + 3) & ~size_t(3); }
        Rectangle world_area(size_t i, int ox, int oy) const {
            return Rectangle(x0()[i] + ox, y0()[i] + oy, x1()[i] - x0()[i], y1()[i] - y0()[i]);
        }
        int *x0() const { return cols.get(); }
        int *x1() const { return cols.get() + cap; }
        int *y0() const { return cols.get() + 2 * cap; }
        int *y1() const { return cols.get() + 3 * cap; }
        // Whether an area near the corner may meet any of them: the bounds
        // grow with every area entered and shrink only when all are gone.
        bool may_meet(int nx0, int ny0, int nx1, int ny1) const {
            return bx0 < nx1 && nx0 < bx1 && by0 < ny1 && ny0 < by1;
        }
        void reset_bounds() {
            bx0 = by0 = std::numeric_limits<int>::max();
            bx1 = by1 = std::numeric_limits<int>::min();
        }
        int far = 0; // areas too far from the corner to skip the wrap

    private:
        bool is_far(size_t i) const;
        void clear_slot(size_t i);
        void grow();
        void close_gap(size_t i);
        std::unique_ptr<int[]> cols;
        void grow_bounds(size_t i);
        size_t count = 0, cap = 0;
        int bx0 = std::numeric_limits<int>::max(), by0 = std::numeric_limits<int>::max();
        int bx1 = std::numeric_limits<int>::min(), by1 = std::numeric_limits<int>::min();
    };
    Screen_areas nonflat_areas;
    bool areas_stale = false;
    // A walker steps again and again among the same objects: the last
    // object ordered against this chunk's, and, once it came twice in a row
    // with nothing changed between, which areas its area met and how far
    // each edge may go before it meets another or leaves one. The serial
    // counts the changes of the non-flat objects but the orderer's own.
    struct Order_memo {
        bool valid = false;
        // Bounds of the new area's edges from the chunk's corner: x0 in
        // [x0_lo, x0_hi), x1 in (x1_lo, x1_hi], and so for y.
        int x0_lo, x0_hi, x1_lo, x1_hi, y0_lo, y0_hi, y1_lo, y1_hi;
        Object_vector met; // newest first
        bool holds(int nx0, int ny0, int nx1, int ny1) const {
            return valid && x0_lo <= nx0 && nx0 < x0_hi && x1_lo < nx1 && nx1 <= x1_hi &&
                   y0_lo <= ny0 && ny0 < y0_hi && y1_lo < ny1 && ny1 <= y1_hi;
        }
    };
    // The bounds around the new area, its met areas gathered already; the
    // last step's lengths decide which gap to keep of an area missed.
    void remember_order(int nx0, int ny0, int nx1, int ny1, int step_x, int step_y);
    const Game_object *last_orderer = nullptr; // compared only, never followed
    int last_x = 0, last_y = 0;                // its area's corner from this one's
    uint32_t order_serial = 0, orderer_serial = 0;
    std::unique_ptr<Order_memo> memo; // made for the first repeat
    // Non-flat objects of the chunks south, east and south-east whose
    // footprints reach into this chunk.
    uint8_t from_below = 0, from_right = 0, from_below_right = 0;
    uint8_t ice_dungeon = 0;                         // quadrant marker bits
    std::unique_ptr<unsigned char[]> dungeon_levels; // 128 bytes, 4 bits a tile
    std::unique_ptr<Chunk_blocking_cache> cache;
    uint32_t cache_serial = 0;
    uint8_t class14 = 0;
    uint8_t roof_inside = 0, roof_outside = 0;
    uint8_t cx, cy;
};

template <class Blocked>
bool Map_chunk::footprint_blocked_by(int xtiles, int ytiles, const Tile_position &from,
                                     Tile_position &to, Blocked blocked) {
    // Work in coordinates unwrapped around `from` (east or south for steps
    // of 0..1535 and below -1536, as movers count); tests wrap them again.
    auto delta = [](int a, int b) {
        int d = b - a;
        if (d < -c_num_tiles / 2)
            d += c_num_tiles;
        else if (d >= c_num_tiles / 2)
            d -= c_num_tiles;
        return d;
    };
    const int dx = delta(from.tx, to.tx), dy = delta(from.ty, to.ty);
    const int tox = from.tx + dx, toy = from.ty + dy;
    int col0, col1, row0, row1;
    int colrow0 = toy - ytiles + 1, colrow1 = toy;
    if (dx >= 0) {
        col0 = from.tx + 1;
        col1 = tox;
    } else {
        col0 = tox - xtiles + 1;
        col1 = from.tx - xtiles;
    }
    if (dy >= 0) {
        row0 = from.ty + 1;
        row1 = toy;
        if (dy != 0)
            colrow1 = toy - 1; // the new rows hold the bottom row
    } else {
        row0 = toy - ytiles + 1;
        row1 = from.ty - ytiles;
        colrow0 = toy - ytiles + 2; // the new rows hold the top row
    }
    const int lift = from.tz;
    int found_lift = -1, last_lift = from.tz;
    auto test = [&](int x, int y) {
        int nl;
        if (blocked(x, y, lift, nl))
            return true;
        if (nl != lift) {
            if (found_lift >= 0 && nl != found_lift)
                return true;
            found_lift = nl;
        }
        last_lift = nl;
        return false;
    };
    for (int y = row0; y <= row1; y++)
        for (int x = tox - xtiles + 1; x <= tox; x++)
            if (test(x, y))
                return true;
    for (int x = col0; x <= col1; x++)
        for (int y = colrow0; y <= colrow1; y++)
            if (test(x, y))
                return true;
    to.tz = static_cast<short>(last_lift);
    return false;
}
