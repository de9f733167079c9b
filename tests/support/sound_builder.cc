/*
 * Builds sound data in memory as byte vectors, each helper appending little-endian fields in file
 * order. Tones are synthesised as signed 16-bit samples, which wave_bytes wraps in a header and
 * tone8 shifts to unsigned bytes for use in voice blocks. The voice builder starts with its header
 * in place, and its block methods append to the same buffer and return the builder, so calls chain
 * and their order is the order in the file.
 */
#include "support/sound_builder.h"

#include <algorithm>
#include <cmath>

namespace {

// Byte by byte: the optimiser warns, wrongly, of an overflow when a range
// is inserted into the empty vector.
void put_tag(Byte_vector &b, const char *tag) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<unsigned char>(tag[i]));
}

// Fades in and out over 5 ms so a tone starts and ends without a click.
double envelope(int i, int n, int rate) {
    // At 8000 samples a second the fade is 40 samples. The floor of 1 keeps rates below 200 from
    // dividing by zero.
    const int fade = std::max(1, rate / 200);
    return std::min({1.0, double(i) / fade, double(n - 1 - i) / fade});
}

} // namespace

Byte_vector wave_bytes(const std::vector<int16_t> &samples, int rate, int channels) {
    const uint32_t data_len = static_cast<uint32_t>(samples.size() * 2);
    Byte_vector b;
    put_tag(b, "RIFF");
    // 36 is what follows this field before the samples: 4 for WAVE, 24 for the format chunk and 8
    // for the data chunk's header.
    put_u32le(b, 36 + data_len);
    put_tag(b, "WAVE");
    put_tag(b, "fmt ");
    put_u32le(b, 16);
    put_u16le(b, 1); // PCM
    put_u16le(b, static_cast<uint32_t>(channels));
    put_u32le(b, static_cast<uint32_t>(rate));
    put_u32le(b, static_cast<uint32_t>(rate * channels * 2));
    put_u16le(b, static_cast<uint32_t>(channels * 2));
    put_u16le(b, 16);
    put_tag(b, "data");
    put_u32le(b, data_len);
    for (int16_t s : samples)
        put_u16le(b, static_cast<uint16_t>(s));
    return b;
}

std::vector<int16_t> tone(double hz, int ms, int rate, int amplitude) {
    const int n = rate * ms / 1000;
    std::vector<int16_t> out(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<int16_t>(
            std::lround(amplitude * envelope(i, n, rate) * std::sin(2 * M_PI * hz * i / rate)));
    return out;
}

// An amplitude of up to 127 keeps 128 + s within 1 to 255; a larger one would wrap in the cast.
Byte_vector tone8(double hz, int ms, int rate, int amplitude) {
    Byte_vector out;
    for (int16_t s : tone(hz, ms, rate, amplitude))
        out.push_back(static_cast<unsigned char>(128 + s));
    return out;
}

Voc_builder::Voc_builder() {
    const char tag[] = "Creative Voice File\x1a";
    // 19 letters and the 0x1a make 20 bytes; the literal's NUL is left out.
    data.assign(tag, tag + 20);
    put_u16le(data, 26);     // header size
    put_u16le(data, 0x010a); // version 1.10
    // ~0x010a is 0xfef5, and adding 0x1234 gives 0x1129 in 16 bits.
    put_u16le(data, 0x1129); // its check: ~version + 0x1234
}

Voc_builder &Voc_builder::block(int type, const Byte_vector &body, int64_t length) {
    // A given length is written even when it differs from the body's size, so a block can claim
    // more or less than it holds.
    const uint32_t len = static_cast<uint32_t>(length < 0 ? int64_t(body.size()) : length);
    data.push_back(static_cast<unsigned char>(type));
    data.push_back(static_cast<unsigned char>(len & 0xff));
    data.push_back(static_cast<unsigned char>((len >> 8) & 0xff));
    data.push_back(static_cast<unsigned char>((len >> 16) & 0xff));
    data.insert(data.end(), body.begin(), body.end());
    return *this;
}

Voc_builder &Voc_builder::sound(int tc, int packing, const Byte_vector &samples) {
    Byte_vector body{static_cast<unsigned char>(tc), static_cast<unsigned char>(packing)};
    body.insert(body.end(), samples.begin(), samples.end());
    return block(1, body);
}

Voc_builder &Voc_builder::whole_sound(int tc, const Byte_vector &samples) {
    Byte_vector padded = samples;
    padded.insert(padded.end(), 62, 128);
    return sound(tc, 0, padded);
}

Voc_builder &Voc_builder::terminator() {
    data.push_back(0);
    return *this;
}

Byte_vector packed_samples(int start, const std::vector<int> &nibbles) {
    Byte_vector out{static_cast<unsigned char>(start)};
    for (std::size_t i = 0; i < nibbles.size(); i += 2) {
        // An odd count leaves the last low nibble 0: {1, 9, 3} packs to 0x19, 0x30.
        const int lo = i + 1 < nibbles.size() ? nibbles[i + 1] : 0;
        out.push_back(static_cast<unsigned char>((nibbles[i] & 0xf) << 4 | (lo & 0xf)));
    }
    return out;
}
