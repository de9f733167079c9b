/*
 * Shakes the view by moving the picture a few pixels at random, showing it and moving it back.
 * Each event is one step that queues the next, until len steps are done. The object then deletes
 * itself, so it must be created with new.
 */
#include "effects/earthquake.h"

#include <cstdlib>

#include "audio/audio.h"
#include "base/random.h"
#include "engine/gamewin.h"
#include "engine/singles.h"
#include "video/ibuf8.h"
#include "video/imagewin.h"

namespace {
const int quake_sfx = 60;
const int quake_step = 100;

// The source start, destination start and length of a shift by d along an
// axis of size n.
void shift_span(int d, int n, int &src, int &dest, int &len) {
    // For n = 320, d = 3 copies 317 pixels from 0 to 3, and d = -3 copies 317 from 3 to 0.
    src = d > 0 ? 0 : -d;
    dest = d > 0 ? d : 0;
    len = n - std::abs(d);
}
} // namespace

bool Earthquake::quaking = false;
int Earthquake::last_dx = 0, Earthquake::last_dy = 0;

void Earthquake::handle_event(uint32_t curtime, intptr_t udata) {
    Game_window *gwin = Game_singletons::gwin;
    // The shared flag limits the sound to the first step.
    if (!quaking) {
        quaking = true;
        if (Audio *audio = Audio::get_ptr())
            audio->play_sound_effect(Audio::game_sfx(quake_sfx));
    }
    const int dx = random_below(9) - 4, dy = random_below(9) - 4;
    last_dx = dx;
    last_dy = dy;
    if (Image_buffer8 *ib = gwin->get_win_ib8()) {
        int sx, dstx, w, sy, dsty, h;
        shift_span(dx, ib->get_width(), sx, dstx, w);
        shift_span(dy, ib->get_height(), sy, dsty, h);
        ib->move_block(sx, sy, w, h, dstx, dsty);
        gwin->set_painted();
        if (Image_window8 *win = gwin->get_win())
            win->show();
        gwin->clear_painted();
        // Moved back so that the shifts of successive steps do not add up.
        ib->move_block(dstx, dsty, w, h, sx, sy);
    }
    // Counted before the test, so even a length of 0 gives one step.
    if (++steps_done >= len) {
        finish();
        return;
    }
    gwin->get_tqueue()->add(curtime + quake_step, this, udata);
}

void Earthquake::dropped_from_queue() {
    finish();
}

void Earthquake::finish() {
    quaking = false;
    delete this;
}
