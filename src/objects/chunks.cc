#include "objects/chunks.h"

#include <algorithm>
#include <functional>

#include "game.h"
#include "gamemap.h"
#include "gamewin.h"
#include "objects/animated.h"
#include "objects/chunkcache.h"
#include "objects/chunkter.h"
#include "objects/egg.h"
#include "objects/terrobj.h"
#include "shapes/shapeinf.h"
#include "shapes/shapenums.h"
#include "shapes/shapes.h"

namespace {

// Calls fn for every chunk that a world tile rectangle covers, with the
// part of the rectangle inside it in the chunk's own tile coordinates.
// Chunk coordinates wrap at the world's edge.
void for_each_chunk_part(const Rectangle &area,
                         const std::function<void(int, int, const Rectangle &)> &fn) {
    if (area.w <= 0 || area.h <= 0)
        return;
    for (int y = area.y; y < area.y + area.h;) {
        int ty = ((y % c_num_tiles) + c_num_tiles) % c_num_tiles;
        int cy = ty / c_tiles_per_chunk, y0 = ty % c_tiles_per_chunk;
        int rows = std::min(c_tiles_per_chunk - y0, area.y + area.h - y);
        for (int x = area.x; x < area.x + area.w;) {
            int tx = ((x % c_num_tiles) + c_num_tiles) % c_num_tiles;
            int cx = tx / c_tiles_per_chunk, x0 = tx % c_tiles_per_chunk;
            int cols = std::min(c_tiles_per_chunk - x0, area.x + area.w - x);
            fn(cx, cy, Rectangle(x0, y0, cols, rows));
            x += cols;
        }
        y += rows;
    }
}

bool is_marker(int shnum, int frnum, bool &whole_chunk, bool &quadrant) {
    whole_chunk = quadrant = false;
    if (is_one_of(shnum, c_marker_shapes))
        return true;
    if (Quarn_Game != SECOND_GAME_PART)
        return false;
    if (is_one_of(shnum, c_second_part_marker_shapes)) {
        whole_chunk = shnum == c_whole_chunk_marker_shape && frnum == 0;
        return true;
    }
    quadrant = is_one_of(shnum, c_quadrant_marker_shapes);
    return quadrant;
}

} // namespace

Map_chunk::Map_chunk(int chunkx, int chunky)
    : cx(static_cast<uint8_t>(chunkx)), cy(static_cast<uint8_t>(chunky)) {}

Map_chunk::~Map_chunk() {
    // The chunk is the only owner of its non-actor objects; actors belong
    // to the actor lists (monsters to the monster list).
    Object_vector owned;
    {
        Object_iterator next(objects);
        while (Game_object *obj = next.get_next())
            if (!obj->as_actor())
                owned.push_back(obj);
    }
    objects.forget();
    for (Game_object *obj : owned) {
        obj->delete_contents();
        delete obj;
    }
}

void Map_chunk::cache_out() {
    if (terrain)
        terrain->remove_client();
    terrain = nullptr;
    cache.reset();
    dungeon_levels.reset();
}

void Map_chunk::set_cache(std::unique_ptr<Chunk_blocking_cache> c) {
    cache = std::move(c);
}

bool Map_chunk::is_flat(Game_object *obj) {
    return obj->get_lift() == 0 && obj->get_info().get_3d_height() == 0;
}

bool Map_chunk::is_roof(Game_object *obj) {
    return obj->get_info().is_roof();
}

void Map_chunk::count_roof(Game_object *obj, int delta) {
    if (!is_roof(obj))
        return;
    if (dungeon_levels && is_dungeon(obj->get_tx(), obj->get_ty()))
        roof_inside = static_cast<uint8_t>(roof_inside + delta);
    else
        roof_outside = static_cast<uint8_t>(roof_outside + delta);
}

void Map_chunk::add_dependencies(Game_object *newobj, const Paint_order_record &rec) {
    if (!first_nonflat)
        return;
    auto enter = [](Object_vector &vec, Game_object *o) {
        for (auto &slot : vec)
            if (!slot) {
                slot = o;
                return;
            }
        vec.push_back(o);
    };
    Object_iterator next(objects, first_nonflat);
    while (Game_object *obj = next.get_next()) {
        if (obj == newobj)
            continue;
        int cmp = newobj->compare_render_order(rec, obj);
        if (cmp == -1) {
            enter(obj->paint_before, newobj);
            enter(newobj->paint_after, obj);
        } else if (cmp == 1) {
            enter(newobj->paint_before, obj);
            enter(obj->paint_after, newobj);
        }
    }
}

void Map_chunk::add(Game_object *newobj) {
    newobj->cx = cx;
    newobj->cy = cy;
    const Paint_order_record &rec = newobj->get_order_record();
    if (first_nonflat)
        objects.insert_before(newobj, first_nonflat);
    else
        objects.append(newobj);
    if (rec.tz != 0 || rec.zs != 0) {
        add_dependencies(newobj, rec);
        if (from_below)
            gmap->get_chunk(cx, (cy + 1) % c_num_chunks)->add_dependencies(newobj, rec);
        if (from_right)
            gmap->get_chunk((cx + 1) % c_num_chunks, cy)->add_dependencies(newobj, rec);
        if (from_below_right)
            gmap->get_chunk((cx + 1) % c_num_chunks, (cy + 1) % c_num_chunks)
                ->add_dependencies(newobj, rec);
        bool west = newobj->get_tx() < rec.xs && cx > 0;
        bool north = newobj->get_ty() < rec.ys && cy > 0;
        if (west) {
            Map_chunk *c = gmap->get_chunk(cx - 1, cy);
            c->add_dependencies(newobj, rec);
            c->from_right++;
        }
        if (west && north) {
            Map_chunk *c = gmap->get_chunk(cx - 1, cy - 1);
            c->add_dependencies(newobj, rec);
            c->from_below_right++;
        }
        if (north) {
            Map_chunk *c = gmap->get_chunk(cx, cy - 1);
            c->add_dependencies(newobj, rec);
            c->from_below++;
        }
        first_nonflat = newobj;
    }
    if (cache)
        set_blocked(cache.get(), this, newobj, true);
    count_roof(newobj, 1);
    if (newobj->get_lift() > 4 && newobj->get_info().is_building_class())
        class14 = 1;
}

Game_object *Map_chunk::remove(Game_object *remove) {
    if (cache)
        set_blocked(cache.get(), this, remove, false);
    remove->clear_dependencies();
    if (!is_flat(remove)) {
        Shape_info &info = remove->get_info();
        int frnum = remove->get_framenum();
        bool west = remove->get_tx() < info.get_3d_xtiles(frnum) && cx > 0;
        bool north = remove->get_ty() < info.get_3d_ytiles(frnum) && cy > 0;
        if (west)
            gmap->get_chunk(cx - 1, cy)->from_right--;
        if (west && north)
            gmap->get_chunk(cx - 1, cy - 1)->from_below_right--;
        if (north)
            gmap->get_chunk(cx, cy - 1)->from_below--;
    }
    count_roof(remove, -1);
    Game_object *follower = remove->next;
    if (remove == first_nonflat)
        first_nonflat = (follower == objects.get_first()) ? nullptr : follower;
    objects.remove(remove);
    remove->set_invalid();
    return follower == remove ? nullptr : follower;
}

void Map_chunk::set_blocked(Chunk_blocking_cache *blocked, Map_chunk *chunk, Game_object *obj,
                            bool add) {
    Shape_info &info = obj->get_info();
    if (info.is_door()) {
        if (add)
            blocked->add_door(obj);
        else
            blocked->remove_door(obj);
    }
    int height = info.get_3d_height();
    if (!height || !info.is_solid())
        return;
    int frnum = obj->get_framenum();
    int xs = info.get_3d_xtiles(frnum), ys = info.get_3d_ytiles(frnum);
    int lift = obj->get_lift();
    if (xs == 1 && ys == 1) {
        blocked->set_blocked_area(obj->get_tx(), obj->get_ty(), obj->get_tx(), obj->get_ty(), lift,
                                  height, add);
        return;
    }
    for_each_chunk_part(obj->get_footprint(), [&](int ccx, int ccy, const Rectangle &r) {
        Chunk_blocking_cache *cc = (ccx == chunk->cx && ccy == chunk->cy)
                                       ? blocked
                                       : gmap->get_chunk(ccx, ccy)->need_cache();
        cc->set_blocked_area(r.x, r.y, r.x + r.w - 1, r.y + r.h - 1, lift, height, add);
    });
}

Chunk_blocking_cache *Map_chunk::need_cache() {
    if (!cache) {
        cache.reset(new Chunk_blocking_cache());
        cache->setup(this);
    }
    return cache.get();
}

int Map_chunk::get_lowest_blocked_above(int tx, int ty, int lift) {
    int l = need_cache()->get_lowest_blocked(lift + 4, tx, ty);
    return l < 0 ? 31 : l;
}

void Map_chunk::update_egg_area(Chunk_blocking_cache *blocked, Map_chunk *chunk, Egg_object *egg,
                                bool add) {
    const Rectangle &a = egg->get_area();
    if (a.w == 0)
        return;
    std::vector<Rectangle> parts;
    if (egg->is_solid_area()) {
        parts.push_back(a);
    } else {
        parts.emplace_back(a.x, a.y, a.w, 1);
        parts.emplace_back(a.x, a.y + a.h - 1, a.w, 1);
        parts.emplace_back(a.x, a.y + 1, 1, a.h - 2);
        parts.emplace_back(a.x + a.w - 1, a.y + 1, 1, a.h - 2);
    }
    std::vector<Chunk_blocking_cache *> touched;
    for (const Rectangle &part : parts)
        for_each_chunk_part(part, [&](int ccx, int ccy, const Rectangle &r) {
            Chunk_blocking_cache *cc = (ccx == chunk->cx && ccy == chunk->cy)
                                           ? blocked
                                           : gmap->get_chunk(ccx, ccy)->need_cache();
            cc->update_egg(egg, r.x, r.y, r.x + r.w - 1, r.y + r.h - 1, add);
            if (std::find(touched.begin(), touched.end(), cc) == touched.end())
                touched.push_back(cc);
        });
    // Slots are freed only once every part of the area is cleared.
    if (!add)
        for (Chunk_blocking_cache *cc : touched)
            cc->release_egg(egg);
}

void Map_chunk::add_egg(Egg_object *egg) {
    add(egg);
    // The egg's area is its own (eggs compute it from their criteria).
    update_egg_area(need_cache(), this, egg, true);
}

void Map_chunk::remove_egg(Egg_object *egg) {
    remove(egg);
    if (cache)
        update_egg_area(cache.get(), this, egg, false);
}

void Map_chunk::create_terrain_objects(Chunk_terrain *ter) {
    if (terrain) {
        terrain->remove_client();
        Object_vector old;
        {
            Object_iterator next(objects);
            while (Game_object *obj = next.get_next())
                if (obj->as_terrain())
                    old.push_back(obj);
        }
        for (Game_object *obj : old)
            obj->remove_this(false);
    }
    terrain = ter;
    terrain->add_client();
    for (int index : terrain->get_rle_tiles()) {
        int tx = index % c_tiles_per_chunk, ty = index / c_tiles_per_chunk;
        ShapeID &flat = terrain->get_flat_ref(tx, ty);
        int shnum = flat.get_shapenum(), frnum = flat.get_framenum();
        Game_object *obj;
        if (flat.get_info().is_animated())
            obj = new Animated_object(shnum, frnum, tx, ty, 0);
        else
            obj = new Terrain_game_object(shnum, frnum, tx, ty, 0);
        add(obj);
    }
}

void Map_chunk::set_dungeon_levels(const Rectangle &area, unsigned lift) {
    if (!dungeon_levels) {
        dungeon_levels.reset(new unsigned char[128]);
        std::fill(dungeon_levels.get(), dungeon_levels.get() + 128, 0);
    }
    unsigned value = Quarn_Game == SECOND_GAME_PART ? 5 : (lift & 15);
    for (int ty = area.y; ty < area.y + area.h; ty++) {
        for (int tx = area.x; tx < area.x + area.w; tx++) {
            int i = ty * c_tiles_per_chunk + tx;
            unsigned char &b = dungeon_levels[i / 2];
            if (i & 1)
                b = static_cast<unsigned char>((b & 0x0f) | (value << 4));
            else
                b = static_cast<unsigned char>((b & 0xf0) | value);
        }
    }
}

void Map_chunk::mark_dungeon(const Rectangle &area, unsigned lift) {
    for_each_chunk_part(area, [&](int ccx, int ccy, const Rectangle &r) {
        gmap->get_chunk(ccx, ccy)->set_dungeon_levels(r, lift);
    });
}

void Map_chunk::setup_dungeon_levels() {
    Object_vector markers;
    {
        Object_iterator next(objects);
        while (Game_object *obj = next.get_next())
            markers.push_back(obj);
    }
    // Marking may create neighbour chunks, so it runs after the walk.
    for (Game_object *obj : markers) {
        bool whole, quadrant;
        if (!is_marker(obj->get_shapenum(), obj->get_framenum(), whole, quadrant))
            continue;
        if (quadrant)
            ice_dungeon |= static_cast<uint8_t>(
                1u << ((obj->get_ty() >= 8 ? 2 : 0) + (obj->get_tx() >= 8 ? 1 : 0)));
        if (whole)
            set_dungeon_levels(Rectangle(0, 0, c_tiles_per_chunk, c_tiles_per_chunk),
                               obj->get_lift());
        else
            mark_dungeon(obj->get_footprint(), obj->get_lift());
    }
    if (dungeon_levels) {
        roof_inside = roof_outside = 0;
        Object_iterator next(objects);
        while (Game_object *obj = next.get_next())
            count_roof(obj, 1);
    }
}

int Map_chunk::find_in_area(Object_vector &vec, const Rectangle &area, int shapenum, int framenum) {
    int found = 0;
    for_each_chunk_part(area, [&](int ccx, int ccy, const Rectangle &r) {
        Map_chunk *c = gmap->get_chunk(ccx, ccy);
        Object_iterator next(c->objects);
        while (Game_object *obj = next.get_next()) {
            if (obj->get_shapenum() == shapenum && obj->get_framenum() == framenum &&
                r.has_point(obj->get_tx(), obj->get_ty())) {
                vec.push_back(obj);
                found++;
            }
        }
    });
    return found;
}

int Map_chunk::get_ireg_objects(Object_vector &objs, std::vector<Game_object *> &actors) {
    int total = 0;
    bool refused = false;
    Object_iterator next(objects);
    while (Game_object *obj = next.get_next()) {
        if (!obj->as_actor() || (obj->is_monster() && obj->get_flag(is_temporary_flag))) {
            objs.push_back(obj);
            int size = obj->get_ireg_size();
            if (size < 0)
                refused = true;
            else
                total += size;
        } else {
            actors.push_back(obj);
        }
    }
    return refused ? -1 : total;
}
