/*
 * Opens the SDL mixer, closes it again after a spell of silence and reopens it when something is
 * to be played. While it rests, device_open stays true and resting tells that the mixer itself is
 * closed, so code that touches the mixer has to look at both. Music requests pass through
 * music_player_awake, which finds the player and wakes the mixer before anything starts. Effect
 * numbers go through a table that depends on the game being run.
 */
#include "audio/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <iostream>

#include "audio/chunk_table.h"
#include "audio/midi.h"
#include "audio/output_volume.h"
#include "config/configuration.h"
#include "engine/game.h"
#include "engine/ticks.h"
#include "files/flex.h"

namespace {

// Indexed by the first part's number; 255: no such sound.
const int second_part_sfx[] = {
    12,  0,   9,  11,  125, 61,  92,  40,  41,  42, 127, 71,  44,  65,  93, 56,  121,
    117, 118, 16, 45,  46,  47,  28,  30,  72,  78, 68,  70,  27,  32,  31, 89,  88,
    34,  35,  7,  95,  99,  126, 99,  32,  31,  2,  1,   49,  33,  7,   7,  109, 107,
    133, 129, 50, 114, 110, 111, 112, 113, 132, 39, 22,  116, 128, 64,  20, 67,  130,
    57,  48,  84, 82,  83,  134, 134, 108, 43,  55, 54,  26,  101, 115, 96, 135, 135,
    0,   10,  52, 124, 135, 36,  38,  127, 31,  89, 88,  134, 100, 79,  80, 9,   135,
    73,  103, 75, 86,  65,  62,  131, 90,  86,  66, 21,  5,   74,  255, 136};
constexpr int second_part_sfx_count = sizeof(second_part_sfx) / sizeof(second_part_sfx[0]);
static_assert(second_part_sfx_count == 117, "one number for each of the first part's");

// A flag is on unless its key says exactly "no".
bool read_flag(const char *key, const char *defval) {
    std::string value = defval;
    if (config)
        config->value(key, value, defval);
    return value != "no";
}

} // namespace

// Null means that effect numbers are used unchanged.
const int *sfx_remap_table = nullptr;

Audio::Audio() {
    audio_enabled = read_flag("config/audio/enabled", "yes");
    // Writes back a plain yes or no, so any value other than "no" is saved as "yes".
    if (config)
        config->set("config/audio/enabled", audio_enabled ? "yes" : "no", true);
    speech_enabled = read_flag("config/audio/speech/enabled", "yes");
    // The default "---" is not "no", so music and effects are on when nothing is configured.
    music_enabled = read_flag("config/audio/midi/enabled", "---");
    effects_enabled = read_flag("config/audio/effects/enabled", "---");
    allow_music_looping = read_flag("config/audio/midi/looping", "yes");
}

Audio::~Audio() {
    // Comes first because it halts the channels, which may still be playing sounds held in the
    // cache.
    close_device();
    sfx_cache.clear();
    sfx_file.reset();
    channels.reset();
    if (self == this)
        self = nullptr;
}

void Audio::create_instance() {
    if (self)
        return;
    self = new Audio();
    // Made once, before the device opens, and kept while the mixer closes and reopens.
    self->channels = make_mixer_channels(*self);
    self->open_device(22050, 2);
}

void Audio::destroy_instance() {
    delete self;
    self = nullptr;
}

void Audio::open_device(int rate, int num_channels) {
    if (!audio_enabled)
        return;
    // The player goes before the audio system it may be hooked into, so a new one has to be handed
    // to set_midi after each opening.
    midi.reset();
    if (sdl_audio_initialised) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        sdl_audio_initialised = false;
    }
    resting = false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0 ||
        Mix_OpenAudio(rate, AUDIO_S16LSB, num_channels, 128) < 0) {
        std::cerr << "Couldn't open audio: " << SDL_GetError() << std::endl;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        // Makes later requests stop at their first test.
        audio_enabled = false;
        return;
    }
    // Kept so that wake_mixer can reopen with the same request; what the device really gave is
    // read by query_mixer.
    asked_rate = rate;
    asked_channels = num_channels;
    query_mixer();
    // -1 only asks for the number of channels and changes nothing.
    mixer_channels = Mix_AllocateChannels(-1);
    chunks = std::make_unique<Chunk_table>(mixer_channels);
    chunks->hook_mixer();
    sdl_audio_initialised = true;
    // TODO(audio): create the music player here (its constructor chooses the driver).
    device_open = true;
    // Silence counts from the opening, so a device that is not used comes to rest too.
    quiet_since = Ticks::now();
}

void Audio::query_mixer() {
    int freq = 0, chans = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&freq, &format, &chans);
    actual_rate = freq;
    actual_format = format;
    actual_channels = static_cast<unsigned char>(chans);
}

void Audio::rest_when_quiet() {
    if (!device_open || resting || !chunks)
        return;
    chunks->reap();
    const uint32_t now = Ticks::now();
    // SDL_mixer reports paused music as playing, so a paused track keeps the mixer open.
    const bool sounding =
        chunks->live() > 0 || Mix_PlayingMusic() || (midi && midi->is_track_playing());
    if (sounding) {
        quiet_since = now;
        return;
    }
    // Unsigned subtraction survives the wrap of the tick count: from 0xFFFFFF00 to 0x100 is 512.
    if (now - quiet_since < quiet_before_rest_ms)
        return;
    // Its thread ends with it. The mixer keeps its hooks (channel finished,
    // music) for the next opening.
    Mix_CloseAudio();
    resting = true;
}

bool Audio::wake_mixer() {
    if (!device_open)
        return false;
    // Set even when the mixer is awake, so that it does not close between this request and its
    // first sound.
    quiet_since = Ticks::now();
    if (!resting)
        return true;
    if (Mix_OpenAudio(asked_rate, AUDIO_S16LSB, asked_channels, 128) < 0) {
        // As when the device first failed to open; the next request tries
        // again.
        std::cerr << "Couldn't open audio: " << SDL_GetError() << std::endl;
        audio_enabled = false;
        return false;
    }
    resting = false;
    query_mixer();
    // A reopened mixer starts with its default number of channels, while the chunk table was sized
    // for mixer_channels.
    if (Mix_AllocateChannels(-1) != mixer_channels)
        Mix_AllocateChannels(mixer_channels);
    chunks->hook_mixer();
    const int volume = mixer_output_volume();
    set_mixer_output_volume(volume, volume);
    return true;
}

void Audio::close_device() {
    if (!device_open)
        return;
    if (Midi_player *player = midi.get())
        player->stop_music();
    // The player's driver may hook the mixer: it goes before the mixer.
    midi.reset();
    // A resting mixer is closed already. Otherwise the channels are halted first, so that their
    // chunks can be reaped before the mixer closes.
    if (!resting) {
        Mix_HaltChannel(-1);
        chunks->reap();
        Mix_CloseAudio();
    }
    resting = false;
    chunks.reset();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    sdl_audio_initialised = false;
    device_open = false;
}

void Audio::set_audio_enabled(bool on) {
    if (on && !audio_enabled) {
        // Set before opening, since open_device does nothing while audio is disabled.
        audio_enabled = true;
        if (!device_open)
            open_device(22050, 2);
    } else if (!on && audio_enabled && device_open) {
        if (sfx_file)
            channels->halt(-1);
        // Has to come before the flag is cleared, because music_player finds no player once audio
        // is disabled. The device stays open and is left to rest_when_quiet.
        stop_music();
        audio_enabled = false;
    }
}

// Takes ownership; the previous player is destroyed.
void Audio::set_midi(std::unique_ptr<Midi_player> m) {
    midi = std::move(m);
}

// With the second part's table 0 becomes 12 and 116 becomes 136; 117 and above, and negative
// numbers, pass unchanged.
int Audio::game_sfx(int num) {
    if (sfx_remap_table && num >= 0 && num < second_part_sfx_count)
        return sfx_remap_table[num];
    return num;
}

void Audio::pause_all() {
    // A resting mixer plays nothing to pause.
    if (!audio_enabled || !chunks || resting)
        return;
    chunks->reap();
    Mix_Pause(-1);
    Mix_PauseMusic();
}

void Audio::resume_all() {
    if (!audio_enabled || !chunks || resting)
        return;
    chunks->reap();
    Mix_Resume(-1);
    Mix_ResumeMusic();
}

// --- Music. ---

Midi_player *Audio::music_player(bool need_music_enabled) const {
    // stop_music passes false, so a track can still be stopped after music has been turned off.
    if (!audio_enabled || (need_music_enabled && !music_enabled))
        return nullptr;
    return midi.get();
}

// The player is looked up first, so a request that cannot play does not reopen the device.
Midi_player *Audio::music_player_awake() {
    Midi_player *player = music_player();
    return player && wake_mixer() ? player : nullptr;
}

void Audio::start_music(int num, bool repeat, int flex) {
    if (Midi_player *player = music_player_awake())
        player->start_track(num, repeat && allow_music_looping, flex);
}

void Audio::start_music_file(const std::string &name, int num, bool repeat) {
    if (Midi_player *player = music_player_awake())
        player->start_music_file(name, num, repeat && allow_music_looping);
}

void Audio::start_music_events(Midi_event_list *events, bool repeat) {
    if (Midi_player *player = music_player_awake())
        player->play_events(events, repeat && allow_music_looping);
}

int Audio::track_for_type(int type) {
    // Kinds 0-6 by column: the first game part (and a named game), the second.
    static const int tracks[7][2] = {{9, 0}, {11, 2}, {12, 3}, {15, 6}, {16, 7}, {10, 1}, {18, 9}};
    if (type < 0 || type > 6)
        return -1;
    // Type 3 gives track 15 in the first part and 6 in the second.
    return tracks[type][Quarn_Game == SECOND_GAME_PART ? 1 : 0];
}

void Audio::start_music_by_type(int type, bool repeat, int flex) {
    // The player takes track -1 for a stop.
    if (Midi_player *player = music_player_awake())
        player->start_track(track_for_type(type), repeat && allow_music_looping, flex);
}

// Does not wake the mixer, since stopping needs no open device.
void Audio::stop_music() {
    if (Midi_player *player = music_player(false))
        player->stop_music();
}

// Reads the game only when called, so it has to be called again after the game changes.
void Audio::point_remap_table() {
    sfx_remap_table = Quarn_Game == SECOND_GAME_PART ? second_part_sfx : nullptr;
}
