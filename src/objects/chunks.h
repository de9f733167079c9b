// One 16 x 16-tile square of the world and the objects standing on it.
#pragma once

#include <cstdint>
#include <memory>

#include "objects/objlist.h"
#include "rect.h"
#include "singles.h"
#include "tiles.h"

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
    // The chunk's cache, built from its objects when it has none.
    Chunk_blocking_cache *need_cache();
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

    static bool is_flat(Game_object *obj);
    static bool is_roof(Game_object *obj);

private:
    void add_dependencies(Game_object *newobj, const Paint_order_record &rec);
    void count_roof(Game_object *obj, int delta);
    // Marks a world tile rectangle with a dungeon level over every chunk it
    // covers.
    static void mark_dungeon(const Rectangle &area, unsigned lift);

    Chunk_terrain *terrain = nullptr; // shared, counted
    Object_list objects;
    Game_object *first_nonflat = nullptr;
    // Non-flat objects of the chunks south, east and south-east whose
    // footprints reach into this chunk.
    uint8_t from_below = 0, from_right = 0, from_below_right = 0;
    uint8_t ice_dungeon = 0;                         // quadrant marker bits
    std::unique_ptr<unsigned char[]> dungeon_levels; // 128 bytes, 4 bits a tile
    std::unique_ptr<Chunk_blocking_cache> cache;
    uint8_t class14 = 0;
    uint8_t roof_inside = 0, roof_outside = 0;
    uint8_t cx, cy;
};
