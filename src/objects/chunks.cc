/*
 * Keeps one map chunk's object list and everything derived from it in step: paint-order links,
 * counters of neighbours' objects reaching in, roof counts, dungeon levels and blocking caches.
 * Objects come and go through add and remove, which must undo each other exactly, so an object's
 * position and shape have to be the same in both calls. A non-flat object is linked by
 * add_dependencies with the objects whose screen areas it meets, here and in adjoining chunks.
 * Blocking caches are filled from the object lists when built and then changed piece by piece,
 * also across chunk borders. The movement tests, the search for free spots and the falling of
 * unsupported objects all ask those caches tile by tile.
 */
#include "objects/chunks.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "actors/actors.h"
#include "base/dir.h"
#include "base/random.h"
#include "engine/game.h"
#include "engine/gamewin.h"
#include "map/gamemap.h"
#include "objects/animated.h"
#include "objects/chunkcache.h"
#include "objects/chunkter.h"
#include "objects/egg.h"
#include "objects/terrobj.h"
#include "shapes/shapeinf.h"
#include "shapes/shapeman.h"
#include "shapes/shapenums.h"
#include "shapes/shapes.h"

namespace {

// Calls fn for every chunk that a world tile rectangle covers, with the
// part of the rectangle inside it in the chunk's own tile coordinates.
// Chunk coordinates wrap at the world's edge.
void for_each_chunk_part(const Rectangle &area,
                         const std::function<void(int, int, const Rectangle &)> &fn) {
    // An empty or negative size gives no call at all. egg_area_parts relies on this: the side
    // columns of an area one or two tiles high have a height of -1 or 0.
    if (area.w <= 0 || area.h <= 0)
        return;
    // x and y run on unwrapped and only the chunk lookup wraps, so the loop ends even when the
    // area crosses the world's edge. With 16 tiles to a chunk, x = 12 and w = 10 give a part of 4
    // columns from tile 12, then one of 6 columns from tile 0 of the next chunk.
    for (int y = area.y; y < area.y + area.h;) {
        int ty = wrap_tile(y);
        int cy = ty / c_tiles_per_chunk, y0 = ty % c_tiles_per_chunk;
        int rows = std::min(c_tiles_per_chunk - y0, area.y + area.h - y);
        for (int x = area.x; x < area.x + area.w;) {
            int tx = wrap_tile(x);
            int cx = tx / c_tiles_per_chunk, x0 = tx % c_tiles_per_chunk;
            int cols = std::min(c_tiles_per_chunk - x0, area.x + area.w - x);
            fn(cx, cy, Rectangle(x0, y0, cols, rows));
            x += cols;
        }
        y += rows;
    }
}

// Both flags are cleared first, so the caller may read them whatever the result. They are set in
// the second game part alone; a quadrant marker also returns true, so its footprint is marked like
// that of a plain marker.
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
        // The objects are gathered first and the iterator is gone before the first delete, since
        // deleting an object during the walk would pull the list from under it.
        Object_iterator next(objects);
        while (Game_object *obj = next.get_next())
            if (!obj->as_actor())
                owned.push_back(obj);
    }
    // Comes before the deletes, while the objects the list refers to are all still alive.
    objects.forget();
    for (Game_object *obj : owned) {
        obj->delete_contents();
        delete obj;
    }
}

// Drops what can be built again and leaves the objects in place. The serial moves only when there
// was a cache to lose, so a changed serial means that an earlier cache pointer is out of date.
void Map_chunk::cache_out() {
    if (terrain)
        terrain->remove_client();
    terrain = nullptr;
    if (cache)
        cache_serial++;
    cache.reset();
    dungeon_levels.reset();
}

void Map_chunk::set_cache(std::unique_ptr<Chunk_blocking_cache> c) {
    cache_serial++;
    cache = std::move(c);
}

// add asks the reverse question of the ordering record (tz or zs not zero). The two must agree, or
// remove would not lower the neighbour counters that add raised.
bool Map_chunk::is_flat(Game_object *obj) {
    return obj->get_lift() == 0 && obj->get_order_record().zs == 0;
}

bool Map_chunk::is_roof(Game_object *obj) {
    return obj->get_order_record().info->is_roof();
}

// The tile's dungeon state at the time of the call picks the counter. An object counted before the
// levels existed went to roof_outside, which is why setup_dungeon_levels counts afresh. The sum is
// cut back to eight bits, so a delta of -1 takes one away.
void Map_chunk::count_roof(Game_object *obj, int delta) {
    if (!is_roof(obj))
        return;
    if (dungeon_levels && is_dungeon(obj->get_tx(), obj->get_ty()))
        roof_inside = static_cast<uint8_t>(roof_inside + delta);
    else
        roof_outside = static_cast<uint8_t>(roof_outside + delta);
}

namespace {

// Chunk-relative screen coordinates within this bound of the chunk's corner
// differ by less than a quarter of the world, so that the wrap of the area
// test never applies to them and plain edge tests answer the same.
const int near_corner = 4096;
const int world_pixels = c_num_tiles * c_tilesize;
const int chunk_pixels = c_tiles_per_chunk * c_tilesize;

bool is_near(int v) {
    return v >= -near_corner && v <= near_corner;
}

// Whether set_blocked has anything to enter for a shape: not for most
// movers, which are asked first.
inline bool enters_blocking(const Shape_info &info, const Chunk_blocking_cache *blocked) {
    // A door matters only with a cache of its own chunk, where the doors are listed; a blocking
    // shape matters without one too, as it may reach into a neighbour's cache.
    return (blocked && info.is_door()) || info.blocks();
}

} // namespace

// Must stay the same test as the one push makes: `far` is a running count, and set and erase take
// away by this test what was once added.
bool Map_chunk::Screen_areas::is_far(size_t i) const {
    return !(is_near(x0()[i]) && is_near(y0()[i]));
}

// The bounds only widen here, so after a set or an erase the box may be larger than the areas
// need. That can cost a needless scan but cannot hide an area.
void Map_chunk::Screen_areas::grow_bounds(size_t i) {
    bx0 = std::min(bx0, x0()[i]);
    bx1 = std::max(bx1, x1()[i]);
    by0 = std::min(by0, y0()[i]);
    by1 = std::max(by1, y1()[i]);
}

// With the low edges at the largest int and the high edges at the smallest, `x0 < nx1` fails for
// every nx1, so the scan can run over unused slots without a check of the count.
void Map_chunk::Screen_areas::clear_slot(size_t i) {
    x0()[i] = y0()[i] = std::numeric_limits<int>::max();
    x1()[i] = y1()[i] = std::numeric_limits<int>::min();
}

// The four columns (x0, x1, y0, y1) share one buffer, each `cap` entries long, so a new capacity
// moves the start of all but the first. The capacity goes 16, 32, 64 and so on.
void Map_chunk::Screen_areas::grow() {
    const size_t grown = cap ? 2 * cap : 16;
    std::unique_ptr<int[]> more(new int[4 * grown]);
    for (size_t c = 0; c < 4; c++)
        std::copy(cols.get() + c * cap, cols.get() + c * cap + count, more.get() + c * grown);
    cols = std::move(more);
    cap = grown;
    // The new buffer starts out uninitialised, and the scan reads past `count` into the padding.
    for (size_t i = count; i < cap; i++)
        clear_slot(i);
}

// The slot taken must be the index the object gets in nonflat_objects; add appends to both one
// after the other. Coordinates are kept relative to the chunk's corner (ox, oy).
inline void Map_chunk::Screen_areas::push(const Rectangle &a, int ox, int oy) {
    if (count == cap)
        grow();
    const size_t i = count++;
    const int x0 = a.x - ox, y0 = a.y - oy, x1 = x0 + a.w, y1 = y0 + a.h;
    int *col = cols.get() + i;
    col[0] = x0;
    col[cap] = x1;
    col[2 * cap] = y0;
    col[3 * cap] = y1;
    // Counts the areas whose corner is not near. A single one sends add_dependencies to its
    // slower, wrapping test.
    far += !(is_near(x0) && is_near(y0));
    bx0 = std::min(bx0, x0);
    bx1 = std::max(bx1, x1);
    by0 = std::min(by0, y0);
    by1 = std::max(by1, y1);
}

void Map_chunk::Screen_areas::set(size_t i, const Rectangle &a, int ox, int oy) {
    // Has to come before the corner is overwritten, as it takes away what the old position had
    // added to `far`.
    far -= is_far(i);
    x0()[i] = a.x - ox;
    x1()[i] = x0()[i] + a.w;
    y0()[i] = a.y - oy;
    y1()[i] = y0()[i] + a.h;
    far += is_far(i);
    grow_bounds(i);
}

// Moves the later entries down by one and keeps their order, just as erasing from nonflat_objects
// does, so that the indices go on matching. Copying forwards works because the target lies before
// the source.
void Map_chunk::Screen_areas::close_gap(size_t i) {
    for (int *col : {x0(), x1(), y0(), y1()})
        std::copy(col + i + 1, col + count, col + i);
}

inline void Map_chunk::Screen_areas::erase(size_t i) {
    far -= is_far(i);
    if (i + 1 < count)
        close_gap(i); // the newest, a walker mostly, needs none
    // The slot freed at the end becomes padding and must meet nothing from now on.
    clear_slot(--count);
    if (count == 0)
        reset_bounds();
}

// Works out how far each edge of the area just ordered may move before it could meet a different
// set of areas. The limits go into the memo, which must exist already; add_dependencies has made
// it by then.
void Map_chunk::remember_order(int nx0, int ny0, int nx1, int ny1, int step_x, int step_y) {
    Order_memo &m = *memo;
    const int lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    // No edge goes farther than `reach`: an area with a gap that wide on a
    // side stays apart by that alone, and only the nearer ones (few) are
    // looked at one by one.
    const int reach = 4 * c_tilesize;
    // The outward limits start at `reach` because areas farther off are skipped below and must not
    // be reached unseen. The inward limits start open: shrinking away from an area can only end a
    // meeting, and the areas met set those limits.
    int x0_lo = nx0 - reach, x0_hi = hi, x1_lo = lo, x1_hi = nx1 + reach;
    int y0_lo = ny0 - reach, y0_hi = hi, y1_lo = lo, y1_hi = ny1 + reach;
    const int *x0 = nonflat_areas.x0(), *x1 = nonflat_areas.x1();
    const int *y0 = nonflat_areas.y0(), *y1 = nonflat_areas.y1();
    // An area missed keeps one gap open: the widest, less the last step
    // along its axis, so that a walker going back and forth keeps the gaps
    // across its way. An area met (no gap) keeps every edge on its side.
    const int px = step_x, py = step_y;
    const int none = std::numeric_limits<int>::min();
    const size_t n = nonflat_objects.size();
    for (size_t i = 0; i < n; i++) {
        // Each gap is zero or more when the areas are apart on that side and negative when they
        // overlap there. Zero counts as apart, as the scan's strict comparisons do not let
        // touching edges meet.
        const int ga = x0[i] - nx1, gb = nx0 - x1[i], gc = y0[i] - ny1, gd = ny0 - y1[i];
        if (ga >= reach || gb >= reach || gc >= reach || gd >= reach)
            continue;
        // Suppose a walker moves 4 pixels a step along x and an area lies 10 to the right and 8
        // below. The scores are 10 - 4 = 6 and 8 - 0 = 8, so the lower gap is kept, though
        // narrower, because walking on does not close it.
        const int sa = ga >= 0 ? ga - px : none, sb = gb >= 0 ? gb - px : none;
        const int sc = gc >= 0 ? gc - py : none, sd = gd >= 0 ? gd - py : none;
        const int best = std::max(std::max(sa, sb), std::max(sc, sd));
        const bool is_met = best == none;
        const bool a = !is_met && sa == best, b = !is_met && !a && sb == best;
        const bool c = !is_met && !a && !b && sc == best, d = !is_met && !a && !b && !c;
        // Limits that do not apply get `hi` or `lo`, which change nothing in a min or max, so the
        // loop body runs without branches. An area missed tightens one limit and an area met
        // tightens four.
        x1_hi = std::min(x1_hi, a ? x0[i] : hi);
        x0_lo = std::max(x0_lo, b ? x1[i] : lo);
        y1_hi = std::min(y1_hi, c ? y0[i] : hi);
        y0_lo = std::max(y0_lo, d ? y1[i] : lo);
        x1_lo = std::max(x1_lo, is_met ? x0[i] : lo);
        x0_hi = std::min(x0_hi, is_met ? x1[i] : hi);
        y1_lo = std::max(y1_lo, is_met ? y0[i] : lo);
        y0_hi = std::min(y0_hi, is_met ? y1[i] : hi);
    }
    m.x0_lo = x0_lo;
    m.x0_hi = x0_hi;
    m.x1_lo = x1_lo;
    m.x1_hi = x1_hi;
    m.y0_lo = y0_lo;
    m.y0_hi = y0_hi;
    m.y1_lo = y1_lo;
    m.y1_hi = y1_hi;
    m.valid = true;
}

// Links newobj with the non-flat objects of this chunk, which may be a neighbour of the chunk
// newobj belongs to. For its own chunk add calls this before newobj enters nonflat_objects.
void Map_chunk::add_dependencies(Game_object *newobj, const Paint_order_record &rec) {
    if (!first_nonflat)
        return;
    const size_t n = nonflat_objects.size();
    const int ox = cx * chunk_pixels, oy = cy * chunk_pixels;
    if (areas_stale) {
        // The box is started again because set only widens it. Each area is then refreshed under
        // the index its object has in nonflat_objects.
        nonflat_areas.reset_bounds();
        for (size_t i = 0; i < n; i++)
            nonflat_areas.set(i, nonflat_objects[i]->get_order_record().area, ox, oy);
        areas_stale = false;
    }
    Object_vector *met = nullptr;
    // Fills a null slot before lengthening the vector, so the links of an object that comes and
    // goes do not pile up. Code that walks these vectors has to expect null entries.
    auto enter = [](Object_vector &vec, Game_object *o) {
        for (auto &slot : vec)
            if (!slot) {
                slot = o;
                return;
            }
        vec.push_back(o);
    };
    auto order = [&](Game_object *obj) {
        // Noted before the comparison, whatever its result: the memo stands for the areas met, and
        // the comparison is made again on each use because the new object's record may differ by
        // then.
        if (met)
            met->push_back(obj);
        areas_met++;
        // Each relation is entered at both ends, in paint_before of one object and paint_after of
        // the other, so that either can find the other. Results other than -1 and 1 leave the pair
        // unlinked.
        int cmp = Game_object::compare_overlapping_areas(rec, obj->get_order_record());
        if (cmp == -1) {
            enter(obj->paint_before, newobj);
            enter(newobj->paint_after, obj);
        } else if (cmp == 1) {
            enter(newobj->paint_before, obj);
            enter(obj->paint_after, newobj);
        }
    };
    // Newest first, as the list runs from the first non-flat object on.
    // Objects whose screen areas do not meet are never ordered, so the
    // areas alone settle most pairs. The new area is taken to this chunk's
    // corner the way round the world that brings it near.
    const Rectangle &a = rec.area;
    int nx0 = a.x - ox, ny0 = a.y - oy;
    // Tries the position as it is, then one world to either side. Seen from chunk 0, an area at
    // world_pixels - 20 is not near, but with -world_pixels it becomes -20 and is. If no shift
    // helps, the value stays and the far test below catches it.
    for (int w : {0, world_pixels, -world_pixels})
        if (is_near(nx0 + w)) {
            nx0 += w;
            break;
        }
    for (int w : {0, world_pixels, -world_pixels})
        if (is_near(ny0 + w)) {
            ny0 += w;
            break;
        }
    // One far area is enough to make plain edge comparisons unreliable, so the whole list takes
    // the wrapping test. The memo is neither used nor changed on this path.
    if (nonflat_areas.far || !is_near(nx0) || !is_near(ny0)) {
        Game_object::render_order_comparisons += n;
        for (size_t i = n; i-- > 0;)
            if (nonflat_objects[i] != newobj &&
                Paint_order_record::areas_meet(a, nonflat_areas.world_area(i, ox, oy)))
                order(nonflat_objects[i]);
        return;
    }
    const int nx1 = nx0 + a.w, ny1 = ny0 + a.h;
    // Kept even when nothing can meet: the orderer's own coming and going
    // then keeps what was remembered.
    // The same object as the last time, with nothing changed since.
    const bool repeat = newobj == last_orderer && order_serial == orderer_serial;
    last_orderer = newobj;
    orderer_serial = order_serial;
    // The memo holds bare object pointers, so one made for another orderer or before the list
    // changed must not be used: an object it names may be gone.
    if (!repeat && memo)
        memo->valid = false;
    if (!nonflat_areas.may_meet(nx0, ny0, nx1, ny1)) {
        Game_object::render_order_comparisons += n;
        return;
    }
    // Measured from the last call that came this far, as calls that end above leave last_x and
    // last_y alone. remember_order uses the steps to tell which gaps the walker is closing.
    const int step_x = std::abs(nx0 - last_x), step_y = std::abs(ny0 - last_y);
    last_x = nx0;
    last_y = ny0;
    if (memo && memo->holds(nx0, ny0, nx1, ny1)) {
        // Every edge on the side it was: the same areas meet.
        Game_object::render_order_comparisons += memo->met.size();
        // `met` is still null here, so `order` does not append to the vector being walked.
        for (Game_object *obj : memo->met)
            order(obj);
        return;
    }
    Game_object::render_order_comparisons += n;
    // The first call of a run only scans, the second also fills the memo, and from the third on
    // the memo can save the scan. An object that passes once costs no bookkeeping.
    if (repeat) {
        // Worth remembering: the areas met are gathered as they are ordered.
        if (!memo)
            memo = std::make_unique<Order_memo>();
        memo->met.clear();
        met = &memo->met;
    }
    const int *x0 = nonflat_areas.x0(), *x1 = nonflat_areas.x1();
    const int *y0 = nonflat_areas.y0(), *y1 = nonflat_areas.y1();
    // Aligned blocks from the newest end: the edge tests of a block first,
    // four lanes at a time, then its hits, if any, found four flags at a
    // time: most are zero. The padding areas meet nothing.
    const size_t block = 64;
    int meets[block];
    // With 100 padded slots the first block is 36 to 99 and the second 0 to 35, so the newest
    // areas come first.
    for (size_t end = nonflat_areas.padded_size(); end > 0;) {
        const size_t start = end > block ? end - block : 0;
        const size_t len = end - start;
        int any = 0;
        for (size_t k = 0; k < len; k++) {
            const size_t i = start + k;
            // Single `&` evaluates all four comparisons without branching, which lets the loop be
            // run in vector lanes.
            meets[k] = (x0[i] < nx1) & (nx0 < x1[i]) & (y0[i] < ny1) & (ny0 < y1[i]);
            any |= meets[k];
        }
        if (any) {
            // Goes by whole groups of four, so `len` has to be a multiple of four or the last
            // slots would be missed; the padding sees to that. A flag in `meets` also vouches for
            // the index: padding slots never match, so nonflat_objects is not read past its end.
            for (size_t q = len / 4; q-- > 0;) {
                const int *m = meets + 4 * q;
                if (m[0] | m[1] | m[2] | m[3])
                    for (size_t k = 4 * q + 4; k-- > 4 * q;)
                        if (meets[k] && nonflat_objects[start + k] != newobj)
                            order(nonflat_objects[start + k]);
            }
        }
        end = start;
    }
    if (met)
        remember_order(nx0, ny0, nx1, ny1, step_x, step_y);
}

void Map_chunk::add(Game_object *newobj) {
    newobj->cx = cx;
    newobj->cy = cy;
    // The ordering record depends on where the object is, so it is made invalid after the chunk
    // coordinates change and before it is fetched again.
    newobj->order_valid = false;
    const Paint_order_record &rec = newobj->get_order_record();
    // Flat and non-flat objects alike go in before first_nonflat, and a non-flat one then becomes
    // first_nonflat itself. Adding flat A, non-flat B and C, then flat D gives A, D, C, B: flat
    // ones oldest first, then the others newest first.
    if (first_nonflat)
        objects.insert_before(newobj, first_nonflat);
    else
        objects.append(newobj);
    if (rec.tz != 0 || rec.zs != 0) {
        add_dependencies(newobj, rec);
        // from_below counts the non-flat objects of the chunk below that may reach up into this
        // one. While it is zero, nothing there needs comparing with newobj; the other two counters
        // work the same way.
        if (from_below)
            gmap->get_chunk(cx, (cy + 1) % c_num_chunks)->add_dependencies(newobj, rec);
        if (from_right)
            gmap->get_chunk((cx + 1) % c_num_chunks, cy)->add_dependencies(newobj, rec);
        if (from_below_right)
            gmap->get_chunk((cx + 1) % c_num_chunks, (cy + 1) % c_num_chunks)
                ->add_dependencies(newobj, rec);
        // Objects extend west and north from their tile, so those are the neighbours they can
        // reach. Raising a neighbour's counter makes later additions there compare themselves with
        // this chunk. Nothing is entered across the world's west and north edges, and remove must
        // use the very same conditions.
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
        // Changed only after the linking above, which must see the lists without newobj.
        // first_nonflat, nonflat_objects (oldest first) and nonflat_areas have to change together.
        first_nonflat = newobj;
        if (nonflat_objects.empty())
            nonflat_objects.reserve(16);
        nonflat_objects.push_back(newobj);
        nonflat_areas.push(rec.area, cx * chunk_pixels, cy * chunk_pixels);
        nonflat_changed(newobj);
    }
    // Neighbours' caches take the parts of a footprint reaching into them
    // even while this chunk has no cache.
    if (enters_blocking(*rec.info, cache.get()))
        set_blocked(cache.get(), this, newobj, true);
    count_roof(newobj, 1);
    // A mark rather than a count: remove does not clear it.
    if (newobj->get_lift() > 4 && rec.info->is_building_class())
        class14 = 1;
}

// Takes the object out without deleting it and returns its follower in the circular list, or null
// when it was alone. The object must still be where it was added, as its tile, footprint and
// record say which caches and counters to undo; that is why unlinking and set_invalid come last.
Game_object *Map_chunk::remove(Game_object *remove) {
    const Paint_order_record &rec = remove->get_order_record();
    if (enters_blocking(*rec.info, cache.get()))
        set_blocked(cache.get(), this, remove, false);
    // However an egg leaves, no cache may keep its area: neighbours' caches
    // would point at it after it is deleted.
    if (Egg_object *egg = remove->is_egg() ? remove->as_egg() : nullptr)
        update_egg_area(cache.get(), this, egg, false);
    remove->clear_dependencies();
    if (!is_flat(remove)) {
        bool west = remove->get_tx() < rec.xs && cx > 0;
        bool north = remove->get_ty() < rec.ys && cy > 0;
        if (west)
            gmap->get_chunk(cx - 1, cy)->from_right--;
        if (west && north)
            gmap->get_chunk(cx - 1, cy - 1)->from_below_right--;
        if (north)
            gmap->get_chunk(cx, cy - 1)->from_below--;
    }
    count_roof(remove, -1);
    // From the newest end: a moving object is mostly the last one added.
    auto nf = std::find(nonflat_objects.rbegin(), nonflat_objects.rend(), remove);
    if (nf != nonflat_objects.rend()) {
        // Turns the reverse iterator into a plain index. With ten objects and the newest one
        // found, rend - nf is 10 and i is 9.
        const size_t i = static_cast<size_t>(nonflat_objects.rend() - nf) - 1;
        nonflat_areas.erase(i);
        nonflat_objects.erase(nonflat_objects.begin() + static_cast<std::ptrdiff_t>(i));
        nonflat_changed(remove);
    }
    Game_object *follower = remove->next;
    // Non-flat objects fill the end of the list, so a follower that is the list's first object
    // means this was the last non-flat one. This has to be settled while the object is still
    // linked.
    if (remove == first_nonflat)
        first_nonflat = (follower == objects.get_first()) ? nullptr : follower;
    objects.remove(remove);
    remove->set_invalid();
    return follower == remove ? nullptr : follower;
}

namespace {

// The cache of a chunk other than `home`, when it exists: parts of areas in
// chunks without one are entered when that cache is built.
Chunk_blocking_cache *existing_cache(Map_chunk *home, Chunk_blocking_cache *home_cache, int ccx,
                                     int ccy) {
    if (ccx == home->get_cx() && ccy == home->get_cy())
        return home_cache;
    Map_chunk *c = Game_singletons::gmap->peek_chunk(ccx, ccy);
    return c ? c->get_cache() : nullptr;
}

// Calls fn with each part of an object's solid volume: chunk, tile bounds
// within it, lift and height.
template <typename Fn>
void for_each_blocked_part(Game_object *obj, Fn fn) {
    // The ordering record holds the shape's information already.
    const Shape_info &info = *obj->get_order_record().info;
    if (!info.blocks())
        return;
    int height = info.get_3d_height();
    int frnum = obj->get_framenum();
    int xs = info.get_3d_xtiles(frnum), ys = info.get_3d_ytiles(frnum);
    int lift = obj->get_lift();
    // One tile cannot cross a chunk border, so the split into chunk parts can be skipped.
    if (xs == 1 && ys == 1) {
        fn(obj->get_cx(), obj->get_cy(), Rectangle(obj->get_tx(), obj->get_ty(), 1, 1), lift,
           height);
        return;
    }
    for_each_chunk_part(obj->get_footprint(), [&](int ccx, int ccy, const Rectangle &r) {
        fn(ccx, ccy, r, lift, height);
    });
}

// The rectangles of an egg's area that the egg caches carry: a solid area
// whole, any other only its border.
std::vector<Rectangle> egg_area_parts(Egg_object *egg) {
    const Rectangle &a = egg->get_area();
    std::vector<Rectangle> parts;
    // A width of 0 stands for no area, so such an egg enters nothing and takes nothing out.
    if (a.w == 0)
        return parts;
    if (egg->is_solid_area()) {
        parts.push_back(a);
    } else {
        // The corners belong to the rows, so the columns leave them out. An area of 5 by 4 at (10,
        // 20) gives rows at y 20 and 23 and columns of height 2 at x 10 and 14, 14 tiles in all.
        parts.emplace_back(a.x, a.y, a.w, 1);
        parts.emplace_back(a.x, a.y + a.h - 1, a.w, 1);
        parts.emplace_back(a.x, a.y + 1, 1, a.h - 2);
        parts.emplace_back(a.x + a.w - 1, a.y + 1, 1, a.h - 2);
    }
    return parts;
}

bool is_door(Game_object *obj) {
    return obj->get_order_record().info->is_door();
}

} // namespace

void Map_chunk::set_blocked(Chunk_blocking_cache *blocked, Map_chunk *chunk, Game_object *obj,
                            bool add) {
    // The callers ask enters_blocking first; a door without a cache and a
    // shape that blocks nothing fall through both tests below.
    if (blocked && is_door(obj)) {
        if (add)
            blocked->add_door(obj);
        else
            blocked->remove_door(obj);
    }
    // Doors are listed in their own chunk's cache alone, but solid volumes go into the cache of
    // each chunk they cover. A part is a start and a size while the cache takes inclusive bounds:
    // x 12 and width 4 become 12 to 15.
    for_each_blocked_part(obj, [&](int ccx, int ccy, const Rectangle &r, int lift, int height) {
        if (Chunk_blocking_cache *cc = existing_cache(chunk, blocked, ccx, ccy))
            cc->set_blocked_area(r.x, r.y, r.x + r.w - 1, r.y + r.h - 1, lift, height, add);
    });
}

// Enters into a new cache all that covers the chunk, including what belongs to neighbours. It
// looks at chunks with peek_chunk and passes over those that do not exist, so building a cache
// does not create others.
void Map_chunk::enter_covering(Chunk_blocking_cache *blocked, Map_chunk *chunk) {
    const int n = c_num_chunks;
    auto in_chunk = [chunk](int ccx, int ccy) { return ccx == chunk->cx && ccy == chunk->cy; };
    // Own objects, then those of the chunks east, south and south-east,
    // whose footprints may reach back into this one.
    const int nbrs[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (const auto &d : nbrs) {
        Map_chunk *c = gmap->peek_chunk((chunk->cx + d[0]) % n, (chunk->cy + d[1]) % n);
        if (!c)
            continue;
        bool own = c == chunk;
        // The chunk's own list is walked whole, the neighbours' from the first non-flat object on,
        // which passes over their flat ones.
        Object_iterator next(c->objects, own ? c->objects.get_first() : c->first_nonflat);
        while (Game_object *obj = next.get_next()) {
            // Eggs too, as add enters them.
            if (own && is_door(obj))
                blocked->add_door(obj);
            for_each_blocked_part(
                obj, [&](int ccx, int ccy, const Rectangle &r, int lift, int height) {
                    if (in_chunk(ccx, ccy))
                        blocked->set_blocked_area(r.x, r.y, r.x + r.w - 1, r.y + r.h - 1, lift,
                                                  height, true);
                });
        }
    }
    // Egg areas reach at most 32 tiles from their egg: two chunks round.
    for (int dy = -2; dy <= 2; dy++)
        for (int dx = -2; dx <= 2; dx++) {
            // Adding n keeps the operand of % from going negative: for chunk 0 and dx = -2 the
            // result is n - 2.
            Map_chunk *c = gmap->peek_chunk((chunk->cx + dx + n) % n, (chunk->cy + dy + n) % n);
            if (!c)
                continue;
            Object_iterator next(c->objects);
            while (Game_object *obj = next.get_next()) {
                Egg_object *egg = obj->is_egg() ? obj->as_egg() : nullptr;
                if (!egg)
                    continue;
                for (const Rectangle &part : egg_area_parts(egg))
                    for_each_chunk_part(part, [&](int ccx, int ccy, const Rectangle &r) {
                        if (in_chunk(ccx, ccy))
                            blocked->update_egg(egg, r.x, r.y, r.x + r.w - 1, r.y + r.h - 1, true);
                    });
            }
        }
}

Chunk_blocking_cache *Map_chunk::make_cache() {
    cache_serial++;
    cache.reset(new Chunk_blocking_cache());
    cache->setup(this);
    return cache.get();
}

int Map_chunk::get_lowest_blocked_above(int tx, int ty, int lift) {
    // The search starts four lifts up, so whatever blocks less than that above `lift` is passed
    // over. From lift 2, a block at 5 alone gives 31, the value for nothing overhead, and one at 7
    // gives 7.
    int l = need_cache()->get_lowest_blocked(lift + 4, tx, ty);
    return l < 0 ? 31 : l;
}

void Map_chunk::update_egg_area(Chunk_blocking_cache *blocked, Map_chunk *chunk, Egg_object *egg,
                                bool add) {
    std::vector<Chunk_blocking_cache *> touched;
    for (const Rectangle &part : egg_area_parts(egg))
        for_each_chunk_part(part, [&](int ccx, int ccy, const Rectangle &r) {
            Chunk_blocking_cache *cc = existing_cache(chunk, blocked, ccx, ccy);
            if (!cc)
                return;
            cc->update_egg(egg, r.x, r.y, r.x + r.w - 1, r.y + r.h - 1, add);
            // Several parts of one area often fall into the same chunk. Each cache is noted once
            // so that release_egg runs once for it.
            if (std::find(touched.begin(), touched.end(), cc) == touched.end())
                touched.push_back(cc);
        });
    // Slots are freed only once every part of the area is cleared.
    if (!add)
        for (Chunk_blocking_cache *cc : touched)
            cc->release_egg(egg);
}

// add comes first because it gives the egg its chunk coordinates, on which its place in the world
// depends; the area is then worked out and entered.
void Map_chunk::add_egg(Egg_object *egg) {
    add(egg);
    egg->set_area();
    update_egg_area(need_cache(), this, egg, true);
}

void Map_chunk::remove_egg(Egg_object *egg) {
    // remove takes the area out of the caches.
    remove(egg);
}

void Map_chunk::create_terrain_objects(Chunk_terrain *ter) {
    if (terrain) {
        terrain->remove_client();
        // The old terrain objects are listed before any is removed, since remove_this alters the
        // list the iterator walks.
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
    // The index counts tiles row by row: 37 is tile 5 of row 2. The objects made here belong to
    // the chunk once added.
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
        // Two tiles share a byte, so 256 tiles take 128 bytes. They are allocated at the first
        // mark, so a null pointer means that no tile is marked, which count_roof tests first.
        dungeon_levels.reset(new unsigned char[128]);
        std::fill(dungeon_levels.get(), dungeon_levels.get() + 128, 0);
    }
    unsigned value = Quarn_Game == SECOND_GAME_PART ? 5 : (lift & 15);
    for (int ty = area.y; ty < area.y + area.h; ty++) {
        for (int tx = area.x; tx < area.x + area.w; tx++) {
            // Even tiles use the low half of the byte, odd ones the high half. Tile (5, 2) has i =
            // 37 and goes into the high half of byte 18, and the mask keeps its neighbour, tile
            // (4, 2). The area must lie within the chunk, as nothing here checks the index.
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
        // Each quadrant has one bit: north-west 0, north-east 1, south-west 2, south-east 3. A
        // marker at tile (3, 10) sets bit 2, which adds 4.
        if (quadrant)
            ice_dungeon |= static_cast<uint8_t>(
                1u << ((obj->get_ty() >= 8 ? 2 : 0) + (obj->get_tx() >= 8 ? 1 : 0)));
        if (whole)
            set_dungeon_levels(Rectangle(0, 0, c_tiles_per_chunk, c_tiles_per_chunk),
                               obj->get_lift());
        else
            mark_dungeon(obj->get_footprint(), obj->get_lift());
    }
    // Roofs counted by add before the levels existed all went to roof_outside, so both counters
    // start again from zero with the levels in place.
    if (dungeon_levels) {
        roof_inside = roof_outside = 0;
        Object_iterator next(objects);
        while (Game_object *obj = next.get_next())
            count_roof(obj, 1);
    }
}

// Appends to `vec` without clearing it and returns how many were added. An object counts by its
// own tile, not by its footprint, and both shape and frame must match.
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

// Splits the chunk's objects into those to be written here, temporary monsters included, and the
// remaining actors. One object with a negative size makes the result -1, but the walk goes on, so
// both lists are complete even then.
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

// --- Blocked tests ---

namespace {

// The single-tile test at a world tile (wrapped), building caches as needed.
bool tile_blocked(int x, int y, int height, int lift, int &new_lift, int flags, int drop,
                  int rise) {
    x = wrap_tile(x);
    y = wrap_tile(y);
    Chunk_blocking_cache *cache =
        Game_singletons::gmap->get_chunk(x / c_tiles_per_chunk, y / c_tiles_per_chunk)
            ->need_cache();
    return cache->is_blocked(height, lift, x % c_tiles_per_chunk, y % c_tiles_per_chunk, new_lift,
                             flags, drop, rise);
}

} // namespace

// Changes `tile` only when the move is possible: its lift then becomes the one the mover ends up
// at. A tile outside the world counts as free and is left as it is.
bool Map_chunk::is_blocked(Tile_position &tile, int height, int move_flags, int max_drop,
                           int max_rise) {
    if (tile.tx < 0 || tile.tx >= c_num_tiles || tile.ty < 0 || tile.ty >= c_num_tiles)
        return false;
    int new_lift;
    if (tile_blocked(tile.tx, tile.ty, height, tile.tz, new_lift, move_flags, max_drop, max_rise))
        return true;
    tile.tz = static_cast<short>(new_lift);
    return false;
}

bool Map_chunk::is_footprint_blocked(int xtiles, int ytiles, int height, Tile_position from,
                                     Tile_position &to, int move_flags, int max_drop,
                                     int max_rise) {
    // Fixes the height, flags and limits, so that the shared walk over the footprint only has to
    // supply tiles and lifts.
    return footprint_blocked_by(xtiles, ytiles, from, to, [&](int x, int y, int lift, int &nl) {
        return tile_blocked(x, y, height, lift, nl, move_flags, max_drop, max_rise);
    });
}

// Here (x, y) is the north-west corner of the volume. new_lift has a meaning only when the result
// is false, as the walk stops at the first blocked tile.
bool Map_chunk::is_volume_blocked(int height, int lift, int x, int y, int xtiles, int ytiles,
                                  int &new_lift, int move_flags, int max_drop, int max_rise) {
    new_lift = 0;
    for (int ty = y; ty < y + ytiles; ty++)
        for (int tx = x; tx < x + xtiles; tx++) {
            int nl;
            if (tile_blocked(tx, ty, height, lift, nl, move_flags, max_drop, max_rise))
                return true;
            // The volume rests on its highest support: if one tile lets it down to 0 and another
            // to 3, it ends at 3.
            new_lift = std::max(new_lift, nl);
        }
    return false;
}

void Map_chunk::try_eggs_around(Game_object *obj, int tx, int ty, int tz, int from_tx,
                                int from_ty) {
    // Shared by all chunks. Hatching an egg can move objects and so lead back here; such nested
    // calls return at once instead of starting another round. The guard lowers the count on every
    // way out.
    static int busy = 0;
    if (busy)
        return;
    busy++;
    struct Guard {
        int &count;
        ~Guard() { count--; }
    } guard{busy};
    Tile_position t = obj->get_tile();
    std::vector<Egg_object *> eggs;
    // Wrapped like every other walk over chunks.
    for_each_chunk_part(Rectangle(t.tx - 32, t.ty - 32, 64, 64),
                        [&](int ccx, int ccy, const Rectangle &) {
                            // The rectangle only picks the chunks. Each egg of a chunk it touches
                            // is asked, even one outside the 64 by 64 tiles, and is_active
                            // decides.
                            Map_chunk *c = gmap->get_chunk(ccx, ccy);
                            Object_iterator next(c->objects);
                            while (Game_object *o = next.get_next()) {
                                Egg_object *egg = o->is_egg() ? o->as_egg() : nullptr;
                                if (egg && egg->get_type() != Egg_object::jukebox &&
                                    egg->get_type() != Egg_object::teleport &&
                                    egg->is_active(obj, tx, ty, tz, from_tx, from_ty))
                                    eggs.push_back(egg);
                            }
                        });
    // Hatching waits until the walk is over, as it may change the object lists being walked.
    for (Egg_object *egg : eggs)
        egg->hatch(obj, false);
}

// --- Free spots and falling ---

namespace {

// The volume test of a spot whose south-east corner is (x, y).
bool spot_blocked(int x, int y, int lift, int xs, int ys, int zs, int max_drop, int &new_lift) {
    // Turns the south-east corner into the north-west one that the volume test takes: x = 10 with
    // three tiles gives 8 to 10.
    return Map_chunk::is_volume_blocked(zs, lift, x - xs + 1, y - ys + 1, xs, ys, new_lift,
                                        move_fly | move_walk, max_drop, -1);
}

// A roof value of 0 accepts every spot, 1 wants something blocked overhead and other values want
// nothing there. `lift` is where the object would stand.
bool roof_matches(int x, int y, int lift, int roof) {
    if (roof == 0)
        return true;
    x = wrap_tile(x);
    y = wrap_tile(y);
    Map_chunk *c = Game_singletons::gmap->get_chunk(x / c_tiles_per_chunk, y / c_tiles_per_chunk);
    bool under =
        c->get_lowest_blocked_above(x % c_tiles_per_chunk, y % c_tiles_per_chunk, lift) < 31;
    return roof == 1 ? under : !under;
}

} // namespace

Tile_position Map_chunk::find_spot(Tile_position pos, int dist, int shapenum, int framenum,
                                   int max_drop, int dir, int roof) {
    Shape_info &info = sman->get_info(shapenum);
    int xs = info.get_3d_xtiles(framenum), ys = info.get_3d_ytiles(framenum);
    int zs = info.get_3d_height();
    int new_lift;
    if (!spot_blocked(pos.tx, pos.ty, pos.tz, xs, ys, zs, max_drop, new_lift))
        return Tile_position(pos.tx, pos.ty, new_lift);
    if (dir < 0)
        dir = random_below(8);
    std::vector<std::pair<int, int>> ring;
    // Builds the square ring at distance d clockwise from its north-west corner. The last side is
    // one tile short so that the corner is not repeated, which makes 1 + 2d + 2d + 2d + (2d - 1) =
    // 8d tiles.
    for (int d = 1; d <= dist; d++) {
        ring.clear();
        int x = pos.tx - d, y = pos.ty - d;
        ring.emplace_back(x, y);
        for (int i = 0; i < 2 * d; i++)
            ring.emplace_back(++x, y);
        for (int i = 0; i < 2 * d; i++)
            ring.emplace_back(x, ++y);
        for (int i = 0; i < 2 * d; i++)
            ring.emplace_back(--x, y);
        for (int i = 0; i < 2 * d - 1; i++)
            ring.emplace_back(x, --y);
        int n = 8 * d;
        // Direction 0 is the middle of the north side, at index d, and each further direction lies
        // d tiles on. The search starts d / 2 tiles earlier: for d = 2 and direction 2 (east,
        // index 6) at index 5. Adding n covers direction 7, where the sum can be negative.
        int start = (((dir + 1) % 8) * d - d / 2 + n) % n;
        for (int k = 0; k < n; k++) {
            int tx = wrap_tile(ring[(start + k) % n].first);
            int ty = wrap_tile(ring[(start + k) % n].second);
            // The roof is asked second because new_lift is valid only once the spot has proved
            // free.
            if (!spot_blocked(tx, ty, pos.tz, xs, ys, zs, max_drop, new_lift) &&
                roof_matches(tx, ty, new_lift, roof))
                return Tile_position(tx, ty, new_lift);
        }
    }
    return Tile_position(-1, -1, -1);
}

// The two differences point from `pos` to where the object is now, with north and east positive,
// so each ring is searched from the side facing the object.
Tile_position Map_chunk::find_spot_near_object(Tile_position pos, int dist, Game_object *obj,
                                               int max_drop, int roof) {
    Tile_position t = obj->get_tile();
    int dir = direction_from_delta(pos.ty - t.ty, t.tx - pos.tx);
    return find_spot(pos, dist, obj->get_shapenum(), obj->get_framenum(), max_drop, dir, roof);
}

namespace {

// The volume test of an object's footprint one lift below it.
bool falls(Game_object *obj, int max_drop, int &new_lift) {
    int lift = obj->get_lift();
    if (lift <= 0)
        return false;
    Rectangle fp = obj->get_footprint();
    return !Map_chunk::is_volume_blocked(1, lift - 1, fp.x, fp.y, fp.w, fp.h, new_lift,
                                         move_walk | move_swim, max_drop, -1) &&
           new_lift < lift;
}

// Works round the world's edge by measuring from each start to the other. In a world of N tiles, a
// span of 4 from N - 2 and one starting at 1 are 3 apart, less than 4, so they overlap; footprints
// that merely touch do not.
bool footprints_overlap(const Rectangle &a, const Rectangle &b) {
    auto axis = [](int a0, int aw, int b0, int bw) {
        return wrap_tile(b0 - a0) < aw || wrap_tile(a0 - b0) < bw;
    };
    return axis(a.x, a.w, b.x, b.w) && axis(a.y, a.h, b.y, b.h);
}

} // namespace

void Map_chunk::drop_unsupported_objects(const Rectangle &area, int lift) {
    Object_vector selected;
    for_each_chunk_part(area, [&](int ccx, int ccy, const Rectangle &) {
        Map_chunk *c = gmap->get_chunk(ccx, ccy);
        Object_iterator next(c->objects);
        while (Game_object *obj = next.get_next()) {
            int cls = obj->get_info().get_shape_class();
            if (!obj->is_draggable() && cls != 12 && cls != 13)
                continue;
            int nl;
            if (obj->get_lift() >= lift && footprints_overlap(obj->get_footprint(), area) &&
                falls(obj, 0, nl))
                selected.push_back(obj);
        }
    });
    // Selected first and moved afterwards, because moving changes the lists. Each object is asked
    // again, as an earlier fall may have taken it out of the world or put something under it.
    for (Game_object *obj : selected) {
        int nl;
        if (!obj->in_world() || !falls(obj, 100, nl))
            continue;
        // The footprint is taken before the move, because what stood on the object is still over
        // the old place. An object of height 3 falling from lift 5 to 0 passes on lift 3, which
        // takes in a thing left at lift 8. Every further call follows a real fall, so the
        // recursion ends.
        Rectangle fp = obj->get_footprint();
        Tile_position t = obj->get_tile();
        obj->move(t.tx, t.ty, nl);
        drop_unsupported_objects(fp, nl + obj->get_info().get_3d_height());
    }
}
