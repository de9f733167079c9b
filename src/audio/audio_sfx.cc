// Sound effects: the game's wave archive, the cache of converted samples
// and the mixer's channels.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <iostream>

#include "audio/audio.h"
#include "audio/chunk_table.h"
#include "config/configuration.h"
#include "engine/game.h"
#include "files/exceptions.h"
#include "files/flex.h"
#include "files/utils.h"

namespace {

// The converted samples of this many effects are kept.
constexpr std::size_t sfx_cache_size = 7;

// Where the key of a game title names its wave archive; empty when none is
// configured or the file is missing.
std::string waves_key(const std::string &title) {
    return "config/disk/game/" + title + "/waves";
}

std::string find_waves(const std::string &value) {
    if (game_path_exists(value))
        return value;
    const std::string in_data = "<DATA>/" + value;
    if (game_path_exists(in_data))
        return in_data;
    return "";
}

std::string waves_value(const std::string &title) {
    std::string value = "---";
    if (config)
        config->value(waves_key(title), value, "---");
    return value;
}

} // namespace

// The mixer library's channels, playing effects from the audio object's
// archive and cache.
class Mixer_channels : public Sfx_channels {
public:
    explicit Mixer_channels(Audio &a) : audio(a) {}
    int play(int num, int volume, int dir, int repeat) override;
    bool is_playing(int channel) override {
        Chunk_table *t = audio.resting ? nullptr : audio.chunks.get();
        if (!t || channel < 0)
            return false;
        // The mixer ends a channel and runs its hook in one locked pass:
        // asked under the lock, a stopped channel's record is on the list
        // already, and freed before the answer goes back.
        SDL_LockAudio();
        const bool playing = Mix_Playing(channel) != 0;
        SDL_UnlockAudio();
        t->reap();
        return playing;
    }
    void set_volume(int channel, int volume) override {
        if (table() && channel >= 0)
            Mix_Volume(channel, volume);
    }
    void set_position(int channel, int angle, int distance) override {
        if (table() && channel >= 0)
            Mix_SetPosition(channel, static_cast<Sint16>(angle), static_cast<Uint8>(distance));
    }
    void halt(int channel) override {
        if (Chunk_table *t = table()) {
            Mix_HaltChannel(channel);
            t->reap();
        }
    }

private:
    // The open device's table, with the chunks of stopped channels freed;
    // none while the mixer rests, when no channel plays.
    Chunk_table *table() {
        Chunk_table *t = audio.resting ? nullptr : audio.chunks.get();
        if (t)
            t->reap();
        return t;
    }
    Mix_Chunk *decode(int num);

    Audio &audio;
};

std::unique_ptr<Sfx_channels> Audio::make_mixer_channels(Audio &audio) {
    return std::make_unique<Mixer_channels>(audio);
}

// The archive's entry converted by the mixer, kept in the cache; null when
// it cannot be read or is no sound the mixer knows.
Mix_Chunk *Mixer_channels::decode(int num) {
    Mix_Chunk *chunk = nullptr;
    try {
        std::size_t len = 0;
        std::unique_ptr<unsigned char[]> bytes = audio.sfx_file->retrieve(num, len);
        chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.get(), static_cast<int>(len)), 1);
    } catch (const quarn_exception &) {
        chunk = nullptr;
    }
    if (!chunk) {
        std::cerr << "SFX " << num << " is an invalid wave. ";
        return nullptr;
    }
    // The least recently used makes room; a failed decoding leaves the
    // cache as it was.
    if (audio.sfx_cache.size() >= sfx_cache_size)
        audio.sfx_cache.pop_back();
    audio.sfx_cache.push_front(
        {num, std::vector<unsigned char>(chunk->abuf, chunk->abuf + chunk->alen)});
    return chunk;
}

int Mixer_channels::play(int num, int volume, int dir, int repeat) {
    if (!audio.chunks || !audio.sfx_file)
        return -1;
    if (num < 0 || static_cast<uint32_t>(num) >= audio.sfx_file->object_count()) {
        std::cerr << "SFX " << num << " is out of range" << std::endl;
        return -1;
    }
    // Decoding needs the mixer open as much as playing does.
    if (!audio.wake_mixer())
        return -1;
    Chunk_table *t = table();
    std::vector<unsigned char> samples;
    Mix_Chunk *chunk = nullptr;
    auto &cache = audio.sfx_cache;
    auto hit = std::find_if(cache.begin(), cache.end(),
                            [num](const Audio::Sfx_cache_entry &e) { return e.num == num; });
    if (hit != cache.end()) {
        cache.splice(cache.begin(), cache, hit);
        // Each play has a copy of its own: the cache never lends its
        // samples to the mixer.
        samples = cache.front().data;
        chunk = Mix_QuickLoad_RAW(samples.data(), static_cast<Uint32>(samples.size()));
    } else {
        chunk = decode(num);
    }
    if (!chunk) {
        std::cerr << "Couldn't play sfx '" << num << "'" << std::endl;
        return -1;
    }
    return t->play(chunk, std::move(samples), repeat, volume, static_cast<int16_t>(dir * 22));
}

void Audio::open_sfx_file() {
    sfx_file.reset();
    sfx_cache.clear();
    point_remap_table();
    const std::string value = waves_value(Game::get_game_title());
    if (value == "---")
        return;
    const std::string path = find_waves(value);
    if (path.empty()) {
        std::cerr << "Digital SFX's file specified: " << value << "... but file not found"
                  << std::endl;
        return;
    }
    try {
        sfx_file = std::make_unique<Flex>(path);
    } catch (const quarn_exception &e) {
        std::cerr << "Digital SFX's file " << path << " cannot be read: " << e.what() << std::endl;
    }
}

bool Audio::has_sfx_file(const std::string &title) const {
    const std::string value = waves_value(title);
    return value != "---" && !find_waves(value).empty();
}

int Audio::play_sound_effect(int num, int volume, int dir, int repeat) {
    if (!audio_enabled || !effects_enabled)
        return -1;
    return channels->play(num, volume, dir, repeat);
}

void Audio::stop_sound_effects() {
    if (audio_enabled)
        channels->halt(-1);
}

void Audio::stop_sound_effects_if_loaded() {
    if (sfx_file)
        channels->halt(-1);
}

bool Audio::is_channel_playing(int channel) {
    return channels->is_playing(channel);
}

void Audio::set_channel_volume(int channel, int volume) {
    channels->set_volume(channel, volume);
}

void Audio::set_channel_position(int channel, int angle, int distance) {
    channels->set_position(channel, angle, distance);
}

void Audio::halt_channel(int channel) {
    if (channel >= 0)
        channels->halt(channel);
}

int Audio::sounds_held() const {
    return chunks ? chunks->live() : 0;
}

std::vector<int> Audio::cached_effects() const {
    std::vector<int> nums;
    for (const Sfx_cache_entry &e : sfx_cache)
        nums.push_back(e.num);
    return nums;
}
