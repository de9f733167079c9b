// Speech lines and voice clips: decoded (or taken as they are) and played
// once on a free channel.
#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdio>
#include <iostream>

#include "audio/audio.h"
#include "audio/chunk_table.h"
#include "engine/game.h"
#include "files/exceptions.h"
#include "files/file_handle.h"
#include "files/j4file.h"
#include "files/utils.h"

namespace {

// On the mixer's scale of 0..128, so 88 is about 69 percent.
constexpr int speech_volume = 88;

} // namespace

void Audio::play_samples(std::vector<unsigned char> samples) {
    // The mixer refuses a chunk that ends inside a frame.
    const std::size_t frame = 2u * (actual_channels ? actual_channels : 1);
    // Cuts the tail to whole frames of 16-bit samples: in stereo a frame is 4 bytes, so 1003 bytes
    // become 1000 and 3 bytes become none. An empty clip returns below before wake_mixer is
    // called, so it does not open a resting mixer.
    samples.resize(samples.size() - samples.size() % frame);
    if (!chunks || samples.empty() || !wake_mixer())
        return;
    // The chunk points into the vector's buffer and copies nothing. Moving the vector into the
    // table below keeps that buffer at the same address, so the pointer holds for as long as the
    // record does.
    Mix_Chunk *chunk = Mix_QuickLoad_RAW(samples.data(), static_cast<Uint32>(samples.size()));
    if (!chunk) {
        std::cerr << "Couldn't play speech: " << Mix_GetError() << std::endl;
        return;
    }
    chunks->play(chunk, std::move(samples), 0, speech_volume, 0);
}

// False means that decoding a voice file threw. With no open device, or when play_samples starts
// nothing, the answer is still true.
bool Audio::play_clip(const unsigned char *data, std::size_t len) {
    if (!chunks)
        return true;
    chunks->reap();
    if (!is_voc(data, len)) {
        // The mixer plays a copy, so the caller may free its bytes at once.
        play_samples(std::vector<unsigned char>(data, data + len));
        return true;
    }
    try {
        play_samples(decode_voc(data, len, actual_rate, actual_channels));
    } catch (const quarn_exception &) {
        // The decoder said why; the clip stays silent.
        return false;
    }
    return true;
}

void Audio::play_buffer(const unsigned char *data, std::size_t len) {
    if (audio_enabled && speech_enabled)
        play_clip(data, len);
}

bool Audio::play_speech(int num) {
    if (!audio_enabled || !speech_enabled)
        return false;
    const char *name =
        Quarn_Game == SECOND_GAME_PART ? "<STATIC>/qmspeech.spc" : "<STATIC>/j4speech.spc";
    try {
        std::size_t len = 0;
        // play_clip copies or decodes the bytes before it returns, so they can be freed with this
        // scope.
        std::unique_ptr<unsigned char[]> bytes = J4object(name, num).retrieve(len);
        return play_clip(bytes.get(), len);
    } catch (const quarn_exception &e) {
        std::cerr << "Speech " << num << ": " << e.what() << std::endl;
        return false;
    }
}

void Audio::play_file(const std::string &name) {
    if (!audio_enabled)
        return;
    try {
        std::vector<unsigned char> bytes;
        {
            File_handle file(open_game_file(name, "rb"));
            const uint64_t size = file.size();
            if (size == 0) {
                std::perror("seek");
                return;
            }
            // Tested before the buffer is sized, so an oversized file costs no memory; exactly 16
            // MiB still passes.
            if (size > max_play_file_size) {
                std::cerr << "Sound file " << name << " is too large to play" << std::endl;
                return;
            }
            bytes.resize(static_cast<std::size_t>(size));
            if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
                throw file_read_exception(name);
        }
        play_buffer(bytes.data(), bytes.size());
    } catch (const quarn_exception &e) {
        std::cerr << e.what() << std::endl;
    }
}
