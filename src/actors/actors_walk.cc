// Actors moving one tile at a time: the steps of the avatar and of the
// other characters, direct moves, stepping aside, and the walks that
// schedules and the party start.
#include <algorithm>
#include <cstdlib>

#include "actors/actions.h"
#include "actors/actors.h"
#include "actors/party.h"
#include "engine/gamewin.h"
#include "engine/modal_loops.h"
#include "map/gamemap.h"
#include "objects/chunkcache.h"
#include "objects/chunks.h"
#include "pathfinder/astar.h"
#include "pathfinder/zombie.h"
#include "schedules/schedule.h"

namespace {

// Facing bits of the eight directions (pose 0).
const int facing_frames[8] = {0, 0, 48, 48, 16, 16, 32, 32};
// Direction 0 is north and the numbers go clockwise, with y growing southwards: 2 is (1, 0) and 4
// is (0, 1). facing_frames uses the same index.
const int dir_dx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
const int dir_dy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

// Beyond this many tiles from the avatar an unseen NPC goes to sleep.
const int dormant_distance = 41;

// Party slots 0-9 close up to a standing leader at these offsets.
const int formation_dx[10] = {-1, 1, -2, 2, -3, 3, -4, 4, -5, 5};
const int formation_dy[10] = {1, -1, 2, -2, 3, -3, 4, -4, 5, -5};

bool in_world_tiles(const Tile_position &t) {
    return t.tx >= 0 && t.ty >= 0 && t.tx < c_num_tiles && t.ty < c_num_tiles;
}

// The signed difference a - b the short way round the world.
int short_delta(int a, int b) {
    // With N tiles across, tile 1 minus tile N-1 wraps to 2, and the other way round N-2 becomes
    // -2. Exactly half the world counts as negative.
    int d = wrap_tile(a - b);
    return d > c_num_tiles / 2 - 1 ? d - c_num_tiles : d;
}

bool far_from_avatar(Actor *actor) {
    // The avatar itself does not count as far, nor does anyone while there is no avatar. A
    // distance of exactly 41 is still near.
    Actor *av = Game_singletons::gwin->get_main_actor();
    return av && av != actor && av->get_tile().distance(actor->get_tile()) > dormant_distance;
}

// A walk along a searched path, going on now.
bool walks_searched_path(const Actor *actor) {
    Actor_action *act = actor->get_action();
    return actor->get_frame_time() != 0 && act && act->is_smart_walk();
}

// Hatches the eggs of the tile just entered.
void hatch_eggs_at(Actor *actor, Map_chunk *nlist, const Tile_position &t, int from_tx,
                   int from_ty) {
    Chunk_blocking_cache *cache = nlist->need_cache();
    // Tiles of the world are not negative.
    const unsigned tx = static_cast<unsigned>(t.tx), ty = static_cast<unsigned>(t.ty);
    unsigned bits = cache->get_egg_bits(static_cast<int>(tx % c_tiles_per_chunk),
                                        static_cast<int>(ty % c_tiles_per_chunk));
    // The tile left behind is passed along with the one entered, so callers must note it before
    // they move the actor.
    if (bits)
        cache->activate_eggs(actor, nlist, t.tx, t.ty, t.tz, from_tx, from_ty, bits, false);
}

// The chunk a step to t lands in, the tile's place in it, and whether the tile poisons.
Map_chunk *step_chunk(Actor *actor, const Tile_position &t, int &tx, int &ty, bool &poison) {
    // Tiles of the world are not negative.
    const unsigned ux = static_cast<unsigned>(t.tx), uy = static_cast<unsigned>(t.ty);
    // t must lie within the world, which both callers check first; a negative tile would become a
    // huge unsigned number. If a chunk had 16 tiles a side, tile 35 would be place 3 of chunk 2.
    tx = static_cast<int>(ux % c_tiles_per_chunk);
    ty = static_cast<int>(uy % c_tiles_per_chunk);
    Map_chunk *nlist = Game_singletons::gmap->get_chunk(static_cast<int>(ux / c_tiles_per_chunk),
                                                        static_cast<int>(uy / c_tiles_per_chunk));
    bool water;
    Actor::get_tile_info(actor, nlist, tx, ty, water, poison);
    return nlist;
}

} // namespace

// --- Walking frames ---

int Actor::next_walk_frame(int dir) {
    // The eight directions share four lists in pairs: 0 and 1 use the first, 2 and 3 the second,
    // the same pairs as in facing_frames.
    const unsigned char *list = walk_frames->frames[(dir / 2) & 3];
    int n = walk_frames->count;
    // Index 0 means that no walk has begun. The search goes down from the last entry to the one
    // with the present pose, and the increment below moves on to its successor. With no match it
    // ends at 0, and the walk starts at entry 1.
    if (walk_frame_index == 0) {
        // A walk begins at the frame the actor shows now.
        int pose = get_framenum() & 0xf, i = n - 1;
        while (i > 0 && (list[i] & 0xf) != pose)
            i--;
        walk_frame_index = i;
    }
    // Entry 0 stays out of the cycle: with a count of 3 the index runs 1, 2, 1, 2. The count must
    // be at least 2.
    if (++walk_frame_index >= n)
        walk_frame_index = 1;
    return list[walk_frame_index];
}

void Actor::back_walk_frame() {
    // Takes back one advance within the cycle. With 3 frames, index 1 goes back to 2 and not to 0,
    // which would mark a new walk.
    if (--walk_frame_index <= 0)
        walk_frame_index = walk_frames->count - 1;
}

void Actor::party_follow_step(int dir) {
    if (partyman)
        partyman->follow_leader_step(dir);
}

// --- Moving and stepping ---

void Actor::move_between_chunks(Map_chunk *olist, Map_chunk *nlist, int tx, int ty, int frame,
                                int lift) {
    // The old chunk lets go while the position is still the old one, and the new chunk takes the
    // actor once place, frame and lift are set. olist is null for an actor coming from off the
    // map.
    if (olist)
        olist->remove(this);
    set_shape_pos(tx, ty);
    // A negative frame or lift leaves the present value alone.
    if (frame >= 0) {
        set_frame(frame);
        clear_cached_frame();
    }
    if (lift >= 0)
        set_lift(lift);
    nlist->add(this);
}

// False tells the caller that the walk is not to go on, which is not the same as not having moved:
// an NPC put to sleep at the end has taken its step. Paralysis refuses the step but leaves the
// action in place, while the other failures stop it.
bool Npc_actor::take_step(const Tile_position &t, int frame) {
    if (get_flag(paralyzed))
        return false;
    if (!in_world_tiles(t)) {
        stop();
        return false;
    }
    Tile_position tile = t;
    int tx, ty;
    bool poison;
    Map_chunk *nlist = step_chunk(this, tile, tx, ty, poison);
    if (is_blocked(tile)) {
        // The schedule learns which tile was in the way before stop ends the walk.
        if (Schedule *sched = get_schedule())
            sched->set_blocked(tile);
        stop();
        if (!add_dirty_area() && get_party_id() < 0 && far_from_avatar(this))
            set_dormant();
        return false;
    }
    // Poison works at lift 0; an actor higher up passes over it unharmed.
    if (poison && tile.tz == 0)
        set_flag(poisoned);
    if (gwin->get_camera_actor() == this)
        gwin->scroll_if_needed(tile);
    // Marked here for the place being left and again after the move for the place entered.
    add_dirty_area();
    const Tile_position old = get_tile();
    move_between_chunks(get_chunk(), nlist, tx, ty, frame, tile.tz);
    hatch_eggs_at(this, nlist, tile, old.tx, old.ty);
    // Schedules 3 and 33 keep going out of sight. With another one, an NPC outside the party
    // sleeps once it is unseen and more than 41 tiles from the avatar.
    int sched = get_schedule_type();
    if (!add_dirty_area(true) && get_party_id() < 0 && far_from_avatar(this) && sched != 3 &&
        sched != 33) {
        stop();
        set_dormant();
        return false;
    }
    return true;
}

bool Main_actor::take_step(const Tile_position &t, int frame) {
    set_idle_time(0);
    // Like the other characters' step: nothing lies beyond the world.
    if (!in_world_tiles(t)) {
        stop();
        return false;
    }
    Tile_position tile = t;
    int tx, ty;
    bool poison;
    Map_chunk *nlist = step_chunk(this, tile, tx, ty, poison);
    if (is_blocked(tile)) {
        Game_object *block = Game_object::find_blocking(t);
        bool free = false;
        // What blocks the avatar is asked to make way, and the step fails only if the tile is
        // still blocked afterwards.
        if (block && block != this && block->move_aside(this, get_direction(block))) {
            tile = t;
            // move_aside can end in a swap that has already put the avatar on t, and then no
            // second check is needed. That check starts from t again, not from what the first one
            // left in tile.
            free = get_tile() == t || !is_blocked(tile);
        }
        if (!free) {
            stop();
            return false;
        }
    }
    if (poison && tile.tz == 0)
        set_flag(poisoned);
    if (gwin->get_camera_actor() == this)
        gwin->scroll_if_needed(tile);
    add_dirty_area();
    Map_chunk *olist = get_chunk();
    const Tile_position old = get_tile();
    // Noted now, since after the move these calls give the new chunk. An avatar that was on no
    // chunk passes -1, which makes on_chunk_change prepare all its surroundings.
    const int ocx = get_cx(), ocy = get_cy();
    move_between_chunks(olist, nlist, tx, ty, frame, tile.tz);
    add_dirty_area(true);
    if (olist != nlist)
        on_chunk_change(olist ? ocx : -1, olist ? ocy : -1, nlist->get_cx(), nlist->get_cy());
    // The roofs over the avatar and the dungeon it is in decide what the
    // window shows.
    gwin->set_ice_dungeon(nlist->get_quadrant_markers() == 15);
    int roof = nlist->get_lowest_blocked_above(tx, ty, tile.tz);
    int level = nlist->is_dungeon(tx, ty);
    // The roof height decides what is drawn above the avatar, so a change of it, or an arrival
    // from off the map, repaints the whole window. Under an unchanged roof a new dungeon level
    // does so only if the roof is at 30 or lower.
    if (roof != gwin->get_skip_above_actor() || !olist) {
        gwin->set_skip_above_actor(roof);
        gwin->set_in_dungeon(level);
        gwin->set_all_dirty();
    } else if (roof <= 30 && level != gwin->get_in_dungeon()) {
        gwin->set_in_dungeon(level);
        gwin->set_all_dirty();
    }
    // Eggs come last, when chunk, roof and dungeon state all fit the new tile.
    hatch_eggs_at(this, nlist, tile, old.tx, old.ty);
    return true;
}

// Does the chunk and roof bookkeeping of a step for a direct move, but hatches no eggs and does
// not mark the whole window dirty. If the move leaves the avatar on no chunk, it ends early.
void Main_actor::move(int newtx, int newty, int newlift) {
    Map_chunk *olist = get_chunk();
    const int ocx = get_cx(), ocy = get_cy();
    Actor::move(newtx, newty, newlift);
    Map_chunk *nlist = get_chunk();
    if (!nlist)
        return;
    if (nlist != olist)
        on_chunk_change(olist ? ocx : -1, olist ? ocy : -1, nlist->get_cx(), nlist->get_cy());
    gwin->set_ice_dungeon(nlist->get_quadrant_markers() == 15);
    int roof = nlist->get_lowest_blocked_above(get_tx(), get_ty(), get_lift());
    if (roof != gwin->get_skip_above_actor()) {
        gwin->set_skip_above_actor(roof);
        gwin->set_in_dungeon(nlist->is_dungeon(get_tx(), get_ty()));
    }
}

void Npc_actor::move(int newtx, int newty, int newlift) {
    bool was_off = !in_world();
    Actor::move(newtx, newty, newlift);
    // Woken when it is painted.
    if (was_off && in_world())
        set_dormant();
}

// Prepares the caches of up to 3 by 3 chunks around the avatar, cut off at the edge of the world.
// From chunk (5, 5) to (6, 5) it handles columns 6 and 7 in rows 4 to 6, six chunks in place of
// nine.
void Main_actor::on_chunk_change(int old_cx, int old_cy, int new_cx, int new_cy) {
    int x0 = std::max(new_cx - 1, 0), x1 = std::min(new_cx + 1, c_num_chunks - 1);
    int y0 = std::max(new_cy - 1, 0), y1 = std::min(new_cy + 1, c_num_chunks - 1);
    // One chunk on: the side the old range covered is ready already.
    if (old_cx >= 0) {
        if (new_cx == old_cx + 1)
            x0 = new_cx;
        else if (new_cx == old_cx - 1)
            x1 = new_cx;
        if (new_cy == old_cy + 1)
            y0 = new_cy;
        else if (new_cy == old_cy - 1)
            y1 = new_cy;
    }
    for (int cy = y0; cy <= y1; cy++)
        for (int cx = x0; cx <= x1; cx++)
            gmap->get_chunk(cx, cy)->need_cache();
    gwin->emulate_cache(old_cx, old_cy, new_cx, new_cy);
}

bool Actor::move_aside(Actor *for_actor, int dir) {
    const Tile_position cur = get_tile();
    Tile_position to(-1, -1, -1);
    int d = 0;
    for (; d < 8; d++) {
        // These two directions lie on the line between the actors. With dir 2 the loop skips 2 and
        // 6 and tries 0, 1, 3, 4, 5, 7; d keeps the one found, for the facing frame below.
        if (d == dir || d == (dir + 4) % 8)
            continue;
        Tile_position t = cur.moved(dir_dx[d], dir_dy[d]);
        if (!Map_chunk::is_blocked(t, 3, static_cast<int>(get_type_flags()), 1, -1)) {
            to = t;
            break;
        }
    }
    // With no free neighbour the two change places, so the actor that asked may find itself moved.
    if (to.tx < 0 || to.tz < 0)
        return swap_positions(this, for_actor);
    step(to, facing_frames[d]);
    // Success is judged by where the actor now stands, not by what the step returned; the height
    // is not compared.
    Tile_position now = get_tile();
    return now.tx == to.tx && now.ty == to.ty;
}

int Actor::get_rotated_frame(int quads) {
    // Facing bits of north, east, south and west, and back.
    static const int bits[4] = {0x00, 0x30, 0x10, 0x20};
    static const int index_of[4] = {0, 2, 3, 1}; // by bits 4-5
    int f = get_framenum();
    // Bits 4-5 become a quarter turn counted clockwise from north, and the added 4 allows negative
    // turns. Frame 0x12 faces south, index 2; one turn gives 3, west, and so 0x22. One turn back
    // from north also gives west.
    int facing = (index_of[(f >> 4) & 3] + quads % 4 + 4) % 4;
    return (f & ~0x30) | bits[facing];
}

Tile_position Actor::destination() const {
    Tile_position dest;
    Actor_action *act = get_action();
    if (act && act->get_dest(dest))
        return dest;
    return get_tile();
}

// --- Walks ---

void Actor::walk_to_tile(const Tile_position &dest, int speed, int delay, int maxblk) {
    // maxblk counts for a new action only; an action already there is asked to plan the walk
    // itself.
    if (!get_action())
        replace_action(new Path_walking_actor_action(new Zombie, maxblk));
    // The plan may come to nothing, which leaves the actor without an action; frame_time 0 then
    // marks it as standing.
    replace_action(get_action()->plan_walk_to(this, get_tile(), dest, 0));
    if (get_action())
        start(speed, delay);
    else
        frame_time = 0;
}

bool Actor::walk_path_to_tile(const Tile_position &src, const Tile_position &dest, int speed,
                              int delay, int dist, int maxblk) {
    auto *walk = new Path_walking_actor_action(new Astar, maxblk);
    // Installed before planning, so that the actor already holds it. The next call puts in what
    // the plan returned, which is null if no path was found.
    replace_action(walk);
    replace_action(walk->plan_walk_to(this, src, dest, dist));
    if (get_action()) {
        start(speed, delay);
        return true;
    }
    frame_time = 0;
    return false;
}

bool Actor::walk_next_to(Game_object *obj, bool wait, int wait_arg) {
    Tile_position spot = Map_chunk::find_spot(obj->get_tile(), 8, get_shapenum(), get_framenum());
    if (spot.tx == -1)
        return false;
    // From the actor's tile when it is in view, else from off the screen.
    Tile_position src = get_tile();
    int w = (gwin->get_width() + 7) / c_tilesize, h = (gwin->get_height() + 7) / c_tilesize;
    // Each level of lift shifts the tile by half a tile up and left. Wrapping turns a tile left of
    // or above the window into a very large number, so the one comparison below catches both
    // sides.
    int vx = wrap_tile(src.tx - src.tz / 2 - gwin->get_scrolltx());
    int vy = wrap_tile(src.ty - src.tz / 2 - gwin->get_scrollty());
    if (vx >= w || vy >= h)
        src = Tile_position(-1, -1, -1);
    auto walk = std::make_unique<Path_walking_actor_action>(nullptr, 3);
    // Planned while the new action is still held apart, so a failure leaves the present action
    // running.
    if (!walk->plan_walk_to(this, src, spot, 0))
        return false;
    replace_action(walk.release());
    start(gwin->get_frame_delay() / 2, 0);
    if (wait)
        wait_until_actor_arrives(this, spot, wait_arg);
    return true;
}

// Picks a goal near the leader and starts towards it, or leaves things alone when the follower is
// close enough or already on a good path. A moving leader is followed to where it is going, a
// standing one to a slot around it.
void Actor::follow(Actor *leader) {
    if (get_flag(dead))
        return;
    const Tile_position pos = get_tile();
    const Tile_position lpos = leader->get_tile();
    const bool leader_moving = leader->get_frame_time() != 0;
    Tile_position goal;
    int close;
    if (leader_moving) {
        Tile_position dest = leader->destination();
        // Higher party slots keep a wider gap: ids 0 to 2 keep 2 tiles, 3 to 5 keep 3. With a gap
        // of 2 and a target of 10, a follower at 20 aims for 12, and one at 11 stays on 11.
        close = get_party_id() / 3 + 2;
        auto axis = [close](int own, int to) {
            int d = short_delta(own, to);
            if (std::abs(d) <= close)
                return own;
            return wrap_tile(to + (d > 0 ? close : -close));
        };
        goal = Tile_position(axis(pos.tx, dest.tx), axis(pos.ty, dest.ty), dest.tz);
    } else {
        if (gwin->get_walk_in_formation() && pos.distance(lpos) <= 6)
            return;
        int slot = get_party_id();
        int dx = slot >= 0 && slot < 10 ? formation_dx[slot] : 0;
        int dy = slot >= 0 && slot < 10 ? formation_dy[slot] : 0;
        // Adds -1, 0 or 1, so slot 0 with its offset (-1, 1) ends up between -2 and 0 across and
        // between 0 and 2 down.
        dx += 1 - std::rand() % 3;
        dy += 1 - std::rand() % 3;
        goal = lpos.moved(dx, dy);
        close = 1;
    }
    if (walks_searched_path(this)) {
        // A searched path is kept unless the leader stands and the new goal is more than 5 tiles
        // from where the path ends.
        if (leader_moving || destination().distance(goal) <= 5)
            return;
    }
    int dist = pos.distance(goal);
    if (dist < close) {
        if (!leader_moving)
            stop();
        return;
    }
    int lead = lpos.distance(goal);
    int speed = leader_moving ? leader->get_frame_time() : 100;
    // A follower nearer to the goal than a standing leader waits first: dist 1 and lead 3 give
    // 300. speed is a time per step, so less is faster, and one lagging by more than 4 tiles goes
    // from 100 to 80.
    int delay = !leader_moving && dist < lead ? (lead - dist) * 100 + 100 : 0;
    if (dist - lead > 4)
        speed -= 20;
    int w = (gwin->get_width() + 7) / c_tilesize;
    // Half as much again as the window's width: 40 tiles become 60. A party member farther off
    // than that first tries to walk in and is otherwise set down beside the leader, unless the
    // leader is on a searched path.
    w += w / 2;
    if (lpos.distance(pos) > w && get_party_id() >= 0 && !walks_searched_path(leader)) {
        // Far behind: catch up at once.
        if (walk_next_to(leader, false, 0))
            return;
        Tile_position spot = Map_chunk::find_spot_near_object(lpos, 2, this);
        if (spot.tx != -1) {
            move(spot.tx, spot.ty, spot.tz);
            if (std::rand() % 2)
                say_from_range(2813, 2815);
            gwin->paint();
            return;
        }
    }
    walk_to_tile(goal, speed, delay, 0);
}

void Actor::reset_to_standing() {
    idle_time = 0;
    int frame = get_framenum() & 0xff;
    // These frames are left as they are, and so are actors that are dead, asleep or not following
    // the avatar.
    if (frame == 0 || frame == 10 || frame == lying_frame || get_flag(dead) ||
        schedule_type != follow_avatar_schedule || get_flag(asleep))
        return;
    // Keeps the facing bits and drops the pose: 0x21 becomes 0x20.
    change_frame(frame & 0x30);
}
