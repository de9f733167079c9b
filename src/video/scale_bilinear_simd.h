// The vector kernels of Bilinear and BilinearPlus, shared by the SSE2 file
// (eight lanes) and the AVX2 one (sixteen, eight for the last columns).
// Everything here lies in an unnamed namespace: each file has its own copy
// built for its own instruction set, and none stands in for another's.
//
// A row is three planes of 16-bit channels, `stride` apart: a lane holds a
// sum of up to four colours, a vector the same step for a run of pixels,
// and packing into the display pixel is a few shifts and masks a vector.
// The palette comes as a table of each colour's red | blue << 16 and
// green << 32.
#pragma once

#include <emmintrin.h>
#if defined(__AVX2__)
#include <immintrin.h>
#endif

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// The vector widths: 8 lanes of 16 bits, and with AVX2 16 lanes. put_pair()
// stores x and y whose lanes come out of an interleave, which in a wide
// vector works within each half.
#if defined(__AVX2__)
inline void put(void *p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), v);
}

struct Wide {
    using V = __m256i;
    static constexpr int lanes = 16;
    static V load(const uint16_t *p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
    }
    static V add(V a, V b) { return _mm256_add_epi16(a, b); }
    static V shl(V a, int s) { return _mm256_slli_epi16(a, s); }
    static V shr(V a, int s) { return _mm256_srli_epi16(a, s); }
    static V mask(V a, int m) { return _mm256_and_si256(a, _mm256_set1_epi16(int16_t(m))); }
    static V either(V a, V b) { return _mm256_or_si256(a, b); }
    static V lo16(V a, V b) { return _mm256_unpacklo_epi16(a, b); }
    static V hi16(V a, V b) { return _mm256_unpackhi_epi16(a, b); }
    static V lo32(V a, V b) { return _mm256_unpacklo_epi32(a, b); }
    static V hi32(V a, V b) { return _mm256_unpackhi_epi32(a, b); }
    // The first halves of x and y at out, the second halves Gap vectors on.
    template <int Gap>
    static void put_pair(void *out, V x, V y) {
        put(out, _mm256_permute2x128_si256(x, y, 0x20));
        put(static_cast<char *>(out) + Gap * sizeof(V), _mm256_permute2x128_si256(x, y, 0x31));
    }
};

#endif

struct Narrow {
    using V = __m128i;
    static constexpr int lanes = 8;
    static V load(const uint16_t *p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    }
    static V add(V a, V b) { return _mm_add_epi16(a, b); }
    static V shl(V a, int s) { return _mm_slli_epi16(a, s); }
    static V shr(V a, int s) { return _mm_srli_epi16(a, s); }
    static V mask(V a, int m) { return _mm_and_si128(a, _mm_set1_epi16(int16_t(m))); }
    static V either(V a, V b) { return _mm_or_si128(a, b); }
    static V lo16(V a, V b) { return _mm_unpacklo_epi16(a, b); }
    static V hi16(V a, V b) { return _mm_unpackhi_epi16(a, b); }
    static V lo32(V a, V b) { return _mm_unpacklo_epi32(a, b); }
    static V hi32(V a, V b) { return _mm_unpackhi_epi32(a, b); }
    template <int Gap>
    static void put_pair(void *out, V x, V y) {
        _mm_storeu_si128(static_cast<__m128i *>(out), x);
        _mm_storeu_si128(static_cast<__m128i *>(out) + 1, y);
    }
};

// Display pixels from channel sums of 2^K colours; store() writes twice
// the lanes, even and odd columns interleaved.
template <class W, int R, int G, int B, int Rmask, int Gmask>
struct Packer_16 {
    using Pixel = uint16_t;
    using V = typename W::V;
    struct Px {
        V v;
    };
    template <int K>
    static Px pack(V r, V g, V b) {
        r = W::mask(W::shl(r, R - K), Rmask);
        g = W::mask(W::shl(g, G - K), Gmask);
        return {W::either(W::either(r, g), W::shr(b, B + K))};
    }
    static void store(Pixel *out, Px even, Px odd) {
        W::template put_pair<1>(out, W::lo16(even.v, odd.v), W::hi16(even.v, odd.v));
    }
};

template <class W>
using Packer_565 = Packer_16<W, 8, 3, 3, 0xf800, 0x7e0>;
template <class W>
using Packer_555 = Packer_16<W, 7, 2, 3, 0x7c00, 0x3e0>;

template <class W>
struct Packer_xrgb {
    using Pixel = uint32_t;
    using V = typename W::V;
    struct Px {
        V lo, hi;
    };
    template <int K>
    static Px pack(V r, V g, V b) {
        const V gb = W::either(W::shl(W::shr(g, K), 8), W::shr(b, K));
        r = W::shr(r, K);
        return {W::lo16(gb, r), W::hi16(gb, r)};
    }
    static void store(Pixel *out, Px even, Px odd) {
        W::template put_pair<2>(out, W::lo32(even.lo, odd.lo), W::hi32(even.lo, odd.lo));
        W::template put_pair<2>(out + 8, W::lo32(even.hi, odd.hi), W::hi32(even.hi, odd.hi));
    }
};

// Two colours' table entries in one vector.
inline __m128 two(const uint64_t *table, const uint8_t *idx) {
    const __m128d one =
        _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(table + idx[0])));
    return _mm_castpd_ps(_mm_loadh_pd(one, reinterpret_cast<const double *>(table + idx[1])));
}

// Eight colours from their indices into three planes: two shuffles gather
// four colours' words of each kind, and one pack makes a plane of them
// (every word is below 256 once apart).
inline void expand_8(const uint8_t *idx, const uint64_t *table, uint16_t *r, uint16_t *g,
                     uint16_t *b) {
    const __m128 p01 = two(table, idx), p23 = two(table, idx + 2);
    const __m128 p45 = two(table, idx + 4), p67 = two(table, idx + 6);
    const __m128i rb03 = _mm_castps_si128(_mm_shuffle_ps(p01, p23, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i rb47 = _mm_castps_si128(_mm_shuffle_ps(p45, p67, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i g03 = _mm_castps_si128(_mm_shuffle_ps(p01, p23, _MM_SHUFFLE(3, 1, 3, 1)));
    const __m128i g47 = _mm_castps_si128(_mm_shuffle_ps(p45, p67, _MM_SHUFFLE(3, 1, 3, 1)));
    const __m128i low = _mm_set1_epi32(0xffff);
    auto store = [](uint16_t *to, __m128i v) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to), v);
    };
    store(r, _mm_packs_epi32(_mm_and_si128(rb03, low), _mm_and_si128(rb47, low)));
    store(g, _mm_packs_epi32(g03, g47));
    store(b, _mm_packs_epi32(_mm_srli_epi32(rb03, 16), _mm_srli_epi32(rb47, 16)));
}

// The lanes' worth of colours.
template <class W>
__attribute__((always_inline)) inline void expand_lanes(const uint8_t *idx, const uint64_t *table,
                                                        uint16_t *r, uint16_t *g, uint16_t *b) {
    expand_8(idx, table, r, g, b);
}

#if defined(__AVX2__)
// Sixteen colours.
inline void expand_16(const uint8_t *idx, const uint64_t *table, uint16_t *r, uint16_t *g,
                      uint16_t *b) {
    auto four = [&](int k, int l) {
        return _mm256_set_m128(two(table, idx + l), two(table, idx + k));
    };
    // Colours 0 1 | 4 5, 2 3 | 6 7, and the same from 8.
    const __m256 p0 = four(0, 4), p1 = four(2, 6), p2 = four(8, 12), p3 = four(10, 14);
    // Words of colours 0-3 | 4-7 and 8-11 | 12-15.
    const __m256i rb0 = _mm256_castps_si256(_mm256_shuffle_ps(p0, p1, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m256i rb1 = _mm256_castps_si256(_mm256_shuffle_ps(p2, p3, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m256i g0 = _mm256_castps_si256(_mm256_shuffle_ps(p0, p1, _MM_SHUFFLE(3, 1, 3, 1)));
    const __m256i g1 = _mm256_castps_si256(_mm256_shuffle_ps(p2, p3, _MM_SHUFFLE(3, 1, 3, 1)));
    const __m256i low = _mm256_set1_epi32(0xffff);
    // Packing within halves gives 0-3 8-11 | 4-7 12-15: one permute puts
    // them in order.
    auto plane = [](__m256i a, __m256i c) {
        return _mm256_permute4x64_epi64(_mm256_packs_epi32(a, c), _MM_SHUFFLE(3, 1, 2, 0));
    };
    put(r, plane(_mm256_and_si256(rb0, low), _mm256_and_si256(rb1, low)));
    put(g, plane(g0, g1));
    put(b, plane(_mm256_srli_epi32(rb0, 16), _mm256_srli_epi32(rb1, 16)));
}

template <>
__attribute__((always_inline)) inline void expand_lanes<Wide>(const uint8_t *idx,
                                                              const uint64_t *table, uint16_t *r,
                                                              uint16_t *g, uint16_t *b) {
    expand_16(idx, table, r, g, b);
}
#endif

// The w + 1 colours of one source row from column x (past the end of the
// row its last pixel repeats); w is at least the lanes. The last ones
// overlap the ones before where they lie in the row.
template <class W>
void expand_planes(const uint8_t *row, int x, int w, int sline, const uint64_t *table, uint16_t *to,
                   size_t stride) {
    auto planes = [&](const uint8_t *idx, int i, bool eight) {
        uint16_t *at = to + i;
        if (eight)
            expand_8(idx, table, at, at + stride, at + 2 * stride);
        else
            expand_lanes<W>(idx, table, at, at + stride, at + 2 * stride);
    };
    int i = 0;
    for (; i + W::lanes <= w; i += W::lanes)
        planes(row + x + i, i, false);
    const int left = w + 1 - i;
    if (x + w < sline) {
        const int from = left <= 8 ? w - 7 : w + 1 - W::lanes;
        planes(row + x + from, from, left <= 8);
        return;
    }
    uint8_t last[W::lanes] = {};
    std::memcpy(last, row + x + i, static_cast<size_t>(w - i));
    last[w - i] = row[sline - 1];
    planes(last, i, left <= 8);
}

// The four display pixels of each of the lanes' source columns from i;
// inlined, so that the constants stay in registers across the row.
template <class W, template <class> class Packer, bool Plus>
__attribute__((always_inline)) inline void
columns(const uint16_t *cur, const uint16_t *next, size_t stride, int i,
        typename Packer<W>::Pixel *out0, typename Packer<W>::Pixel *out1) {
    using P = Packer<W>;
    using V = typename W::V;
    V tl[3], tr[3], bl[3], br[3];
    for (int c = 0; c < 3; ++c) {
        const uint16_t *up = cur + c * stride + i, *down = next + c * stride + i;
        const V p = W::load(up), r = W::load(up + 1), b = W::load(down), q = W::load(down + 1);
        const V pr = W::add(p, r);
        tr[c] = pr;
        bl[c] = W::add(p, b);
        br[c] = W::add(pr, W::add(b, q));
        // Plus: 2 P + (P + R + B) / 2, four times the colour, packs as a
        // sum of four.
        tl[c] = Plus ? W::add(W::add(p, p), W::shr(W::add(pr, b), 1)) : p;
    }
    constexpr int top_left = Plus ? 2 : 0;
    P::store(out0 + 2 * i, P::template pack<top_left>(tl[0], tl[1], tl[2]),
             P::template pack<1>(tr[0], tr[1], tr[2]));
    P::store(out1 + 2 * i, P::template pack<1>(bl[0], bl[1], bl[2]),
             P::template pack<2>(br[0], br[1], br[2]));
}

// The rectangle, at least the lanes wide, from its rows' planes (planes
// holds 6 * stride entries, stride at least w + 17).
template <class W, template <class> class Packer, bool Plus>
void bilinear_rows(const uint8_t *src, int x, int y, int w, int h, int sline, int sheight,
                   typename Packer<W>::Pixel *dest, int dline, const uint64_t *table,
                   uint16_t *planes, size_t stride) {
    using Pixel = typename Packer<W>::Pixel;
    uint16_t *cur = planes, *next = planes + 3 * stride;
    expand_planes<W>(src + y * sline, x, w, sline, table, cur, stride);
    for (int row = y; row < y + h; ++row) {
        const int below = row + 1 < sheight ? row + 1 : sheight - 1;
        expand_planes<W>(src + below * sline, x, w, sline, table, next, stride);
        Pixel *out0 = dest + 2 * row * dline + 2 * x;
        Pixel *out1 = out0 + dline;
        for (int i = 0; i + W::lanes <= w; i += W::lanes)
            columns<W, Packer, Plus>(cur, next, stride, i, out0, out1);
        // The last columns overlap the ones before, writing the same
        // pixels again, rather than pass the rectangle.
        const int left = w % W::lanes;
        if (left > 8)
            columns<W, Packer, Plus>(cur, next, stride, w - W::lanes, out0, out1);
        else if (left > 0)
            columns<Narrow, Packer, Plus>(cur, next, stride, w - 8, out0, out1);
        uint16_t *swap = cur;
        cur = next;
        next = swap;
    }
}

} // namespace
