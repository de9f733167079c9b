/*
 * Runs weather as effects on the game window's time queue: a handler changes pixels or palette,
 * queues its next step, and past stop_time has eman remove and delete the effect. Rain and
 * sparkles tint single pixels of the window buffer and put the old ones back, while clouds are
 * shapes repainted through dirty rectangles. A storm sets the overcast state itself and hands its
 * rain and lightning to eman as separate effects. The lightning flag and the cloud start counter
 * are shared across objects. Nothing may touch an effect after remove_effect.
 */
#include "effects/weather.h"

#include <cstdlib>
#include <iostream>

#include "audio/audio.h"
#include "engine/gameclk.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "gumps/gump_manager.h"
#include "objects/gameobj.h"
#include "shapes/shapeman.h"
#include "shapes/shapes.h"
#include "video/ibuf8.h"
#include "video/palette.h"

namespace {
const int minute_ms = 4000; // one game minute
const int weather_step = 100;
const int sprites_file = 3;
const int cloud_sprite = 2;
const int drop_xform = 8;
const int thunder_sfx = 62;
const int lightning_palette = 10;
} // namespace

Weather_effect::Weather_effect(int duration, int delay, int n, Game_object *egg)
    : num(n), eggloc(egg ? egg->get_tile() : Tile_position(-1, -1, -1)) {
    const uint32_t now = Ticks::now();
    // The duration counts from the end of the delay: 2 minutes after a delay of 500 stop at now +
    // 8500. A duration of 0 still gets its first step, which is queued for that same moment.
    stop_time = now + delay + minute_ms * duration;
    gwin->get_tqueue()->add(now + delay, this, 0);
}

bool Weather_effect::out_of_range(const Tile_position &avpos, int dist) const {
    if (eggloc.tx == -1)
        return false;
    // The larger axis delta decides, so deltas of 3 and 7 count as 7 and reach a dist of 7.
    int dx = wrapped_tile_delta(avpos.tx, eggloc.tx);
    int dy = wrapped_tile_delta(avpos.ty, eggloc.ty);
    return std::max(dx, dy) >= dist;
}

bool Weather_effect::roofs_shown() {
    return gwin->get_skip_above_actor() > 30;
}

// The count is clamped because drops is a fixed array: 500 becomes 200 and -5 becomes 0.
Rain_effect::Rain_effect(int duration, int delay, int ndrops, int n, Game_object *egg)
    : Weather_effect(duration, delay, n, egg),
      num_drops(std::max(0, std::min<int>(ndrops, max_drops))) {}

// Subtracting the scroll position turns world pixels into window pixels. x and y are written even
// when the answer is false, and a missing buffer counts as off the screen.
bool Rain_effect::on_screen(const Raindrop &d, int &x, int &y) const {
    Image_buffer8 *ib = gwin->get_win_ib8();
    x = d.ax - gwin->get_scrolltx() * c_tilesize;
    y = d.ay - gwin->get_scrollty() * c_tilesize;
    return ib && x >= 0 && y >= 0 && x < ib->get_width() && y < ib->get_height();
}

void Rain_effect::restore(Raindrop &d) {
    int x, y;
    if (d.oldpix != 255 && on_screen(d, x, y))
        gwin->get_win_ib8()->put_pixel8(d.oldpix, x, y);
    // Cleared even when the drop has scrolled out of view. Otherwise the next draw would keep the
    // old pixel and a later restore would put it down in the wrong place.
    d.oldpix = 255;
}

void Rain_effect::draw(Raindrop &d) {
    int x, y;
    if (!on_screen(d, x, y))
        return;
    Image_buffer8 *ib = gwin->get_win_ib8();
    // The background is read only when none is held. A repeated draw without a restore in between,
    // as paint can do, therefore tints the original pixel again and not the drop's own colour.
    if (d.oldpix == 255)
        d.oldpix = ib->get_pixel8(x, y);
    if (sman)
        ib->put_pixel8(sman->get_xform(drop_xform).colors[d.oldpix], x, y);
}

void Rain_effect::again_or_end(uint32_t curtime, intptr_t udata) {
    if (curtime < stop_time) {
        gwin->get_tqueue()->add(curtime + weather_step, this, udata);
        return;
    }
    // Repainting the whole view removes the drops still on it. The object is gone after the next
    // call, so handlers must call this method last.
    gwin->set_all_dirty();
    eman->remove_effect(this); // deletes this
}

void Rain_effect::handle_event(uint32_t curtime, intptr_t udata) {
    Image_buffer8 *ib = gwin->get_win_ib8();
    // Rain stands still while a window pauses the game.
    if (ib && roofs_shown() && !(gumpman && gumpman->any_gump_open())) {
        const int w = ib->get_width(), h = ib->get_height();
        for (int i = 0; i < num_drops; i++) {
            Raindrop &d = drops[i];
            // Restoring comes before the move, since it finds the covered pixel through the drop's
            // current position.
            restore(d);
            int x, y;
            if (on_screen(d, x, y)) {
                int delta = std::rand() % 4 + 1;
                // A delta of 3 with yperx 2 moves the drop 3 right and 5 down. The drop always
                // falls faster than it drifts.
                d.ax += delta;
                d.ay += d.yperx + delta;
            } else {
                // One number places the drop in the upper left of the view.
                int r = std::rand();
                d.yperx = r % 4 == 0 ? 2 : 1;
                // In a 320 by 200 view the drop lands within the first 280 columns and 150 rows.
                // The lower bound of 1 keeps the remainder from dividing by zero.
                d.ax = gwin->get_scrolltx() * c_tilesize + r % std::max(1, w - w / 8);
                d.ay = gwin->get_scrollty() * c_tilesize + r % std::max(1, h - h / 4);
            }
            draw(d);
        }
        gwin->set_painted();
    }
    // Queued even when nothing was drawn, so the rain resumes after a roof or a gump and still
    // ends on time.
    again_or_end(curtime, udata);
}

// Draws the drops where they stand without moving them. Drops not placed yet are off the screen
// and are passed over by draw.
void Rain_effect::paint() {
    if (!roofs_shown() || !gwin->get_win_ib8())
        return;
    for (int i = 0; i < num_drops; i++)
        draw(drops[i]);
    gwin->set_painted();
}

// Sparkles do not fall: each step restores the old pixel and puts the drop at a new random place.
// Unlike rain, they go on while a gump is open.
void Sparkle_effect::handle_event(uint32_t curtime, intptr_t udata) {
    Image_buffer8 *ib = gwin->get_win_ib8();
    if (ib && roofs_shown()) {
        const int w = ib->get_width(), h = ib->get_height();
        for (int i = 0; i < num_drops; i++) {
            Raindrop &d = drops[i];
            restore(d);
            d.ax = gwin->get_scrolltx() * c_tilesize + std::rand() % w;
            d.ay = gwin->get_scrollty() * c_tilesize + std::rand() % h;
            draw(d);
        }
        gwin->set_painted();
    }
    again_or_end(curtime, udata);
}

bool Lightning_effect::active = false;

// An effect removed in the middle of a flash must undo it here. Otherwise the palette would stay
// bright and active would stay set, keeping other lightning from flashing.
Lightning_effect::~Lightning_effect() {
    if (flashing) {
        if (gclock)
            gclock->reset_palette();
        active = false;
    }
}

// Alternates between two states: one step starts the flash, the next ends it and picks the pause.
// In a dungeon, or while other lightning is flashing, it only looks again after weather_step.
void Lightning_effect::handle_event(uint32_t curtime, intptr_t udata) {
    const int r = std::rand();
    int delay = weather_step;
    if (!flashing) {
        if (!gwin->get_in_dungeon() && !active) {
            if (Audio *audio = Audio::get_ptr())
                audio->play_sound_effect(Audio::game_sfx(thunder_sfx));
            flashing = true;
            active = true;
            if (pal)
                pal->select(lightning_palette, -1, true);
            // The flash lasts 25 or 50 ms.
            delay = 25 + (r % 2) * 25;
        }
    } else {
        if (gclock)
            gclock->reset_palette();
        flashing = false;
        active = false;
        // Tested only after the palette is back, so the effect does not end with the flash still
        // showing.
        if (curtime >= stop_time) {
            eman->remove_effect(this); // deletes this
            return;
        }
        // One time in five the next flash follows quickly: r = 10 gives 40 + 3 * 40 = 160 ms.
        // Otherwise the pause is 4000 to 6999 ms, as r = 12 gives 4012.
        delay = r % 5 == 0 ? 40 + (r % 7) * 40 : 4000 + r % 3000;
    }
    gwin->get_tqueue()->add(curtime + delay, this, udata);
}

Storm_effect::Storm_effect(int duration, int delay, Game_object *egg)
    : Weather_effect(duration, delay, 2, egg) {
    const int rain_delay = 20 + std::rand() % 1000;
    // One minute less than the storm sets the rain's stop time before the storm's, since its own
    // delay is at most 1019 ms.
    eman->add_effect(new Rain_effect(duration - 1, rain_delay, Rain_effect::max_drops, -1));
    const int lightning_delay = rain_delay + std::rand() % 500;
    eman->add_effect(new Lightning_effect(duration - 1, lightning_delay));
}

Storm_effect::~Storm_effect() {
    // start is still true if the storm was removed before its first step. It has then set no
    // overcast and must not clear any.
    if (!start && gclock)
        gclock->set_overcast(false);
}

void Storm_effect::handle_event(uint32_t, intptr_t udata) {
    if (start) {
        start = false;
        if (gclock)
            gclock->set_overcast(true);
        // The storm has no steps of its own in between, so it sleeps until stop_time and ends on
        // the second call.
        gwin->get_tqueue()->add(stop_time, this, udata);
        return;
    }
    eman->remove_effect(this); // deletes this
}

int Cloud::counter = 0;

// max_count is the cloud's life in steps: deltas of 2 and 1 in a 320 pixel wide view give 2 * 320
// / 2 = 320. The lower bound of 1 covers a cloud with both deltas zero.
Cloud::Cloud(short dx, short dy) : cloud(cloud_sprite, 0, sprites_file), deltax(dx), deltay(dy) {
    Image_buffer8 *ib = Game_singletons::gwin->get_win_ib8();
    const int w = ib ? ib->get_width() : 0, h = ib ? ib->get_height() : 0;
    // Enough steps to cross the view twice along the faster axis.
    if (std::abs(deltax) < std::abs(deltay))
        max_count = 2 * h / std::abs(deltay);
    else
        max_count = 2 * w / std::max(1, std::abs(static_cast<int>(deltax)));
}

void Cloud::set_start_pos(Shape_frame *shape, int w, int h, int &x, int &y) {
    const int xl = shape ? shape->get_xleft() : 0, xr = shape ? shape->get_xright() : 0;
    const int ya = shape ? shape->get_yabove() : 0, yb = shape ? shape->get_ybelow() : 0;
    if (!deltax) {
        x = std::rand() % std::max(1, w);
        y = deltay > 0 ? -yb : h + ya;
    } else if (!deltay) {
        y = std::rand() % std::max(1, h);
        x = deltax > 0 ? -xr : w + xl;
    } else {
        // One number picks both edge and place. In a 320 by 200 view, 150 means row 150 on a side
        // edge, and 300 means column 100 on the top or bottom edge.
        int r = std::rand() % std::max(1, w + h);
        if (r <= h) {
            y = r;
            x = deltax > 0 ? -xr : w + xl;
        } else {
            x = r - h;
            y = deltay > 0 ? -yb : h + ya;
        }
    }
}

void Cloud::add_dirty(Shape_frame *shape) {
    if (!shape)
        return;
    Game_window *gw = Game_singletons::gwin;
    const int x = wx - gw->get_scrolltx() * c_tilesize, y = wy - gw->get_scrollty() * c_tilesize;
    // The margin of 4 pixels on each side makes the rectangle 8 larger both ways.
    gw->add_dirty(Rectangle(x - shape->get_xleft() - 4, y - shape->get_yabove() - 4,
                            shape->get_width() + 8, shape->get_height() + 8));
}

void Cloud::next(uint32_t curtime, int w, int h) {
    if (start_time > curtime)
        return;
    Game_window *gw = Game_singletons::gwin;
    Shape_frame *shape = cloud.get_shape();
    // Marked before and after the move, so that the place the cloud leaves is repainted too.
    add_dirty(shape);
    if (count <= 0) {
        // Successive restarts, of whichever cloud, wait about 2, 4, 6 and 0 seconds, plus up to
        // 499 ms.
        counter = (counter + 1) % 4;
        start_time = Ticks::now() + counter * 2000 + std::rand() % 500;
        std::cout << "Cloud: start_time = " << start_time << std::endl;
        count = max_count;
        const int frames = cloud.frame_count();
        cloud.set_frame(frames > 0 ? std::rand() % frames : 0);
        int x, y;
        set_start_pos(shape, w, h, x, y);
        // Kept in world pixels, so the cloud stays with the map when the view scrolls.
        wx = x + gw->get_scrolltx() * c_tilesize;
        wy = y + gw->get_scrollty() * c_tilesize;
    } else {
        wx += deltax;
        wy += deltay;
        count--;
    }
    add_dirty(shape);
}

void Cloud::paint() {
    if (count <= 0)
        return;
    Game_window *gw = Game_singletons::gwin;
    if (cloud.get_shape())
        cloud.paint_shape(wx - gw->get_scrolltx() * c_tilesize,
                          wy - gw->get_scrollty() * c_tilesize);
}

Clouds_effect::Clouds_effect(int duration, int delay, Game_object *egg)
    : Weather_effect(duration, delay, 6, egg) {
    const int num_clouds = std::rand() % 5 + 2;
    int dx = std::rand() % 5 - 2, dy = std::rand() % 5 - 2;
    // Without a new draw the clouds would stand still; dx is then 1 or 2.
    if (!dx && !dy) {
        dx = std::rand() % 2 + 1;
        dy = 1 - std::rand() % 3;
    }
    // The halves are whole numbers, so a delta of 2 becomes 3 but 1 stays 1.
    for (int i = 0; i < num_clouds; i++) {
        // Every other cloud, at random, goes half again as fast.
        if (std::rand() % 2 == 0)
            clouds.push_back(std::make_unique<Cloud>(dx + dx / 2, dy + dy / 2));
        else
            clouds.push_back(std::make_unique<Cloud>(dx, dy));
    }
}

void Clouds_effect::handle_event(uint32_t curtime, intptr_t udata) {
    // Without cloud pictures there is nothing to drift: end at once.
    if (curtime >= stop_time || !ShapeID(cloud_sprite, 0, sprites_file).frame_count()) {
        gwin->set_all_dirty();
        eman->remove_effect(this); // deletes this
        return;
    }
    Image_buffer8 *ib = gwin->get_win_ib8();
    const int w = ib ? ib->get_width() : 0, h = ib ? ib->get_height() : 0;
    for (auto &c : clouds)
        c->next(curtime, w, h);
    gwin->get_tqueue()->add(curtime + weather_step, this, udata);
}

// Under a roof the clouds are not painted, though handle_event keeps moving them.
void Clouds_effect::paint() {
    if (!roofs_shown())
        return;
    for (auto &c : clouds)
        c->paint();
}
