// The AVX2 kernels: Bilinear and BilinearPlus sixteen pixels at a time,
// Point at x2 and Scale2X 32 at a time.
#include "video/scale_avx2.h"

#include <immintrin.h>

#include "video/scale_bilinear_simd.h"

namespace {

template <template <class> class Packer>
void bilinear_either(bool plus, const uint8_t *src, int x, int y, int w, int h, int sline,
                     int sheight, void *dest, int dline, const uint64_t *table, uint16_t *planes,
                     size_t stride) {
    auto *to = static_cast<typename Packer<Wide>::Pixel *>(dest);
    if (plus)
        bilinear_rows<Wide, Packer, true>(src, x, y, w, h, sline, sheight, to, dline, table, planes,
                                          stride);
    else
        bilinear_rows<Wide, Packer, false>(src, x, y, w, h, sline, sheight, to, dline, table,
                                           planes, stride);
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

inline __m256i at(const uint8_t *p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}

// Scale2X's rule on 32 pixels: each corner takes its two neighbours'
// colour where they agree across it and the opposite pair differs. Left:
// the first is the picture's first column, and its own left neighbour;
// right: the last is the picture's last, and its own right neighbour.
inline void scale2x_32(const uint8_t *up, const uint8_t *mid, const uint8_t *down, uint8_t *out0,
                       uint8_t *out1, bool left, bool right) {
    const __m256i B = at(up), E = at(mid), H = at(down);
    __m256i D, F;
    if (left) {
        // E moved up a byte across the halves, the first byte kept.
        const __m256i moved = _mm256_alignr_epi8(E, _mm256_permute2x128_si256(E, E, 0x08), 15);
        D = _mm256_blendv_epi8(moved, E, _mm256_setr_epi64x(0xff, 0, 0, 0));
    } else {
        D = at(mid - 1);
    }
    if (right) {
        const __m256i moved = _mm256_alignr_epi8(_mm256_permute2x128_si256(E, E, 0x81), E, 1);
        F = _mm256_blendv_epi8(moved, E, _mm256_setr_epi64x(0, 0, 0, int64_t(0xff) << 56));
    } else {
        F = at(mid + 1);
    }
    const __m256i flat = _mm256_or_si256(_mm256_cmpeq_epi8(B, H), _mm256_cmpeq_epi8(D, F));
    auto corner = [&](__m256i a, __m256i b) {
        return _mm256_blendv_epi8(E, b, _mm256_andnot_si256(flat, _mm256_cmpeq_epi8(a, b)));
    };
    const __m256i tl = corner(B, D), tr = corner(B, F), bl = corner(H, D), br = corner(H, F);
    // The unpacks interleave within each half: columns 0-7 and 16-23, then
    // 8-15 and 24-31.
    const __m256i t0 = _mm256_unpacklo_epi8(tl, tr), t1 = _mm256_unpackhi_epi8(tl, tr);
    const __m256i b0 = _mm256_unpacklo_epi8(bl, br), b1 = _mm256_unpackhi_epi8(bl, br);
    put(out0, _mm256_permute2x128_si256(t0, t1, 0x20));
    put(out0 + 32, _mm256_permute2x128_si256(t0, t1, 0x31));
    put(out1, _mm256_permute2x128_si256(b0, b1, 0x20));
    put(out1 + 32, _mm256_permute2x128_si256(b0, b1, 0x31));
}

} // namespace

void scale2x_avx2(const uint8_t *src, int x, int y, int w, int h, int sline, int sheight,
                  uint8_t *dest, int dline) {
    // The last 32 columns overlap the ones before: the same bytes again.
    const int last = w - 32;
    const bool left = x == 0, right = x + w == sline;
    for (int row = y; row < y + h; ++row) {
        const uint8_t *mid = src + row * sline + x;
        const uint8_t *up = row > 0 ? mid - sline : mid;
        const uint8_t *down = row < sheight - 1 ? mid + sline : mid;
        uint8_t *out0 = dest + 2 * row * dline + 2 * x;
        uint8_t *out1 = out0 + dline;
        auto step = [&](int i, bool first, bool end) {
            scale2x_32(up + i, mid + i, down + i, out0 + 2 * i, out1 + 2 * i, first, end);
        };
        if (last == 0) {
            step(0, left, right);
            continue;
        }
        step(0, left, false);
        for (int i = 32; i < last; i += 32)
            step(i, false, false);
        step(last, false, right);
    }
}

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
