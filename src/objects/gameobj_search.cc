// Searches for objects around a tile: by shape, quality, frame and a mask
// of the kinds of object that may be found.
#include <algorithm>
#include <cstdint>

#include "actors/actors.h"
#include "map/gamemap.h"
#include "objects/chunks.h"
#include "objects/egg.h"
#include "objects/gameobj.h"
#include "shapes/shapeinf.h"

namespace {

// Calls take(obj) for each object of the search square that passes the
// filters; the square is cut at the world's edges.
template <class Take>
void search_square(const Tile_position &pos, int shapenum, int delta, int mask, int qual,
                   int framenum, Take take) {
    if (delta < 0)
        delta = 24;
    int x0 = std::max(0, pos.tx - delta), x1 = std::min(c_num_tiles, pos.tx + delta + 1);
    int y0 = std::max(0, pos.ty - delta), y1 = std::min(c_num_tiles, pos.ty + delta + 1);
    if (x0 >= x1 || y0 >= y1)
        return;
    // A shape search asking for characters takes any kind of that shape.
    if (shapenum > 0 && mask == 4)
        mask = 0;
    for (int cy = y0 / c_tiles_per_chunk; cy <= (y1 - 1) / c_tiles_per_chunk; cy++) {
        for (int cx = x0 / c_tiles_per_chunk; cx <= (x1 - 1) / c_tiles_per_chunk; cx++) {
            Map_chunk *chunk = Game_singletons::gmap->get_chunk(cx, cy);
            Object_iterator next(chunk->get_objects());
            while (Game_object *obj = next.get_next()) {
                if (shapenum >= 0 && obj->get_shapenum() != shapenum)
                    continue;
                if (qual != c_any && obj->get_raw_quality() != qual)
                    continue;
                if (framenum != c_any && obj->get_framenum() != framenum)
                    continue;
                if (!Game_object::check_search_mask(obj, mask))
                    continue;
                Tile_position t = obj->get_tile();
                if (t.tx >= x0 && t.tx < x1 && t.ty >= y0 && t.ty < y1)
                    take(obj);
            }
        }
    }
}

} // namespace

bool Game_object::check_search_mask(Game_object *obj, int mask) {
    Shape_info &info = obj->get_info();
    int cls = info.get_shape_class();
    if ((mask & (4 | 8)) && cls != Shape_info::monster_class && cls != Shape_info::human_class)
        return false;
    if ((info.is_egg_class() || info.is_barge_class()) && !(mask & 0x10))
        return false;
    if (info.is_hidden_from_search() && !(mask & 0x80))
        return false;
    if (obj->get_flag(invisible_flag)) {
        if (mask & (4 | 0x10))
            return true;
        if (mask & 0x40)
            return obj->get_flag(in_party_flag);
        return false;
    }
    return true;
}

int Game_object::find_nearby_at(Object_vector &vec, const Tile_position &pos, int shapenum,
                                int delta, int mask, int qual, int framenum) {
    size_t before = vec.size();
    search_square(pos, shapenum, delta, mask, qual, framenum,
                  [&vec](Game_object *obj) { vec.push_back(obj); });
    return static_cast<int>(vec.size() - before);
}

int Game_object::find_nearby_eggs_at(Egg_vector &vec, const Tile_position &pos, int shapenum,
                                     int delta, int mask, int qual, int framenum) {
    size_t before = vec.size();
    search_square(pos, shapenum, delta, mask, qual, framenum, [&vec](Game_object *obj) {
        if (Egg_object *egg = obj->as_egg())
            vec.push_back(egg);
    });
    return static_cast<int>(vec.size() - before);
}

int Game_object::find_nearby_actors_at(Actor_vector &vec, const Tile_position &pos, int shapenum,
                                       int delta, int mask, int qual, int framenum) {
    size_t before = vec.size();
    search_square(pos, shapenum, delta, mask, qual, framenum, [&vec](Game_object *obj) {
        if (Actor *actor = obj->as_actor())
            vec.push_back(actor);
    });
    return static_cast<int>(vec.size() - before);
}

int Game_object::find_nearby(Object_vector &vec, int shapenum, int delta, int mask, int qual,
                             int framenum) {
    return find_nearby_at(vec, get_tile(), shapenum, delta, mask, qual, framenum);
}

int Game_object::find_nearby_eggs(Egg_vector &vec, int shapenum, int delta, int qual,
                                  int framenum) {
    return find_nearby_eggs_at(vec, get_tile(), shapenum, delta, 0x10, qual, framenum);
}

int Game_object::find_nearby_actors(Actor_vector &vec, int shapenum, int delta) {
    return find_nearby_actors_at(vec, get_tile(), shapenum, delta, 8, c_any, c_any);
}

bool Object_distance_less::operator()(Game_object *a, Game_object *b) const {
    return a->get_tile().distance(pos) < b->get_tile().distance(pos);
}

namespace {

// Tiles from t to the nearest tile of the span [lo, lo + 16) on one axis.
int gap_to_chunk(int t, int lo) {
    return t < lo ? lo - t : t >= lo + c_tiles_per_chunk ? t - (lo + c_tiles_per_chunk - 1) : 0;
}

} // namespace

// One pass for all the shapes, the chunks nearest first, and none whose
// nearest tile lies beyond the best found so far. The answer is the one a
// search shape by shape would give: the nearest, and in a tie the earliest
// shape of the list, then the first chunk in row order, then the first in
// the chunk's list.
Game_object *Game_object::find_closest(const int *shapenums, int num_shapes, int dist) {
    if (num_shapes <= 0)
        return nullptr;
    if (dist < 0)
        dist = 24;
    const Tile_position pos = get_tile();
    const int x0 = std::max(0, pos.tx - dist), x1 = std::min(c_num_tiles, pos.tx + dist + 1);
    const int y0 = std::max(0, pos.ty - dist), y1 = std::min(c_num_tiles, pos.ty + dist + 1);
    if (x0 >= x1 || y0 >= y1)
        return nullptr;
    const int cx0 = x0 / c_tiles_per_chunk, cx1 = (x1 - 1) / c_tiles_per_chunk;
    const int cy0 = y0 / c_tiles_per_chunk, cy1 = (y1 - 1) / c_tiles_per_chunk;
    const int pcx = pos.tx / c_tiles_per_chunk, pcy = pos.ty / c_tiles_per_chunk;
    // The shapes asked for as bits, so that most objects are passed over at
    // one test; a shape meaning any, or one past the bits, is looked up in
    // the list for every object.
    constexpr int bit_shapes = 2048;
    uint64_t wanted[bit_shapes / 64] = {};
    bool use_bits = true;
    for (int i = 0; i < num_shapes; i++) {
        const int s = shapenums[i];
        if (s < 0 || s >= bit_shapes)
            use_bits = false;
        else
            wanted[s >> 6] |= uint64_t(1) << (s & 63);
    }
    Game_object *best = nullptr;
    int best_d = 0, best_shape = 0, best_chunk = 0;
    auto search_chunk = [&](int cx, int cy) {
        const int reach = std::max(gap_to_chunk(pos.tx, cx * c_tiles_per_chunk),
                                   gap_to_chunk(pos.ty, cy * c_tiles_per_chunk));
        if (best && reach > best_d)
            return;
        const int order = (cy - cy0) * (cx1 - cx0 + 1) + (cx - cx0);
        Object_iterator next(gmap->get_chunk(cx, cy)->get_objects());
        while (Game_object *obj = next.get_next()) {
            const int shnum = obj->get_shapenum();
            if (use_bits && (static_cast<unsigned>(shnum) >= unsigned(bit_shapes) ||
                             !((wanted[shnum >> 6] >> (shnum & 63)) & 1)))
                continue;
            int which = 0;
            while (which < num_shapes && shapenums[which] >= 0 && shapenums[which] != shnum)
                which++;
            if (which == num_shapes)
                continue;
            const Tile_position t = obj->get_tile();
            if (t.tx < x0 || t.tx >= x1 || t.ty < y0 || t.ty >= y1)
                continue;
            const int d = t.distance(pos);
            if (best &&
                (d > best_d || (d == best_d && (which > best_shape ||
                                                (which == best_shape && order >= best_chunk)))))
                continue;
            if (!check_search_mask(obj, 0xb0))
                continue;
            best = obj;
            best_d = d;
            best_shape = which;
            best_chunk = order;
        }
    };
    const int rings = std::max(std::max(pcx - cx0, cx1 - pcx), std::max(pcy - cy0, cy1 - pcy));
    for (int r = 0; r <= rings; r++) {
        // Every chunk of ring r lies at least this far off on one axis.
        if (best && r > 0 && (r - 1) * c_tiles_per_chunk + 1 > best_d)
            break;
        for (int cy = std::max(cy0, pcy - r); cy <= std::min(cy1, pcy + r); cy++) {
            if (cy == pcy - r || cy == pcy + r) {
                for (int cx = std::max(cx0, pcx - r); cx <= std::min(cx1, pcx + r); cx++)
                    search_chunk(cx, cy);
                continue;
            }
            if (pcx - r >= cx0)
                search_chunk(pcx - r, cy);
            if (pcx + r <= cx1)
                search_chunk(pcx + r, cy);
        }
    }
    return best;
}

Game_object *Game_object::find_closest_list(Object_vector &vec, const int *shapenums,
                                            int num_shapes, int dist) {
    for (int i = 0; i < num_shapes; i++)
        find_nearby(vec, shapenums[i], dist, 0xb0, c_any, c_any);
    if (vec.empty())
        return nullptr;
    if (vec.size() > 1)
        std::sort(vec.begin(), vec.end(), Object_distance_less(get_tile()));
    return vec[0];
}

Game_object *Game_object::find_blocking(const Tile_position &tile) {
    if (tile.tx < 0 || tile.tx >= c_num_tiles || tile.ty < 0 || tile.ty >= c_num_tiles)
        return nullptr;
    Map_chunk *chunk = gmap->get_chunk(tile.tx / c_tiles_per_chunk, tile.ty / c_tiles_per_chunk);
    Object_iterator next(chunk->get_objects());
    while (Game_object *obj = next.get_next())
        if (obj->blocks_tile(tile))
            return obj;
    return nullptr;
}
