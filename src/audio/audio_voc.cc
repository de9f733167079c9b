// Voice files: the first sound block, unpacked and resampled to the
// mixer's rate with a cubic through four neighbouring samples, all in
// integers (the handheld has no floating point).
#include "audio/audio.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iostream>

#include "files/exceptions.h"

namespace {

const char voc_tag[] = "Creative Voice File";
const std::size_t voc_tag_len = sizeof(voc_tag) - 1;

// Floor division by 2^k, the same for negative values on every compiler.
constexpr int64_t shift_down(int64_t v, int k) {
    return v >= 0 ? v >> k : ~(~v >> k);
}

// Packed samples: the shift the next nibble's delta takes after a nibble
// of magnitude m.
int next_shift(int m) {
    static const int shift_table[8] = {-2, -1, 0, 0, 1, 1, 1, 1};
    return std::clamp(shift_table[m], 2, 6);
}

// Four bits a sample: the first byte is the starting value, every later
// nibble (high first) a signed step from the one before.
std::vector<unsigned char> unpack_nibbles(const unsigned char *in, std::size_t count) {
    std::vector<unsigned char> out;
    if (count < 2)
        return out;
    out.reserve((count - 1) * 2);
    int reference = in[0];
    int shift = 0;
    for (std::size_t i = 1; i < count; ++i) {
        for (int nibble : {in[i] >> 4, in[i] & 0xf}) {
            const int m = nibble & 7;
            const int delta = m << shift;
            if (nibble & 8)
                reference = std::max(reference - delta, 0);
            else
                reference = std::min(reference + delta, 255);
            out.push_back(static_cast<unsigned char>(reference));
            shift = next_shift(m);
        }
    }
    return out;
}

// Unsigned 8-bit to signed 16-bit at 27/32 of full scale.
int32_t widen(unsigned char x) {
    return static_cast<int32_t>(shift_down((x * 257 - 32768) * 27, 5));
}

void put_s16(unsigned char *&out, int v) {
    const uint16_t u = static_cast<uint16_t>(v);
    *out++ = static_cast<unsigned char>(u & 0xff);
    *out++ = static_cast<unsigned char>(u >> 8);
}

std::vector<unsigned char> resample(const unsigned char *in, std::size_t n, uint32_t rate,
                                    int out_rate, int out_channels) {
    std::vector<unsigned char> result;
    if (n == 0 || out_rate <= 0)
        return result;
    const uint64_t step = (uint64_t(rate) << 16) / uint64_t(out_rate);
    if (step == 0)
        return result;
    // The frames the clip should take at the output rate; a source faster
    // than the output still gives a frame for every sample.
    uint64_t sn = n, sr = rate;
    while (sn >= 65536) {
        sn /= 2;
        sr = sr / 2 + 1;
    }
    const uint64_t frames = std::max<uint64_t>(sn * uint64_t(out_rate) / sr, n);
    const int frame_bytes = out_channels == 2 ? 4 : 2;
    result.assign(frames * frame_bytes, 0);
    unsigned char *out = result.data();
    uint64_t made = 0;

    auto sample = [&](std::size_t i) { return widen(in[std::min(i, n - 1)]); };
    int64_t p1 = sample(0), p2 = sample(1), p3 = sample(2);
    int64_t p0 = 2 * p1 - p2;
    uint64_t pos = 0;
    for (std::size_t i = 0; i < n && made < frames; ++i) {
        const int64_t a = 5 * p1 - 2 * p0 - 4 * p2 + p3;
        const int64_t b = (p0 + p2 - 2 * p1) * 1536;
        const int64_t c = (4 * p2 - 4 * p0 + p1 - p3) * 256;
        const int64_t d = p1 * 1536;
        do {
            const int64_t t = int64_t(pos >> 8);
            int64_t y = shift_down(t * shift_down(t * shift_down(t * a + b, 8) + c, 8) + d, 8);
            y = shift_down(y / 3 + 1, 1);
            const int v = static_cast<int>(std::clamp<int64_t>(y, -32768, 32767));
            put_s16(out, v);
            if (frame_bytes == 4)
                put_s16(out, v);
            ++made;
            pos += step;
        } while (pos < 65536 && made < frames);
        pos &= 0xffff;
        p0 = p1;
        p1 = p2;
        p2 = p3;
        p3 = i + 3 < n ? widen(in[i + 3]) : 2 * p2 - p1;
    }
    return result;
}

} // namespace

bool Audio::is_voc(const unsigned char *data, std::size_t len) {
    return len >= voc_tag_len && std::memcmp(data, voc_tag, voc_tag_len) == 0;
}

std::vector<unsigned char> Audio::decode_voc(const unsigned char *data, std::size_t len,
                                             int out_rate, int out_channels) {
    std::size_t at = 26;
    while (at + 4 <= len) {
        const int type = data[at];
        const std::size_t body = data[at + 1] | data[at + 2] << 8 | std::size_t(data[at + 3]) << 16;
        switch (type) {
            case 0:
                return {};
            case 1: {
                if (at + 6 > len)
                    return {};
                const int tc = data[at + 4];
                const uint32_t rate = 1000000 / (256 - tc);
                if (rate > 65535) {
                    std::cerr << "VOC sample rate " << rate << " is too high" << std::endl;
                    throw quarn_exception("VOC sample rate too high");
                }
                const bool packed = data[at + 5] == 1;
                // The last 62 bytes of a block are never played.
                const long declared = long(body) - 64;
                const std::size_t start = at + 6;
                const long present = long(len - start);
                const long count = std::min(declared, present);
                if (count <= 0)
                    return {};
                const unsigned char *samples = data + start;
                std::vector<unsigned char> unpacked;
                std::size_t n = std::size_t(count);
                if (packed) {
                    unpacked = unpack_nibbles(samples, n);
                    samples = unpacked.data();
                    n = unpacked.size();
                }
                return resample(samples, n, rate, out_rate, out_channels);
            }
            case 2: // a continuation with no sound block before it has no rate
            case 3: // silence
            case 5: // text
                at += 4 + body;
                break;
            default:
                std::cerr << "Unknown VOC chunk " << type << std::endl;
                throw quarn_exception("Unknown VOC chunk");
        }
    }
    return {};
}
