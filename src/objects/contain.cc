/*
 * Implements objects that hold other objects, from opening them to moving quantities in and out.
 * The contents are an owned list, and add and remove keep that list, the owner pointers and the
 * used volume in step. Searches, weights and counts call the same method on the members, so they
 * reach into nested containers. Quantities are first merged into piles already here, then offered
 * to the members, and new objects are made last; what could not be placed is returned to the
 * caller.
 */
#include "objects/contain.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

#include "cheats/cheat.h"
#include "engine/game.h"
#include "engine/gamewin.h"
#include "gumps/gump_manager.h"
#include "map/gamemap.h"
#include "shapes/shapeinf.h"
#include "shapes/shapeman.h"
#include "shapes/shapenums.h"
#include "usecode/ucmachine.h"

namespace {

// Shape classes whose quality goes with the quantity into a container.
bool keeps_quality(int shape_class) {
    static const int classes[] = {2, 6, 7, 11, 12, 13};
    return std::find(std::begin(classes), std::end(classes), shape_class) != std::end(classes);
}

// Quantity shapes whose piles merge whatever their frames.
const int frame_blind_piles[] = {417, 554, 556, 558, 560, 568, 581, 627, 644, 722, 723, 948};
const int second_part_frame_blind_piles[] = {951, 952};

bool ignores_frames(int shnum) {
    return is_one_of(shnum, frame_blind_piles) ||
           (Quarn_Game == SECOND_GAME_PART && is_one_of(shnum, second_part_frame_blind_piles));
}

// c_any matches anything in its place. Frames are compared by their low five bits, so frame 33
// matches frame 1.
bool matches(Game_object *obj, int shnum, int qual, int frnum) {
    return (shnum == c_any || obj->get_shapenum() == shnum) &&
           (qual == c_any || obj->get_quality() == qual) &&
           (frnum == c_any || (obj->get_framenum() & 31) == (frnum & 31));
}

// The contents as they are now, for walks that may take objects out.
std::vector<Game_object *> snapshot(Object_list &objects) {
    // Holds plain pointers without owning them; an object deleted during the walk must not be used
    // again through this list.
    std::vector<Game_object *> all;
    Object_iterator next(objects);
    while (Game_object *obj = next.get_next())
        all.push_back(obj);
    return all;
}

struct Gump_row {
    const char *name;
    std::vector<int> first, second;
};

// An empty list means the row does not apply in that game part: shape 555 opens its gump in the
// second part alone, shape 203 in the first alone.
const Gump_row gump_rows[] = {
    {"gumps/backpack", {801}, {801}},
    {"gumps/bag", {802}, {802}},
    {"gumps/barrel", {819}, {819}},
    {"gumps/basket", {803}, {803}},
    {"gumps/body", {400, 414, 507, 762, 778, 892}, {400, 402, 414, 507, 762, 778, 892}},
    {"gumps/box", {799}, {799}},
    {"gumps/chest", {800}, {486, 800}},
    {"gumps/crate", {804}, {804}},
    {"gumps/drawer", {203, 283, 406, 407, 416, 679}, {283, 406, 407, 416, 679}},
    {"gumps/jawbone", {}, {555}},
    {"gumps/shipshold", {405}, {405}},
    {"gumps/tree", {}, {297}},
};

const int second_part_chest = 800; // a chest only up to this quality word
const int second_part_chest_limit = 250;
const int second_part_no_create = 486; // creates nothing

} // namespace

// Takes the first object until none is left, so no iterator runs over a shrinking list. The used
// volume is not kept up, as the container itself is going away.
Container_game_object::~Container_game_object() {
    Game_object *obj;
    while ((obj = objects.get_first()) != nullptr) {
        objects.remove(obj);
        obj->set_owner(nullptr);
        delete obj;
    }
}

// Opens a gump when the shape has one and otherwise runs the shape's usecode. The two built-in
// game parts use the table above, other games are asked for a gump number, where a negative one
// means none.
void Container_game_object::activate(int event) {
    int shnum = get_shapenum();
    Game *game = Game::get_current();
    if (game && (Quarn_Game == FIRST_GAME_PART || Quarn_Game == SECOND_GAME_PART)) {
        bool second = Quarn_Game == SECOND_GAME_PART;
        for (const Gump_row &row : gump_rows) {
            const std::vector<int> &shapes = second ? row.second : row.first;
            if (std::find(shapes.begin(), shapes.end(), shnum) == shapes.end())
                continue;
            // Quality 250 still opens the chest gump, while 251 leaves the loop and goes on to the
            // usecode call below.
            if (second && shnum == second_part_chest && get_raw_quality() > second_part_chest_limit)
                break;
            if (gumpman)
                gumpman->open_gump(this, game->get_shape_by_name(row.name));
            // Returns even without a gump manager, so usecode is not run for a shape that has a
            // gump.
            return;
        }
    } else if (game) {
        const int gump = game->get_container_gump(shnum);
        if (gump >= 0) {
            if (gumpman)
                gumpman->open_gump(this, gump);
            return;
        }
    }
    if (ucmachine)
        ucmachine->call_usecode(shnum, this, event);
}

// Spills the contents onto the container's own tile when it stands in the world, and removes them
// otherwise. The loop ends because remove takes the first object out, which needs the listed
// objects to have this container as their owner.
void Container_game_object::empty_contents() {
    bool on_map = in_world();
    Tile_position t = get_tile();
    while (Game_object *obj = objects.get_first()) {
        remove(obj);
        if (on_map)
            obj->move(t.tx, t.ty, t.tz);
        else
            obj->remove_this();
    }
}

void Container_game_object::remove_this(bool keep) {
    if (get_owner()) {
        // Passing true keeps this object alive, since it is still emptied and then handed to the
        // game window below.
        Ireg_game_object::remove_this(true);
        if (keep)
            return;
        empty_contents();
        cheat.on_object_removed(this);
        gwin->file_for_deletion(this);
        return;
    }
    // Comes before the base class removes the container, because empty_contents asks for its place
    // and tile.
    if (!keep)
        empty_contents();
    Ireg_game_object::remove_this(keep);
}

int Container_game_object::get_weight() {
    int wt = Ireg_game_object::get_weight();
    Object_iterator next(objects);
    while (Game_object *obj = next.get_next())
        wt += obj->get_weight();
    return wt;
}

// A false answer does not mean that nothing happened: part of the pile may have been merged before
// the rest was refused. After true the object may have been merged away entirely.
bool Container_game_object::combine_with(Game_object *obj) {
    return get_owner() ? add(obj, false, true) : false;
}

void Container_game_object::set_flag_recursively(int flag) {
    set_flag(flag);
    Object_iterator next(objects);
    while (Game_object *obj = next.get_next())
        obj->set_flag_recursively(flag);
}

// Sums quantities, so a pile of 5 counts as 5 here but as one object in get_objects. A matching
// container is counted and its contents are searched too.
int Container_game_object::count_objects(int shnum, int qual, int frnum) {
    int total = 0;
    Object_iterator next(objects);
    while (Game_object *obj = next.get_next()) {
        if (matches(obj, shnum, qual, frnum))
            total += obj->get_quantity();
        total += obj->count_objects(shnum, qual, frnum);
    }
    return total;
}

int Container_game_object::get_objects(Object_vector &vec, int shnum, int qual, int frnum) {
    int n = 0;
    Object_iterator next(objects);
    while (Game_object *obj = next.get_next()) {
        if (matches(obj, shnum, qual, frnum)) {
            vec.push_back(obj);
            n++;
        }
        n += obj->get_objects(vec, shnum, qual, frnum);
    }
    return n;
}

// Searches depth first: what lies inside one member is looked at before the next member.
Game_object *Container_game_object::find_item(int shnum, int qual, int frnum) {
    Object_iterator next(objects);
    while (Game_object *obj = next.get_next()) {
        if (matches(obj, shnum, qual, frnum))
            return obj;
        if (Game_object *found = obj->find_item(shnum, qual, frnum))
            return found;
    }
    return nullptr;
}

// With dont_check the shape rules and the volume limit are skipped, but the test against nesting
// in itself still runs and the volume is still added up. On success the container owns the object.
bool Container_game_object::add(Game_object *obj, bool dont_check, bool combine) {
    int shnum = get_shapenum();
    if (Quarn_Game == SECOND_GAME_PART && shnum == c_shape_npc_token)
        return false;
    if (!dont_check) {
        if (obj->get_shapenum() == shnum || shnum == c_shape_refusing_container ||
            (Quarn_Game == FIRST_GAME_PART && shnum == c_shape_first_part_refusing_container))
            return false;
    }
    // Never into itself or into anything inside it.
    for (Game_object *o = this; o; o = o->get_owner())
        if (o == obj)
            return false;
    if (combine) {
        int quant = obj->get_quantity();
        int qual = keeps_quality(obj->get_info().get_shape_class()) ? obj->get_quality() : c_any;
        // Creates nothing, as the object itself can go in as the new pile. If 10 are offered and 4
        // come back, the object is reduced by 6 and goes on with the remaining 4.
        int left = add_quantity(quant, obj->get_shapenum(), qual, obj->get_framenum(), true);
        if (left <= 0) {
            obj->remove_this();
            return true;
        }
        if (left < quant)
            obj->modify_quantity(left - quant);
    }
    // Read after the merge, which may have changed the quantity.
    int vol = obj->get_volume();
    if (!dont_check) {
        int cap = get_volume();
        // A capacity of 0 means no limit. With a capacity of 50 and 45 used, a volume of 5 still
        // fits and 6 is refused.
        if (cap > 0 && volume_used + vol > cap)
            return false;
    }
    volume_used += vol;
    obj->set_owner(this);
    obj->set_invalid();
    objects.append(obj);
    if (get_flag(okay_to_take_flag))
        obj->set_flag(okay_to_take_flag);
    return true;
}

// Only detaches the object; from here on the caller is responsible for it.
void Container_game_object::remove(Game_object *obj) {
    // Another holder's object would tear this list apart.
    if (objects.is_empty() || obj->get_owner() != this)
        return;
    volume_used -= obj->get_volume();
    obj->set_owner(nullptr);
    objects.remove(obj);
    obj->set_invalid();
}

// A member's shape has to be changed through here, or remove would later subtract a different
// volume from the one added. Going from volume 3 to 8 raises the used volume by 5.
void Container_game_object::change_member_shape(Game_object *obj, int newshape) {
    int oldvol = obj->get_volume();
    obj->set_shape(newshape);
    obj->clear_cached_frame();
    volume_used += obj->get_volume() - oldvol;
}

// Returns the part of delta that found no place, 0 when everything did. A delta below 1 comes back
// unchanged.
int Container_game_object::add_quantity(int delta, int shnum, int qual, int frnum, bool dontcreate,
                                        bool temporary) {
    if (delta < 1)
        return delta;
    int cant_add = 0;
    if (int maxweight = get_max_weight()) {
        // Weights count in tenths of the unit of the maximum, and the whole load of the outermost
        // holder is set against it. A maximum of 0 skips the test.
        int room = maxweight * 10 - get_outermost()->get_weight();
        int weight = get_shape_weight(shnum, delta);
        if (weight && weight > room) {
            // Scaled by ten to keep a fraction. With room 50 and 100 items weighing 100 together,
            // per_item is 10, so 50 fit and 50 are held back. Very light items, such as 100
            // weighing 5, give 0 and would divide by zero without the other branch.
            int per_item = weight * 10 / delta;
            int fits = per_item ? room * 10 / per_item : room * 10;
            if (fits <= 0)
                return delta;
            cant_add = delta - fits;
            delta = fits;
        }
    }
    if (shape_has_quantity(shnum)) {
        bool any_frame = frnum == c_any || ignores_frames(shnum);
        for (Game_object *obj : snapshot(objects)) {
            if (delta <= 0)
                break;
            if (obj->get_shapenum() == shnum && (any_frame || obj->get_framenum() == frnum))
                delta = obj->modify_quantity(delta);
        }
    }
    // The second part's keyring takes keys put next to it once the script
    // machine keeps one.
    for (Game_object *obj : snapshot(objects)) {
        if (delta <= 0)
            break;
        // Passing true keeps the members from creating objects, so that new ones are made only
        // after the existing piles have been tried.
        delta = obj->add_quantity(delta, shnum, qual, frnum, true, temporary);
    }
    if (!dontcreate && delta > 0)
        delta = create_quantity(delta, shnum, qual, frnum == c_any ? 0 : frnum, temporary);
    // What was too heavy is added back to what found no room.
    return delta + cant_add;
}

// Makes objects until delta is used up or one cannot be made or added, then lets the members try
// with the rest. Returns what is left.
int Container_game_object::create_quantity(int delta, int shnum, int qual, int frnum,
                                           bool temporary) {
    if (Quarn_Game == SECOND_GAME_PART && get_shapenum() == second_part_no_create)
        return delta;
    bool keep_qual = keeps_quality(sman->get_info(shnum).get_shape_class()) && qual != c_any;
    while (delta > 0) {
        std::unique_ptr<Ireg_game_object> made = gmap->create_ireg_object(shnum, frnum);
        // A refused object is still held by the unique_ptr and is deleted on leaving the loop; it
        // is released only once the container owns it.
        if (!made || !add(made.get(), false))
            break;
        Game_object *obj = made.release();
        if (temporary)
            obj->set_flag(is_temporary_flag);
        if (keep_qual)
            obj->set_quality(qual);
        // The new object stands for one by itself and is offered the others. From a delta of 5 it
        // is offered 4; if it takes none, 4 remain and the next turn makes another.
        delta = obj->modify_quantity(delta - 1);
        if (delta == 0)
            return 0;
    }
    for (Game_object *obj : snapshot(objects)) {
        if (delta <= 0)
            break;
        delta = obj->create_quantity(delta, shnum, qual, frnum, temporary);
    }
    return delta;
}

// Returns how many are still to be removed. It walks over a copy of the list because a pile that
// is used up is taken out.
int Container_game_object::remove_quantity(int delta, int shnum, int qual, int frnum) {
    for (Game_object *obj : snapshot(objects)) {
        if (delta <= 0)
            break;
        if (obj->get_owner() != this)
            continue;
        bool deleted = false;
        // Removal works with negative amounts, so the sign is turned both ways: asking a pile of 4
        // for 10 gives back -6, and 6 remain to be found.
        if (matches(obj, shnum, qual, frnum))
            delta = -obj->modify_quantity(-delta, &deleted);
        // A deleted object must not be touched again, so its contents are searched only if it
        // survived.
        if (!deleted && delta > 0)
            delta = obj->remove_quantity(delta, shnum, qual, frnum);
    }
    return delta;
}

// Destroys the contents instead of spilling them as empty_contents may. Going through remove
// brings the used volume down too, so the container stays usable afterwards.
void Container_game_object::delete_contents() {
    Game_object *obj;
    while ((obj = objects.get_first()) != nullptr) {
        remove(obj);
        obj->delete_contents();
        delete obj;
    }
}
