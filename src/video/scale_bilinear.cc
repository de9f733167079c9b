// Bilinear and BilinearPlus: true-colour doubling that blends each pixel
// with its right, lower and lower-right neighbours.
#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "video/scale.h"
#include "video/scale_lanes.h"

#if QUARN_SCALE_SSE2
#include "video/scale_avx2.h"
#include "video/scale_bilinear_simd.h"
#endif

namespace {

// The w + 1 colours of one source row from column x; past the end of the
// row its last pixel repeats.
template <class Palette, class Word>
void expand_row(const uint8_t *row, int x, int w, int sline, const Palette &pal, Word *out) {
    for (int i = 0; i < w; ++i)
        out[i] = pal.at[row[x + i]];
    out[w] = pal.at[row[std::min(x + w, sline - 1)]];
}

template <class Manip, bool Plus>
void bilinear(const uint8_t *src, int x, int y, int w, int h, int sline, int sheight,
              typename Manip::Pixel *dest, int dline, const Manip &manip) {
    if (w <= 0 || h <= 0)
        return;
    // Plus's (10 P + 2 R + 2 B) / 16 is (5 P + R + B) / 8, taken in two
    // steps, (2 P + (P + R + B) / 2) / 4, so that no sum passes 1020 and the
    // narrow lanes, which vectorise, hold it.
    using Lanes = Scale_narrow_lanes;
    using Word = typename Lanes::Word;
    const typename Lanes::Palette pal(manip.colors);
    // Kept from one call to the next; they only ever grow.
    static std::vector<Word> row_a, row_b;
    const size_t need = static_cast<size_t>(w) + 1;
    if (row_a.size() < need) {
        row_a.assign(need, 0);
        row_b.assign(need, 0);
    }
    Word *cur = row_a.data();
    Word *next = row_b.data();
    expand_row(src + y * sline, x, w, sline, pal, cur);
    for (int row = y; row < y + h; ++row) {
        const int below = std::min(row + 1, sheight - 1);
        expand_row(src + below * sline, x, w, sline, pal, next);
        typename Manip::Pixel *out0 = dest + 2 * row * dline + 2 * x;
        typename Manip::Pixel *out1 = out0 + dline;
        for (int i = 0; i < w; ++i) {
            const Word P = cur[i], R = cur[i + 1], B = next[i], Q = next[i + 1];
            const Word pr = P + R;
            const Word tl =
                Plus ? Lanes::template div<2>(2 * P + Lanes::template div_wide<1>(pr + B)) : P;
            out0[2 * i] = scale_pack<Lanes>(manip, tl);
            out0[2 * i + 1] = scale_pack<Lanes>(manip, Lanes::template div<1>(pr));
            out1[2 * i] = scale_pack<Lanes>(manip, Lanes::template div<1>(P + B));
            out1[2 * i + 1] = scale_pack<Lanes>(manip, Lanes::template div<2>(pr + B + Q));
        }
        std::swap(cur, next);
    }
}

#if QUARN_SCALE_SSE2

// The packers of the vector kernels by format; the others take the
// portable path.
template <class Manip>
struct Simd_packer : std::false_type {};
template <>
struct Simd_packer<Manip_565> : std::true_type {
    template <class W>
    using type = Packer_565<W>;
#if QUARN_SCALE_AVX2
    static constexpr Scale_avx2_format avx2 = Scale_avx2_format::rgb565;
#endif
};
template <>
struct Simd_packer<Manip_555> : std::true_type {
    template <class W>
    using type = Packer_555<W>;
#if QUARN_SCALE_AVX2
    static constexpr Scale_avx2_format avx2 = Scale_avx2_format::rgb555;
#endif
};
template <>
struct Simd_packer<Manip_xrgb> : std::true_type {
    template <class W>
    using type = Packer_xrgb<W>;
#if QUARN_SCALE_AVX2
    static constexpr Scale_avx2_format avx2 = Scale_avx2_format::xrgb;
#endif
};

// A rectangle at least eight pixels wide: sixteen lanes at a time where
// the processor has AVX2, else eight.
template <class Manip, bool Plus>
void bilinear_simd(const uint8_t *src, int x, int y, int w, int h, int sline, int sheight,
                   typename Manip::Pixel *dest, int dline, const Manip &manip) {
    const Scale_colour_tables &tables = scale_colour_tables(manip.colors);
    const uint64_t *table = tables.words;
    // w + 1 colours a row, whole vectors, and the right neighbours of the
    // last. Kept from one call to the next; it only ever grows.
    const size_t stride = static_cast<size_t>(w + 64) / 16 * 16 + 64;
    static std::vector<uint16_t> planes;
    if (planes.size() < 6 * stride)
        planes.assign(6 * stride, 0);
#if QUARN_SCALE_AVX512
    if (scale_have_avx512_permutes()) {
        scale_bilinear_avx512(Simd_packer<Manip>::avx2, Plus, src, x, y, w, h, sline, sheight, dest,
                              dline, tables.bytes, reinterpret_cast<uint8_t *>(planes.data()),
                              stride);
        return;
    }
#endif
#if QUARN_SCALE_AVX2
    if (w >= 16 && scale_have_avx2()) {
        scale_bilinear_avx2(Simd_packer<Manip>::avx2, Plus, src, x, y, w, h, sline, sheight, dest,
                            dline, table, planes.data(), stride);
        return;
    }
#endif
    bilinear_rows<Narrow, Simd_packer<Manip>::template type, Plus>(
        src, x, y, w, h, sline, sheight, dest, dline, table, planes.data(), stride);
}

#endif

template <class Manip, bool Plus>
void bilinear_any(const uint8_t *src, int x, int y, int w, int h, int sline, int sheight,
                  typename Manip::Pixel *dest, int dline, const Manip &manip) {
#if QUARN_SCALE_SSE2
    // Rectangles narrower than a vector take the portable path.
    if constexpr (Simd_packer<Manip>::value) {
        if (w >= 8 && h > 0) {
            bilinear_simd<Manip, Plus>(src, x, y, w, h, sline, sheight, dest, dline, manip);
            return;
        }
    }
#endif
    bilinear<Manip, Plus>(src, x, y, w, h, sline, sheight, dest, dline, manip);
}

} // namespace

#if QUARN_SCALE_SSE2
const Scale_colour_tables &scale_colour_tables(const SDL_Color *colors) {
    static SDL_Color made_from[256];
    static Scale_colour_tables tables;
    static bool made = false;
    if (!made || std::memcmp(made_from, colors, sizeof made_from) != 0) {
        std::memcpy(made_from, colors, sizeof made_from);
        for (int i = 0; i < 256; ++i) {
            const SDL_Color &c = colors[i];
            tables.words[i] = uint64_t(c.r) | uint64_t(c.b) << 16 | uint64_t(c.g) << 32;
            tables.bytes[0][i] = c.r;
            tables.bytes[1][i] = c.g;
            tables.bytes[2][i] = c.b;
            const unsigned p565 = (c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3;
            tables.bytes[3][i] = static_cast<uint8_t>(p565);
            tables.bytes[4][i] = static_cast<uint8_t>(p565 >> 8);
        }
        made = true;
    }
    return tables;
}
#endif

template <class Manip>
void Scale_Bilinear(const uint8_t *src, int x, int y, int w, int h, int sline, int sheight,
                    typename Manip::Pixel *dest, int dline, const Manip &manip) {
    scale_with_packer<Scale_narrow_lanes>(manip, [&](const auto &m) {
        bilinear_any<std::decay_t<decltype(m)>, false>(src, x, y, w, h, sline, sheight, dest, dline,
                                                       m);
    });
}

template <class Manip>
void Scale_BilinearPlus(const uint8_t *src, int x, int y, int w, int h, int sline, int sheight,
                        typename Manip::Pixel *dest, int dline, const Manip &manip) {
    scale_with_packer<Scale_narrow_lanes>(manip, [&](const auto &m) {
        bilinear_any<std::decay_t<decltype(m)>, true>(src, x, y, w, h, sline, sheight, dest, dline,
                                                      m);
    });
}

#define QUARN_BILINEAR(M)                                                                          \
    template void Scale_Bilinear<M>(const uint8_t *, int, int, int, int, int, int, M::Pixel *,     \
                                    int, const M &);                                               \
    template void Scale_BilinearPlus<M>(const uint8_t *, int, int, int, int, int, int, M::Pixel *, \
                                        int, const M &);
QUARN_BILINEAR(Manip_565)
QUARN_BILINEAR(Manip_555)
QUARN_BILINEAR(Manip_16)
QUARN_BILINEAR(Manip_32)
