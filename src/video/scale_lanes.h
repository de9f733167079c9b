// Colour arithmetic of the true-colour scalers on one word per colour: red,
// green and blue each in a lane of the word wide enough for the sums a
// filter makes, so that a division is one shift and one mask for all three
// channels.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "video/scale.h"

// Red from bit 0, green from bit G, blue from bit B. Multiply: whether the
// fixed formats pack by one multiply (scalar code) or by masks and shifts
// within the word (code that vectorises).
template <class W, int G, int B, bool Multiply>
struct Scale_lanes_at {
    using Word = W;
    static constexpr int g_at = G, b_at = B;
    static constexpr bool multiply = Multiply;
    static constexpr Word bytes = Word(0xff) | Word(0xff) << G | Word(0xff) << B;

    static Word of(const SDL_Color &c) { return Word(c.r) | Word(c.g) << G | Word(c.b) << B; }
    // A sum of colours divided by 2^Shift, channel by channel, rounding down.
    template <int Shift>
    static Word div(Word sum) {
        return (sum >> Shift) & bytes;
    }
    // The same for sums whose quotient may pass 255: each lane keeps all the
    // bits the shift leaves it.
    template <int Shift>
    static Word div_wide(Word sum) {
        constexpr Word lane = (Word(1) << (std::min(G, B - G) - Shift)) - 1;
        return (sum >> Shift) & (lane | lane << G | lane << B);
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

// Lanes `Bits` apart.
template <class W, int Bits, bool Multiply>
using Scale_lanes = Scale_lanes_at<W, Bits, 2 * Bits, Multiply>;

// Weighted sums of up to 16 colours.
using Scale_wide_lanes = Scale_lanes<uint64_t, 21, true>;
// Sums of up to 4 colours (at most 1020 a channel): twice as many colours to
// a vector register.
using Scale_narrow_lanes = Scale_lanes<uint32_t, 11, false>;
// The same sums in scalar code.
using Scale_scalar_lanes = Scale_lanes<uint32_t, 11, true>;
// Sums of up to 4 colours in scalar code, spaced so that one multiply packs
// the usual 32-bit layout.
using Scale_xrgb_lanes = Scale_lanes_at<uint64_t, 16, 40, true>;

// Packing by one multiply: each channel's kept bits, masked in their lanes,
// are copied by the multiplier to their places in the display pixel, which
// is then one shift away. The lanes lie far enough apart that every other
// copy the multiply makes falls clear of the pixel and carries nothing into
// it; scale_magic finds the shift for which that holds, or reports none.
struct Scale_magic {
    uint64_t mask = 0, mul = 0;
    int shift = 0;
    bool ok = false;

    template <class P>
    P pack(uint64_t v) const {
        uint64_t m = mul;
#ifdef __GNUC__
        // Hidden from the compiler, which would otherwise spell a constant
        // multiplier out as shifts and adds: six instructions for one.
        __asm__("" : "+r"(m));
#endif
        return static_cast<P>(((v & mask) * m) >> shift);
    }
};

// For red, green and blue lanes from bits 0, g_at and b_at, channels losing
// loss[c] low bits and landing at place[c] in a pixel of out_bits.
constexpr Scale_magic scale_magic(int g_at, int b_at, const int (&loss)[3], const int (&place)[3],
                                  int out_bits) {
    const int at[3] = {0, g_at, b_at};
    for (int s = 0; s + out_bits <= 64; ++s) {
        Scale_magic m;
        int move[3] = {};
        bool fits = true;
        for (int c = 0; c < 3; ++c) {
            move[c] = s + place[c] - at[c] - loss[c];
            fits = fits && loss[c] < 8 && move[c] >= 0 && move[c] < 64;
            for (int j = 0; j < c; ++j)
                fits = fits && move[j] != move[c];
        }
        if (!fits)
            continue;
        // Bit ranges [lo, hi] of every copy below the pixel, which must not
        // overlap (no carries), and of the channels inside it.
        int lo[9] = {}, hi[9] = {};
        int n = 0;
        for (int c = 0; c < 3 && fits; ++c)
            for (int j = 0; j < 3 && fits; ++j) {
                const int from = at[c] + loss[c] + move[j], to = at[c] + 7 + move[j];
                if (c != j && (from >= s + out_bits || from >= 64))
                    continue;
                if (c != j && to >= s) {
                    fits = false;
                    break;
                }
                lo[n] = from;
                hi[n] = c == j ? std::min(to, s + out_bits - 1) : to;
                ++n;
            }
        for (int a = 0; a < n && fits; ++a)
            for (int b = 0; b < a && fits; ++b)
                fits = hi[a] < lo[b] || hi[b] < lo[a];
        if (!fits)
            continue;
        for (int c = 0; c < 3; ++c) {
            m.mask |= uint64_t((0xffu >> loss[c]) << loss[c]) << at[c];
            m.mul |= uint64_t(1) << move[c];
        }
        m.shift = s;
        m.ok = true;
        return m;
    }
    return Scale_magic{};
}

template <class L>
constexpr Scale_magic magic_565 = scale_magic(L::g_at, L::b_at, {3, 2, 3}, {11, 5, 0}, 16);
template <class L>
constexpr Scale_magic magic_555 = scale_magic(L::g_at, L::b_at, {3, 3, 3}, {10, 5, 0}, 16);
// The usual 32-bit layout: its top byte stays clear.
template <class L>
constexpr Scale_magic magic_xrgb = scale_magic(L::g_at, L::b_at, {0, 0, 0}, {16, 8, 0}, 24);

// A format without a fixed packer whose pixels one multiply makes.
template <class P>
struct Manip_magic {
    using Pixel = P;
    const SDL_Color *colors;
    Scale_magic magic;
};

// One display pixel from lanes of 8-bit channels.
template <class L, class P>
inline P scale_pack(const Manip_format<P> &manip, typename L::Word v) {
    return manip.pack(Scale_rgb{static_cast<unsigned>(v & 0xff),
                                static_cast<unsigned>((v >> L::g_at) & 0xff),
                                static_cast<unsigned>((v >> L::b_at) & 0xff)});
}

template <class L, class P>
inline P scale_pack(const Manip_magic<P> &manip, typename L::Word v) {
    return manip.magic.template pack<P>(v);
}

// The fixed formats: scalar code by one multiply, vector code by masks and
// shifts that stay within the word.
template <class L>
inline uint16_t scale_pack(const Manip_565 &, typename L::Word v) {
    if constexpr (!L::multiply) {
        return static_cast<uint16_t>(((v << 8) & 0xf800) | ((v >> (L::g_at - 3)) & 0x7e0) |
                                     ((v >> (L::b_at + 3)) & 0x1f));
    } else {
        static_assert(magic_565<L>.ok, "lanes too close for one multiply");
        return magic_565<L>.template pack<uint16_t>(v);
    }
}

template <class L>
inline uint16_t scale_pack(const Manip_555 &, typename L::Word v) {
    if constexpr (!L::multiply) {
        return static_cast<uint16_t>(((v << 7) & 0x7c00) | ((v >> (L::g_at - 2)) & 0x3e0) |
                                     ((v >> (L::b_at + 3)) & 0x1f));
    } else {
        static_assert(magic_555<L>.ok, "lanes too close for one multiply");
        return magic_555<L>.template pack<uint16_t>(v);
    }
}

template <class L>
inline uint32_t scale_pack(const Manip_xrgb &, typename L::Word v) {
    if constexpr (L::multiply && magic_xrgb<L>.ok)
        return magic_xrgb<L>.template pack<uint32_t>(v);
    else
        return static_cast<uint32_t>((v & 0xff) << 16 | ((v >> L::g_at) & 0xff) << 8 |
                                     ((v >> L::b_at) & 0xff));
}

// Whether a format is a fixed one (channels losing loss[k] bits, landing at
// place[k]) with its channels in another order; order[k] is the format's
// channel in the fixed format's place k.
template <class P>
bool scale_reordered(const Manip_format<P> &manip, const int (&loss)[3], const int (&place)[3],
                     int (&order)[3]) {
    bool used[3] = {};
    for (int k = 0; k < 3; ++k) {
        order[k] = -1;
        for (int c = 0; c < 3 && order[k] < 0; ++c)
            if (!used[c] && manip.loss[c] == loss[k] && manip.place[c] == place[k]) {
                order[k] = c;
                used[c] = true;
            }
        if (order[k] < 0)
            return false;
    }
    return true;
}

// The palette with its channels put in that order. Kept with the colours
// and the order it was made from, and made again only when either changes
// (a fade), not for every rectangle.
inline const SDL_Color *scale_reordered_colors(const SDL_Color *colors, const int (&order)[3]) {
    static SDL_Color made_from[256], at[256];
    static int made_order[3] = {-1, -1, -1};
    if (std::memcmp(made_order, order, sizeof made_order) != 0 ||
        std::memcmp(made_from, colors, sizeof made_from) != 0) {
        std::memcpy(made_from, colors, sizeof made_from);
        std::memcpy(made_order, order, sizeof made_order);
        for (int i = 0; i < 256; ++i) {
            const Uint8 c[3] = {colors[i].r, colors[i].g, colors[i].b};
            at[i] = SDL_Color{c[order[0]], c[order[1]], c[order[2]], 0};
        }
    }
    return at;
}

// Runs fn with the packer to use for lanes L: a layout that is a fixed
// format's (the usual 32-bit one, 565, 555) with its channels in any order
// as that format from a palette reordered to match; any other by one
// multiply where the lanes allow, else through its tables.
template <class L, class Manip, class Fn>
inline void scale_with_packer(const Manip &manip, Fn fn) {
    if constexpr (std::is_same_v<Manip, Manip_format<typename Manip::Pixel>>) {
        using Pixel = typename Manip::Pixel;
        int order[3];
        if constexpr (std::is_same_v<Pixel, uint32_t>) {
            if (manip.xrgb) {
                fn(Manip_xrgb{manip.colors});
                return;
            }
            if (scale_reordered(manip, {0, 0, 0}, {16, 8, 0}, order)) {
                fn(Manip_xrgb{scale_reordered_colors(manip.colors, order)});
                return;
            }
        } else {
            if (scale_reordered(manip, {3, 2, 3}, {11, 5, 0}, order)) {
                fn(Manip_565(scale_reordered_colors(manip.colors, order)));
                return;
            }
            if (scale_reordered(manip, {3, 3, 3}, {10, 5, 0}, order)) {
                fn(Manip_555(scale_reordered_colors(manip.colors, order)));
                return;
            }
        }
        const Scale_magic magic = scale_magic(L::g_at, L::b_at, manip.loss, manip.place,
                                              8 * static_cast<int>(sizeof(Pixel)));
        if (magic.ok) {
            fn(Manip_magic<Pixel>{manip.colors, magic});
            return;
        }
    }
    fn(manip);
}
