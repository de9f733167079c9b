/*
 * Runs timed animations that queue themselves on construction, advance a frame per event and have
 * the effects manager delete them at the end. The explosion adds its sound and blast at chosen
 * frames and leaves the stepping to the plain sprite it derives from. The vortex stands apart: it
 * loops its frames until a stop time, chasing its target and hurting those around it. Followed
 * objects are borrowed, and object_gone() must clear them before they are deleted.
 */
#include "effects/sprites.h"

#include <algorithm>
#include <cstdlib>

#include "actors/actors.h"
#include "audio/audio.h"
#include "base/dir.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "objects/gameobj.h"
#include "shapes/shapes.h"

namespace {
const int sprites_file = 3;
const int explosion_sprite = 1;
const int vortex_sprite = 8;
const int explosion_sfx = 9;
const int blast_radius = 5;
const int vortex_life = 20000;
const int vortex_step = 100;
const int vortex_damage = 40;
} // namespace

// The frame count is read from the sprite, so sprite has to stay declared before frames in the
// class.
Sprites_effect::Sprites_effect(int num, const Tile_position &p, int dx, int dy, int delay)
    : sprite(num, 0, sprites_file), frames(sprite.frame_count()), pos(p), deltax(dx), deltay(dy) {
    gwin->get_tqueue()->add(Ticks::now() + delay, this, 0);
}

Sprites_effect::Sprites_effect(int num, Game_object *it, int xf, int yf, int dx, int dy)
    : sprite(num, 0, sprites_file), frames(sprite.frame_count()), item(it), pos(it->get_tile()),
      xoff(xf), yoff(yf), deltax(dx), deltay(dy) {
    gwin->get_tqueue()->add(Ticks::now(), this, 0);
}

void Sprites_effect::screen_pos(int &x, int &y) const {
    // The lift is taken in whole tiles.
    const int lft = pos.tz / 2;
    x = xoff + (pos.tx - lft - gwin->get_scrolltx()) * c_tilesize;
    y = yoff + (pos.ty - lft - gwin->get_scrollty()) * c_tilesize;
}

void Sprites_effect::add_dirty(int frnum) {
    if (pos.tx == -1 || frnum == -1)
        return;
    Shape_frame *shape = sprite.get_shape();
    if (!shape)
        return;
    int x, y;
    screen_pos(x, y);
    // Leaves 12 pixels around the frame, the extra one in 25 being the origin's own. With 10
    // pixels left of the origin and 5 right of it, the area runs from x - 22 to x + 17.
    add_dirty_clipped(x - shape->get_xleft() - 12, y - shape->get_yabove() - 12,
                      shape->get_xleft() + shape->get_xright() + 25,
                      shape->get_yabove() + shape->get_ybelow() + 25);
}

// With 5 frames, the events step the number from 0 up to 5, and the one that finds 5 ends the
// effect.
void Sprites_effect::handle_event(uint32_t curtime, intptr_t udata) {
    const int frnum = sprite.get_framenum();
    // A sprite without frames ends at its first step.
    if (frnum >= frames) {
        eman->remove_effect(this); // deletes this
        gwin->set_all_dirty();
        return;
    }
    add_dirty(frnum);
    gwin->set_painted();
    // The drift below adds to the offsets and not to the tile, so it carries on while the sprite
    // follows an object.
    if (item)
        pos = item->get_tile();
    xoff += deltax;
    yoff += deltay;
    add_dirty(frnum + 1);
    sprite.set_frame(frnum + 1);
    gwin->get_tqueue()->add(curtime + gwin->get_frame_delay(), this, udata);
}

void Sprites_effect::paint() {
    // After the last step the frame number equals the count, one past the last frame, so nothing
    // is drawn while the effect waits for its final event.
    if (sprite.get_framenum() >= frames || !sprite.get_shape())
        return;
    int x, y;
    screen_pos(x, y);
    sprite.paint_shape(x, y);
}

void Sprites_effect::object_gone(Game_object *obj) {
    // The sprite stays where the object was last.
    if (item == obj)
        item = nullptr;
}

// The exploder is not handed to the base as the object to follow, so the blast stays at p even if
// the exploder moves.
Explosion_effect::Explosion_effect(const Tile_position &p, Game_object *exp, int delay, int)
    : Sprites_effect(explosion_sprite, p, 0, 0, delay), exploder(exp) {
    // Marks the keg as going off, so a second blast does not set it off.
    if (exp && exp->get_shapenum() == powder_keg)
        exp->set_quality(1);
}

void Explosion_effect::object_gone(Game_object *obj) {
    if (exploder == obj)
        exploder = nullptr;
    Sprites_effect::object_gone(obj);
}

void Explosion_effect::handle_event(uint32_t curtime, intptr_t udata) {
    const int frnum = sprite.get_framenum();
    // Frame 0 is current for one event only, so the sound plays once, after any delay. Its
    // direction runs from the avatar to the blast, or is 0 without an avatar.
    if (frnum == 0) {
        if (Audio *audio = Audio::get_ptr()) {
            Actor *av = gwin->get_main_actor();
            int dir = 0;
            if (av) {
                Tile_position a = av->get_tile();
                dir = direction16_from_delta(a.ty - pos.ty, pos.tx - a.tx);
            }
            audio->play_sound_effect(Audio::game_sfx(explosion_sfx), 128, dir);
        }
    }
    // The blast comes a quarter of the way in: with 10 frames at frame 2, and with fewer than 4 on
    // the same event as the sound.
    if (frnum == frames / 4) {
        if (exploder && exploder->get_cx() < c_num_chunks && exploder->get_cy() < c_num_chunks) {
            Rectangle r = gwin->get_shape_rect(exploder);
            r.enlarge(5);
            add_dirty_clipped(r.x, r.y, r.w, r.h);
            Game_object *gone = exploder;
            // Cleared before the removal, so the effect holds no pointer to an object that is
            // going. Removing it before the search also keeps it out of its own blast.
            exploder = nullptr;
            gone->remove_this(false);
        }
        Object_vector vec;
        Game_object::find_nearby_at(vec, pos, c_any, blast_radius, 0);
        for (Game_object *obj : vec)
            obj->attacked(nullptr, -powder_keg, 0);
    }
    // Has to come last, since the base step may delete this effect.
    Sprites_effect::handle_event(curtime, udata);
}

// A target that is no actor gives the vortex its starting tile but is not hunted. The initializers
// rely on the declaration order: target before target_obj, and vortex before frames.
Death_vortex::Death_vortex(Game_object *trg, const Tile_position &tp)
    : vortex(vortex_sprite, 0, sprites_file), target(trg ? trg->as_actor() : nullptr),
      target_obj(target ? trg : nullptr), pos(trg ? trg->get_tile() : tp),
      frames(vortex.frame_count()) {
    const uint32_t now = Ticks::now();
    stop_time = now + vortex_life;
    gwin->get_tqueue()->add(now, this, 0);
}

void Death_vortex::screen_pos(int &x, int &y) const {
    x = (pos.tx - gwin->get_scrolltx()) * c_tilesize - pos.tz * 4;
    y = (pos.ty - gwin->get_scrollty()) * c_tilesize - pos.tz * 4;
}

void Death_vortex::add_dirty() {
    Shape_frame *shape = vortex.get_shape();
    if (!shape)
        return;
    int x, y;
    screen_pos(x, y);
    add_dirty_frame(shape, x, y);
}

void Death_vortex::object_gone(Game_object *obj) {
    if (target_obj == obj) {
        target = nullptr;
        target_obj = nullptr;
    }
}

void Death_vortex::handle_event(uint32_t curtime, intptr_t udata) {
    add_dirty();
    Shape_frame *shape = vortex.get_shape();
    const int width = shape ? shape->get_width() : 0;
    // A dead or deleted target only ends the chase; the vortex stays where it is and goes on
    // hurting until its time is up.
    if (target && !target->get_flag(dead_flag)) {
        Tile_position t = target->get_tile();
        const int dx = t.tx - pos.tx, dy = t.ty - pos.ty;
        // Moves at most one tile on each axis per step and rests once both distances are 2 or
        // less. At a distance of (5, -1) it moves by (1, -1).
        if (std::abs(dx) > 2 || std::abs(dy) > 2) {
            pos.tx += (dx > 0) - (dx < 0);
            pos.ty += (dy > 0) - (dy < 0);
        }
    }
    // Starting from 0, this lets the first step hurt already. The comparison is strict, so with
    // steps exactly 100 apart the next round comes after 1100, not 1000.
    if (next_damage_time < curtime) {
        next_damage_time = curtime + 1000;
        Actor_vector hurt;
        victims(pos, width, hurt);
        // A victim that dies may take others with it: each is held by a
        // handle that learns of its deletion.
        std::vector<Object_handle<Actor>> held(hurt.begin(), hurt.end());
        for (const Object_handle<Actor> &h : held)
            if (Actor *act = h.get())
                act->reduce_health(vortex_damage);
    }
    // Wraps from the last frame to the first; the test for 0 avoids a division by zero when the
    // sprite has no frames.
    vortex.set_frame(frames > 0 ? (vortex.get_framenum() + 1) % frames : 0);
    add_dirty();
    if (curtime < stop_time) {
        gwin->get_tqueue()->add(curtime + vortex_step, this, udata);
        return;
    }
    gwin->set_all_dirty();
    eman->remove_effect(this); // deletes this
}

// The search radius grows with the picture: a width of 64 pixels gives 4 and a missing frame gives
// 0. Party members are dropped after the search, and whatever out held before is lost.
void Death_vortex::victims(const Tile_position &p, int width, Actor_vector &out) {
    out.clear();
    Actor_vector vec;
    Game_object::find_nearby_actors_at(vec, p, -1, width / 16, 8);
    for (Actor *act : vec)
        if (!act->get_flag(in_party_flag))
            out.push_back(act);
}

void Death_vortex::paint() {
    if (!vortex.get_shape())
        return;
    int x, y;
    screen_pos(x, y);
    vortex.paint_shape(x, y);
}
