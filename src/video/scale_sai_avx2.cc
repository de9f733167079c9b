// The AVX2 kernels of 2xSaI, SuperEagle and Super2xSaI: sixteen pixels of a
// row at a time, the pattern tests as byte masks, the colours in 16-bit
// lanes, one register per channel, every rule's result chosen by masks
// instead of branches.
#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "video/scale_avx2.h"
#include "video/scale_bilinear_simd.h"
#include "video/scale_sai_simd.h"

namespace {

struct Ops {
    using Idx = __m128i;
    using Mask = __m128i;
    using Count = __m128i;
    using Lane = __m256i;
    static constexpr int lanes = 16;

    QUARN_SAI_INLINE static Idx idx(const uint8_t *p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    }
    QUARN_SAI_INLINE static Mask eq(Idx a, Idx b) { return _mm_cmpeq_epi8(a, b); }
    QUARN_SAI_INLINE static Mask both(Mask a, Mask b) { return _mm_and_si128(a, b); }
    QUARN_SAI_INLINE static Mask either(Mask a, Mask b) { return _mm_or_si128(a, b); }
    QUARN_SAI_INLINE static Mask but(Mask a, Mask b) { return _mm_andnot_si128(b, a); }
    QUARN_SAI_INLINE static Mask no(Mask m) { return _mm_andnot_si128(m, _mm_set1_epi8(-1)); }
    QUARN_SAI_INLINE static Mask none() { return _mm_setzero_si128(); }
    QUARN_SAI_INLINE static bool any(Mask m) { return !_mm_testz_si128(m, m); }
    QUARN_SAI_INLINE static bool all(Mask m, int) { return _mm_movemask_epi8(m) == 0xffff; }

    QUARN_SAI_INLINE static Count count0() { return _mm_setzero_si128(); }
    // A set mask is -1 in each byte.
    QUARN_SAI_INLINE static Count tally(Count c, Mask plus, Mask minus) {
        return _mm_sub_epi8(_mm_add_epi8(c, minus), plus);
    }
    QUARN_SAI_INLINE static Mask positive(Count c) {
        return _mm_cmpgt_epi8(c, _mm_setzero_si128());
    }
    QUARN_SAI_INLINE static Mask negative(Count c) {
        return _mm_cmpgt_epi8(_mm_setzero_si128(), c);
    }

    QUARN_SAI_INLINE static Lane load(const uint16_t *p) { return Wide::load(p); }
    QUARN_SAI_INLINE static Lane add(Lane a, Lane b) { return Wide::add(a, b); }
    template <int S>
    QUARN_SAI_INLINE static Lane shl(Lane a) {
        return _mm256_slli_epi16(a, S);
    }
    template <int S>
    QUARN_SAI_INLINE static Lane shr(Lane a) {
        return _mm256_srli_epi16(a, S);
    }
    QUARN_SAI_INLINE static Lane either_lane(Lane a, Lane b) { return Wide::either(a, b); }
    // Byte masks widened to the 16-bit lanes.
    QUARN_SAI_INLINE static Lane sel(Mask m, Lane a, Lane b) {
        return _mm256_blendv_epi8(b, a, _mm256_cvtepi8_epi16(m));
    }
    QUARN_SAI_INLINE static Lane pack565(Lane r, Lane g, Lane b) {
        return Packer_565<Wide>::pack<0>(r, g, b).v;
    }
    QUARN_SAI_INLINE static void put565(uint16_t *to, Lane left, Lane right, int) {
        Packer_565<Wide>::store(to, {left}, {right});
    }
    QUARN_SAI_INLINE static void put_xrgb(uint32_t *to, Lane lbg, Lane lr, Lane rbg, Lane rr, int) {
        Packer_xrgb<Wide>::store(to, {Wide::lo16(lbg, lr), Wide::hi16(lbg, lr)},
                                 {Wide::lo16(rbg, rr), Wide::hi16(rbg, rr)});
    }
    QUARN_SAI_INLINE static void fill565(uint16_t *to, Lane a, int) {
        put(to, a);
        put(to + 16, a);
    }
    QUARN_SAI_INLINE static void fill_xrgb(uint32_t *to, Lane bg, Lane r, int) {
        const Lane v = Wide::lo16(bg, r);
        for (int k = 0; k < 4; ++k)
            put(to + 8 * k, v);
    }
};

using sai::Colour_row;
using sai::Kind;

// The colours of n (a multiple of sixteen) palette indices into a row.
template <class Out>
void fill_row(const uint8_t *index, int n, const uint64_t *table, const Colour_row &row) {
    for (int j = 0; j < n; j += 16) {
        expand_16(index + j, table, row.r + j, row.g + j, row.b + j);
        put(row.p + j, Out::plane(Out::pack(sai::colours_at<Ops>(row, j))));
    }
}

// Pixels 0 .. w - 1 of a row. A last block of fewer than sixteen overlaps
// the one before it, or in a row shorter than a block goes through a
// scratch block.
template <Kind kind, class Out>
void span(const uint8_t *const (&p)[4], const Colour_row &up, const Colour_row &down, int w,
          typename Out::Pixel *row0, typename Out::Pixel *row1) {
    using Pixel = typename Out::Pixel;
    int i = 0;
    for (; i + 16 <= w; i += 16)
        sai::block<kind, Ops, Out>(p, up, down, i, 16, row0 + 2 * i, row1 + 2 * i);
    if (i == w)
        return;
    if (w >= 16) {
        sai::block<kind, Ops, Out>(p, up, down, w - 16, 16, row0 + 2 * (w - 16),
                                   row1 + 2 * (w - 16));
        return;
    }
    Pixel scratch[2][32];
    sai::block<kind, Ops, Out>(p, up, down, 0, 16, scratch[0], scratch[1]);
    std::memcpy(row0, scratch[0], 2 * w * sizeof(Pixel));
    std::memcpy(row1, scratch[1], 2 * w * sizeof(Pixel));
}

template <Kind kind, class Out>
void rows(const uint8_t *padded, int pw, int w, int h, typename Out::Pixel *dest, int dline,
          const uint64_t *table) {
    // Each padded row's colours from its second column, made once, as far
    // as the blocks read (a block of a short row reads sixteen and one);
    // padded row k lives in colour row k % 2.
    const int cn = std::max((w + 16) / 16 * 16, 32), cline = cn + 16;
    static std::vector<uint16_t> store;
    store.resize(8 * static_cast<size_t>(cline));
    Colour_row colour[2];
    for (int k = 0; k < 2; ++k) {
        uint16_t *const at = store.data() + 4 * k * static_cast<size_t>(cline);
        colour[k] = {at, at + cline, at + 2 * cline, at + 3 * cline};
    }
    fill_row<Out>(padded + pw + 1, cn, table, colour[1]);
    for (int k = 0; k < h; ++k) {
        const uint8_t *const top = padded + static_cast<size_t>(k) * pw;
        const uint8_t *const p[4] = {top, top + pw, top + 2 * pw, top + 3 * pw};
        fill_row<Out>(p[2] + 1, cn, table, colour[k & 1]);
        typename Out::Pixel *const row0 = dest + 2 * static_cast<ptrdiff_t>(k) * dline;
        span<kind, Out>(p, colour[(k + 1) & 1], colour[k & 1], w, row0, row0 + dline);
    }
}

template <Kind kind>
void rows_of(Scale_avx2_format format, const uint8_t *padded, int pw, int w, int h, void *dest,
             int dline, const uint64_t *table) {
    if (format == Scale_avx2_format::xrgb)
        rows<kind, sai::Out_xrgb<Ops>>(padded, pw, w, h, static_cast<uint32_t *>(dest), dline,
                                       table);
    else
        rows<kind, sai::Out_565<Ops>>(padded, pw, w, h, static_cast<uint16_t *>(dest), dline,
                                      table);
}

} // namespace

void scale_sai_avx2(Scale_sai_kind kind, Scale_avx2_format format, const uint8_t *padded, int pw,
                    int w, int h, void *dest, int dline, const uint64_t *table) {
    switch (kind) {
        case Scale_sai_kind::sai:
            rows_of<Kind::SaI>(format, padded, pw, w, h, dest, dline, table);
            break;
        case Scale_sai_kind::eagle:
            rows_of<Kind::Eagle>(format, padded, pw, w, h, dest, dline, table);
            break;
        case Scale_sai_kind::super:
            rows_of<Kind::Super>(format, padded, pw, w, h, dest, dline, table);
            break;
    }
}
