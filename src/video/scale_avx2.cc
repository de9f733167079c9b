// Bilinear and BilinearPlus sixteen pixels at a time: the vector path of
// scale_bilinear.cc at twice its width. Rows are three planes of 16-bit
// channels; a lane holds a sum of up to four colours.
#include "video/scale_avx2.h"

#include <immintrin.h>

#include <cstring>

namespace {

inline __m256i at(const uint16_t *p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}

inline void put(void *p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), v);
}

// Display pixels from channel sums of 2^K colours; store() writes 32, even
// and odd columns interleaved.
template <int R, int G, int B, int Rmask, int Gmask>
struct Packer_16 {
    using Pixel = uint16_t;
    struct Px {
        __m256i v;
    };
    template <int K>
    static Px pack(__m256i r, __m256i g, __m256i b) {
        r = _mm256_and_si256(_mm256_slli_epi16(r, R - K),
                             _mm256_set1_epi16(static_cast<int16_t>(Rmask)));
        g = _mm256_and_si256(_mm256_slli_epi16(g, G - K),
                             _mm256_set1_epi16(static_cast<int16_t>(Gmask)));
        b = _mm256_srli_epi16(b, B + K);
        return {_mm256_or_si256(_mm256_or_si256(r, g), b)};
    }
    static void store(Pixel *out, Px even, Px odd) {
        // Interleaving works within each half: columns 0-3 and 8-11, then
        // 4-7 and 12-15.
        const __m256i lo = _mm256_unpacklo_epi16(even.v, odd.v);
        const __m256i hi = _mm256_unpackhi_epi16(even.v, odd.v);
        put(out, _mm256_permute2x128_si256(lo, hi, 0x20));
        put(out + 16, _mm256_permute2x128_si256(lo, hi, 0x31));
    }
};

using Packer_565 = Packer_16<8, 3, 3, 0xf800, 0x7e0>;
using Packer_555 = Packer_16<7, 2, 3, 0x7c00, 0x3e0>;

struct Packer_xrgb {
    using Pixel = uint32_t;
    struct Px {
        __m256i lo, hi; // columns 0-3 and 8-11, 4-7 and 12-15
    };
    template <int K>
    static Px pack(__m256i r, __m256i g, __m256i b) {
        const __m256i gb =
            _mm256_or_si256(_mm256_slli_epi16(_mm256_srli_epi16(g, K), 8), _mm256_srli_epi16(b, K));
        r = _mm256_srli_epi16(r, K);
        return {_mm256_unpacklo_epi16(gb, r), _mm256_unpackhi_epi16(gb, r)};
    }
    static void store(Pixel *out, Px even, Px odd) {
        const __m256i a = _mm256_unpacklo_epi32(even.lo, odd.lo); // 0 1 | 8 9
        const __m256i b = _mm256_unpackhi_epi32(even.lo, odd.lo); // 2 3 | 10 11
        const __m256i c = _mm256_unpacklo_epi32(even.hi, odd.hi); // 4 5 | 12 13
        const __m256i d = _mm256_unpackhi_epi32(even.hi, odd.hi); // 6 7 | 14 15
        put(out, _mm256_permute2x128_si256(a, b, 0x20));
        put(out + 8, _mm256_permute2x128_si256(c, d, 0x20));
        put(out + 16, _mm256_permute2x128_si256(a, b, 0x31));
        put(out + 24, _mm256_permute2x128_si256(c, d, 0x31));
    }
};

// Sixteen colours from their indices into three planes.
inline void expand_16(const uint8_t *idx, const uint64_t *table, uint16_t *r, uint16_t *g,
                      uint16_t *b) {
    auto two = [&](int k) {
        const __m128d one =
            _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(table + idx[k])));
        return _mm_castpd_ps(
            _mm_loadh_pd(one, reinterpret_cast<const double *>(table + idx[k + 1])));
    };
    auto four = [&](int k, int l) { return _mm256_set_m128(two(l), two(k)); };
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

// The w + 1 colours of one source row from column x (past the end of the
// row its last pixel repeats); w is at least 16.
void expand_planes(const uint8_t *row, int x, int w, int sline, const uint64_t *table, uint16_t *to,
                   size_t stride) {
    int i = 0;
    for (; i + 16 <= w; i += 16)
        expand_16(row + x + i, table, to + i, to + stride + i, to + 2 * stride + i);
    if (x + w < sline) {
        // The last sixteen, overlapping the ones before, lie in the row.
        i = w - 15;
        expand_16(row + x + i, table, to + i, to + stride + i, to + 2 * stride + i);
        return;
    }
    uint8_t last[16] = {};
    std::memcpy(last, row + x + i, static_cast<size_t>(w - i));
    last[w - i] = row[sline - 1];
    expand_16(last, table, to + i, to + stride + i, to + 2 * stride + i);
}

template <class Packer, bool Plus>
void bilinear(const uint8_t *src, int x, int y, int w, int h, int sline, int sheight,
              typename Packer::Pixel *dest, int dline, const uint64_t *table, uint16_t *planes,
              size_t stride) {
    using Pixel = typename Packer::Pixel;
    uint16_t *cur = planes, *next = planes + 3 * stride;
    expand_planes(src + y * sline, x, w, sline, table, cur, stride);
    for (int row = y; row < y + h; ++row) {
        const int below = row + 1 < sheight ? row + 1 : sheight - 1;
        expand_planes(src + below * sline, x, w, sline, table, next, stride);
        Pixel *out0 = dest + 2 * row * dline + 2 * x;
        Pixel *out1 = out0 + dline;
        auto columns = [&](int i) {
            __m256i tl[3], tr[3], bl[3], br[3];
            for (int c = 0; c < 3; ++c) {
                const uint16_t *up = cur + c * stride + i, *down = next + c * stride + i;
                const __m256i P = at(up), R = at(up + 1), B = at(down), Q = at(down + 1);
                const __m256i pr = _mm256_add_epi16(P, R);
                tr[c] = pr;
                bl[c] = _mm256_add_epi16(P, B);
                br[c] = _mm256_add_epi16(pr, _mm256_add_epi16(B, Q));
                if (Plus) {
                    const __m256i half = _mm256_srli_epi16(_mm256_add_epi16(pr, B), 1);
                    tl[c] = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(P, P), half), 2);
                } else {
                    tl[c] = P;
                }
            }
            Packer::store(out0 + 2 * i, Packer::template pack<0>(tl[0], tl[1], tl[2]),
                          Packer::template pack<1>(tr[0], tr[1], tr[2]));
            Packer::store(out1 + 2 * i, Packer::template pack<1>(bl[0], bl[1], bl[2]),
                          Packer::template pack<2>(br[0], br[1], br[2]));
        };
        // The last sixteen columns overlap the ones before, writing the
        // same pixels again, rather than pass the rectangle.
        for (int i = 0; i + 16 <= w; i += 16)
            columns(i);
        if (w % 16)
            columns(w - 16);
        uint16_t *swap = cur;
        cur = next;
        next = swap;
    }
}

template <class Packer>
void bilinear_either(bool plus, const uint8_t *src, int x, int y, int w, int h, int sline,
                     int sheight, void *dest, int dline, const uint64_t *table, uint16_t *planes,
                     size_t stride) {
    auto *to = static_cast<typename Packer::Pixel *>(dest);
    if (plus)
        bilinear<Packer, true>(src, x, y, w, h, sline, sheight, to, dline, table, planes, stride);
    else
        bilinear<Packer, false>(src, x, y, w, h, sline, sheight, to, dline, table, planes, stride);
}

// Each of 32 pixels twice, on two rows.
inline void point2_32(const uint8_t *from, uint8_t *to0, uint8_t *to1) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from));
    // Doubling works within each half: pixels 0-7 and 16-23, then 8-15 and
    // 24-31.
    const __m256i lo = _mm256_unpacklo_epi8(v, v), hi = _mm256_unpackhi_epi8(v, v);
    const __m256i a = _mm256_permute2x128_si256(lo, hi, 0x20);
    const __m256i b = _mm256_permute2x128_si256(lo, hi, 0x31);
    put(to0, a);
    put(to0 + 32, b);
    put(to1, a);
    put(to1 + 32, b);
}

} // namespace

void scale_point2_avx2(const uint8_t *src, int x, int y, int w, int h, int sline, uint8_t *dest,
                       int dline) {
    for (int row = y; row < y + h; ++row) {
        const uint8_t *from = src + row * sline + x;
        uint8_t *to0 = dest + 2 * row * dline + 2 * x;
        uint8_t *to1 = to0 + dline;
        for (int i = 0; i + 32 <= w; i += 32)
            point2_32(from + i, to0 + 2 * i, to1 + 2 * i);
        // The last 32 overlap the ones before.
        if (w % 32)
            point2_32(from + w - 32, to0 + 2 * (w - 32), to1 + 2 * (w - 32));
    }
}

void scale_bilinear_avx2(Scale_avx2_format format, bool plus, const uint8_t *src, int x, int y,
                         int w, int h, int sline, int sheight, void *dest, int dline,
                         const uint64_t *table, uint16_t *planes, size_t stride) {
    switch (format) {
        case Scale_avx2_format::rgb565:
            bilinear_either<Packer_565>(plus, src, x, y, w, h, sline, sheight, dest, dline, table,
                                        planes, stride);
            break;
        case Scale_avx2_format::rgb555:
            bilinear_either<Packer_555>(plus, src, x, y, w, h, sline, sheight, dest, dline, table,
                                        planes, stride);
            break;
        case Scale_avx2_format::xrgb:
            bilinear_either<Packer_xrgb>(plus, src, x, y, w, h, sline, sheight, dest, dline, table,
                                         planes, stride);
            break;
    }
}
