// Where an object stands relative to others: directions, the tiles it
// blocks, doors, exchanging places; and what it says and deals out.
#include <algorithm>

#include "actors/actors.h"
#include "base/dir.h"
#include "base/random.h"
#include "effects/effects.h"
#include "files/utils.h"
#include "map/gamemap.h"
#include "objects/chunkcache.h"
#include "objects/chunks.h"
#include "objects/gameobj.h"
#include "shapes/items.h"
#include "shapes/shapeinf.h"
#include "shapes/shapeman.h"
#include "shapes/weaponinf.h"
#include "usecode/ucmachine.h"

// Answers questions of place between objects, and handles speech and attack damage. Directions
// come from the difference of two tiles, and blocks_tile is the box test on which the door search
// rests: Map_chunk::find_door picks the chunk holding the tile, and its cache tries each of its
// doors. Swapping, speech and damage stand apart from these and lean on the shape data, the
// effects manager and the usecode machine.
int Game_object::get_direction(Game_object *o2) const {
    return get_direction_to_tile(o2->get_tile());
}

// The y difference is taken the other way round from x, so it is positive when t2 has the smaller
// ty: from (100, 100) to (103, 96) the deltas are 4 and 3.
int Game_object::get_direction_to_tile(const Tile_position &t2) const {
    Tile_position t1 = get_tile();
    return direction_from_delta(t1.ty - t2.ty, t2.tx - t1.tx);
}

// The object's own tile is the corner with the highest x and y, at the bottom; its box reaches
// towards lower x and y and upwards. At (10, 10, 0) with extents 3 by 2 and height 4 it blocks x
// 8-10, y 9-10 and z 0-3. A height of 0 blocks nothing.
bool Game_object::blocks_tile(const Tile_position &tile) const {
    Tile_position t = get_tile();
    if (t.tx < tile.tx || t.ty < tile.ty || tile.tz < t.tz)
        return false;
    Shape_info &info = get_info();
    if (!info.blocks())
        return false;
    int zs = info.get_3d_height();
    int frnum = get_framenum();
    int xs = info.get_3d_xtiles(frnum), ys = info.get_3d_ytiles(frnum);
    return tile.tx > t.tx - xs && tile.ty > t.ty - ys && t.tz + zs > tile.tz;
}

bool Game_object::swap_positions(Game_object *obj1, Game_object *obj2) {
    Shape_info &info1 = obj1->get_info(), &info2 = obj2->get_info();
    // Extents as stored: a reflected frame does not count.
    if (info1.get_3d_xtiles() != info2.get_3d_xtiles() ||
        info1.get_3d_ytiles() != info2.get_3d_ytiles())
        return false;
    // Both places are read before anything moves, and both objects are taken off the map before
    // either is put down, so neither is placed while the other still stands there.
    Tile_position t1 = obj1->get_tile(), t2 = obj2->get_tile();
    obj1->remove_this(true);
    obj1->set_invalid();
    obj2->remove_this(true);
    obj2->set_invalid();
    obj1->move(t2.tx, t2.ty, t2.tz);
    obj2->move(t1.tx, t1.ty, t1.tz);
    return true;
}

Game_object *Map_chunk::find_door(const Tile_position &tile) {
    if (tile.tx < 0 || tile.tx >= c_num_tiles || tile.ty < 0 || tile.ty >= c_num_tiles)
        return nullptr;
    Map_chunk *chunk = gmap->get_chunk(tile.tx / c_tiles_per_chunk, tile.ty / c_tiles_per_chunk);
    return chunk->need_cache()->find_door(tile);
}

Game_object *Chunk_blocking_cache::find_door(const Tile_position &tile) const {
    for (Game_object *door : doors)
        if (door->blocks_tile(tile))
            return door;
    return nullptr;
}

void Game_object::say(const char *text) {
    if (eman)
        eman->add_item_text(text, this);
}

void Game_object::say_from_range(int first, int last) {
    if (last < first)
        return;
    // Both ends belong to the range, hence the + 1.
    int i = random_below(last - first + 1);
    if (first + i >= 0 && first + i < num_item_names && item_names)
        say(item_names[first + i]);
}

int Game_object::get_attack_damage(Game_object *target, Game_object *attacker, int weapon_shape,
                                   int ammo_shape) {
    int points = 0;
    const Weapon_data *winf = nullptr;
    Actor *attacking_actor = attacker ? attacker->as_actor() : nullptr;
    // An explicit weapon comes before ammunition, and only when neither is given is the attacker's
    // hand weapon used, which may also supply the points.
    if (weapon_shape > 0) {
        winf = sman->get_info(weapon_shape).get_weapon_info();
    } else if (ammo_shape > 0) {
        winf = sman->get_info(ammo_shape).get_weapon_info();
    } else if (attacking_actor) {
        int shnum;
        winf = attacking_actor->best_hand_weapon(points, shnum);
    }
    // The weapon's usecode runs before the points are checked, so it takes effect even when the
    // damage comes out as 0.
    if (winf && winf->get_usecode() && ucmachine)
        ucmachine->call_usecode(winf->get_usecode(), target, Usecode_machine::weapon);
    if (!points && winf)
        points = winf->get_damage();
    // Without base damage the attacker's bonus is not added either.
    if (!points)
        return 0;
    if (attacking_actor) {
        // The experience bonus grows by one with each doubling: 450 / 50 is 9, whose logarithm
        // rounds down to 3, giving 4. With 6 weapon points and strength 18 the total is 28.
        int experience = std::max(attacking_actor->get_property(Actor::exp), 0);
        points += floor_log2(static_cast<uint32_t>(experience / 50)) + 1 +
                  attacking_actor->adjusted_property(Actor::strength);
    }
    return points;
}
