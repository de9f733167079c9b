/*
 * Animates objects through the window's time queue. create picks an animator by the object's
 * shape; start_animation queues its first event, and each handle_event then changes the object or
 * plays its sound and queues the next one. Every handler first calls object_on_map, which stops
 * the animator once its object is held by another or out of the world. An object out of view also
 * ends the chain by clearing animating, and start_animation is needed to set it going again.
 */
#include "objects/animate.h"

#include <algorithm>
#include <cstdlib>

#include "engine/game.h"
#include "engine/gameclk.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "objects/gameobj.h"
#include "objects/objsound.h"
#include "shapes/shapeinf.h"
#include "shapes/shapenums.h"

namespace {

// Second part: cycles of six frames.
const int six_frame_cycles[] = {153, 184, 222, 289, 305, 326, 456,
                                614, 655, 695, 726, 743, 794, 992};
const int clock_shape = 284;    // the frame is the hour
const int one_shot_shape = 768; // runs once to its last frame
// Second part.
const int last_frame_still[] = {322, 714}; // standing on the last frame
const int split_at_six = 335;
const int six_with_phase = 779;
// First part: frame 0 stands, the others cycle.
const int frame_zero_still[] = {862, 880, 933};

const uint32_t frame_delay = 100;
const uint32_t sfx_grid = 200;

} // namespace

Animator::Animator(Game_object *o, int s) : obj(o), sfx(s) {}

// The queue holds a bare pointer to this animator, so its events must be removed before the memory
// goes. With a sound set, obj is still used here and must be valid.
Animator::~Animator() {
    leave_queue();
    if (sfx >= 0)
        play_object_sfx(obj, sfx, true);
}

void Animator::leave_queue() {
    // The window's own teardown may have ended the queue before the world.
    Time_sensitive_queue *tq = gwin ? gwin->get_tqueue() : nullptr;
    if (tq)
        tq->remove_all(this);
}

// An animated shape with a single frame has nothing to step through, so it is moved about instead.
// A shape that is not animated gets the animator that only plays sounds.
std::unique_ptr<Animator> Animator::create(Game_object *obj) {
    if (obj->get_info().is_animated()) {
        if (obj->frame_count() > 1)
            return std::make_unique<Frame_animator>(obj);
        return std::make_unique<Wiggle_animator>(obj);
    }
    return std::make_unique<Sfx_animator>(obj);
}

void Animator::start_animation() {
    Time_sensitive_queue *tq = gwin ? gwin->get_tqueue() : nullptr;
    if (!tq)
        return;
    // Removing first lets a second start replace the waiting event instead of adding another
    // beside it.
    tq->remove(this);
    tq->add(Ticks::now() + 20, this, reinterpret_cast<intptr_t>(gwin));
    animating = true;
}

void Animator::stop_animation() {
    leave_queue();
    animating = false;
    if (sfx >= 0)
        play_object_sfx(obj, sfx, true);
}

int Animator::get_next_frame() {
    return obj->get_framenum();
}

bool Animator::object_on_map() {
    if (obj->in_world() && !obj->get_owner())
        return true;
    stop_animation();
    return false;
}

// Tests animating again, so an animator stopped while its event was being handled is not put back
// in the queue.
void Animator::requeue(uint32_t when, intptr_t udata) {
    if (animating && gwin && gwin->get_tqueue())
        gwin->get_tqueue()->add(when, this, udata);
}

// --- Frames ---

Frame_animator::Frame_animator(Game_object *o) : Animator(o, get_shape_sfx(o->get_shapenum())) {
    init_frames();
}

// Turns the shape's rule and current frame into first_frame, frame_count and phase for
// get_next_frame. In a six-frame cycle, frame 8 gives first 6, count 6 and phase 2, so the object
// runs through frames 6 to 11.
void Frame_animator::init_frames() {
    const int shnum = obj->get_shapenum(), f = obj->get_framenum();
    const int frames = std::clamp(obj->frame_count(), 1, 255);
    int first = 0, count = frames;
    phase = 0;
    delay = frame_delay;
    mode = by_time;
    last_shape = static_cast<uint16_t>(shnum);
    last_frame = static_cast<uint16_t>(f);
    if (Quarn_Game == SECOND_GAME_PART) {
        if (is_one_of(shnum, six_frame_cycles)) {
            first = f / 6 * 6;
            count = 6;
            phase = f % 6;
        } else if (shnum == clock_shape) {
            mode = by_hour;
        } else if (is_one_of(shnum, last_frame_still)) {
            phase = f;
            // With 8 frames, an object on frame 7 stands still and one on any other frame cycles
            // through 0 to 6.
            if (f == frames - 1) {
                first = f;
                count = 1;
            } else {
                count = frames - 1;
            }
        } else if (shnum == split_at_six) {
            phase = f;
            // With 10 frames, an object on frame 8 cycles through 6 to 9 and one on frame 3
            // through 0 to 5.
            if (f > 5) {
                first = 6;
                count = frames - 6;
            } else {
                count = 6;
            }
        } else if (shnum == one_shot_shape) {
            mode = one_shot;
            first = f;
            // In this mode phase holds the starting time, not a frame offset.
            phase = Ticks::now();
        } else if (shnum == six_with_phase) {
            first = f / 6 * 6;
            count = 6;
            // The lower six frames run one step ahead of the others: when one object shows frame
            // 1, the other shows 6.
            phase = f <= 5 ? 1 : 0;
        }
    } else if (shnum == clock_shape) {
        mode = by_hour;
    } else if (shnum == one_shot_shape) {
        mode = one_shot;
        first = f;
        phase = Ticks::now();
    } else if (is_one_of(shnum, frame_zero_still)) {
        if (f == 0) {
            count = 1;
        } else {
            first = 1;
            count = frames - 1;
        }
    }
    // A cycle stays within the shape's frames and never has none: a frame
    // found past them or a shape too short for its rule would divide by 0.
    first = std::clamp(first, 0, frames - 1);
    // The other modes need the shape's full count. A one-shot of 5 frames starting at 3 compares
    // its frame with 5; cut to the 2 remaining, it would fall back to frame 1.
    if (mode == by_time)
        count = std::min(count, frames - first);
    first_frame = static_cast<unsigned char>(first);
    frame_count = static_cast<unsigned char>(std::clamp(count, 1, 255));
}

int Frame_animator::get_next_frame() {
    // handle_event records the frame it sets, so a difference here means other code changed the
    // object and the cycle must be worked out anew.
    if (obj->get_shapenum() != last_shape || obj->get_framenum() != last_frame)
        init_frames();
    if (gwin)
        gwin->add_dirty(obj);
    const uint32_t ticks = Ticks::now();
    switch (mode) {
        case by_time:
            // The frame follows from the time alone, so objects with the same rule and phase stay
            // in step. At tick 1234 with delay 100, phase 2, count 6 and first 6: 12 + 2 = 14, 14
            // % 6 = 2, giving frame 8.
            return static_cast<int>((ticks / delay + phase) % frame_count) + first_frame;
        case by_hour:
            return (gclock ? gclock->get_hour() : 0) % frame_count;
        case one_shot: {
            // Started on frame 3 of 5, after 450 ticks this gives 4 + 3 = 7, which is held at the
            // last frame, 4.
            int frame = static_cast<int>((ticks - phase) / delay) + first_frame;
            return frame >= frame_count ? frame_count - 1 : frame;
        }
        default:
            return 0;
    }
}

void Frame_animator::handle_event(uint32_t, intptr_t udata) {
    if (!object_on_map())
        return;
    bool visible = gwin->add_dirty(obj);
    int frame = get_next_frame();
    last_frame = static_cast<uint16_t>(frame);
    obj->set_frame(frame);
    obj->clear_cached_frame();
    // The chain ends only when add_dirty fails for both the old and the new frame, as the two may
    // cover different areas.
    if (!visible && !gwin->add_dirty(obj)) {
        animating = false;
        if (sfx >= 0)
            play_object_sfx(obj, sfx, true);
        return;
    }
    if (frame == 0 && sfx >= 0)
        play_object_sfx(obj, sfx, false);
    const uint32_t ticks = Ticks::now();
    // Waits for the next multiple of delay, where ticks / delay changes: 1234 gives 1300.
    requeue(ticks + delay - ticks % delay, udata);
}

// --- Sounds ---

Sfx_animator::Sfx_animator(Game_object *o) : Animator(o, get_shape_sfx(o->get_shapenum())) {}

void Sfx_animator::handle_event(uint32_t, intptr_t udata) {
    if (!object_on_map())
        return;
    if (gwin->get_shape_rect(obj).intersect(gwin->get_win_rect()).is_empty()) {
        animating = false;
        if (sfx >= 0)
            play_object_sfx(obj, sfx, true);
        return;
    }
    if (sfx >= 0)
        play_object_sfx(obj, sfx, false);
    // Rounds up to the next multiple of 200, so 1234 gives 1400 and 1400 itself gives 1600.
    requeue(Ticks::now() / sfx_grid * sfx_grid + sfx_grid, udata);
}

// --- Fields ---

Field_frame_animator::Field_frame_animator(Game_object *o, int rcy)
    : Animator(o, -1),
      frame_count(static_cast<unsigned char>(std::clamp(o->frame_count(), 1, 255))),
      recycle(static_cast<unsigned char>(rcy)) {}

void Field_frame_animator::handle_event(uint32_t curtime, intptr_t udata) {
    if (!object_on_map())
        return;
    if (!gwin->add_dirty(obj)) {
        animating = false;
        return;
    }
    int frame = obj->get_framenum() + 1;
    // Past the last frame the cycle restarts at recycle: with 12 frames and recycle 6, frame 11 is
    // followed by 6, and the earlier frames are not repeated. A recycle outside the shape falls
    // back to 0.
    if (frame >= frame_count)
        frame = recycle < frame_count ? recycle : 0;
    obj->set_frame(frame);
    obj->clear_cached_frame();
    gwin->add_dirty(obj);
    requeue(curtime + frame_delay, udata);
    // About one event in ten activates the field. The next event is already queued, so a field
    // that vanishes needs stop_animation to take it out again.
    if (activated && std::rand() % 10 == 0) {
        obj->activate(0);
        // A field that took itself away acts no more.
        if (!obj->in_world())
            stop_animation();
    }
}

// --- Wiggles ---

Wiggle_animator::Wiggle_animator(Game_object *o) : Animator(o, -1) {}

void Wiggle_animator::handle_event(uint32_t curtime, intptr_t udata) {
    if (!object_on_map())
        return;
    if (!gwin->add_dirty(obj)) {
        animating = false;
        return;
    }
    int dx = std::rand() % 3, dy = std::rand() % 3;
    Tile_position t = obj->get_tile();
    // Subtracting the previous offset before adding the new one keeps the object from drifting.
    // From base 100 with offset 2 it stands at 102; a new offset of 0 puts it back at 100. The
    // qualified call bypasses any override of move.
    obj->Game_object::move(t.tx + dx - deltax, t.ty + dy - deltay, t.tz);
    deltax = static_cast<unsigned char>(dx);
    deltay = static_cast<unsigned char>(dy);
    requeue(curtime + frame_delay, udata);
}
