/*
 * Gives three kinds of world object an animator, made in the constructor and owned by the object.
 * Each paint starts it if it is idle, and from then on the time queue drives it. The ifix and ireg
 * kinds also stop it on removal, and are written with the frame it gives for that moment. The
 * original tile is the present one less the animator's offset.
 */
#include "objects/animated.h"

namespace {

void start_if_idle(Animator *a) {
    if (a && !a->is_animating())
        a->start_animation();
}

// The animator's offset is part of the object's present tile, so it is taken off again: at tx 105
// with a deltax of 2 the result is 103.
Tile_position placed_tile(Game_object *obj, const Animator *a) {
    Tile_position t = obj->get_tile();
    if (a) {
        t.tx = static_cast<short>(t.tx - a->get_deltax());
        t.ty = static_cast<short>(t.ty - a->get_deltay());
    }
    return t;
}

// Writes the object with its animator's frame of the present time.
template <class Write>
void write_with_next_frame(Game_object *obj, Animator *a, Write write) {
    int frame = obj->get_framenum();
    if (a)
        obj->set_frame(a->get_next_frame());
    // The frame is changed only for the write, so a cached frame is dropped both before and after
    // it; otherwise one cached under the other frame number could be used.
    obj->clear_cached_frame();
    write();
    obj->clear_cached_frame();
    obj->set_frame(frame);
}

} // namespace

Animated_object::Animated_object(int shapenum, int framenum, unsigned tilex, unsigned tiley,
                                 unsigned lft)
    : Terrain_game_object(shapenum, framenum, tilex, tiley, lft), animator(Animator::create(this)) {
}

void Animated_object::paint() {
    start_if_idle(animator.get());
    Terrain_game_object::paint();
}

Tile_position Animated_object::get_original_tile_position() {
    return placed_tile(this, animator.get());
}

Animated_ifix_object::Animated_ifix_object(int shapenum, int framenum, unsigned tilex,
                                           unsigned tiley, unsigned lft)
    : Ifix_game_object(shapenum, framenum, tilex, tiley, lft), animator(Animator::create(this)) {}

void Animated_ifix_object::paint() {
    start_if_idle(animator.get());
    Ifix_game_object::paint();
}

void Animated_ifix_object::remove_this(bool keep) {
    // The animator is stopped before the base call, after which this object may no longer be there
    // to reach it through.
    animator->stop_animation();
    Ifix_game_object::remove_this(keep);
}

void Animated_ifix_object::write_ifix(DataSource *out) {
    write_with_next_frame(this, animator.get(), [&] { Ifix_game_object::write_ifix(out); });
}

Tile_position Animated_ifix_object::get_original_tile_position() {
    return placed_tile(this, animator.get());
}

Animated_ireg_object::Animated_ireg_object(int shapenum, int framenum, unsigned tilex,
                                           unsigned tiley, unsigned lft)
    : Ireg_game_object(shapenum, framenum, tilex, tiley, lft), animator(Animator::create(this)) {}

void Animated_ireg_object::paint() {
    start_if_idle(animator.get());
    Ireg_game_object::paint();
}

void Animated_ireg_object::remove_this(bool keep) {
    animator->stop_animation();
    Ireg_game_object::remove_this(keep);
}

void Animated_ireg_object::write_ireg(DataSource *out) {
    write_with_next_frame(this, animator.get(), [&] { Ireg_game_object::write_ireg(out); });
}

Tile_position Animated_ireg_object::get_original_tile_position() {
    return placed_tile(this, animator.get());
}
