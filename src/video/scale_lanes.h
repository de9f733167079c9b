// Colour arithmetic of the true-colour scalers on one word per colour: red,
// green and blue each in a 21-bit lane of a 64-bit word, so that weighted
// sums of up to 16 colours stay in their lanes and a division is one shift
// and one mask for all three channels.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "video/scale.h"

using Scale_lanes = uint64_t;

constexpr int scale_lane_bits = 21;
constexpr Scale_lanes scale_lane_bytes =
    0xffull | 0xffull << scale_lane_bits | 0xffull << (2 * scale_lane_bits);

inline Scale_lanes scale_lanes_of(const SDL_Color &c) {
    return c.r | Scale_lanes(c.g) << scale_lane_bits | Scale_lanes(c.b) << (2 * scale_lane_bits);
}

// A sum of colours divided by 2^Shift, channel by channel, rounding down.
template <int Shift>
inline Scale_lanes scale_lanes_div(Scale_lanes sum) {
    return (sum >> Shift) & scale_lane_bytes;
}

// The palette's 256 colours as lanes.
struct Scale_lane_palette {
    Scale_lanes at[256];
    explicit Scale_lane_palette(const SDL_Color *colors) {
        for (int i = 0; i < 256; ++i)
            at[i] = scale_lanes_of(colors[i]);
    }
};

// One display pixel from lanes of 8-bit channels.
template <class Manip>
inline typename Manip::Pixel scale_pack(const Manip &manip, Scale_lanes v) {
    return manip.pack(Scale_rgb{static_cast<unsigned>(v & 0xff),
                                static_cast<unsigned>((v >> scale_lane_bits) & 0xff),
                                static_cast<unsigned>((v >> (2 * scale_lane_bits)) & 0xff)});
}

// The fixed formats straight from the lanes: each channel's top bits masked
// and moved in place.
inline uint16_t scale_pack(const Manip_565 &, Scale_lanes v) {
    return static_cast<uint16_t>(((v << 8) & 0xf800) | ((v >> 18) & 0x7e0) | ((v >> 45) & 0x1f));
}

inline uint16_t scale_pack(const Manip_555 &, Scale_lanes v) {
    return static_cast<uint16_t>(((v << 7) & 0x7c00) | ((v >> 19) & 0x3e0) | ((v >> 45) & 0x1f));
}
