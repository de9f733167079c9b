// The AVX-512 kernels of 2xSaI, SuperEagle and Super2xSaI: 32 pixels a
// block, the pattern tests as k-masks, the colours in 16-bit lanes, results
// chosen by mask blends, the palette held in registers and looked up by
// byte permutes, the last pixels of a row by masked stores.
//
// Most pixels of a game screen are one colour (A = B = C = D), and their
// four display pixels are that colour. Only the others (rough) go through
// the rules: their neighbourhoods are gathered from a group of rows into
// dense lanes, the rules run over as few blocks as they fill, and each
// row's results are spread back among its flat colours.
#include <immintrin.h>

#include <vector>

// GCC 12 builds casts between vector widths and some unpacks on an
// undefined vector, then warns that it may be used uninitialised.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "video/scale_avx2.h"
#include "video/scale_avx512_ops.h"
#include "video/scale_sai_simd.h"

namespace {

using V = __m512i;

constexpr Interleave<uint16_t, 32> words;

// Interleaves the 16-bit lanes of a and b (left and right pixels).
QUARN_SAI_INLINE void interleave16(V a, V b, V &first, V &second) {
    first = _mm512_permutex2var_epi16(a, _mm512_load_si512(words.at[0]), b);
    second = _mm512_permutex2var_epi16(a, _mm512_load_si512(words.at[1]), b);
}

// The first count (at most 32) 16-bit pixels of v at to.
QUARN_SAI_INLINE void put16(uint16_t *to, V v, int count) {
    if (count >= 32)
        _mm512_storeu_si512(to, v);
    else if (count > 0)
        _mm512_mask_storeu_epi16(to, first32(count), v);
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
        put32_quarters(to, a, b, c, d, 2 * n);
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

// The tables of each packed plane's low and high bytes.
template <class Out>
struct Plane_bytes {
    static constexpr int low = 3, high = 4;
};
template <>
struct Plane_bytes<sai::Out_xrgb<Ops>> {
    static constexpr int low = 2, high = 1;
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

// The packed pixels of n (a multiple of 64) palette indices into a row,
// and the red channel where Out's packed pixels leave it apart.
template <class Out>
QUARN_SAI_INLINE void fill_row(const uint8_t *index, int n, const Palette_regs<5> &pal,
                               const Colour_row &row) {
    for (int j = 0; j < n; j += 64) {
        const V idx = _mm512_loadu_si512(index + j);
        const __mmask64 upper = _mm512_movepi8_mask(idx);
        const V lo = pal.look(Plane_bytes<Out>::low, idx, upper);
        const V hi = pal.look(Plane_bytes<Out>::high, idx, upper);
        _mm512_storeu_si512(
            row.p + j, _mm512_permutex2var_epi8(lo, _mm512_load_si512(byte_interleave.at[0]), hi));
        _mm512_storeu_si512(row.p + j + 32, _mm512_permutex2var_epi8(
                                                lo, _mm512_load_si512(byte_interleave.at[1]), hi));
        if (Out::planes > 1) {
            const V r = pal.look(0, idx, upper);
            _mm512_storeu_si512(row.r + j, low_lanes(r));
            _mm512_storeu_si512(row.r + j + 32, high_lanes(r));
        }
    }
}

// The rough pixels of a row whose index rows are p1 and p2 (w columns, the
// row at row_at in its group) as bits, 64 a word, and their offsets after
// the group's first count ones; returns the new count.
QUARN_SAI_INLINE int find_rough(const uint8_t *p1, const uint8_t *p2, int w, int row_at,
                                uint64_t *bits, uint16_t *offsets, int count, V lanes) {
    for (int i = 0, k = 0; i < w; i += 64, ++k) {
        const V a = _mm512_loadu_si512(p1 + i + 1), b = _mm512_loadu_si512(p1 + i + 2);
        const V c = _mm512_loadu_si512(p2 + i + 1), d = _mm512_loadu_si512(p2 + i + 2);
        const __mmask64 flat = _mm512_cmpeq_epi8_mask(a, b) & _mm512_cmpeq_epi8_mask(a, c) &
                               _mm512_cmpeq_epi8_mask(a, d);
        const __mmask64 rough = ~flat & first64(w - i);
        bits[k] = rough;
        const V at = _mm512_add_epi16(lanes, _mm512_set1_epi16(static_cast<int16_t>(row_at + i)));
        const __mmask32 low = static_cast<__mmask32>(rough);
        const __mmask32 high = static_cast<__mmask32>(rough >> 32);
        _mm512_storeu_si512(offsets + count, _mm512_maskz_compress_epi16(low, at));
        count += static_cast<int>(_mm_popcnt_u32(low));
        _mm512_storeu_si512(
            offsets + count,
            _mm512_maskz_compress_epi16(high, _mm512_add_epi16(at, _mm512_set1_epi16(32))));
        count += static_cast<int>(_mm_popcnt_u32(high));
    }
    return count;
}

// The rough pixels of a group of rows are gathered a block at a time from
// wherever they lie: each block's neighbourhoods come through windows of
// 256 bytes of the four index rows, by byte permutes (a pixel reads three
// past its own). A group holds at most group_pixels pixels.
constexpr int window = 256;
constexpr int group_pixels = 2048;

alignas(64) constexpr uint16_t word_lanes[32] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                                 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                                 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};

// The 4 x 4 neighbourhoods of the pixels at offsets at + rel (bytes, below
// window - 3) from the group's first index row, rows pw apart.
QUARN_SAI_INLINE void gather(const uint8_t *at, int pw, V rel, typename Ops::Idx (&v)[16]) {
    V idx[4];
    __mmask64 high[4];
    for (int c = 0; c < 4; ++c) {
        idx[c] = _mm512_add_epi8(rel, _mm512_set1_epi8(static_cast<char>(c)));
        high[c] = _mm512_movepi8_mask(idx[c]);
    }
    for (int r = 0; r < 4; ++r) {
        const uint8_t *const from = at + static_cast<ptrdiff_t>(r) * pw;
        const V w0 = _mm512_loadu_si512(from), w1 = _mm512_loadu_si512(from + 64);
        const V w2 = _mm512_loadu_si512(from + 128), w3 = _mm512_loadu_si512(from + 192);
        for (int c = 0; c < 4; ++c)
            v[4 * r + c] = _mm512_castsi512_si256(
                _mm512_mask_blend_epi8(high[c], _mm512_permutex2var_epi8(w0, idx[c], w1),
                                       _mm512_permutex2var_epi8(w2, idx[c], w3)));
    }
}

// The four colours of a block and their packed pixels, looked up from the
// palette in registers.
template <class Out>
QUARN_SAI_INLINE sai::Quad<Ops, Out> look_up(const sai::Tests<Ops> &t, const Palette_regs<5> &pal) {
    // A and B, C and D side by side: one lookup a channel for each pair.
    const V ab = pair(t.A, t.B), cd = pair(t.C, t.D);
    const __mmask64 ab_up = _mm512_movepi8_mask(ab), cd_up = _mm512_movepi8_mask(cd);
    V top[3], low[3];
    for (int c = 0; c < 3; ++c) {
        top[c] = pal.look(c, ab, ab_up);
        low[c] = pal.look(c, cd, cd_up);
    }
    sai::Quad<Ops, Out> q;
    q.a = {low_lanes(top[0]), low_lanes(top[1]), low_lanes(top[2])};
    q.b = {high_lanes(top[0]), high_lanes(top[1]), high_lanes(top[2])};
    q.c = {low_lanes(low[0]), low_lanes(low[1]), low_lanes(low[2])};
    q.d = {high_lanes(low[0]), high_lanes(low[1]), high_lanes(low[2])};
    q.pa = Out::pack(q.a);
    q.pb = Out::pack(q.b);
    q.pc = Out::pack(q.c);
    return q;
}

template <Kind kind, class Out>
void rows(const uint8_t *padded, int pw, int w, int h, typename Out::Pixel *dest, int dline,
          const uint8_t (*bytes)[256]) {
    using P = typename Out::P;
    constexpr int planes = Out::planes;
    // The three channels, then the 565 pixels' low and high bytes.
    const Palette_regs<5> pal(bytes);
    const int chunks = (w + 63) / 64;
    const int group = w < group_pixels ? group_pixels / w : 1;
    // The flat colours of a group's rows from their second column, rows pw
    // apart as in the index rows, made in one sweep, as far as the last
    // row's blocks read.
    const int cn = (group * pw + 32 + 63) / 64 * 64, cline = cn + 64;
    // Offsets of the group's rough pixels, then their results by output
    // pixel and plane of Out, `stride` apart, in one block. A pass stores
    // its results at the place in each stream where it has just read the
    // offsets: a store a multiple of 4 KiB (within a vector) from the load
    // holds the load back as if they overlapped, which cost some layouts
    // 20%. So the streams start 512 bytes apart modulo 4 KiB, and 256 bytes
    // from the offsets (entries of 16 bits below).
    const size_t most = static_cast<size_t>(group) * w + 64;
    const size_t page = 2048, whole = (most + page - 1) / page * page;
    const size_t stride = whole + 256, first_result = whole + 128;
    static std::vector<uint16_t> store, work;
    static std::vector<uint64_t> bits;
    store.resize(4 * static_cast<size_t>(cline));
    work.resize(first_result + 4 * planes * stride);
    bits.resize(static_cast<size_t>(group) * chunks);
    // Held apart from the vectors: the stores below may alias anything, and
    // the pointers would be read again after each.
    uint16_t *const offset_at = work.data();
    uint16_t *const result_at = offset_at + first_result;
    uint64_t *const bit_at = bits.data();
    uint16_t *const at = store.data();
    const Colour_row flat_rows{at, at + cline, at + 2 * cline, at + 3 * cline};
    const V lanes = _mm512_load_si512(word_lanes);
    for (int k0 = 0; k0 < h; k0 += group) {
        const int k1 = k0 + group < h ? k0 + group : h;
        const uint8_t *const first = padded + static_cast<size_t>(k0) * pw;
        int count = 0;
        for (int k = k0; k < k1; ++k) {
            const uint8_t *const p1 = padded + static_cast<size_t>(k + 1) * pw;
            count =
                find_rough(p1, p1 + pw, w, (k - k0) * pw,
                           bit_at + static_cast<size_t>(k - k0) * chunks, offset_at, count, lanes);
        }
        // The rules over the gathered pixels, as many a block as fit one
        // window (the offsets rise).
        for (int q = 0; q < count;) {
            const int base = offset_at[q];
            const V rel = _mm512_sub_epi16(_mm512_loadu_si512(offset_at + q),
                                           _mm512_set1_epi16(static_cast<int16_t>(base)));
            const __mmask32 fit =
                _mm512_cmple_epu16_mask(rel, _mm512_set1_epi16(window - 4)) & first32(count - q);
            typename Ops::Idx v[16];
            gather(first + base, pw, _mm512_castsi256_si512(_mm512_cvtepi16_epi8(rel)), v);
            const sai::Tests<Ops> t(v);
            P out[4];
            sai::Rules<kind, Ops, Out>::colours(t, look_up<Out>(t, pal), out);
            for (int k = 0; k < 4; ++k) {
                V split[planes];
                Out::split(out[k], split);
                for (int l = 0; l < planes; ++l)
                    _mm512_storeu_si512(result_at + (k * planes + l) * stride + q, split[l]);
            }
            q += static_cast<int>(_mm_popcnt_u32(fit));
        }
        // Each row, 32 pixels at a time: the flat colour in every lane, the
        // rough ones' results spread into theirs.
        fill_row<Out>(first + pw + 1, ((k1 - k0) * pw + 32 + 63) / 64 * 64, pal, flat_rows);
        const uint16_t *done = result_at;
        for (int k = k0; k < k1; ++k) {
            const int row_at = (k - k0) * pw;
            const Colour_row up{flat_rows.r + row_at, nullptr, nullptr, flat_rows.p + row_at};
            typename Out::Pixel *const row0 = dest + 2 * static_cast<ptrdiff_t>(k) * dline;
            typename Out::Pixel *const row1 = row0 + dline;
            const uint64_t *const b = bit_at + static_cast<size_t>(k - k0) * chunks;
            for (int i = 0; i < w; i += 32) {
                const __mmask32 m = static_cast<__mmask32>(b[i / 64] >> (i % 64));
                const int n = w - i < 32 ? w - i : 32;
                const P flat = Out::packed(up, i);
                if (!m) {
                    Out::fill(row0 + 2 * i, flat, n);
                    Out::fill(row1 + 2 * i, flat, n);
                    continue;
                }
                V flat_lanes[planes];
                Out::split(flat, flat_lanes);
                // Each rough lane's rank among the chunk's rough ones.
                const V rank = _mm512_maskz_expand_epi16(m, lanes);
                P out[4];
                for (int j = 0; j < 4; ++j) {
                    V got[planes];
                    for (int l = 0; l < planes; ++l)
                        got[l] = _mm512_mask_permutexvar_epi16(
                            flat_lanes[l], m, rank,
                            _mm512_loadu_si512(done + (j * planes + l) * stride));
                    out[j] = Out::join(got);
                }
                Out::put(row0 + 2 * i, out[0], out[1], n);
                Out::put(row1 + 2 * i, out[2], out[3], n);
                done += _mm_popcnt_u32(m);
            }
        }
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
