/*
 * Invisible trigger objects that react to something moving near them by spawning, teleporting,
 * making sound, firing missiles, changing weather or running a script. set_area turns the egg's
 * tile, criteria and distance into a rectangle, is_active tests a move against that rectangle, and
 * hatch rolls the chance and then acts on the type. The meaning of data1 and data2 depends on the
 * type, so hatch unpacks them separately in each case. The hatched flag ties the steps together:
 * hatch sets it, and is_active then refuses the egg unless it resets itself. The animated variant
 * shares this logic but is drawn even when eggs are hidden.
 */
#include "objects/egg.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "actors/actors.h"
#include "actors/monsters.h"
#include "audio/audio.h"
#include "base/dir.h"
#include "base/tiles.h"
#include "cheats/cheat.h"
#include "effects/effects.h"
#include "effects/weather.h"
#include "engine/game.h"
#include "engine/gameclk.h"
#include "engine/gamewin.h"
#include "map/gamemap.h"
#include "objects/chunks.h"
#include "shapes/shapeinf.h"
#include "shapes/shapeman.h"
#include "shapes/weaponinf.h"
#include "usecode/ucmachine.h"

// A target outside the world leaves the egg untouched where it is.
void Egg_object::move(int newtx, int newty, int newlift) {
    if (newtx < 0 || newtx >= c_num_tiles || newty < 0 || newty >= c_num_tiles)
        return;
    remove_this(true);
    set_invalid();
    set_shape_pos(newtx % c_tiles_per_chunk, newty % c_tiles_per_chunk);
    set_lift(newlift);
    // add_egg computes the area from the egg's tile, so the position and lift have to be set
    // before this call.
    gmap->get_chunk(newtx / c_tiles_per_chunk, newty / c_tiles_per_chunk)->add_egg(this);
    gwin->add_dirty(this);
}

void Egg_object::set_area() {
    // An empty rectangle contains no tile, so such an egg is never set off by movement. Path eggs
    // only serve as teleport destinations.
    if (probability == 0 || type == path) {
        area = Rectangle(0, 0, 0, 0);
        return;
    }
    Tile_position t = get_tile();
    int d = distance;
    switch (criteria) {
        case cached_in:
            area = Rectangle(t.tx - 32, t.ty - 32, 64, 64);
            break;
        case avatar_far:
            // One tile wider on each side than the distance, because is_active needs a border to
            // step onto. With the egg at x 100 and distance 5 this covers 94 to 106, while the
            // inner part covers 95 to 105.
            area = Rectangle(t.tx - d - 1, t.ty - d - 1, 2 * d + 3, 2 * d + 3);
            break;
        case avatar_footpad:
        case party_footpad: {
            Shape_info &info = get_info();
            int xs = info.get_3d_xtiles(), ys = info.get_3d_ytiles();
            // The footprint ends at the egg's own tile and extends to lower coordinates: a shape 3
            // tiles wide at x 100 covers 98 to 100.
            area = Rectangle(t.tx + 1 - xs, t.ty + 1 - ys, xs, ys);
            break;
        }
        default: {
            int w = (criteria == external_criteria && d <= 1) ? 2 * d + 3 : 2 * d + 1;
            area = Rectangle(t.tx - d, t.ty - d, w, w);
            break;
        }
    }
    // Clipped to the world; the far edges stay where they were.
    if (area.x < 0) {
        // Adding the negative start shortens the width by the part cut off: x -5 with width 11
        // becomes x 0 with width 6.
        area.w += area.x;
        area.x = 0;
    }
    if (area.y < 0) {
        area.h += area.y;
        area.y = 0;
    }
    area.w = std::min(area.w, c_num_tiles - area.x);
    area.h = std::min(area.h, c_num_tiles - area.y);
}

namespace {

const int egg_shape = 275;    // the eggs that buttons and teleports look for
const int path_frame = 6;     // a teleport egg on this frame marks a path
const int reset_egg_x = 1287; // second part: an egg that never stays hatched
const int reset_egg_y = 2568;
const int far_superchunk = 255; // a teleport quality naming a superchunk
const int superchunks_per_row = 12;
const int default_missile = 856; // flies when the weapon names none

// The right and bottom edges are exclusive, so a rectangle of zero width or height holds nothing.
bool inside(const Rectangle &r, int tx, int ty) {
    return tx >= r.x && tx < r.x + r.w && ty >= r.y && ty < r.y + r.h;
}

bool is_avatar(Game_object *obj) {
    return obj && obj == Game_window::get_instance()->get_main_actor();
}

bool in_party(Game_object *obj) {
    return obj && obj->get_flag(in_party_flag);
}

} // namespace

Egg_object::Egg_object(int shapenum, int framenum, unsigned tilex, unsigned tiley, unsigned lft,
                       const Egg_word &w, int prob, int d1, int d2)
    : Egglike_game_object(shapenum, framenum, tilex, tiley, lft),
      type(static_cast<unsigned char>(w.type)), probability(static_cast<unsigned char>(prob)),
      criteria(w.criteria & 7), distance(w.distance & 0x1f), nocturnal(w.nocturnal), once(w.once),
      hatched(w.hatched), auto_reset(w.auto_reset), data1(static_cast<unsigned short>(d1)),
      data2(static_cast<unsigned short>(d2)) {
    if (type == missile)
        hatched = 0;
    // This has to come before the lines below, which treat path and teleport differently: a path
    // egg does not get a solid area on account of its type.
    if (type == teleport && shapenum == egg_shape && framenum == path_frame)
        type = path;
    solid_area = criteria == cached_in || criteria == something_on || type == teleport;
    // The low byte of data1 doubles as the quality, which is how a teleport egg finds the path egg
    // carrying the same number.
    if (type == teleport || type == usecode || type == path)
        set_raw_quality(data1 & 0xff);
    if (criteria == party_near && auto_reset)
        criteria = avatar_near;
}

Egg_object::~Egg_object() = default; // the launcher leaves the queue itself

void Egg_object::paint() {
    Egglike_game_object::paint();
    if (launcher && !launcher->in_queue())
        gwin->get_tqueue()->add(0, launcher.get(), 0);
}

void Egg_object::remove_this(bool keep) {
    // The launcher goes even when the egg is kept, so moving an egg also drops it; the next hatch
    // of a missile egg builds a new one.
    launcher.reset();
    Egglike_game_object::remove_this(keep);
}

void Egglike_game_object::paint() {
    if (gwin->get_paint_eggs())
        Game_object::paint();
}

bool Egglike_game_object::is_findable() {
    return gwin->get_paint_eggs();
}

// Tests that hold for any criteria come first, then the rule of the egg's own criteria. Nothing is
// changed here; the caller is left to call hatch.
bool Egg_object::is_active(Game_object *obj, int tx, int ty, int tz, int from_tx, int from_ty) {
    if (hatched && !auto_reset)
        return false;
    if (nocturnal && gclock) {
        int hour = gclock->get_hour();
        if (hour >= 6 && hour <= 8)
            return false;
    }
    if (cheat.in_map_editor())
        return false;
    const int lift = get_lift();
    const int dz = std::abs(tz - lift);
    const bool now_in = inside(area, tx, ty), was_in = inside(area, from_tx, from_ty);
    switch (criteria) {
        case cached_in:
            // An egg not yet hatched fires even if the avatar was already inside. A hatched one,
            // which gets here only with auto_reset, waits for a fresh entry from outside.
            return is_avatar(obj) && now_in && (!hatched || !was_in);
        case avatar_near:
            if (!is_avatar(obj))
                return false;
            [[fallthrough]];
        case party_near:
            if (!in_party(obj))
                return false;
            // A teleport needs the exact lift but no entry from outside, so a step from one tile
            // of the area to another also counts.
            if (type == teleport)
                return dz == 0 && now_in;
            // Beyond one lift of difference, a missile egg still fires within the same band of
            // five lifts: egg at 5 and object at 9 match, egg at 4 and object at 6 do not. Other
            // types refuse, except in the second game part, where height does not matter to them.
            if (dz > 1) {
                if (type == missile) {
                    if (tz / 5 != lift / 5)
                        return false;
                } else if (Quarn_Game != SECOND_GAME_PART) {
                    return false;
                }
            }
            return now_in && !was_in;
        case avatar_far: {
            if (!is_avatar(obj) || !now_in)
                return false;
            // Fires on the step from the inner part onto the one-tile border. With the inner part
            // ending at x 105, going from 105 to 106 counts, but a jump from 105 to 108 leaves the
            // whole area and does not.
            Rectangle inner(area.x + 1, area.y + 1, area.w - 2, area.h - 2);
            return inside(inner, from_tx, from_ty) && !inside(inner, tx, ty);
        }
        case avatar_footpad:
            return is_avatar(obj) && tz == lift && now_in;
        case party_footpad:
            return tz == lift && now_in && in_party(obj);
        case something_on:
            // Meant for things rather than actors, lying from one lift below the egg to three
            // above it.
            return tz - lift >= -1 && tz - lift <= 3 && now_in && !obj->as_actor();
        // Eggs with external_criteria end here: movement never sets them off, only a direct call
        // such as the one a button egg makes.
        default:
            return false;
    }
}

void Egg_object::activate(int) {
    // With no object given, the chance roll still applies, a teleport egg moves nobody and a sound
    // plays with direction 0.
    hatch(nullptr, false);
}

void Egg_object::hatch(Game_object *obj, bool now) {
    // Set before the roll, so a failed roll also uses the egg up. It also stops button eggs that
    // reach each other from hatching in an endless circle, since a button skips hatched eggs.
    hatched = 1;
    Tile_position t = get_tile();
    if (Quarn_Game == SECOND_GAME_PART && t.tx == reset_egg_x && t.ty == reset_egg_y && t.tz == 0)
        hatched = 0;
    // The roll runs from 1 to 100, so probability 100 always succeeds and 0 never does. With now
    // the roll is 0, which even probability 0 passes. A failure returns before the once check, so
    // that egg stays on the map.
    int roll = now ? 0 : std::rand() % 100 + 1;
    if (probability < roll)
        return;
    switch (type) {
        case monster: {
            // The low 10 bits are the shape and the upper 6 the frame: 2576 gives shape 528, frame
            // 2.
            int shnum = data2 & 0x3ff, frnum = data2 >> 10;
            if (!sman->get_info(shnum).get_monster_info()) {
                std::unique_ptr<Ireg_game_object> made = gmap->create_ireg_object(shnum, frnum);
                Game_object *o = made.get();
                o->set_shape_pos(t.tx % c_tiles_per_chunk, t.ty % c_tiles_per_chunk);
                o->set_lift(t.tz);
                Map_chunk *chunk = get_chunk();
                // Without a chunk the unique_ptr still owns the new object and deletes it on
                // leaving the block. Past this point it must let go, or the object would be
                // deleted while the chunk holds it.
                if (!chunk)
                    break;
                made.release();
                // An egg has to go in through add_egg, which registers its area; a plain add is
                // for other objects.
                if (Egg_object *egg = o->as_egg())
                    chunk->add_egg(egg);
                else
                    chunk->add(o);
                gwin->add_dirty(o);
                o->set_flag(okay_to_take_flag);
                o->set_flag(is_temporary_flag);
                break;
            }
            if (gwin->get_armageddon())
                break;
            // data1 packs alignment in bits 0 and 1, the count in bits 2 to 7 and the schedule
            // above: 0x0B16 gives alignment 2, count 5, schedule 11. A count above 1 is a maximum,
            // so 5 spawns 1 to 5 monsters; 0 spawns none.
            const int count = (data1 >> 2) & 0x3f;
            const int n = count > 1 ? std::rand() % count + 1 : count;
            const int sched = data1 >> 8, align = data1 & 3;
            for (int i = 0; i < n; i++) {
                // A tx of -1 means no free spot was found; that monster is skipped and the rest
                // are still tried.
                Tile_position spot = Map_chunk::find_spot(t, 5, shnum, 0, 1);
                if (spot.tx == -1)
                    continue;
                Monster_actor *m = Monster_actor::spawn(shnum, spot, sched, align, true, true);
                gwin->add_dirty(m);
                gwin->add_nearby_npc(m);
            }
            break;
        }
        case jukebox:
            if (Audio *audio = Audio::get_ptr())
                audio->start_music(data1 & 0xff, (data1 >> 8) & 1);
            break;
        case sound_effect: {
            int dir = 0;
            if (obj) {
                Tile_position o = obj->get_tile();
                dir = direction16_from_delta(o.ty - t.ty, t.tx - o.tx);
            }
            Audio *audio = Audio::get_ptr();
            if (!audio)
                break;
            audio->play_sound_effect(Audio::game_sfx(data1 & 0xff), 128, dir, (data1 >> 8) & 1);
            break;
        }
        case usecode:
            // TODO(usecode): without now, schedule a script of op 0x55 with
            // data2 (then 0x2d for a once egg, clearing once) to start after
            // the frame delay; scripts hold no code before the script values.
            if (now && ucmachine)
                ucmachine->call_usecode(data2, this, Usecode_machine::egg_proximity);
            break;
        case teleport: {
            Tile_position dest(-1, -1, -1);
            // Here the high byte of data1 numbers the superchunk, row by row: 14 is column 2, row
            // 1. data2 adds the tile offset inside it, x in the low byte and y in the high byte,
            // and the lift is 0.
            if (get_raw_quality() == far_superchunk) {
                int sc = data1 >> 8;
                if (sc < c_num_schunks * c_num_schunks) { // 144 and up name none
                    dest = Tile_position(
                        (sc % superchunks_per_row) * c_tiles_per_schunk + (data2 & 0xff),
                        (sc / superchunks_per_row) * c_tiles_per_schunk + (data2 >> 8), 0);
                }
            } else {
                Egg_vector eggs;
                // The first path egg found with the same quality, other than this one, is the
                // destination. If there is none, dest stays at -1 and nobody is moved.
                find_nearby_eggs(eggs, egg_shape, 256, get_raw_quality(), path_frame);
                for (Egg_object *e : eggs)
                    if (e != this) {
                        dest = e->get_tile();
                        break;
                    }
            }
            std::cout << "Should teleport to (" << dest.tx << ", " << dest.ty << ")" << std::endl;
            if (dest.tx != -1 && in_party(obj))
                gwin->teleport_party(dest);
            break;
        }
        case button: {
            Egg_vector eggs;
            // The low byte of data1 is the search distance. Each egg found makes its own chance
            // roll, and obj is passed along so that a teleport egg can still check for a party
            // member.
            find_nearby_eggs(eggs, egg_shape, data1 & 0xff);
            for (Egg_object *e : eggs)
                if (e != this && e->criteria == external_criteria && !e->hatched)
                    e->hatch(obj, false);
            break;
        }
        case missile: {
            const Weapon_data *winf = sman->get_info(data1).get_weapon_info();
            int proj = winf && winf->get_projectile() ? winf->get_projectile() : default_missile;
            // The launcher is built once and reused by later hatches. data1 is the weapon's shape,
            // and the high byte of data2 is a delay counted in frames, scaled here by the frame
            // delay.
            if (!launcher)
                launcher = std::make_unique<Missile_launcher>(
                    this, data1, proj, data2 & 0xff, (data2 >> 8) * gwin->get_frame_delay());
            // The launcher may still be queued from an earlier hatch or a paint, and must not be
            // added twice.
            if (!launcher->in_queue())
                gwin->get_tqueue()->add(0, launcher.get(), 0);
            break;
        }
        case weather:
            set_weather(data1 & 0xff, (data1 >> 8) & 0xff, this);
            break;
        case voice:
            if (ucmachine)
                ucmachine->do_speech(data1 & 0xff);
            break;
        default:
            std::cout << "Egg not actioned" << std::endl;
            break;
    }
    // Reached from every type once the roll has succeeded, even if the action itself found nothing
    // to do. The call is virtual, so an animated egg also stops its animation.
    if (once)
        remove_this();
}

// --- Animated eggs ---

Animated_egg_object::Animated_egg_object(int shapenum, int framenum, unsigned tilex, unsigned tiley,
                                         unsigned lft, const Egg_word &w, int prob, int d1, int d2)
    : Egg_object(shapenum, framenum, tilex, tiley, lft, w, prob, d1, d2),
      animator(std::make_unique<Frame_animator>(this)) {}

Animated_egg_object::Animated_egg_object(int shapenum, int framenum, unsigned tilex, unsigned tiley,
                                         unsigned lft, unsigned char ty)
    : Egg_object(shapenum, framenum, tilex, tiley, lft, ty),
      animator(std::make_unique<Frame_animator>(this)) {}

Animated_egg_object::~Animated_egg_object() = default;

void Animated_egg_object::paint() {
    // The animator is null after stop_animation, and the egg is then drawn without moving.
    if (animator && !animator->is_animating())
        animator->start_animation();
    // Skips the egg classes' own paint, which would hide the object while eggs are not shown. That
    // is why the launcher check has to be repeated below.
    Ireg_game_object::paint();
    if (launcher && !launcher->in_queue())
        gwin->get_tqueue()->add(0, launcher.get(), 0);
}

void Animated_egg_object::activate(int event) {
    Egg_object::activate(event);
    hatched = 0;
}

void Animated_egg_object::remove_this(bool keep) {
    // The animator is stopped but not deleted, so an egg that is kept and placed again resumes
    // with its next paint.
    if (animator)
        animator->stop_animation();
    Egg_object::remove_this(keep);
}

void Animated_egg_object::stop_animation() {
    animator.reset();
}

void Egg_object::set_weather(int w, int len, Game_object *egg) {
    if (!len)
        len = 120;
    Effects_manager *eman = gwin->get_effects();
    const int cur = eman->get_weather();
    std::cout << "Current weather is " << cur << "; setting " << w << std::endl;
    switch (w) {
        case 0:
            eman->remove_weather_effects(0);
            break;
        case 1:
        case 2:
            // A storm is not started again while the same weather number is current, so repeated
            // hatches do not pile up storms.
            if (cur != w)
                eman->add_effect(new Storm_effect(len, 0, egg));
            break;
        case 3:
            // Sparkles replace the weather in progress, whereas clouds below are added to whatever
            // is there.
            eman->remove_weather_effects(0);
            eman->add_effect(new Sparkle_effect(len, 0, egg));
            break;
        case 6:
            eman->add_effect(new Clouds_effect(len, 0, egg));
            break;
        default:
            break;
    }
}
