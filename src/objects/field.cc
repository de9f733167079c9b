/*
 * Makes fire, sleep, poison and hazard fields act on actors, and makes mirrors change frame with
 * what stands before them. A field is set off either through hatch, with the object that touched
 * it, or through activate with event 0, which gathers actors and hatches for those standing in it.
 * Both paths end in field_effect, and a true result from there makes hatch remove the field. The
 * animator's activated state is shared: activate clears it, and field_effect sets it again for
 * fire, or for sleep and poison that did not take hold.
 */
#include "objects/field.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "actors/actors.h"
#include "engine/game.h"
#include "engine/gamewin.h"
#include "objects/animate.h"
#include "objects/chunkcache.h"
#include "objects/chunks.h"
#include "shapes/shapenums.h"

namespace {

int recycle_frame(int type) {
    switch (type) {
        case Egg_object::fire_field:
            return 8;
        case Egg_object::sleep_field:
            return 1;
        case Egg_object::poison_field:
            return 6;
        default:
            return 0;
    }
}

const int field_reach = 4; // tiles from the field an actor may stand

} // namespace

// Replaces or drops whatever animator the base constructor may have left. A hazard ends up with
// none, so users of the animator must test for null.
Field_object::Field_object(int shapenum, int framenum, unsigned tilex, unsigned tiley, unsigned lft,
                           unsigned char ty)
    : Animated_egg_object(shapenum, framenum, tilex, tiley, lft, ty) {
    if (ty == hazard_field)
        animator.reset();
    else
        animator = std::make_unique<Field_frame_animator>(this, recycle_frame(ty));
}

void Field_object::reactivate() {
    // A hazard has no animator (and stop_animation may have taken any).
    if (auto *fa = dynamic_cast<Field_frame_animator *>(animator.get()))
        fa->set_activated(true);
}

bool Field_object::field_effect(Actor *actor) {
    if (!actor)
        return false;
    switch (type) {
        case fire_field:
            if (get_shapenum() == c_shape_fire_field)
                actor->reduce_health(std::rand() % 4 + 5);
            else if (std::rand() % 2)
                actor->reduce_health(1);
            // Fire wakes a sleeper even when the roll above cost no health.
            actor->clear_flag(asleep_flag);
            reactivate();
            return false;
        case sleep_field:
        case poison_field:
            // Half the time the field takes hold and is done.
            if (std::rand() % 2) {
                actor->set_flag(type == sleep_field ? asleep_flag : poisoned_flag);
                return true;
            }
            reactivate();
            return false;
        case hazard_field: {
            // The roll is 0 to 39 against intelligence. With intelligence 10 it hurts on 11 to 39,
            // but with the tremor flag only on 21 to 39. The loss is 2 to 4.
            int r = std::rand() % 40;
            int intel = actor->get_property(Actor::intelligence);
            if (actor->get_flag(tremor_flag) ? r > 2 * intel : r > intel)
                actor->reduce_health(std::rand() % 3 + 2);
            return false;
        }
        default:
            return false;
    }
}

// A null object, or one that is no actor, reaches field_effect as null and leaves the field in
// place.
void Field_object::hatch(Game_object *obj, bool) {
    if (field_effect(obj ? obj->as_actor() : nullptr))
        remove_this();
}

void Field_object::activate(int event) {
    if (event != 0) {
        Game_object::activate(event);
        return;
    }
    // The characters near the view, then the avatar.
    std::vector<Actor *> actors;
    gwin->get_nearby_npcs(actors);
    if (Actor *avatar = gwin->get_main_actor())
        actors.push_back(avatar);
    // Must come before the loop: field_effect may switch the animator on again, and clearing it
    // afterwards would undo that.
    if (auto *fa = dynamic_cast<Field_frame_animator *>(animator.get()))
        fa->set_activated(false);
    Tile_position t = get_tile();
    Rectangle foot = get_footprint();
    for (Actor *a : actors) {
        if (a->get_flag(dead_flag))
            continue;
        Tile_position at = a->get_tile();
        // The larger of the two wrapped distances counts, so exactly 4 tiles still passes. The
        // footprints must then meet as well.
        if (std::max(wrapped_tile_delta(at.tx, t.tx), wrapped_tile_delta(at.ty, t.ty)) >
            field_reach)
            continue;
        if (!a->get_footprint().intersects(foot))
            continue;
        hatch(a, false);
        // A field used up acts on nobody else.
        if (!in_world())
            break;
    }
}

// --- Mirrors ---

void Mirror_object::set_area() {
    // With the mirror at tile 10, 10, the first case covers x 9 to 14 and y 7 to 12; the other
    // swaps the two ranges.
    Tile_position t = get_tile();
    if (get_shapenum() == c_shape_mirror)
        area = Rectangle(t.tx - 1, t.ty - 3, 6, 6);
    else
        area = Rectangle(t.tx - 3, t.ty - 1, 6, 6);
}

bool Mirror_object::is_active(Game_object *, int, int, int, int, int) {
    int f = get_framenum();
    if (f % 3 == 2)
        return false;
    if (f <= 1)
        return true;
    return Quarn_Game != FIRST_GAME_PART;
}

void Mirror_object::hatch(Game_object *, bool) {
    int f = get_framenum();
    if (f % 3 == 2)
        return;
    // Frames come in threes: frame 4 has base 3, so it becomes 3 when the space is free and stays
    // 4 when it is blocked.
    int base = f / 3 * 3;
    Tile_position t = get_tile();
    int x = get_shapenum() == c_shape_mirror ? t.tx + 1 : t.tx - 1;
    int y = get_shapenum() == c_shape_mirror ? t.ty - 1 : t.ty + 1;
    int new_lift = 0;
    bool blocked = Map_chunk::is_volume_blocked(1, t.tz, x, y, 2, 2, new_lift, move_walk, 0);
    int want = blocked ? base + 1 : base;
    if (want != f)
        change_frame(want);
}
