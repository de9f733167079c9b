/*
 * Chooses the ambient sound anew at each call from the time queue, then queues the next call after
 * a delay that depends on what was done. With a digital driver it starts looping tracks and
 * remembers their kind in current_kind; otherwise repeats and last_sound carry a run of one effect
 * from call to call.
 */
#include "audio/bgnoise.h"

#include <cstdlib>

#include "audio/audio.h"
#include "audio/midi.h"
#include "base/random.h"
#include "engine/game.h"
#include "engine/gameclk.h"
#include "engine/gamewin.h"

namespace {

// Both ends count: hour 20 is still day and 21 is night. Without a clock it is noon.
bool is_day(Game_window *gw) {
    int hour = gw->get_clock() ? gw->get_clock()->get_hour() : 12;
    return hour >= 6 && hour <= 20;
}

// Doubled entries weight the draw: 85 fills two of the three slots.
const int day_sounds[3] = {82, 85, 85};
const int night_sounds[3] = {61, 61, 255};

} // namespace

Background_noise::~Background_noise() {
    if (gwin && gwin->get_tqueue())
        gwin->get_tqueue()->remove(this);
}

int Background_noise::track_for(int kind) {
    const bool first = Quarn_Game == FIRST_GAME_PART;
    switch (kind) {
        case day:
            return first ? 6 : 67;
        case dungeon:
            return first ? 52 : 42;
        case night:
            return first ? 7 : 66;
        default:
            return -1;
    }
}

void Background_noise::handle_event(uint32_t now, intptr_t udata) {
    const int kind = gwin->is_in_dungeon() ? dungeon : is_day(gwin) ? day : night;
    uint32_t delay = 8000;
    Audio *audio = Audio::get_ptr();
    Midi_player *player = audio ? audio->get_midi() : nullptr;
    if (player && player->get_driver_type() == Midi_player::digital_driver) {
        delay = 1500;
        int current = player->is_track_playing() ? player->get_current_track() : -1;
        if (current == 7 && kind == night) {
            audio->play_sound_effect(61, 98);
            delay = 3000 + std::rand() % 5000;
        }
        const bool keep = (current != -1 && current_kind == kind) || !audio->is_music_enabled();
        // Only silence, tracks 4 to 8 and track 52 give way, so other music plays on. Entering a
        // dungeon in the first part while 6 plays starts 52.
        if (!keep && (current == -1 || (current >= 4 && current <= 8) || current == 52)) {
            current_kind = kind;
            audio->start_music(track_for(kind), true);
        }
    } else {
        if (player && player->is_track_playing()) {
            int current = player->get_current_track();
            if (current >= 4 && current <= 8)
                audio->stop_music();
        }
        if (audio && gwin->get_main_actor() && gwin->get_skip_above_actor() > 30 &&
            Quarn_Game == FIRST_GAME_PART) {
            if (repeats < 1) {
                const int *sounds = is_day(gwin) ? day_sounds : night_sounds;
                last_sound = Audio::game_sfx(sounds[random_below(3)]);
            }
            audio->play_sound_effect(last_sound, 128);
            repeats++;
            // After the first play the same sound follows soon with a chance of 1 in 2, after the
            // second 1 in 3. Otherwise a longer pause ends the run, and the zero makes the next
            // call draw again.
            if (std::rand() % (repeats + 1) == 0) {
                delay = 500 + std::rand() % 1000;
            } else {
                delay = 4000 + std::rand() % 3000;
                repeats = 0;
            }
        }
    }
    gwin->get_tqueue()->add(now + delay, this, udata);
}
