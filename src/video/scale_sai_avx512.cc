// The AVX-512 kernels of 2xSaI, SuperEagle and Super2xSaI: 32 pixels a
// block, the pattern tests as k-masks, the colours in 16-bit lanes, results
// chosen by mask blends, the palette held in registers and looked up by
// byte permutes, the last pixels of a row by masked stores.
//
// Most pixels of a game screen are one colour (A = B = C = D), and their
// four display pixels are that colour. A row with few other (rough) pixels
// gathers the neighbourhoods of its rough ones into dense lanes, runs the
// rules over as few blocks as they fill, and spreads the results back
// among the flat colours.
#include <immintrin.h>

#include <vector>

// GCC 12 builds casts between vector widths and some unpacks on an
// undefined vector, then warns that it may be used uninitialised.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <cstdlib>

#include "video/scale_avx2.h"
#include "video/scale_sai_simd.h"

namespace {

using V = __m512i;

// The first n of 32 lanes (n at most 32), and of 64.
QUARN_SAI_INLINE __mmask32 first32(int n) {
    return n >= 32 ? ~__mmask32(0) : (__mmask32(1) << n) - 1;
}
QUARN_SAI_INLINE __mmask64 first64(int n) {
    return n >= 64 ? ~__mmask64(0) : (__mmask64(1) << n) - 1;
}

// Interleaves the lanes of a and b (left and right pixels): the unpacks
// work within each quarter, the permutes put the quarters in order.
QUARN_SAI_INLINE void interleave16(V a, V b, V &first, V &second) {
    const V lo = _mm512_unpacklo_epi16(a, b), hi = _mm512_unpackhi_epi16(a, b);
    first = _mm512_permutex2var_epi64(lo, _mm512_set_epi64(11, 10, 3, 2, 9, 8, 1, 0), hi);
    second = _mm512_permutex2var_epi64(lo, _mm512_set_epi64(15, 14, 7, 6, 13, 12, 5, 4), hi);
}

// The first count (at most 32) 16-bit pixels of v at to.
QUARN_SAI_INLINE void put16(uint16_t *to, V v, int count) {
    if (count >= 32)
        _mm512_storeu_si512(to, v);
    else if (count > 0)
        _mm512_mask_storeu_epi16(to, first32(count), v);
}

// The first count (at most 16) 32-bit pixels of v at to.
QUARN_SAI_INLINE void put32(uint32_t *to, V v, int count) {
    if (count >= 16)
        _mm512_storeu_si512(to, v);
    else if (count > 0)
        _mm512_mask_storeu_epi32(to, static_cast<__mmask16>((1u << count) - 1), v);
}

// Bits from a where m is set, else from b.
QUARN_SAI_INLINE V select_bits(V a, V b, V m) {
    return _mm512_ternarylogic_epi32(a, b, m, 0xe4);
}

struct Ops {
    using Idx = __m256i;
    using Mask = __mmask32;
    using Count = __m256i;
    using Lane = V;
    static constexpr int lanes = 32;

    QUARN_SAI_INLINE static Idx idx(const uint8_t *p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
    }
    QUARN_SAI_INLINE static Mask eq(Idx a, Idx b) { return _mm256_cmpeq_epi8_mask(a, b); }
    QUARN_SAI_INLINE static Mask both(Mask a, Mask b) { return a & b; }
    QUARN_SAI_INLINE static Mask either(Mask a, Mask b) { return a | b; }
    QUARN_SAI_INLINE static Mask but(Mask a, Mask b) { return a & ~b; }
    QUARN_SAI_INLINE static Mask no(Mask m) { return ~m; }
    QUARN_SAI_INLINE static Mask none() { return 0; }
    QUARN_SAI_INLINE static bool any(Mask m) { return m != 0; }
    QUARN_SAI_INLINE static bool all(Mask m, int n) { return (m | ~first32(n)) == ~Mask(0); }

    QUARN_SAI_INLINE static Count count0() { return _mm256_setzero_si256(); }
    QUARN_SAI_INLINE static Count tally(Count c, Mask plus, Mask minus) {
        const __m256i one = _mm256_set1_epi8(1);
        c = _mm256_mask_add_epi8(c, plus, c, one);
        return _mm256_mask_sub_epi8(c, minus, c, one);
    }
    QUARN_SAI_INLINE static Mask positive(Count c) {
        return _mm256_cmpgt_epi8_mask(c, _mm256_setzero_si256());
    }
    QUARN_SAI_INLINE static Mask negative(Count c) {
        return _mm256_cmpgt_epi8_mask(_mm256_setzero_si256(), c);
    }

    QUARN_SAI_INLINE static Lane load(const uint16_t *p) { return _mm512_loadu_si512(p); }
    QUARN_SAI_INLINE static Lane add(Lane a, Lane b) { return _mm512_add_epi16(a, b); }
    template <int S>
    QUARN_SAI_INLINE static Lane shl(Lane a) {
        return _mm512_slli_epi16(a, S);
    }
    template <int S>
    QUARN_SAI_INLINE static Lane shr(Lane a) {
        return _mm512_srli_epi16(a, S);
    }
    QUARN_SAI_INLINE static Lane either_lane(Lane a, Lane b) { return _mm512_or_si512(a, b); }
    QUARN_SAI_INLINE static Lane sel(Mask m, Lane a, Lane b) {
        return _mm512_mask_blend_epi16(m, b, a);
    }
    // Channels of at most 255.
    QUARN_SAI_INLINE static Lane pack565(Lane r, Lane g, Lane b) {
        const V rg = select_bits(_mm512_slli_epi16(r, 8), _mm512_slli_epi16(g, 3),
                                 _mm512_set1_epi16(static_cast<int16_t>(0xf800)));
        return select_bits(rg, _mm512_srli_epi16(b, 3),
                           _mm512_set1_epi16(static_cast<int16_t>(0xffe0)));
    }
    QUARN_SAI_INLINE static void put565(uint16_t *to, Lane left, Lane right, int n) {
        V a, b;
        interleave16(left, right, a, b);
        put16(to, a, 2 * n);
        put16(to + 32, b, 2 * n - 32);
    }
    QUARN_SAI_INLINE static void put_xrgb(uint32_t *to, Lane lbg, Lane lr, Lane rbg, Lane rr,
                                          int n) {
        // Pixels of each side, then pairs of left and right; quarter q of
        // a, b, c, d holds columns 8q to 8q + 7.
        const V l0 = _mm512_unpacklo_epi16(lbg, lr), l1 = _mm512_unpackhi_epi16(lbg, lr);
        const V r0 = _mm512_unpacklo_epi16(rbg, rr), r1 = _mm512_unpackhi_epi16(rbg, rr);
        const V a = _mm512_unpacklo_epi32(l0, r0), b = _mm512_unpackhi_epi32(l0, r0);
        const V c = _mm512_unpacklo_epi32(l1, r1), d = _mm512_unpackhi_epi32(l1, r1);
        const V first = _mm512_set_epi64(11, 10, 3, 2, 9, 8, 1, 0);
        const V second = _mm512_set_epi64(15, 14, 7, 6, 13, 12, 5, 4);
        const V ab0 = _mm512_permutex2var_epi64(a, first, b);
        const V ab1 = _mm512_permutex2var_epi64(a, second, b);
        const V cd0 = _mm512_permutex2var_epi64(c, first, d);
        const V cd1 = _mm512_permutex2var_epi64(c, second, d);
        const V low = _mm512_set_epi64(11, 10, 9, 8, 3, 2, 1, 0);
        const V high = _mm512_set_epi64(15, 14, 13, 12, 7, 6, 5, 4);
        put32(to, _mm512_permutex2var_epi64(ab0, low, cd0), 2 * n);
        put32(to + 16, _mm512_permutex2var_epi64(ab0, high, cd0), 2 * n - 16);
        put32(to + 32, _mm512_permutex2var_epi64(ab1, low, cd1), 2 * n - 32);
        put32(to + 48, _mm512_permutex2var_epi64(ab1, high, cd1), 2 * n - 48);
    }
    // Of a's lanes only the first n are alike: its first is spread.
    QUARN_SAI_INLINE static void fill565(uint16_t *to, Lane a, int n) {
        const V v = _mm512_permutexvar_epi16(_mm512_setzero_si512(), a);
        put16(to, v, 2 * n);
        put16(to + 32, v, 2 * n - 32);
    }
    QUARN_SAI_INLINE static void fill_xrgb(uint32_t *to, Lane bg, Lane r, int n) {
        const V v = _mm512_permutexvar_epi32(_mm512_setzero_si512(), _mm512_unpacklo_epi16(bg, r));
        for (int k = 0; k < 4; ++k)
            put32(to + 16 * k, v, 2 * n - 16 * k);
    }
};

using sai::Colour_row;
using sai::Kind;
using Rgb = sai::Rgb<Ops>;

// The palette's channels, 64 entries a register.
struct Palette_regs {
    V at[3][4];
    explicit Palette_regs(const uint8_t (*bytes)[256]) {
        for (int c = 0; c < 3; ++c)
            for (int q = 0; q < 4; ++q)
                at[c][q] = _mm512_loadu_si512(bytes[c] + 64 * q);
    }
    // Channel c of 64 indices.
    QUARN_SAI_INLINE V look(int c, V idx, __mmask64 upper) const {
        return _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(at[c][0], idx, at[c][1]),
                                      _mm512_permutex2var_epi8(at[c][2], idx, at[c][3]));
    }
};

QUARN_SAI_INLINE V low_lanes(V bytes) {
    return _mm512_cvtepu8_epi16(_mm512_castsi512_si256(bytes));
}
QUARN_SAI_INLINE V high_lanes(V bytes) {
    return _mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(bytes, 1));
}

// a in the low half, b in the high one.
QUARN_SAI_INLINE V pair(__m256i a, __m256i b) {
    return _mm512_inserti64x4(_mm512_castsi256_si512(a), b, 1);
}

// The colours of n (a multiple of 64) palette indices into a row: the
// packed pixels always, the channels where `channels` (Out's packed pixels
// may hold one of them).
template <class Out>
QUARN_SAI_INLINE void fill_row(const uint8_t *index, int n, const Palette_regs &pal,
                               const Colour_row &row, bool channels) {
    for (int j = 0; j < n; j += 64) {
        const V idx = _mm512_loadu_si512(index + j);
        const __mmask64 upper = _mm512_movepi8_mask(idx);
        V ch[3];
        for (int c = 0; c < 3; ++c)
            ch[c] = pal.look(c, idx, upper);
        for (int half = 0; half < 2; ++half) {
            const int at = j + 32 * half;
            const Rgb rgb = half ? Rgb{high_lanes(ch[0]), high_lanes(ch[1]), high_lanes(ch[2])}
                                 : Rgb{low_lanes(ch[0]), low_lanes(ch[1]), low_lanes(ch[2])};
            if (channels || Out::planes > 1)
                _mm512_storeu_si512(row.r + at, rgb.r);
            if (channels) {
                _mm512_storeu_si512(row.g + at, rgb.g);
                _mm512_storeu_si512(row.b + at, rgb.b);
            }
            _mm512_storeu_si512(row.p + at, Out::plane(Out::pack(rgb)));
        }
    }
}

// The rough pixels of row p (w columns) as bits, 64 a word; returns their
// count.
QUARN_SAI_INLINE int rough_bits(const uint8_t *const (&p)[4], int w, uint64_t *bits) {
    int count = 0;
    for (int i = 0, k = 0; i < w; i += 64, ++k) {
        const V a = _mm512_loadu_si512(p[1] + i + 1), b = _mm512_loadu_si512(p[1] + i + 2);
        const V c = _mm512_loadu_si512(p[2] + i + 1), d = _mm512_loadu_si512(p[2] + i + 2);
        const __mmask64 flat = _mm512_cmpeq_epi8_mask(a, b) & _mm512_cmpeq_epi8_mask(a, c) &
                               _mm512_cmpeq_epi8_mask(a, d);
        bits[k] = ~flat & first64(w - i);
        count += static_cast<int>(_mm_popcnt_u64(bits[k]));
    }
    return count;
}

// A row gathers at most two blocks of rough pixels, from at most 128
// columns that byte permutes reach (a pixel reads three past its own).
constexpr int most_gathered = 64;
constexpr int widest_gathered = 125;

alignas(64) constexpr uint8_t byte_lanes[64] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
    22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,
    44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63};

// The columns of the rough pixels (bits) in order, a byte each.
QUARN_SAI_INLINE V gather_columns(const uint64_t *bits, int w) {
    const V lanes = _mm512_load_si512(byte_lanes);
    const V first = _mm512_maskz_compress_epi8(bits[0], lanes);
    if (w <= 64)
        return first;
    const int n = static_cast<int>(_mm_popcnt_u64(bits[0]));
    const V second =
        _mm512_maskz_compress_epi8(bits[1], _mm512_add_epi8(lanes, _mm512_set1_epi8(64)));
    // The second's after the first's.
    return _mm512_mask_permutexvar_epi8(first, ~first64(n),
                                        _mm512_sub_epi8(lanes, _mm512_set1_epi8(char(n))), second);
}

// A row whose count rough pixels (bits, at most two blocks of them) are
// few: their neighbourhoods gathered into dense lanes by byte permutes, the
// rules run over those, the results spread back among the flat colours.
template <Kind kind, class Out>
QUARN_SAI_INLINE void compact_row(const uint8_t *const (&p)[4], const Colour_row &up, int w,
                                  const uint64_t *bits, int count, const Palette_regs &pal,
                                  typename Out::Pixel *row0, typename Out::Pixel *row1) {
    using P = typename Out::P;
    constexpr int planes = Out::planes;
    // The results of block b, output pixel k, plane l.
    V res[2][4][planes];
    const V columns = gather_columns(bits, w);
    V lo[4], hi[4];
    for (int r = 0; r < 4; ++r) {
        lo[r] = _mm512_loadu_si512(p[r]);
        hi[r] = _mm512_loadu_si512(p[r] + 64);
    }
    for (int b = 0; 32 * b < count; ++b) {
        const V at = b ? _mm512_shuffle_i64x2(columns, columns, 0xee) : columns;
        typename Ops::Idx v[16];
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c)
                v[4 * r + c] = _mm512_castsi512_si256(_mm512_permutex2var_epi8(
                    lo[r], _mm512_add_epi8(at, _mm512_set1_epi8(char(c))), hi[r]));
        }
        const sai::Tests<Ops> t(v);
        // A and B, C and D side by side: one lookup a channel for each pair.
        const V ab = pair(t.A, t.B), cd = pair(t.C, t.D);
        const __mmask64 ab_up = _mm512_movepi8_mask(ab), cd_up = _mm512_movepi8_mask(cd);
        V top[3], low[3];
        for (int c = 0; c < 3; ++c) {
            top[c] = pal.look(c, ab, ab_up);
            low[c] = pal.look(c, cd, cd_up);
        }
        sai::Quad<Ops, Out> colour;
        colour.a = {low_lanes(top[0]), low_lanes(top[1]), low_lanes(top[2])};
        colour.b = {high_lanes(top[0]), high_lanes(top[1]), high_lanes(top[2])};
        colour.c = {low_lanes(low[0]), low_lanes(low[1]), low_lanes(low[2])};
        colour.d = {high_lanes(low[0]), high_lanes(low[1]), high_lanes(low[2])};
        colour.pa = Out::pack(colour.a);
        colour.pb = Out::pack(colour.b);
        colour.pc = Out::pack(colour.c);
        P out[4];
        sai::Rules<kind, Ops, Out>::colours(t, colour, out);
        for (int k = 0; k < 4; ++k)
            Out::split(out[k], res[b][k]);
    }
    // Each 32 pixels: the flat colour in every lane, the rough ones'
    // results put in theirs, found by their rank among the row's rough.
    const V lanes = _mm512_set_epi16(31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16,
                                     15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    for (int i = 0, done = 0; i < w; i += 32) {
        const __mmask32 m = static_cast<__mmask32>(bits[i / 64] >> (i % 64));
        const int n = w - i < 32 ? w - i : 32;
        const P flat = Out::packed(up, i);
        if (!m) {
            Out::fill(row0 + 2 * i, flat, n);
            Out::fill(row1 + 2 * i, flat, n);
            continue;
        }
        const V rank = _mm512_maskz_expand_epi16(
            m, _mm512_add_epi16(lanes, _mm512_set1_epi16(static_cast<int16_t>(done))));
        V flat_lanes[planes];
        Out::split(flat, flat_lanes);
        P out[4];
        for (int k = 0; k < 4; ++k) {
            V got[planes];
            for (int l = 0; l < planes; ++l)
                got[l] = count <= 32
                             ? _mm512_mask_permutexvar_epi16(flat_lanes[l], m, rank, res[0][k][l])
                             : _mm512_mask_blend_epi16(
                                   m, flat_lanes[l],
                                   _mm512_permutex2var_epi16(res[0][k][l], rank, res[1][k][l]));
            out[k] = Out::join(got);
        }
        Out::put(row0 + 2 * i, out[0], out[1], n);
        Out::put(row1 + 2 * i, out[2], out[3], n);
        done += static_cast<int>(_mm_popcnt_u32(m));
    }
}

template <Kind kind, class Out>
void rows(const uint8_t *padded, int pw, int w, int h, typename Out::Pixel *dest, int dline,
          const uint8_t (*bytes)[256]) {
    const Palette_regs pal(bytes);
    // Each padded row's colours from its second column, made once, as far
    // as the blocks read; padded row k lives in colour row k % 2.
    const int cn = (w + 64) / 64 * 64, cline = cn + 64;
    static std::vector<uint16_t> store;
    static std::vector<uint64_t> bits;
    store.resize(8 * static_cast<size_t>(cline));
    bits.resize(static_cast<size_t>(w + 63) / 64);
    Colour_row colour[2];
    for (int k = 0; k < 2; ++k) {
        uint16_t *const at = store.data() + 4 * k * static_cast<size_t>(cline);
        colour[k] = {at, at + cline, at + 2 * cline, at + 3 * cline};
    }
    // Whether each colour row holds its channels: the direct blocks read
    // them, gathered ones look them up.
    bool channels[2] = {false, false};
    fill_row<Out>(padded + pw + 1, cn, pal, colour[1], false);
    for (int k = 0; k < h; ++k) {
        const uint8_t *const top = padded + static_cast<size_t>(k) * pw;
        const uint8_t *const p[4] = {top, top + pw, top + 2 * pw, top + 3 * pw};
        typename Out::Pixel *const row0 = dest + 2 * static_cast<ptrdiff_t>(k) * dline;
        typename Out::Pixel *const row1 = row0 + dline;
        const int count = rough_bits(p, w, bits.data());
        // Gathering pays where it saves blocks.
        const bool direct =
            w > widest_gathered || count > most_gathered || (count + 31) / 32 >= (w + 31) / 32;
        const int up = (k + 1) & 1, down = k & 1;
        fill_row<Out>(p[2] + 1, cn, pal, colour[down], direct);
        channels[down] = direct;
        if (!direct) {
            compact_row<kind, Out>(p, colour[up], w, bits.data(), count, pal, row0, row1);
            continue;
        }
        if (!channels[up]) {
            fill_row<Out>(p[1] + 1, cn, pal, colour[up], true);
            channels[up] = true;
        }
        for (int i = 0; i < w; i += 32)
            sai::block<kind, Ops, Out>(p, colour[up], colour[down], i, w - i < 32 ? w - i : 32,
                                       row0 + 2 * i, row1 + 2 * i);
    }
}

template <Kind kind>
void rows_of(Scale_avx2_format format, const uint8_t *padded, int pw, int w, int h, void *dest,
             int dline, const uint8_t (*bytes)[256]) {
    if (format == Scale_avx2_format::xrgb)
        rows<kind, sai::Out_xrgb<Ops>>(padded, pw, w, h, static_cast<uint32_t *>(dest), dline,
                                       bytes);
    else
        rows<kind, sai::Out_565<Ops>>(padded, pw, w, h, static_cast<uint16_t *>(dest), dline,
                                      bytes);
}

} // namespace

void scale_sai_avx512(Scale_sai_kind kind, Scale_avx2_format format, const uint8_t *padded, int pw,
                      int w, int h, void *dest, int dline, const uint8_t (*bytes)[256]) {
    switch (kind) {
        case Scale_sai_kind::sai:
            rows_of<Kind::SaI>(format, padded, pw, w, h, dest, dline, bytes);
            break;
        case Scale_sai_kind::eagle:
            rows_of<Kind::Eagle>(format, padded, pw, w, h, dest, dline, bytes);
            break;
        case Scale_sai_kind::super:
            rows_of<Kind::Super>(format, padded, pw, w, h, dest, dline, bytes);
            break;
    }
}
