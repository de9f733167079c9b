/*
 * Prices steps and estimates remaining distance for path searches, giving each kind of walker its
 * own view of what is passable, what is cheap and when it has arrived. A step cost of -1 refuses
 * the step; an accepted step may also change the target's lift to the height the walker ends at.
 * Characters weigh doors, climbs, poison and ground, while the fast policy and the creatures count
 * a step as 1. Creatures keep their tile tests in a memo, first in a grid around an early tile and
 * then in a hash table, which holds for one fixed set of movement arguments.
 */
#include "schedules/paths.h"

#include <algorithm>
#include <cstdlib>

#include "actors/actors.h"
#include "engine/gamewin.h"
#include "engine/singles.h"
#include "map/gamemap.h"
#include "objects/chunkcache.h"
#include "objects/chunks.h"
#include "objects/chunkter.h"
#include "objects/gameobj.h"
#include "pathfinder/astar.h"
#include "pathfinder/zombie.h"
#include "shapes/shapeinf.h"

namespace {

// Without a game window the width is 0, which leaves the cost limits built on it to their other
// terms.
int window_width() {
    Game_window *gwin = Game_singletons::gwin;
    return gwin ? gwin->get_width() : 0;
}

// Counts 2 for each tile of the longer axis and 1 for each of the shorter: 5 across and 2 down
// give 12, against 15 for five plain steps at 3 each.
int actor_estimate(const Tile_position &from, const Tile_position &to) {
    int dx = wrapped_tile_delta(from.tx, to.tx), dy = wrapped_tile_delta(from.ty, to.ty);
    return 2 * std::max(dx, dy) + std::min(dx, dy);
}

// The tile must already be inside the world; nothing is wrapped here.
Map_chunk *chunk_of(const Tile_position &t) {
    return Game_singletons::gwin->get_map()->get_chunk(t.tx / c_tiles_per_chunk,
                                                       t.ty / c_tiles_per_chunk);
}

} // namespace

// --- Characters. ---

Actor_pathfinder_client::Actor_pathfinder_client(Actor *npc, int dist)
    : goal_distance(dist), npc(npc) {
    move_flags = static_cast<int>(npc->get_type_flags());
}

int Actor_pathfinder_client::max_total_cost(int start_estimate) {
    // The floor keeps short trips from failing at the first detour. In a window 320 wide it is 6 *
    // 40 = 240, so an estimate of 12 is allowed 240 rather than 36.
    return std::max(3 * start_estimate, 6 * (window_width() / 8));
}

// The cost is built in units of 1, tripled, and then adjusted, so a plain step costs 3 and a door
// that also changes the lift costs (1 + 1 + 1) * 3 = 9. Tripling leaves room for a discount of 1
// that still keeps the cost positive.
int Actor_pathfinder_client::step_cost(const Tile_position &from, Tile_position &to) {
    int cost = 1;
    Map_chunk *chunk = chunk_of(to);
    int tx = to.tx % c_tiles_per_chunk, ty = to.ty % c_tiles_per_chunk;
    bool water, poison;
    Actor::get_tile_info(nullptr, chunk, tx, ty, water, poison);
    // Saved before is_blocked, which can change to.tz; the comparison further down needs the lift
    // from before the test.
    int old_lift = to.tz;
    if (npc->is_blocked(to, &from)) {
        // Only a closed door may be walked into; the walk opens it.
        Game_object *door = Map_chunk::find_door(to);
        if (!door || !door->is_closed_door() || door->get_framenum() % 4 > 1)
            return -1;
        Rectangle foot = door->get_footprint();
        // The two end tiles of a door are refused: one covering x 10 to 13 can be entered at 11
        // and 12 only.
        if (foot.h == 1 && (to.tx == foot.x || to.tx == foot.x + foot.w - 1))
            return -1;
        if (foot.w == 1 && (to.ty == foot.y || to.ty == foot.y + foot.h - 1))
            return -1;
        // A walker already inside the door's footprint may not go on along it.
        if (foot.has_point(from.tx, from.ty))
            return -1;
        cost++;
    }
    if (to.tz != old_lift)
        cost++;
    cost *= 3;
    // This looks at the lift the walker ends at, so poison is charged only at ground level, where
    // a plain step then costs 6.
    if (poison && to.tz == 0)
        cost *= 2;
    Chunk_terrain *ter = chunk->get_terrain();
    if (ter) {
        ShapeID flat = ter->get_flat(tx, ty);
        // This ground is cheaper, 2 instead of 3 for a plain step, so paths lean toward it.
        if (flat.get_shapenum() == 24 && flat.get_framenum() <= 1)
            cost--;
    }
    return cost;
}

int Actor_pathfinder_client::estimated_cost(const Tile_position &from, const Tile_position &to) {
    return actor_estimate(from, to);
}

bool Actor_pathfinder_client::reached_goal(const Tile_position &tile, const Tile_position &goal) {
    // A goal lift of -1 accepts any lift; otherwise the lift must match exactly, however large the
    // goal distance.
    return tile.distance(goal) <= goal_distance && (goal.tz == -1 || goal.tz == tile.tz);
}

int Onecoord_pathfinder_client::estimated_cost(const Tile_position &from, const Tile_position &to) {
    // An axis given as -1 is free, so only the other one counts, at the same 2 per tile as the
    // longer axis in actor_estimate.
    if (to.tx == -1)
        return 2 * wrapped_tile_delta(from.ty, to.ty);
    if (to.ty == -1)
        return 2 * wrapped_tile_delta(from.tx, to.tx);
    return actor_estimate(from, to);
}

bool Onecoord_pathfinder_client::reached_goal(const Tile_position &tile,
                                              const Tile_position &goal) {
    return (goal.tx == -1 || goal.tx == tile.tx) && (goal.ty == -1 || goal.ty == tile.ty) &&
           (goal.tz == -1 || goal.tz == tile.tz);
}

// --- Off the screen. ---

Offscreen_pathfinder_client::Offscreen_pathfinder_client(Actor *npc)
    : Actor_pathfinder_client(npc, 0) {
    Game_window *gwin = Game_singletons::gwin;
    // Pixels are rounded up to whole tiles of 8. A width of 320 gives 40 tiles, and 46 with the
    // margin of 3 on both sides.
    screen = Rectangle(gwin->get_scrolltx() - 3, gwin->get_scrollty() - 3,
                       (gwin->get_width() + 7) / 8 + 6, (gwin->get_height() + 7) / 8 + 6);
}

Offscreen_pathfinder_client::Offscreen_pathfinder_client(Actor *npc, const Tile_position &t)
    : Offscreen_pathfinder_client(npc) {
    // best stays at -1, meaning no preference, when no tile is given or it lies more than four
    // screen widths from the centre.
    if (t.tx == -1)
        return;
    Game_window *gwin = Game_singletons::gwin;
    int w = (gwin->get_width() + 7) / 8, h = (gwin->get_height() + 7) / 8;
    int sx = gwin->get_scrolltx(), sy = gwin->get_scrollty();
    Tile_position centre(sx + w / 2, sy + h / 2, 0);
    if (centre.distance(t) > 4 * w)
        return;
    best = t;
    // A far tile is pulled in to just past the visible edge, each axis by itself. With sx 100 and
    // w 40 the centre is 120, so a preferred x of 200, being over 160, becomes 141, while 150 is
    // kept.
    if (best.tx > centre.tx + w)
        best.tx = static_cast<short>(sx + w + 1);
    else if (best.tx < centre.tx - w)
        best.tx = static_cast<short>(sx - 1);
    if (best.ty > centre.ty + h)
        best.ty = static_cast<short>(sy + h + 1);
    else if (best.ty < centre.ty - h)
        best.ty = static_cast<short>(sy - 1);
    if (centre.distance(best) > w)
        best.tx = best.ty = -1;
}

// The penalty comes after the base cost is tripled, so it only tips the choice between similar
// routes: with best.tx at 141, a plain step from x 120 to 119 costs 4 instead of 3.
int Offscreen_pathfinder_client::step_cost(const Tile_position &from, Tile_position &to) {
    int cost = Actor_pathfinder_client::step_cost(from, to);
    if (cost == -1 || best.tx == -1)
        return cost;
    // A step away from the preferred tile on an axis costs one more there.
    if ((best.tx - from.tx) * (to.tx - from.tx) < 0)
        cost++;
    if ((best.ty - from.ty) * (to.ty - from.ty) < 0)
        cost++;
    return cost;
}

int Offscreen_pathfinder_client::estimated_cost(const Tile_position &from,
                                                const Tile_position &to) {
    if (best.tx != -1)
        return actor_estimate(from, best);
    // Without a preference the nearest edge counts, so 5 tiles from the left edge and farther from
    // the others gives 10. The clamp covers tiles already outside.
    int d = std::min({from.tx - screen.x, screen.x + screen.w - from.tx, from.ty - screen.y,
                      screen.y + screen.h - from.ty});
    d = std::max(d, 0);
    if (to.tz != -1 && to.tz != from.tz)
        d++;
    return 2 * d;
}

bool Offscreen_pathfinder_client::reached_goal(const Tile_position &tile, const Tile_position &) {
    // Where the tile shows on the screen.
    return !screen.has_point(tile.tx - tile.tz / 2, tile.ty - tile.tz / 2);
}

// --- Unit steps. ---

int Fast_pathfinder_client::max_total_cost(int start_estimate) {
    // Twice the estimate, kept between 8 and 64: 3 gives 8, 20 gives 40 and 50 gives 64.
    int limit = 2 * start_estimate;
    return limit <= 7 ? 8 : (limit >= 64 ? 64 : limit);
}

// Tests a height of 1 whatever the walker's size, which keeps the search cheap. The new lift is
// written back so that the search goes on from there.
int Fast_pathfinder_client::step_cost(const Tile_position &, Tile_position &to) {
    Chunk_blocking_cache *cache = chunk_of(to)->need_cache();
    int new_lift;
    if (cache->is_blocked(1, to.tz, to.tx % c_tiles_per_chunk, to.ty % c_tiles_per_chunk, new_lift,
                          move_flags, 2, 2))
        return -1;
    to.tz = static_cast<short>(new_lift);
    return 1;
}

int Fast_pathfinder_client::estimated_cost(const Tile_position &from, const Tile_position &to) {
    return from.distance(to);
}

bool Fast_pathfinder_client::reached_goal(const Tile_position &tile, const Tile_position &goal) {
    return tile.distance(goal) <= goal_distance && std::abs(tile.tz - goal.tz) <= 5;
}

bool Fast_pathfinder_client::is_line_clear(const Tile_position &t1, Tile_position t2) {
    // The line is drawn flat at the first tile's lift, so a difference in height between the ends
    // is ignored.
    t2.tz = t1.tz;
    Zombie line;
    if (!line.start_path(t1, t2, nullptr))
        return false;
    Tile_position t;
    bool done = false;
    while (line.next_tile(t, done)) {
        // The end tiles are left out, since whatever stands on them would otherwise block its own
        // line. The test works on a copy because it can change the lift.
        if (t != t1 && t != t2) {
            Tile_position probe = t;
            if (Map_chunk::is_blocked(probe, 1, 0x60, 1))
                return false;
        }
        if (done)
            break;
    }
    return true;
}

bool Fast_pathfinder_client::is_reachable(const Tile_position &from, const Tile_position &to) {
    if (from.distance(to) <= 1)
        return true;
    Actor *avatar = Game_singletons::gwin->get_main_actor();
    if (!avatar)
        return false; // nobody to walk there
    // The avatar's movement flags decide here, whoever is asking, and arriving within one tile is
    // enough.
    Fast_pathfinder_client client(static_cast<int>(avatar->get_type_flags()), 1);
    Astar path;
    return path.start_path(from, to, &client);
}

// --- Creatures. ---

void Monster_pathfinder_client::set_extents(Actor *npc) {
    intelligence = npc->get_property(Actor::intelligence);
    const Shape_info &info = npc->get_info();
    x_tiles = info.get_3d_xtiles(npc->get_framenum());
    y_tiles = info.get_3d_ytiles(npc->get_framenum());
    z_tiles = info.get_3d_height();
}

Monster_pathfinder_client::Monster_pathfinder_client(Actor *npc, int dist, Game_object *target)
    : Fast_pathfinder_client(32, dist) {
    set_extents(npc);
    if (!target)
        return;
    // The NPC's own movement flags replace the 32 given to the base only when there is a target.
    move_flags = static_cast<int>(npc->get_type_flags());
    Tile_position t = target->get_tile();
    const Shape_info &info = target->get_info();
    int xt = info.get_3d_xtiles(target->get_framenum());
    int yt = info.get_3d_ytiles(target->get_framenum());
    // An object covers the tiles from its own toward smaller x and y.
    goal_box = Rectangle(t.tx - xt + 1 - dist, t.ty - yt + 1 - dist, xt + 2 * dist, yt + 2 * dist);
}

Monster_pathfinder_client::Monster_pathfinder_client(Actor *npc, const Tile_position &dest,
                                                     int dist)
    : Fast_pathfinder_client(static_cast<int>(npc->get_type_flags()), dist),
      goal_box(dest.tx - dist, dest.ty - dist, 2 * dist, 2 * dist) {
    set_extents(npc);
}

int Monster_pathfinder_client::max_total_cost(int start_estimate) {
    // The tightest of three limits applies, but never less than 15. In a window 320 wide, an
    // estimate of 20 and intelligence 10 give the least of 40, 22 and 30, so 22.
    int limit = std::min({2 * start_estimate, 2 * intelligence + 2, window_width() * 3 / 32});
    return std::max(15, limit);
}

int Monster_pathfinder_client::step_cost(const Tile_position &from, Tile_position &to) {
    if (x_tiles != 1 || y_tiles != 1)
        return footprint_step_cost(from, to);
    // A footprint of one tile newly enters just that tile.
    int new_lift;
    if (memo.blocked(to.tx, to.ty, from.tz, new_lift, z_tiles, move_flags, 1))
        return -1;
    to.tz = static_cast<short>(new_lift);
    return 1;
}

// Must give the same answers as calling step_cost for each neighbour; it is only a quicker way
// through the memo.
void Monster_pathfinder_client::step_costs(const Tile_position &from, Tile_position (&to)[8],
                                           int (&costs)[8]) {
    if (x_tiles != 1 || y_tiles != 1) {
        for (int i = 0; i < 8; i++)
            costs[i] = footprint_step_cost(from, to[i]);
        return;
    }
    memo.unit_steps_around(from, to, costs, z_tiles, move_flags, 1);
}

int Monster_pathfinder_client::footprint_step_cost(const Tile_position &from, Tile_position &to) {
    // The footprint test of Map_chunk::is_footprint_blocked (a drop of 1,
    // the default rise) over the kept tile tests.
    auto tile = [this](int x, int y, int lift, int &new_lift) {
        // The memo does not record height, flags or drop, so z_tiles and move_flags must stay as
        // they are once a search has begun, and all calls must pass the same drop.
        return memo.blocked(x, y, lift, new_lift, z_tiles, move_flags, 1);
    };
    return Map_chunk::footprint_blocked_by(x_tiles, y_tiles, from, to, tile) ? -1 : 1;
}

namespace {
// Tile, lift and a mark that the slot is used, in one word.
uint32_t memo_key(int x, int y, int lift) {
    // The top bit makes even tile (0, 0) at lift 0 differ from an empty slot. x and y need to be
    // below 4096 and lift below 128 to keep their bits apart: x 5, y 2, lift 1 gives 0x81002005.
    return 0x80000000u | static_cast<uint32_t>(lift) << 24 | static_cast<uint32_t>(y) << 12 |
           static_cast<uint32_t>(x);
}
size_t memo_slot(uint32_t key, int shift) {
    // The top 32 - shift bits of the product are the slot, so a shift of 22 gives 0 to 1023. The
    // shift must always match the table's size.
    return (key * 0x9e3779b1u) >> shift;
}
// A coordinate at most one world away from the world brought into it.
int near_wrap(int t) {
    if (t < 0)
        t += c_num_tiles;
    else if (t >= c_num_tiles)
        t -= c_num_tiles;
    return t;
}
} // namespace

void Tile_test_memo::unit_steps_around(const Tile_position &from, Tile_position (&to)[8],
                                       int (&costs)[8], int height, int move_flags, int max_drop) {
    const int lift = from.tz;
    // Inside the world by one tile the neighbours do not wrap: they lie
    // around from's cell when its block holds them all.
    const unsigned inner = c_num_tiles - 2;
    uint16_t *centre = nullptr;
    // The unsigned casts check both ends at once: x 0 becomes a huge number and fails, and 1 to
    // c_num_tiles - 2 pass.
    if (static_cast<unsigned>(from.tx - 1) < inner && static_cast<unsigned>(from.ty - 1) < inner &&
        static_cast<unsigned>(lift) < 128u) {
        place_grid(from.tx, from.ty);
        centre = grid.get_around(from.tx, from.ty);
    }
    // A cell's high byte is the used bit plus the lift asked at. At lift 3 that is 0x83, so 0x8304
    // means passable and ending at lift 4, and 0x83ff means blocked.
    const unsigned want = 0x80u | static_cast<unsigned>(lift);
#pragma GCC unroll 8
    for (int i = 0; i < 8; i++) {
        int new_lift;
        if (centre) {
            uint16_t &cell =
                centre[path_neighbours[i][1] * Tile_grid<uint16_t>::row + path_neighbours[i][0]];
            if ((cell >> 8u) == want) {
                const unsigned result = cell & 0xffu;
                if (result == blocked_mark) {
                    costs[i] = -1;
                } else {
                    to[i].tz = static_cast<short>(result);
                    costs[i] = 1;
                }
                continue;
            }
            bool b;
            if (cell == 0) {
                // A tile of the world not asked yet.
                b = tile_blocked(to[i].tx, to[i].ty, lift, new_lift, height, move_flags, max_drop);
                cell = memo_cell(lift, b, new_lift);
            } else {
                // The cell belongs to another lift and is left alone; test() keeps this answer in
                // the hash table.
                b = test(to[i].tx, to[i].ty, lift, new_lift, height, move_flags, max_drop);
            }
            if (b) {
                costs[i] = -1;
                continue;
            }
        } else if (blocked(to[i].tx, to[i].ty, lift, new_lift, height, move_flags, max_drop)) {
            costs[i] = -1;
            continue;
        }
        to[i].tz = static_cast<short>(new_lift);
        costs[i] = 1;
    }
}

uint16_t Tile_test_memo::memo_cell(int lift, bool blocked, int new_lift) {
    // A new lift the low byte cannot hold is tested again when asked.
    if (!blocked && (new_lift < 0 || new_lift >= static_cast<int>(blocked_mark)))
        return 0;
    return static_cast<uint16_t>(0x8000u | static_cast<unsigned>(lift) << 8 |
                                 (blocked ? blocked_mark : static_cast<unsigned>(new_lift)));
}

inline bool Tile_test_memo::tile_blocked(int x, int y, int lift, int &new_lift, int height,
                                         int move_flags, int max_drop) {
    // Map_chunk::is_blocked of a tile inside the world, with the cache of
    // the chunk asked last kept.
    const unsigned ux = static_cast<unsigned>(x), uy = static_cast<unsigned>(y);
    const int cx = static_cast<int>(ux / c_tiles_per_chunk);
    const int cy = static_cast<int>(uy / c_tiles_per_chunk);
    // Neighbouring tiles mostly share a chunk, so the lookup is skipped while it stays the same.
    // The starting -1 forces the first one.
    if (cx != cache_cx || cy != cache_cy) {
        cache = Game_singletons::gmap->get_chunk(cx, cy)->need_cache();
        cache_cx = cx;
        cache_cy = cy;
    }
    int nl = lift;
    const bool b =
        cache->is_blocked(height, lift, static_cast<int>(ux % c_tiles_per_chunk),
                          static_cast<int>(uy % c_tiles_per_chunk), nl, move_flags, max_drop, -1);
    new_lift = b ? lift : nl;
    return b;
}

// Tries the grid cell first and then the hash table, and asks the map only on a miss. A remembered
// blocked tile leaves new_lift untouched, so callers may read it only after a false result.
bool Tile_test_memo::test(int x, int y, int lift, int &new_lift, int height, int move_flags,
                          int max_drop) {
    x = near_wrap(x);
    y = near_wrap(y);
    if (x < 0 || x >= c_num_tiles || y < 0 || y >= c_num_tiles) {
        x = wrap_tile(x);
        y = wrap_tile(y);
    }
    Tile_position t(x, y, lift);
    // Lifts beyond the key's seven bits are tested without the memo.
    if (lift < 0 || lift > 127) {
        const bool b = Map_chunk::is_blocked(t, height, move_flags, max_drop);
        new_lift = t.tz;
        return b;
    }
    place_grid(x, y);
    uint16_t *cell = grid.get(x, y);
    if (cell && *cell == 0) {
        const bool b = tile_blocked(x, y, lift, new_lift, height, move_flags, max_drop);
        *cell = memo_cell(lift, b, new_lift);
        return b;
    }
    // The table is made on first need, with 1024 slots, so a search that stays in the grid with
    // one lift per tile does without it.
    if (keys.empty()) {
        keys.assign(size_t(1) << (32 - initial_shift), 0);
        lifts.assign(keys.size(), 0);
        shift = initial_shift;
    }
    const uint32_t key = memo_key(x, y, lift);
    const size_t mask = keys.size() - 1;
    size_t i = memo_slot(key, shift);
    // A taken slot sends the probe to the next one, round the end if need be. An empty slot always
    // turns up because the table is kept at most half full.
    for (; keys[i] != 0; i = (i + 1) & mask)
        if (keys[i] == key) {
            if (lifts[i] < 0)
                return true;
            new_lift = lifts[i];
            return false;
        }
    const bool b = Map_chunk::is_blocked(t, height, move_flags, max_drop);
    new_lift = t.tz;
    keys[i] = key;
    lifts[i] = static_cast<int8_t>(b ? -1 : t.tz);
    // With 1024 slots the 513th entry triggers the doubling.
    if (2 * ++used > keys.size())
        grow();
    return b;
}

void Tile_test_memo::grow() {
    std::vector<uint32_t> old_keys(keys.size() * 2, 0);
    std::vector<int8_t> old_lifts(keys.size() * 2, 0);
    // After the swaps the members hold the empty, doubled table and the locals hold the old
    // entries. The shift has to drop with the doubling, or the slots would use only half of it.
    old_keys.swap(keys);
    old_lifts.swap(lifts);
    shift--;
    const size_t mask = keys.size() - 1;
    for (size_t j = 0; j < old_keys.size(); j++)
        if (old_keys[j] != 0) {
            size_t i = memo_slot(old_keys[j], shift);
            // Keys are unique already, so finding an empty slot is enough.
            while (keys[i] != 0)
                i = (i + 1) & mask;
            keys[i] = old_keys[j];
            lifts[i] = old_lifts[j];
        }
}

bool Monster_pathfinder_client::reached_goal(const Tile_position &tile, const Tile_position &goal) {
    // Integer division drops the fraction, so lifts up to 4 apart in either direction pass and 5
    // does not.
    if ((tile.tz - goal.tz) / 5 != 0)
        return false;
    // The goal is reached when the creature's footprint overlaps the box by at least one tile;
    // merely touching does not count. A creature of 2 by 2 at (10, 10) covers 9 and 10 on both
    // axes.
    Rectangle a(tile.tx - x_tiles + 1, tile.ty - y_tiles + 1, x_tiles, y_tiles);
    const Rectangle &b = goal_box;
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
