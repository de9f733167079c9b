/*
 * Creates the live monsters, keeps them on one linked list that owns them, and carries out their
 * steps. A monster is made as a plain, slime or quaking one by its shape; placing it with move
 * lists it, and removing or destroying it unlinks it. The step methods share monster_step, which
 * tests the target tile, moves the monster and makes it dormant when it is blocked out of view or
 * far from the camera. Slimes add frames that follow their neighbours and leave trails; quaking
 * monsters queue earthquakes as they walk.
 */
#include "actors/monsters.h"

#include <cstdlib>

#include "cheats/cheat.h"
#include "effects/earthquake.h"
#include "engine/game.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "engine/tqueue.h"
#include "map/gamemap.h"
#include "objects/animate.h"
#include "objects/chunks.h"
#include "objects/iregobj.h"
#include "schedules/schedule.h"
#include "shapes/monsters.h"
#include "shapes/shapeinf.h"
#include "shapes/shapeman.h"
#include "shapes/weaponinf.h"

Monster_actor *Monster_actor::list_head = nullptr;

namespace {

// The frame of the gold coins (shape 377) a monster is made with.
int coin_frame_for(int monster_shape) {
    // Pairs of monster shape and coin frame: shape 498 gets frame 10. A shape not listed gets a
    // random frame from 0 to 31.
    static const int table[][2] = {{498, 10}, {500, 9}, {502, 14}, {509, 12},
                                   {811, 9},  {970, 8}, {727, 23}, {329, 11}};
    for (const auto &e : table)
        if (e[0] == monster_shape)
            return e[1];
    return std::rand() % 32;
}

// Callers use the result without a null check, so the default record has to exist for shapes that
// have no monster data.
const Monster_data *monster_data_of(int shape) {
    const Monster_data *m = Actor::info_of(shape).get_monster_info();
    return m ? m : Monster_data::get_default();
}

} // namespace

Monster_actor::Monster_actor(const std::string &nm, int shapenum, int num, int uc)
    : Npc_actor(nm, shapenum, num, uc) {
    // The range test comes before info_of, so a negative or too large shape number simply gets no
    // animator.
    Shape_manager *sm = Shape_manager::get_instance();
    if (sm && shapenum >= 0 && shapenum < sm->get_shapes().get_info_table().size() &&
        (info_of(shapenum).get_tfa(0) & (1 << 2)))
        animator = Animator::create(this);
}

Monster_actor::~Monster_actor() {
    animator.reset();
    // Does nothing for a monster already unlinked, so deleting after remove_this is fine.
    chain_remove();
    if (gwin) {
        // Nothing may keep the pointer: the queue and the proximity checks.
        Time_sensitive_queue *tq = gwin->get_tqueue();
        if (tq)
            tq->remove_all(this);
        gwin->remove_nearby_npc(this);
    }
}

std::unique_ptr<Monster_actor> Monster_actor::make_for_shape(int shape) {
    if (shape == Slime_actor::slime_shape)
        return std::make_unique<Slime_actor>("", shape, -1, shape);
    // Shape 380 quakes in the first game part only; elsewhere it is a plain monster.
    if (shape == 501 || (shape == 380 && Quarn_Game == FIRST_GAME_PART))
        return std::make_unique<Quaking_actor>("", shape, -1, shape);
    return std::make_unique<Monster_actor>("", shape, -1, shape);
}

Monster_actor *Monster_actor::spawn(int shape, const Tile_position &tile, int sched_type,
                                    int alignment, bool temporary, bool equip) {
    const Monster_data *inf = monster_data_of(shape);
    std::unique_ptr<Monster_actor> made = make_for_shape(shape);
    Monster_actor *m = made.get();
    // An alignment of 0 means the one from the monster's data.
    m->set_alignment(alignment != 0 ? alignment : inf->get_alignment());
    m->set_type_flags(m->get_type_flags() | inf->get_type_flags());
    m->set_property(strength, inf->get_strength());
    // Health starts at the strength value, so a new monster is at full strength.
    m->set_property(health, inf->get_strength());
    m->set_property(dexterity, inf->get_dexterity());
    m->set_property(intelligence, inf->get_intelligence());
    m->set_property(combat, inf->get_combat());
    if (temporary)
        m->set_flag(is_temporary);
    // The list owns every monster: one not placed yet is listed too, so
    // that the world reset still frees it.
    if (tile.tx >= 0)
        m->move(tile.tx, tile.ty, tile.tz);
    else
        m->chain_add();
    // Given up only now that the list holds the monster: an exception before this point still
    // frees it, and the destructor unlinks it.
    made.release();
    // Equipment numbers count from 1, so 0 means none.
    const int n = inf->get_equip_num();
    if (equip && n >= 1 && n <= Monster_data::get_equip_count())
        if (const Equip_record *rec = Monster_data::get_equip(n))
            for (const Equip_element &e : rec->elements) {
                // The roll is 1 to 100: a probability of 30 passes on rolls 1 to 30, 100 passes
                // every time and 0 never does.
                if (e.shapenum == 0 || e.probability < 1 + std::rand() % 100)
                    continue;
                int frame = e.shapenum == 377 ? coin_frame_for(shape) : 0;
                m->create_quantity(e.quantity, e.shapenum, c_any, frame, temporary);
            }
    m->set_schedule_type(sched_type < 0 ? loiter_schedule : sched_type);
    return m;
}

void Monster_actor::chain_add() {
    // Either a previous link or being the head proves it is listed, so repeated calls are
    // harmless. A new monster goes in front: adding C to A, B gives C, A, B.
    if (prev || list_head == this)
        return;
    next = list_head;
    if (next)
        next->prev = this;
    list_head = this;
}

void Monster_actor::chain_remove() {
    if (list_head == this)
        list_head = next;
    if (next)
        next->prev = prev;
    if (prev)
        prev->next = next;
    // Cleared links are what lets chain_add see the monster as unlisted and take it again.
    next = prev = nullptr;
}

void Monster_actor::delete_all() {
    // The loop ends only because the destructor moves list_head on to the next monster.
    while (list_head)
        delete list_head; // unlinks itself
}

void Monster_actor::move(int newtx, int newty, int newlift) {
    Npc_actor::move(newtx, newty, newlift);
    // Relists a monster that was taken off with keep, or unlinked during the base move.
    chain_add();
}

void Monster_actor::remove_this(bool keep) {
    chain_remove();
    // The base class is told to keep the object in both cases, because the deletion is done here,
    // after the cheat code has been told. With keep, the monster is off the list and delete_all no
    // longer reaches it until a move lists it again.
    Npc_actor::remove_this(true);
    if (!keep) {
        cheat.on_object_removed(this);
        delete this;
    }
}

void Monster_actor::paint() {
    if (animator && !animator->is_animating())
        animator->start_animation();
    Npc_actor::paint();
}

bool Monster_actor::add(Game_object *obj, bool, bool combine) {
    // The caller's second argument is ignored; both attempts pass true. What the NPC's own slots
    // refuse is offered to the plain container.
    if (Npc_actor::add(obj, true, combine))
        return true;
    return Container_game_object::add(obj, true, combine);
}

int Monster_actor::total_armour() {
    return Npc_actor::total_armour() + monster_data_of(get_shapenum())->get_armour();
}

// Tries the weapon in hand, then the monster's own shape as a weapon, then the bare points of its
// monster data. A null result therefore still comes with valid points, and with shape 0.
const Weapon_data *Monster_actor::best_hand_weapon(int &points, int &shape) {
    int shape_in_hand = shape;
    if (const Weapon_data *w = Npc_actor::best_hand_weapon(points, shape_in_hand)) {
        shape = shape_in_hand;
        return w;
    }
    if (const Weapon_data *own = info_of(get_shapenum()).get_weapon_info()) {
        points = own->get_damage();
        shape = get_shapenum();
        return own;
    }
    points = monster_data_of(get_shapenum())->get_weapon();
    shape = 0;
    return nullptr;
}

bool Monster_actor::step(Tile_position t, int frame) {
    return monster_step(t, frame);
}

bool Monster_actor::monster_step(Tile_position t, int frame) {
    if (!gwin || !gwin->is_in_cached_area(t.tx, t.ty))
        return false;
    if (get_flag(paralyzed))
        return false;
    // Must precede the chunk lookup, which divides these coordinates into chunk indexes.
    if (t.tx < 0 || t.ty < 0 || t.tx >= c_num_tiles || t.ty >= c_num_tiles)
        return false;
    gwin->get_map()->get_chunk(t.tx / c_tiles_per_chunk, t.ty / c_tiles_per_chunk)->need_cache();
    if (is_blocked(t)) {
        if (Schedule *s = get_schedule())
            s->set_blocked(t);
        stop();
        if (!gwin->add_dirty(this))
            set_dormant();
        return false;
    }
    if (gwin->get_camera_actor() == this)
        gwin->scroll_if_needed(t);
    // Marked before and after the move, so that both the old and the new place are repainted.
    gwin->add_dirty(this);
    move(t.tx, t.ty, t.tz);
    if (frame >= 0)
        change_frame(frame);
    const bool visible = gwin->add_dirty(this);
    Actor *cam = gwin->get_camera_actor();
    // Out of view, a monster 41 tiles from the camera walks on; at 42 it goes dormant. The result
    // is false although the move was made, so callers that need to know must compare tiles.
    if (!visible && cam && cam->in_world() && get_tile().distance(cam->get_tile()) >= 42) {
        stop();
        set_dormant();
        return false; // moved, but no further
    }
    return true;
}

// --- Slimes ---

namespace {
// North, east, south, west.
const int side_dx[4] = {0, 2, 0, -2}, side_dy[4] = {-2, 0, 2, 0};

bool is_two_away(const Tile_position &from, int side, const Tile_position &t) {
    return t == from.moved(side_dx[side], side_dy[side]);
}
} // namespace

// Bit 0 of a slime's frame is random; bits 1 to 4 tell of a neighbour to the north, east, south
// and west. A null old tile means the slime was just placed, a null new tile that it was taken
// away.
void Slime_actor::update_frames(Slime_actor *slime, const Tile_position *old_tile,
                                const Tile_position *new_tile) {
    const Tile_position *around = new_tile ? new_tile : old_tile;
    if (!around)
        return;
    // One search around the new tile serves both passes. It widens to 4 because, after a one-tile
    // step, a neighbour of the old tile can be 3 away.
    Actor_vector near;
    // Every slime counts, seen or not.
    Game_object::find_nearby_actors_at(near, *around, slime_shape, old_tile && new_tile ? 4 : 2,
                                       0x10 | 0x80);
    for (int pass = 0; pass < 2; pass++) {
        const Tile_position *at = pass == 0 ? old_tile : new_tile;
        if (!at)
            continue;
        int own = 0;
        for (Actor *a : near) {
            if (a == slime || a->get_shapenum() != slime_shape)
                continue;
            Tile_position t = a->get_tile();
            for (int e = 0; e < 4; e++) {
                if (!is_two_away(*at, e, t))
                    continue;
                // The neighbour sees this slime from the opposite side: for one to the east (e =
                // 1) its west bit, 16, changes, while this slime's own east bit is 4.
                const int bit = 1 << (1 + (e + 2) % 4);
                int f = a->get_framenum();
                f = pass == 0 ? (f & ~bit) : (f | bit);
                a->change_frame((f & ~1) | (std::rand() % 2));
                own |= 1 << (1 + e);
            }
        }
        if (pass == 1 && slime)
            slime->change_frame(own | (std::rand() % 2));
    }
}

void Slime_actor::move(int newtx, int newty, int newlift) {
    // Read before the move, which overwrites it; it counts only if the slime was in the world.
    Tile_position old = get_tile();
    const bool was_on = in_world();
    Monster_actor::move(newtx, newty, newlift);
    Tile_position now = get_tile();
    update_frames(this, was_on ? &old : nullptr, in_world() ? &now : nullptr);
}

void Slime_actor::remove_this(bool keep) {
    Tile_position old = get_tile();
    const bool was_on = in_world();
    // The neighbours are told first: without keep the slime is gone after.
    chain_remove();
    Npc_actor::remove_this(true);
    if (was_on)
        update_frames(this, &old, nullptr);
    if (!keep)
        delete this;
}

bool Slime_actor::step(Tile_position t, int frame) {
    Tile_position old = get_tile();
    const bool was_on = in_world();
    // The slime's frame is not a walking frame.
    (void)frame;
    // Frame -1 keeps monster_step from overwriting the neighbour bits.
    bool ok = monster_step(t, -1);
    Tile_position now = get_tile();
    // The tiles are compared instead of trusting ok, since a step can move the slime and still
    // return false.
    if (!was_on || now == old)
        return ok;
    update_frames(this, &old, &now);
    // About one step in nine leaves a trail, and only where none lies within a tile of the place
    // just left. Its frame is 4 to 11.
    if (std::rand() % 9 == 0) {
        Object_vector trail;
        if (Game_object::find_nearby_at(trail, old, trail_shape, 1, 0) == 0) {
            // Made as the map reader makes a movable object.
            if (Game_map *map = gwin ? gwin->get_map() : nullptr) {
                std::unique_ptr<Ireg_game_object> obj =
                    map->create_ireg_object(trail_shape, 4 + std::rand() % 8);
                if (obj) {
                    obj->set_flag(is_temporary);
                    obj->move(old.tx, old.ty, old.tz);
                    obj.release(); // the chunk owns it
                }
            }
        }
    }
    return ok;
}

// --- Quaking monsters ---

bool Quaking_actor::step(Tile_position t, int frame) {
    bool ok = monster_step(t, frame);
    if (ok) {
        // Only successful steps count; the counter wraps to 0 on the step that queues the quake.
        steps_taken = (steps_taken + 1) % steps_per_quake;
        if (steps_taken == 0 && gwin && gwin->get_tqueue())
            gwin->get_tqueue()->add(Ticks::now() + 10, new Earthquake(2), 0);
    }
    return ok;
}
