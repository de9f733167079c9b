// Sounds for tests and the demo: RIFF WAVE files of 16-bit samples, voice
// files block by block (8-bit and packed 4-bit sound, silence, text), and
// simple synthesised tones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/archive_builder.h"

// A RIFF WAVE file of signed 16-bit samples, interleaved when there are two
// channels.
Byte_vector wave_bytes(const std::vector<int16_t> &samples, int rate, int channels = 1);

// A sine tone of `ms` milliseconds with a short fade at both ends.
std::vector<int16_t> tone(double hz, int ms, int rate, int amplitude = 12000);
// Unsigned 8-bit samples of the same tone (128 = silence).
Byte_vector tone8(double hz, int ms, int rate, int amplitude = 100);

// A voice file: the 26-byte header, then the blocks as they are added.
class Voc_builder {
public:
    Voc_builder();
    // The time constant of a rate (samples per second).
    static int time_constant(int rate) { return 256 - 1000000 / rate; }
    // A sound block: time constant, packing (0 8-bit, 1 packed 4-bit), then
    // the sample bytes as given.
    Voc_builder &sound(int tc, int packing, const Byte_vector &samples);
    // A sound block whose samples all play: the engine leaves the last 62
    // bytes of a block unplayed, so 62 silent bytes follow them.
    Voc_builder &whole_sound(int tc, const Byte_vector &samples);
    // Any block: type, then the 24-bit length of the body (by default the
    // body's size), then the body.
    Voc_builder &block(int type, const Byte_vector &body, int64_t length = -1);
    Voc_builder &terminator();
    const Byte_vector &bytes() const { return data; }

private:
    Byte_vector data;
};

// Packed 4-bit samples: the starting value, then the nibbles two a byte
// (high first; bit 3 the sign of the step, bits 0-2 its size).
Byte_vector packed_samples(int start, const std::vector<int> &nibbles);
