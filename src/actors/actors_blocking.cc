// The blocking and ground tests that walking and path searches ask of an
// actor.
#include "actors/actors.h"
#include "engine/gamewin.h"
#include "map/gamemap.h"
#include "objects/chunkcache.h"
#include "objects/chunks.h"
#include "objects/chunkter.h"
#include "shapes/monsters.h"
#include "shapes/shapeinf.h"
#include "shapes/shapeman.h"

// Answers the ground questions that walking and path searches ask of an actor. The blocking test
// takes the actor's extents in tiles and sends a one-by-one footprint straight to the cache of the
// chunk under it, while a larger one goes to the general footprint test, which also needs the tile
// the actor comes from. A caller's tile is both input and result, since its lift may change. The
// ground test is separate: it reads the flat shape of the chunk's terrain and lets the actor's
// boots or monster data cancel poison.
bool Actor::is_blocked(Tile_position &tile, const Tile_position *from) {
    // The ordering record, when it fits, holds the extents already.
    int xtiles, ytiles, height;
    if (const Paint_order_record *rec = peek_order_record()) {
        xtiles = rec->xs;
        ytiles = rec->ys;
        height = rec->zs;
    } else {
        const Shape_info &info = get_info();
        xtiles = info.get_3d_xtiles(get_framenum());
        ytiles = info.get_3d_ytiles(get_framenum());
        height = info.get_3d_height();
    }
    if (xtiles == 1 && ytiles == 1) {
        if (tile.tx < 0 || tile.ty < 0 || tile.tx >= c_num_tiles || tile.ty >= c_num_tiles)
            return false; // as the map's own test: nothing blocks outside the world
        // The range test above must come first: a negative coordinate would turn into a huge
        // unsigned number here and pick a wrong chunk.
        const unsigned ux = static_cast<unsigned>(tile.tx), uy = static_cast<unsigned>(tile.ty);
        Map_chunk *chunk = gwin->get_map()->get_chunk(static_cast<int>(ux / c_tiles_per_chunk),
                                                      static_cast<int>(uy / c_tiles_per_chunk));
        int new_lift;
        if (chunk->need_cache()->is_blocked(height, tile.tz,
                                            static_cast<int>(ux % c_tiles_per_chunk),
                                            static_cast<int>(uy % c_tiles_per_chunk), new_lift,
                                            static_cast<int>(type_flags), 1, -1))
            return true;
        // The lift is written only on this path, so a blocked tile goes back to the caller as it
        // came.
        tile.tz = static_cast<short>(new_lift);
        return false;
    }
    return Map_chunk::is_footprint_blocked(xtiles, ytiles, height, from ? *from : get_tile(), tile,
                                           static_cast<int>(type_flags), 1, -1);
}

void Actor::get_tile_info(Actor *actor, Map_chunk *chunk, int tx, int ty, bool &water,
                          bool &poison) {
    // Both outputs are cleared before the early returns, so a missing chunk, terrain or flat shape
    // reads as dry, harmless ground.
    water = poison = false;
    Chunk_terrain *ter = chunk ? chunk->get_terrain() : nullptr;
    if (!ter)
        return;
    ShapeID flat = ter->get_flat(tx, ty);
    if (flat.get_shapenum() < 0)
        return;
    const Shape_info &info = flat.get_info();
    water = info.is_water();
    poison = info.is_poisonous();
    if (!poison || !actor)
        return;
    Game_object *boots = actor->get_readied(6);
    // The boots that protect differ by game part, and in the second also by frame. Monster data is
    // asked only when no such boots are worn, and water is left as it is in each case.
    if (boots && Quarn_Game == FIRST_GAME_PART && boots->get_shapenum() == 588)
        poison = false;
    else if (boots && Quarn_Game == SECOND_GAME_PART && boots->get_shapenum() == 587 &&
             (boots->get_framenum() == 1 || boots->get_framenum() == 6))
        poison = false;
    else if (Monster_data *m = actor->get_info().get_monster_info())
        poison = !m->get_poison_safe();
}
