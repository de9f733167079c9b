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
#include <emmintrin.h>
#endif
#if QUARN_SCALE_AVX2
#include "video/scale_avx2.h"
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

// The vector path keeps each row as three planes of 16-bit channels: a
// lane holds a sum of four colours, a vector eight pixels of one channel,
// and packing into the display pixel is a few shifts and masks per vector.

// Display pixels from channel sums of 2^K colours, eight to a vector (two
// vectors for 32-bit pixels); store() writes sixteen, even and odd columns
// interleaved.
template <class Manip>
struct Sse_packer;

template <int R, int G, int B, int Rmask, int Gmask>
struct Sse_packer_16 {
    using Pixel = uint16_t;
    struct Px {
        __m128i v;
    };
    // Channel c keeps its top bits: shifting the sum left by its R/G amount
    // less K (or blue right by B plus K) puts them in place.
    template <int K>
    static Px pack(__m128i r, __m128i g, __m128i b) {
        r = _mm_and_si128(_mm_slli_epi16(r, R - K), _mm_set1_epi16(static_cast<int16_t>(Rmask)));
        g = _mm_and_si128(_mm_slli_epi16(g, G - K), _mm_set1_epi16(static_cast<int16_t>(Gmask)));
        b = _mm_srli_epi16(b, B + K);
        return {_mm_or_si128(_mm_or_si128(r, g), b)};
    }
    static void store(Pixel *out, Px even, Px odd) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi16(even.v, odd.v));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 8), _mm_unpackhi_epi16(even.v, odd.v));
    }
};

template <>
struct Sse_packer<Manip_565> : Sse_packer_16<8, 3, 3, 0xf800, 0x7e0> {};
template <>
struct Sse_packer<Manip_555> : Sse_packer_16<7, 2, 3, 0x7c00, 0x3e0> {};

template <>
struct Sse_packer<Manip_xrgb> {
    using Pixel = uint32_t;
    struct Px {
        __m128i lo, hi;
    };
    template <int K>
    static Px pack(__m128i r, __m128i g, __m128i b) {
        const __m128i gb =
            _mm_or_si128(_mm_slli_epi16(_mm_srli_epi16(g, K), 8), _mm_srli_epi16(b, K));
        r = _mm_srli_epi16(r, K);
        return {_mm_unpacklo_epi16(gb, r), _mm_unpackhi_epi16(gb, r)};
    }
    static void store(Pixel *out, Px even, Px odd) {
        auto put = [out](int at, __m128i v) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + at), v);
        };
        put(0, _mm_unpacklo_epi32(even.lo, odd.lo));
        put(4, _mm_unpackhi_epi32(even.lo, odd.lo));
        put(8, _mm_unpacklo_epi32(even.hi, odd.hi));
        put(12, _mm_unpackhi_epi32(even.hi, odd.hi));
    }
};

#if QUARN_SCALE_AVX2
template <class Manip>
constexpr Scale_avx2_format avx2_format = Scale_avx2_format::xrgb;
template <>
constexpr Scale_avx2_format avx2_format<Manip_565> = Scale_avx2_format::rgb565;
template <>
constexpr Scale_avx2_format avx2_format<Manip_555> = Scale_avx2_format::rgb555;
#endif

template <class Manip, class = void>
struct Has_sse_packer : std::false_type {};
template <class Manip>
struct Has_sse_packer<Manip, std::void_t<decltype(Sse_packer<Manip>::store)>> : std::true_type {};

// Eight colours from their indices into three planes. table holds each
// palette colour as two 32-bit words, red | blue << 16 and green, so that
// two shuffles gather four colours' words of each kind and one pack makes
// a plane of them.
inline void expand_8(const uint8_t *idx, const uint64_t *table, uint16_t *r, uint16_t *g,
                     uint16_t *b) {
    auto two = [&](int k) {
        const __m128d one =
            _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(table + idx[k])));
        return _mm_castpd_ps(
            _mm_loadh_pd(one, reinterpret_cast<const double *>(table + idx[k + 1])));
    };
    const __m128 p01 = two(0), p23 = two(2), p45 = two(4), p67 = two(6);
    const __m128i rb03 = _mm_castps_si128(_mm_shuffle_ps(p01, p23, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i rb47 = _mm_castps_si128(_mm_shuffle_ps(p45, p67, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i g03 = _mm_castps_si128(_mm_shuffle_ps(p01, p23, _MM_SHUFFLE(3, 1, 3, 1)));
    const __m128i g47 = _mm_castps_si128(_mm_shuffle_ps(p45, p67, _MM_SHUFFLE(3, 1, 3, 1)));
    const __m128i low = _mm_set1_epi32(0xffff);
    // Every word is below 256 once apart: the signed packs keep it.
    _mm_storeu_si128(reinterpret_cast<__m128i *>(r),
                     _mm_packs_epi32(_mm_and_si128(rb03, low), _mm_and_si128(rb47, low)));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(g), _mm_packs_epi32(g03, g47));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(b),
                     _mm_packs_epi32(_mm_srli_epi32(rb03, 16), _mm_srli_epi32(rb47, 16)));
}

// The w + 1 colours of one source row from column x (past the end of the
// row its last pixel repeats) as planes `stride` apart.
void expand_planes(const uint8_t *row, int x, int w, int sline, const uint64_t *table, uint16_t *to,
                   size_t stride) {
    int i = 0;
    for (; i + 8 <= w; i += 8)
        expand_8(row + x + i, table, to + i, to + stride + i, to + 2 * stride + i);
    if (w >= 7 && x + w < sline) {
        // The last eight, overlapping the ones before, lie in the row.
        i = w - 7;
        expand_8(row + x + i, table, to + i, to + stride + i, to + 2 * stride + i);
        return;
    }
    uint8_t last[8] = {};
    std::memcpy(last, row + x + i, static_cast<size_t>(w - i));
    last[w - i] = row[std::min(x + w, sline - 1)];
    expand_8(last, table, to + i, to + stride + i, to + 2 * stride + i);
}

// The palette as the expansion's table: each colour as red | blue << 16
// and green << 32. Kept with the colours it was made from, and made again
// only when they change (a fade), not for every rectangle.
const uint64_t *colour_table(const SDL_Color *colors) {
    static SDL_Color made_from[256];
    static uint64_t table[256];
    static bool made = false;
    if (!made || std::memcmp(made_from, colors, sizeof made_from) != 0) {
        std::memcpy(made_from, colors, sizeof made_from);
        for (int i = 0; i < 256; ++i) {
            const SDL_Color &c = colors[i];
            table[i] = uint64_t(c.r) | uint64_t(c.b) << 16 | uint64_t(c.g) << 32;
        }
        made = true;
    }
    return table;
}

template <class Manip, bool Plus>
void bilinear_sse2(const uint8_t *src, int x, int y, int w, int h, int sline, int sheight,
                   typename Manip::Pixel *dest, int dline, const Manip &manip) {
    using Packer = Sse_packer<Manip>;
    using Pixel = typename Packer::Pixel;
    const uint64_t *table = colour_table(manip.colors);
    // w + 1 colours a row, whole vectors, and one lane more for the right
    // neighbours' unaligned loads. Kept from one call to the next; it only
    // ever grows.
    const size_t stride = static_cast<size_t>(w + 16) / 16 * 16 + 32;
    static std::vector<uint16_t> planes;
    if (planes.size() < 6 * stride)
        planes.assign(6 * stride, 0);
#if QUARN_SCALE_AVX2
    if (w >= 16 && scale_have_avx2()) {
        scale_bilinear_avx2(avx2_format<Manip>, Plus, src, x, y, w, h, sline, sheight, dest, dline,
                            table, planes.data(), stride);
        return;
    }
#endif
    uint16_t *cur = planes.data(), *next = cur + 3 * stride;
    auto expand = [&](int row, uint16_t *to) {
        expand_planes(src + row * sline, x, w, sline, table, to, stride);
    };
    expand(y, cur);
    for (int row = y; row < y + h; ++row) {
        expand(std::min(row + 1, sheight - 1), next);
        Pixel *out0 = dest + 2 * row * dline + 2 * x;
        Pixel *out1 = out0 + dline;
        // Eight columns at a time; the last eight overlap the ones before
        // (writing the same pixels again) rather than pass the rectangle.
        auto columns = [&](int i, Pixel *to0, Pixel *to1) {
            __m128i tl[3], tr[3], bl[3], br[3];
            for (int c = 0; c < 3; ++c) {
                auto at = [](const uint16_t *p) {
                    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
                };
                const uint16_t *up = cur + c * stride + i, *down = next + c * stride + i;
                const __m128i P = at(up), R = at(up + 1), B = at(down), Q = at(down + 1);
                const __m128i pr = _mm_add_epi16(P, R);
                tr[c] = pr;
                bl[c] = _mm_add_epi16(P, B);
                br[c] = _mm_add_epi16(pr, _mm_add_epi16(B, Q));
                if (Plus) {
                    // 2 P + (P + R + B) / 2, four times the colour: it
                    // packs as a sum of four.
                    const __m128i half = _mm_srli_epi16(_mm_add_epi16(pr, B), 1);
                    tl[c] = _mm_add_epi16(_mm_add_epi16(P, P), half);
                } else {
                    tl[c] = P;
                }
            }
            constexpr int top_left = Plus ? 2 : 0;
            Packer::store(to0, Packer::template pack<top_left>(tl[0], tl[1], tl[2]),
                          Packer::template pack<1>(tr[0], tr[1], tr[2]));
            Packer::store(to1, Packer::template pack<1>(bl[0], bl[1], bl[2]),
                          Packer::template pack<2>(br[0], br[1], br[2]));
        };
        if (w >= 8) {
            for (int i = 0; i + 8 <= w; i += 8)
                columns(i, out0 + 2 * i, out1 + 2 * i);
            if (w % 8)
                columns(w - 8, out0 + 2 * (w - 8), out1 + 2 * (w - 8));
        } else {
            // Too narrow for one vector: through a block.
            Pixel block[2][16];
            columns(0, block[0], block[1]);
            const size_t bytes = static_cast<size_t>(2 * w) * sizeof(Pixel);
            std::memcpy(out0, block[0], bytes);
            std::memcpy(out1, block[1], bytes);
        }
        std::swap(cur, next);
    }
}

#endif

template <class Manip, bool Plus>
void bilinear_any(const uint8_t *src, int x, int y, int w, int h, int sline, int sheight,
                  typename Manip::Pixel *dest, int dline, const Manip &manip) {
#if QUARN_SCALE_SSE2
    if constexpr (Has_sse_packer<Manip>::value) {
        if (w > 0 && h > 0)
            bilinear_sse2<Manip, Plus>(src, x, y, w, h, sline, sheight, dest, dline, manip);
        return;
    }
#endif
    bilinear<Manip, Plus>(src, x, y, w, h, sline, sheight, dest, dline, manip);
}

} // namespace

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
