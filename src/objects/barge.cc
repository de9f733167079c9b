/*
 * Moves a rectangle of tiles over the map together with the objects standing on it. Riders are
 * gathered from the chunks under the footprint into a list of handles, trimmed before a move or
 * turn and dropped by done(). travel_to_tile() lays a path, turns the barge and queues it;
 * handle_event() then takes steps until the path ends, a step fails or another barge is the moving
 * one. A move or turn takes every rider off the map before it places any again. Coordinates wrap
 * round the world, and a position names the south-east tile.
 */
#include "objects/barge.h"

#include <algorithm>

#include "actors/actors.h"
#include "base/dir.h"
#include "engine/game.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "map/gamemap.h"
#include "objects/chunkcache.h"
#include "objects/chunks.h"
#include "objects/chunkter.h"
#include "pathfinder/zombie.h"
#include "shapes/shapeinf.h"

namespace {

// Riders with a part in how the vehicle behaves.
const int c_shape_stop_control = 251;  // used when a boat stops being steered
const int c_shape_fixed_heading = 504; // second part: the vehicle never turns
const int c_shape_wide_rider = 215;    // second part: the vehicle is 20 tiles long
const int c_shape_cycle4 = 774;        // turns through 4 frames per step
const int c_shape_cycle16 = 796;       // turns through 4 of 16 frames per step

const int barge_height = 4;

// The signed distance from a to b the short way round the world.
int wrapped_step(int from, int to) {
    // Half the world or more is shorter the other way: from tile 1 to c_num_tiles - 1, wrap_tile()
    // gives c_num_tiles - 2, which becomes -2.
    int d = wrap_tile(to - from);
    return d >= c_num_tiles / 2 ? d - c_num_tiles : d;
}

// A done() under way, or a barge going: no rider's script starts.
int done_depth = 0;

} // namespace

Barge_object::Barge_object(int shapenum, int framenum, unsigned tilex, unsigned tiley, unsigned lft,
                           int xt, int yt, int d)
    : Container_game_object(shapenum, framenum, tilex, tiley, lft),
      xtiles(static_cast<unsigned char>(xt)), ytiles(static_cast<unsigned char>(yt)),
      dir(static_cast<unsigned char>(d & 3)) {}

Barge_object::~Barge_object() {
    // The window's teardown may have ended the queue before the world.
    Time_sensitive_queue *tq = gwin ? gwin->get_tqueue() : nullptr;
    if (tq)
        tq->remove_all(this);
    if (gwin && gwin->get_moving_barge() == this) {
        // With done_depth raised, a done() reached from this call only clears the riders, so no
        // rider's script runs for a barge being destroyed.
        done_depth++;
        gwin->set_moving_barge(nullptr);
        done_depth--;
    }
}

Object_vector Barge_object::get_riders() const {
    Object_vector v;
    for (const Object_handle<> &h : riders)
        if (Game_object *obj = h.get())
            v.push_back(obj);
    return v;
}

Rectangle Barge_object::get_tile_footprint() const {
    Tile_position t = get_tile();
    return Rectangle(wrap_tile(t.tx - xtiles + 1), wrap_tile(t.ty - ytiles + 1), xtiles, ytiles);
}

// Wrapping the difference lets one comparison check both sides: a tile just west of the corner
// wraps to c_num_tiles - 1, far beyond the width, and a footprint across the world's edge still
// counts on from its corner.
bool Barge_object::in_footprint(const Tile_position &t) const {
    Rectangle fp = get_tile_footprint();
    return wrap_tile(t.tx - fp.x) < fp.w && wrap_tile(t.ty - fp.y) < fp.h;
}

// A barge of 6 by 4 tiles at (103, 102) covers x 98 to 103 and y 99 to 102, and its centre is
// (100, 100).
void Barge_object::set_centre() {
    Tile_position t = get_tile();
    centre = t.moved(-xtiles / 2, -ytiles / 2);
}

// Off the map this empties the list without setting gathered, so a barge not gathered yet is
// gathered once it is on the map.
void Barge_object::collect_riders() {
    riders.clear();
    if (!in_world())
        return;
    fixed_heading = false;
    const bool second_part = Quarn_Game == SECOND_GAME_PART;
    const int lift = get_lift();
    // The footprint as it was when the walk began: a rider may widen it.
    const Rectangle fp = get_tile_footprint();
    auto inside = [&fp](const Tile_position &t) {
        return wrap_tile(t.tx - fp.x) < fp.w && wrap_tile(t.ty - fp.y) < fp.h;
    };
    // Chunks are walked on coordinates unwrapped from the footprint's corner.
    const int cx0 = fp.x / c_tiles_per_chunk, cx1 = (fp.x + fp.w - 1) / c_tiles_per_chunk;
    const int cy0 = fp.y / c_tiles_per_chunk, cy1 = (fp.y + fp.h - 1) / c_tiles_per_chunk;
    for (int ccy = cy0; ccy <= cy1 && fp.w > 0; ccy++)
        for (int ccx = cx0; ccx <= cx1; ccx++) {
            Map_chunk *chunk = gmap->get_chunk(ccx % c_num_chunks, ccy % c_num_chunks);
            Object_iterator next(chunk->get_objects());
            while (Game_object *obj = next.get_next()) {
                if (obj == this || obj->is_egg() || obj->get_owner() == this)
                    continue;
                Tile_position t = obj->get_tile();
                if (!inside(t))
                    continue;
                const Shape_info &info = obj->get_info();
                const int l = t.tz;
                // A rider may start one lift below the barge if its top rises above the barge's
                // lift: with the barge at lift 2, an object at lift 1 needs a height of at least
                // 2.
                if (l < lift - 1 || l + info.get_3d_height() <= lift)
                    continue;
                // Barge parts ride however high they stand, other objects only up to four lifts
                // above the barge.
                if (!info.is_barge_part() && l >= lift + 5)
                    continue;
                riders.emplace_back(obj);
                if (second_part && obj->get_shapenum() == c_shape_fixed_heading)
                    fixed_heading = true;
                if (second_part && obj->get_shapenum() == c_shape_wide_rider)
                    xtiles = 20;
            }
        }
    set_centre();
    // Decided once, from the terrain under the centre, and kept until a step above lift 9 sets it
    // to 0.
    if (boat == -1) {
        Map_chunk *chunk =
            gmap->get_chunk(centre.tx / c_tiles_per_chunk, centre.ty / c_tiles_per_chunk);
        Chunk_terrain *ter = chunk->get_terrain();
        boat =
            ter && ter->get_flat_ref(centre.tx % c_tiles_per_chunk, centre.ty % c_tiles_per_chunk)
                        .get_info()
                        .is_water()
                ? 1
                : 0;
    }
    gathered = true;
}

// Must run before the barge itself moves, since riders are tested against the present footprint.
// Afterwards each handle left has an object, which move() and rotate() rely on.
void Barge_object::keep_riders_aboard() {
    riders.erase(std::remove_if(riders.begin(), riders.end(),
                                [this](const Object_handle<> &h) {
                                    Game_object *obj = h.get();
                                    return !obj || !obj->in_world() || obj->get_owner() ||
                                           !in_footprint(obj->get_tile());
                                }),
                 riders.end());
}

void Barge_object::done() {
    gathered = false;
    if (done_depth > 0 || boat != 1) {
        riders.clear();
        return;
    }
    keep_riders_aboard();
    Game_object *control = nullptr;
    for (const Object_handle<> &h : riders)
        if (Game_object *obj = h.get();
            obj->get_shapenum() == c_shape_stop_control && !(obj->get_framenum() & 4)) {
            control = obj;
            break;
        }
    riders.clear();
    if (control) {
        // A done() called again from inside the script finds the depth raised and starts no second
        // script.
        done_depth++;
        control->activate(1);
        done_depth--;
    }
}

void Barge_object::add_dirty_area() {
    if (!gwin)
        return;
    int x, y;
    gwin->get_shape_location(this, x, y);
    Rectangle r;
    // The margin is 28 pixels along the heading and 10 across it: 6 tiles wide and facing east,
    // the area starts at x - 76 and is 104 pixels wide, ending at x + 28.
    if (dir & 1)
        r = Rectangle(x - 8 * xtiles - 28, y - 8 * ytiles - 10, 8 * xtiles + 56, 8 * ytiles + 20);
    else
        r = Rectangle(x - 8 * xtiles - 10, y - 8 * ytiles - 28, 8 * xtiles + 20, 8 * ytiles + 56);
    gwin->add_dirty(r);
}

void Barge_object::place_riders(const std::vector<Placed> &placed) {
    set_centre();
    for (const Placed &p : placed)
        p.obj->move(p.pos.tx, p.pos.ty, p.pos.tz);
    gwin->scroll_if_needed(centre);
}

// A target outside the world leaves barge and riders untouched. Gathering, trimming and marking
// the old area all go by the old place, so they come before the barge's own move.
void Barge_object::move(int newtx, int newty, int newlift) {
    if (newtx < 0 || newtx >= c_num_tiles || newty < 0 || newty >= c_num_tiles)
        return;
    if (!gathered)
        collect_riders();
    add_dirty_area();
    const bool was_in_world = in_world();
    const Tile_position old = get_tile();
    keep_riders_aboard();
    Container_game_object::move(newtx, newty, newlift);
    if (!was_in_world)
        return; // nothing can ride a barge that was off the map
    // These are plain differences: from tx c_num_tiles - 1 to 0, dx is 1 - c_num_tiles, and
    // wrapping each rider's sum turns that into one tile east.
    const int dx = newtx - old.tx, dy = newty - old.ty, dz = newlift - old.tz;
    std::vector<Placed> placed;
    placed.reserve(riders.size());
    for (const Object_handle<> &h : riders) {
        Game_object *obj = h.get();
        Tile_position t = obj->get_tile();
        Tile_position to(wrap_tile(t.tx + dx), wrap_tile(t.ty + dy), std::max(0, t.tz + dz));
        obj->remove_this(true);
        int frnum = obj->get_framenum();
        // Bit 0x20 is kept while the low bits cycle: frame 0x23 becomes 0x20 here, and in the
        // 16-frame case 13 becomes 1.
        if (obj->get_shapenum() == c_shape_cycle4)
            obj->set_frame((frnum & 0x20) | ((frnum + 1) & 3));
        else if (obj->get_shapenum() == c_shape_cycle16)
            obj->set_frame((frnum & 0x20) | ((frnum + 4) & 15));
        placed.push_back({obj, to});
    }
    place_riders(placed);
}

void Barge_object::paint() {
    if (gwin->get_paint_eggs())
        Container_game_object::paint();
}

bool Barge_object::add(Game_object *obj, bool, bool) {
    riders.emplace_back(obj);
    return false;
}

void Barge_object::remove(Game_object *obj) {
    obj->set_owner(nullptr);
    obj->remove_this(true);
}

bool Barge_object::step(Tile_position t, int) {
    // A barge taken off the map stays off it.
    if (!in_world())
        return false;
    if (!gathered)
        collect_riders();
    const Tile_position cur = get_tile();
    int flags;
    // Above lift 9 the barge flies, and boat becomes 0, so once down again it moves as a land
    // vehicle.
    if (cur.tz > 9) {
        boat = 0;
        flags = move_fly | move_keep_lift;
    } else if (boat == 1) {
        // In this one square of the second part's map a boat may cross walkable ground as well as
        // water.
        const bool both = Quarn_Game == SECOND_GAME_PART && get_cx() / c_chunks_per_schunk == 8 &&
                          get_cy() / c_chunks_per_schunk == 9;
        flags = both ? move_walk | move_swim : move_swim;
    } else {
        flags = move_walk;
    }
    if (Map_chunk::is_footprint_blocked(xtiles, ytiles, barge_height, cur, t, flags, 0, 0))
        return false;
    move(t.tx, t.ty, t.tz);
    // The move may have carried the barge into another chunk, so chunk and cache are looked up
    // only now.
    Map_chunk *chunk = get_chunk();
    Game_object *avatar = gwin->get_main_actor();
    if (!chunk || !avatar)
        return true;
    Chunk_blocking_cache *cache = chunk->need_cache();
    const Tile_position now = get_tile();
    unsigned eggbits = cache->get_egg_bits(get_tx(), get_ty());
    if (eggbits)
        cache->activate_eggs(avatar, chunk, now.tx, now.ty, now.tz, cur.tx, cur.ty, eggbits, false);
    return true;
}

// Expects the riders trimmed and the centre current, as ready_to_turn() and turn_around() leave
// them. Riders are put back last, when the barge has its new place, extents and direction.
void Barge_object::rotate(int quads, Tile_position newpos) {
    const int cx = centre.tx, cy = centre.ty;
    std::vector<Placed> placed;
    placed.reserve(riders.size());
    for (const Object_handle<> &h : riders) {
        Game_object *obj = h.get();
        Tile_position t = obj->get_tile();
        const Shape_info &info = obj->get_info();
        const int xr = t.tx, yr = t.ty;
        // The formulas need the extents of the old frame, so these are read before set_frame()
        // changes it.
        const int xe = info.get_3d_xtiles(obj->get_framenum());
        const int ye = info.get_3d_ytiles(obj->get_framenum());
        int nx, ny;
        // A turn makes another corner the south-east one, hence the added extent. About the centre
        // (100, 100), a rider of 1 by 2 tiles at (103, 98) goes to (104, 103) clockwise, (98, 98)
        // counter-clockwise and (98, 104) for a half turn.
        if (quads == 1) {
            nx = ye + cx + cy - yr;
            ny = cy + xr - cx;
        } else if (quads == 3) {
            nx = cx + yr - cy;
            ny = xe + cx + cy - xr;
        } else {
            nx = xe + 2 * cx - xr;
            ny = ye + 2 * cy - yr;
        }
        int frnum = obj->get_rotated_frame(quads);
        obj->remove_this(true);
        obj->set_frame(frnum);
        placed.push_back({obj, Tile_position(wrap_tile(nx), wrap_tile(ny), t.tz)});
    }
    Container_game_object::move(newpos.tx, newpos.ty, get_lift());
    if (quads & 1)
        std::swap(xtiles, ytiles);
    dir = static_cast<unsigned char>((dir + quads) % 4);
    place_riders(placed);
}

bool Barge_object::ready_to_turn() {
    if (!in_world())
        return false;
    if (!gathered)
        collect_riders();
    keep_riders_aboard();
    set_centre();
    add_dirty_area();
    return true;
}

bool Barge_object::turn_right() {
    if (!ready_to_turn())
        return false;
    const Tile_position t = get_tile();
    // The rider's formula from rotate(), applied to the barge: 6 by 4 tiles at (103, 102) about
    // (100, 100) go to (102, 103) as 4 by 6 and keep that centre.
    Tile_position newpos(wrap_tile(ytiles + centre.tx + centre.ty - t.ty),
                         wrap_tile(centre.ty + t.tx - centre.tx), t.tz);
    if (!has_room_to_turn(newpos))
        return false;
    rotate(1, newpos);
    return true;
}

bool Barge_object::turn_left() {
    if (!ready_to_turn())
        return false;
    const Tile_position t = get_tile();
    Tile_position newpos(wrap_tile(centre.tx + t.ty - centre.ty),
                         wrap_tile(xtiles + centre.tx + centre.ty - t.tx), t.tz);
    if (!has_room_to_turn(newpos))
        return false;
    rotate(3, newpos);
    return true;
}

void Barge_object::turn_around() {
    if (!in_world())
        return;
    if (!gathered)
        collect_riders();
    keep_riders_aboard();
    set_centre();
    add_dirty_area();
    const Tile_position t = get_tile();
    // A half turn keeps the extents, and even ones give the same tile back: 6 + 200 - 103 = 103.
    Tile_position newpos(wrap_tile(xtiles + 2 * centre.tx - t.tx),
                         wrap_tile(ytiles + 2 * centre.ty - t.ty), t.tz);
    rotate(2, newpos);
}

// Tests only the tiles a quarter turn would newly enter, since the barge's own parts and riders
// stand on the present ones. For 6 by 4 tiles at (103, 102) turning right, that is the rows y 98
// and y 103 over x 99 to 102; both side columns come out with negative width and count as free.
bool Barge_object::has_room_to_turn(Tile_position newpos) {
    const Tile_position t = get_tile();
    const int lift = t.tz;
    // Both rectangles on coordinates unwrapped around the barge.
    const int curx = t.tx - xtiles + 1, cury = t.ty - ytiles + 1;
    const int curx1 = t.tx + 1, cury1 = t.ty + 1; // exclusive
    const int nw = ytiles, nh = xtiles;
    const int nx = t.tx + wrapped_step(t.tx, newpos.tx) - nw + 1;
    const int ny = t.ty + wrapped_step(t.ty, newpos.ty) - nh + 1;
    const int nx1 = nx + nw, ny1 = ny + nh;
    const int flags = lift < 10 ? move_walk | move_swim : move_fly | move_keep_lift;
    auto free = [&](int x, int y, int w, int h) {
        if (w <= 0 || h <= 0)
            return true;
        int new_lift;
        if (Map_chunk::is_volume_blocked(barge_height, lift, x, y, w, h, new_lift, flags, 0, -1))
            return false;
        // Ground that would raise or lower the barge counts as no room.
        return new_lift == lift;
    };
    const int mid0 = std::max(ny, cury), mid1 = std::min(ny1, cury1);
    return free(nx, ny, nw, cury - ny) &&               // rows above
           free(nx, cury1, nw, ny1 - cury1) &&          // rows below
           free(nx, mid0, curx - nx, mid1 - mid0) &&    // columns to the left
           free(curx1, mid0, nx1 - curx1, mid1 - mid0); // columns to the right
}

void Barge_object::face_direction(int d) {
    // Halving rounds a diagonal down, 7 to 3, and adding 4 keeps the remainder from going
    // negative: facing east (1) with d 0 gives 3, a single turn left. A turn without room leaves
    // the heading as it was.
    switch ((d / 2 - dir + 4) % 4) {
        case 1:
            turn_right();
            break;
        case 2:
            turn_around();
            break;
        case 3:
            turn_left();
            break;
        default:
            break;
    }
}

bool Barge_object::travel_to_tile(Tile_position dest, int spd) {
    if (!path)
        path = std::make_unique<Zombie>();
    Tile_position cur = get_tile();
    if (!path->start_path(cur, dest, nullptr)) {
        speed = 0;
        return false;
    }
    speed = spd;
    // North is toward smaller y, so the y step is taken from the destination back to the barge.
    const int d =
        direction4_from_delta(wrapped_step(dest.ty, cur.ty), wrapped_step(cur.tx, dest.tx));
    if (!fixed_heading) {
        face_direction(d);
        // A turn moves the barge's corner: the line starts where it is now.
        Tile_position turned = get_tile();
        if (turned != cur && !path->start_path(turned, dest, nullptr)) {
            speed = 0;
            return false;
        }
    }
    Time_sensitive_queue *tq = gwin->get_tqueue();
    // An event already queued carries on with the new path and speed; a second one would double
    // the pace.
    if (!in_queue() && tq)
        tq->add(Ticks::now(), this, 0);
    return true;
}

void Barge_object::handle_event(uint32_t curtime, intptr_t udata) {
    const bool first = first_step;
    first_step = false;
    if (!path || !speed || gwin->get_moving_barge() != this)
        return;
    for (int i = 0; i < (first ? 1 : 2); i++) {
        Tile_position t;
        bool last = false;
        // An egg hatched by the step before may have ended the steering.
        if (gwin->get_moving_barge() != this || !path->next_tile(t, last) || !step(t, -1)) {
            // Nothing is queued again on this way out, so travel rests until travel_to_tile()
            // starts it anew.
            speed = 0;
            return;
        }
    }
    Time_sensitive_queue *tq = gwin->get_tqueue();
    if (tq)
        tq->add(curtime + static_cast<uint32_t>(speed), this, udata);
}

bool Barge_object::okay_to_land() {
    Rectangle fp = get_tile_footprint();
    const int lift = get_lift();
    for (int y = fp.y; y < fp.y + fp.h; y++)
        for (int x = fp.x; x < fp.x + fp.w; x++) {
            // Only the corner comes wrapped; x and y may run past the world's edge.
            int tx = wrap_tile(x), ty = wrap_tile(y);
            Chunk_blocking_cache *cache =
                gmap->get_chunk(tx / c_tiles_per_chunk, ty / c_tiles_per_chunk)->need_cache();
            if (cache->get_highest_blocked(lift, tx % c_tiles_per_chunk, ty % c_tiles_per_chunk) >=
                0)
                return false;
        }
    return true;
}
