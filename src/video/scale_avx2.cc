// The AVX2 kernels: Bilinear and BilinearPlus sixteen pixels at a time, and
// Point at x2 32 at a time.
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
