// Colour arithmetic of the true-colour scalers on one word per colour: red,
// green and blue each in a lane of the word wide enough for the sums a
// filter makes, so that a division is one shift and one mask for all three
// channels.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <type_traits>

#include "video/scale.h"

template <class W, int Bits>
struct Scale_lanes {
    using Word = W;
    static constexpr int bits = Bits;
    static constexpr Word bytes = Word(0xff) | Word(0xff) << Bits | Word(0xff) << (2 * Bits);

    static Word of(const SDL_Color &c) {
        return Word(c.r) | Word(c.g) << Bits | Word(c.b) << (2 * Bits);
    }
    // A sum of colours divided by 2^Shift, channel by channel, rounding down.
    template <int Shift>
    static Word div(Word sum) {
        return (sum >> Shift) & bytes;
    }
    // The palette's 256 colours as lanes.
    struct Palette {
        Word at[256];
        explicit Palette(const SDL_Color *colors) {
            for (int i = 0; i < 256; ++i)
                at[i] = of(colors[i]);
        }
    };
};

// Weighted sums of up to 16 colours.
using Scale_wide_lanes = Scale_lanes<uint64_t, 21>;
// Sums of up to 4 colours (at most 1020 a channel): twice as many colours to
// a vector register.
using Scale_narrow_lanes = Scale_lanes<uint32_t, 11>;

// One display pixel from lanes of 8-bit channels.
template <class L, class P>
inline P scale_pack(const Manip_format<P> &manip, typename L::Word v) {
    return manip.pack(Scale_rgb{static_cast<unsigned>(v & 0xff),
                                static_cast<unsigned>((v >> L::bits) & 0xff),
                                static_cast<unsigned>((v >> (2 * L::bits)) & 0xff)});
}

// The fixed formats straight from the lanes: each channel's top bits masked
// and moved in place.
template <class L>
inline uint16_t scale_pack(const Manip_565 &, typename L::Word v) {
    return static_cast<uint16_t>(((v << 8) & 0xf800) | ((v >> (L::bits - 3)) & 0x7e0) |
                                 ((v >> (2 * L::bits + 3)) & 0x1f));
}

template <class L>
inline uint16_t scale_pack(const Manip_555 &, typename L::Word v) {
    return static_cast<uint16_t>(((v << 7) & 0x7c00) | ((v >> (L::bits - 2)) & 0x3e0) |
                                 ((v >> (2 * L::bits + 3)) & 0x1f));
}

template <class L>
inline uint32_t scale_pack(const Manip_xrgb &, typename L::Word v) {
    return static_cast<uint32_t>((v & 0xff) << 16 | ((v >> L::bits) & 0xff) << 8 |
                                 ((v >> (2 * L::bits)) & 0xff));
}

// Runs fn with the packer to use: the usual 32-bit layout as its fixed
// format, any other as it is.
template <class Manip, class Fn>
inline void scale_with_packer(const Manip &manip, Fn fn) {
    if constexpr (std::is_same_v<Manip, Manip_format<uint32_t>>) {
        if (manip.xrgb) {
            fn(Manip_xrgb{manip.colors});
            return;
        }
    }
    fn(manip);
}
