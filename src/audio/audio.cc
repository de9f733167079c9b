#include "audio/audio.h"

#include "audio/midi.h"
#include "engine/game.h"

#include <SDL_mixer.h>

#include <iostream>

namespace {

// The mixer library's channels. Until the effects file can be read there
// is no effect to play, so play starts nothing; the channel calls act on
// an open mixer only.
class Mixer_channels : public Sfx_channels {
public:
    int play(int, int, int, int) override { return -1; }
    bool is_playing(int channel) override {
        return channel >= 0 && mixer_open() && Mix_Playing(channel) != 0;
    }
    void set_volume(int channel, int volume) override {
        if (channel >= 0 && mixer_open())
            Mix_Volume(channel, volume);
    }
    void set_position(int channel, int angle, int distance) override {
        if (channel >= 0 && mixer_open())
            Mix_SetPosition(channel, static_cast<Sint16>(angle), static_cast<Uint8>(distance));
    }
    void halt(int channel) override {
        if (channel >= 0 && mixer_open())
            Mix_HaltChannel(channel);
    }

private:
    static bool mixer_open() {
        int freq = 0, chans = 0;
        Uint16 format = 0;
        return Mix_QuerySpec(&freq, &format, &chans) != 0;
    }
};

} // namespace

Audio::Audio() : channels(new Mixer_channels()) {}

void Audio::create_instance() {
    if (self)
        return;
    self.reset(new Audio());
    std::cout << "Audio: no sound device support in this build; playing silently." << std::endl;
}

void Audio::destroy_instance() {
    self.reset();
}

int Audio::play_sound_effect(int num, int volume, int dir, int repeat) {
    if (num < 0 || !channels)
        return -1;
    int channel = channels->play(num, volume, dir, repeat);
    if (channel < 0)
        return -1;
    channels->set_volume(channel, volume);
    channels->set_position(channel, dir * 22, 0);
    return channel;
}

bool Audio::is_channel_playing(int channel) {
    return channels && channels->is_playing(channel);
}

void Audio::set_channel_volume(int channel, int volume) {
    if (channels)
        channels->set_volume(channel, volume);
}

void Audio::set_channel_position(int channel, int angle, int distance) {
    if (channels)
        channels->set_position(channel, angle, distance);
}

void Audio::halt_channel(int channel) {
    if (channels)
        channels->halt(channel);
}

// Nothing to open or play until the mixer is part of the engine.
void Audio::open_sfx_file() {}
Audio::~Audio() = default;

void Audio::set_midi(std::unique_ptr<Midi_player> m) {
    midi = std::move(m);
}

void Audio::start_music(int track, bool repeat, int) {
    if (music_enabled && midi)
        midi->start_music(track, repeat);
}

int Audio::track_for_type(int type) {
    // Kinds 0-6 by column: the first game part (and a named game), the second.
    static const int tracks[7][2] = {{9, 0}, {11, 2}, {12, 3}, {15, 6}, {16, 7}, {10, 1}, {18, 9}};
    if (type < 0 || type > 6)
        return -1;
    return tracks[type][Quarn_Game == SECOND_GAME_PART ? 1 : 0];
}

void Audio::start_music_by_type(int type, bool repeat, int archive) {
    if (!music_enabled || !midi)
        return;
    int track = track_for_type(type);
    if (track < 0)
        midi->stop_music();
    else
        start_music(track, repeat, archive);
}

void Audio::stop_music() {
    if (midi)
        midi->stop_music();
}
void Audio::stop_sound_effects() {}
void Audio::pause_audio() {}
void Audio::resume_audio() {}
