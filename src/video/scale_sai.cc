// 2xSaI, SuperEagle and Super2xSaI: edge-directed true-colour doubling.
// Their pattern tests compare palette indices; their outputs are palette
// colours or blends of them. Outside the picture the nearest pixel stands in.
//
// Neighbourhood of the source pixel A, one up and left, two down and right:
//   I E F J
//   G A B K
//   H C D L
//   M N O P
// Each source pixel gives a 2 x 2 block: top-left, top-right, bottom-left,
// bottom-right.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "video/scale.h"
#include "video/scale_lanes.h"

#if QUARN_SCALE_SSE2
#include <emmintrin.h>
#endif
// Processors with AVX2 take a vector path, chosen at run time.
#if QUARN_SCALE_AVX2
#include <immintrin.h>

#include "video/scale_avx2.h"
#endif

namespace {

// The blends, in lanes L; every one sums at most four parts of colours.
template <class L>
struct Blends {
    using Colour = typename L::Word;
    static Colour mean2(Colour a, Colour b) { return L::template div<1>(a + b); }
    // Three parts of a, one of b.
    static Colour mix3(Colour a, Colour b) { return L::template div<2>(3 * a + b); }
    static Colour mean4(Colour a, Colour b, Colour c, Colour d) {
        return L::template div<2>(a + b + c + d);
    }
};

// The lanes for a packer: the usual 32-bit layout gets lanes that one
// multiply packs; everything else 32-bit lanes.
template <class Manip>
using Lanes_for =
    std::conditional_t<std::is_same_v<Manip, Manip_xrgb>, Scale_xrgb_lanes, Scale_scalar_lanes>;

// Which of two crossing diagonals (colours a and b) is the thin line: the
// answer is positive when c and d side with b (so a is the line), negative
// when they side with a.
inline int vote(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    const int on_a = (a == c) + (a == d);
    const int on_b = (b == c) + (b == d);
    return (on_a <= 1) - (on_b <= 1);
}

// The 4 x 4 neighbourhood of one pixel, as indices read where a rule needs
// them.
struct Block {
    const uint8_t *at;
    ptrdiff_t line;
    uint8_t I() const { return at[0]; }
    uint8_t E() const { return at[1]; }
    uint8_t F() const { return at[2]; }
    uint8_t J() const { return at[3]; }
    uint8_t G() const { return at[line]; }
    uint8_t A() const { return at[line + 1]; }
    uint8_t B() const { return at[line + 2]; }
    uint8_t K() const { return at[line + 3]; }
    uint8_t H() const { return at[2 * line]; }
    uint8_t C() const { return at[2 * line + 1]; }
    uint8_t D() const { return at[2 * line + 2]; }
    uint8_t L() const { return at[2 * line + 3]; }
    uint8_t M() const { return at[3 * line]; }
    uint8_t N() const { return at[3 * line + 1]; }
    uint8_t O() const { return at[3 * line + 2]; }
    uint8_t P() const { return at[3 * line + 3]; }
};

// Columns first .. first + n - 1 of a row whose last column is last_col,
// the edge pixels standing in beyond it.
void pad_row(const uint8_t *from, int first, int n, int last_col, uint8_t *to) {
    const int lo = std::max(first, 0), hi = std::min(first + n - 1, last_col);
    int i = 0;
    for (; first + i < lo; ++i)
        to[i] = from[0];
    std::memcpy(to + i, from + lo, hi - lo + 1);
    for (i += hi - lo + 1; i < n; ++i)
        to[i] = from[last_col];
}

enum class Kind {
    SaI,
    Eagle,
    Super
};

// The comparisons of each pixel's centre 2 x 2 (A B over C D), one bit each.
enum : uint8_t {
    same_ab = 1,
    same_ac = 2,
    same_ad = 4,
    same_bc = 8,
    same_bd = 16,
    same_cd = 32,
    // One colour: every rule of all three gives that colour.
    flat = 63,
    // Four colours: every rule of each kind takes its last, plain branch.
    distinct = 0,
    past_row = 64
};

// The centre comparisons of w pixels whose A is up[i] and C is down[i],
// made for the whole row at once so that they vectorise.
void centre_codes(const uint8_t *__restrict up, const uint8_t *__restrict down, int w,
                  uint8_t *__restrict code) {
    for (int i = 0; i < w; ++i) {
        const uint8_t a = up[i], b = up[i + 1], c = down[i], d = down[i + 1];
        code[i] = static_cast<uint8_t>((a == b) | (a == c) << 1 | (a == d) << 2 | (b == c) << 3 |
                                       (b == d) << 4 | (c == d) << 5);
    }
}

// The end of the run of flat codes from i, read eight at a time; the codes
// past the row end it.
inline int flat_run_end(const uint8_t *code, int i) {
    constexpr uint64_t all_flat = 0x0101010101010101ull * flat;
    for (;;) {
        uint64_t word;
        std::memcpy(&word, code + i, sizeof word);
        if (word != all_flat) {
#if defined(__GNUC__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
            // The first code that differs is the lowest byte that does.
            return i + __builtin_ctzll(word ^ all_flat) / 8;
#else
            break;
#endif
        }
        i += 8;
    }
    while (code[i] == flat)
        ++i;
    return i;
}

// n pixels of colour a from to0 and from to1, sixteen bytes a store; the
// last store of a row may overlap the one before it. Runs are always whole
// pairs of pixels, so n * sizeof(Pixel) is a multiple of four.
template <class Pixel>
inline void fill_two_rows(Pixel *to0, Pixel *to1, int n, Pixel a) {
#if QUARN_SCALE_SSE2
    const __m128i pattern = sizeof(Pixel) == 2 ? _mm_set1_epi16(static_cast<short>(a))
                                               : _mm_set1_epi32(static_cast<int>(a));
#else
    Pixel pattern[16 / sizeof(Pixel)];
    for (Pixel &p : pattern)
        p = a;
#endif
    const size_t bytes = n * sizeof(Pixel);
    auto put = [&](size_t at, size_t size) {
        std::memcpy(reinterpret_cast<char *>(to0) + at, &pattern, size);
        std::memcpy(reinterpret_cast<char *>(to1) + at, &pattern, size);
    };
    if (bytes >= 16) {
        size_t at = 0;
        for (; at + 32 < bytes; at += 32) {
            put(at, 16);
            put(at + 16, 16);
        }
        if (at + 16 < bytes)
            put(at, 16);
        put(bytes - 16, 16);
    } else if (bytes >= 8) {
        put(0, 8);
        put(bytes - 8, 8);
    } else {
        put(0, 4);
    }
}

template <class Pixel>
inline void store2(Pixel *to, Pixel a, Pixel b) {
    to[0] = a;
    to[1] = b;
}

#if QUARN_SCALE_AVX2
// Sixteen pixels of a row at a time where the processor has AVX2: the
// pattern tests as byte masks, the colours in 16-bit lanes, one register per
// channel, every rule's result chosen by masks instead of branches.
namespace vec {

#define QUARN_AVX2 __attribute__((target("avx2")))
// For the kernels' parts, which must sit in the loops that use them.
#define QUARN_INLINE __attribute__((always_inline))

using V = __m128i;
using W = __m256i;

QUARN_AVX2 inline V eq(V a, V b) {
    return _mm_cmpeq_epi8(a, b);
}
QUARN_AVX2 inline V both(V a, V b) {
    return _mm_and_si128(a, b);
}
QUARN_AVX2 inline V either(V a, V b) {
    return _mm_or_si128(a, b);
}
// a and not b.
QUARN_AVX2 inline V but(V a, V b) {
    return _mm_andnot_si128(b, a);
}
QUARN_AVX2 inline V no(V m) {
    return _mm_andnot_si128(m, _mm_set1_epi8(-1));
}
QUARN_AVX2 inline bool any(V m) {
    return !_mm_testz_si128(m, m);
}
// Byte masks of sixteen pixels as 16-bit lane masks.
QUARN_AVX2 inline W wide(V m) {
    return _mm256_cvtepi8_epi16(m);
}
QUARN_AVX2 inline W sel(W m, W a, W b) {
    return _mm256_blendv_epi8(b, a, m);
}

// Sixteen colours, one channel to a register.
struct Rgb {
    W r, g, b;
};

QUARN_AVX2 inline W half_sum(W a, W b) {
    return _mm256_srli_epi16(_mm256_add_epi16(a, b), 1);
}
QUARN_AVX2 inline Rgb mean2(const Rgb &a, const Rgb &b) {
    return {half_sum(a.r, b.r), half_sum(a.g, b.g), half_sum(a.b, b.b)};
}

QUARN_AVX2 inline W mix3_lane(W a, W b) {
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(_mm256_slli_epi16(a, 1), a), b), 2);
}
// Three parts of a, one of b.
QUARN_AVX2 inline Rgb mix3(const Rgb &a, const Rgb &b) {
    return {mix3_lane(a.r, b.r), mix3_lane(a.g, b.g), mix3_lane(a.b, b.b)};
}

QUARN_AVX2 inline W quarter_sum(W a, W b, W c, W d) {
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(a, b), _mm256_add_epi16(c, d)), 2);
}
QUARN_AVX2 inline Rgb mean4(const Rgb &a, const Rgb &b, const Rgb &c, const Rgb &d) {
    return {quarter_sum(a.r, b.r, c.r, d.r), quarter_sum(a.g, b.g, c.g, d.g),
            quarter_sum(a.b, b.b, c.b, d.b)};
}

QUARN_AVX2 inline W load(const uint16_t *at) {
    return _mm256_loadu_si256(reinterpret_cast<const W *>(at));
}

// A row's colours from one column on: the channels and the packed pixels.
struct Colour_row {
    uint16_t *r, *g, *b, *p;
    QUARN_AVX2 Rgb at(int j) const { return {load(r + j), load(g + j), load(b + j)}; }
};

// Writes the low then the high 128 bits of lo and hi in the order the
// pixels go: lo's low, hi's low, lo's high, hi's high.
QUARN_AVX2 inline void put_in_order(W *to, W lo, W hi) {
    _mm256_storeu_si256(to, _mm256_permute2x128_si256(lo, hi, 0x20));
    _mm256_storeu_si256(to + 1, _mm256_permute2x128_si256(lo, hi, 0x31));
}

// 565 pixels, sixteen to a register.
struct Out_565 {
    using Pixel = uint16_t;
    struct P {
        W v;
    };
    static uint16_t pack_one(const SDL_Color &c) {
        return static_cast<uint16_t>((c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3);
    }
    QUARN_AVX2 static P pack(const Rgb &c) {
        const W red = _mm256_slli_epi16(_mm256_and_si256(c.r, _mm256_set1_epi16(0xf8)), 8);
        const W green = _mm256_slli_epi16(_mm256_and_si256(c.g, _mm256_set1_epi16(0xfc)), 3);
        return {_mm256_or_si256(_mm256_or_si256(red, green), _mm256_srli_epi16(c.b, 3))};
    }
    QUARN_AVX2 static P packed(const Colour_row &row, int j) { return {load(row.p + j)}; }
    QUARN_AVX2 static P sel(W m, const P &a, const P &b) { return {vec::sel(m, a.v, b.v)}; }
    // Sixteen left and sixteen right pixels, side by side.
    QUARN_AVX2 static void put(Pixel *to, const P &left, const P &right) {
        put_in_order(reinterpret_cast<W *>(to), _mm256_unpacklo_epi16(left.v, right.v),
                     _mm256_unpackhi_epi16(left.v, right.v));
    }
    // Thirty-two pixels of colour a, whose lanes are all alike.
    QUARN_AVX2 static void fill(Pixel *to, const P &a) {
        _mm256_storeu_si256(reinterpret_cast<W *>(to), a.v);
        _mm256_storeu_si256(reinterpret_cast<W *>(to) + 1, a.v);
    }
};

// The usual 32-bit layout: blue and green in one 16-bit lane, red in another.
struct Out_xrgb {
    using Pixel = uint32_t;
    struct P {
        W bg, r;
    };
    static uint16_t pack_one(const SDL_Color &c) { return static_cast<uint16_t>(c.b | c.g << 8); }
    QUARN_AVX2 static P pack(const Rgb &c) {
        return {_mm256_or_si256(c.b, _mm256_slli_epi16(c.g, 8)), c.r};
    }
    QUARN_AVX2 static P packed(const Colour_row &row, int j) {
        return {load(row.p + j), load(row.r + j)};
    }
    QUARN_AVX2 static P sel(W m, const P &a, const P &b) {
        return {vec::sel(m, a.bg, b.bg), vec::sel(m, a.r, b.r)};
    }
    QUARN_AVX2 static void put(Pixel *to, const P &left, const P &right) {
        // Pixels 0-3 and 8-11, then 4-7 and 12-15, of each side.
        const W l0 = _mm256_unpacklo_epi16(left.bg, left.r),
                l1 = _mm256_unpackhi_epi16(left.bg, left.r);
        const W r0 = _mm256_unpacklo_epi16(right.bg, right.r),
                r1 = _mm256_unpackhi_epi16(right.bg, right.r);
        // Pairs 0-1 and 8-9, 2-3 and 10-11, 4-5 and 12-13, 6-7 and 14-15.
        const W a = _mm256_unpacklo_epi32(l0, r0), b = _mm256_unpackhi_epi32(l0, r0);
        const W c = _mm256_unpacklo_epi32(l1, r1), d = _mm256_unpackhi_epi32(l1, r1);
        W *const out = reinterpret_cast<W *>(to);
        _mm256_storeu_si256(out, _mm256_permute2x128_si256(a, b, 0x20));
        _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(c, d, 0x20));
        _mm256_storeu_si256(out + 2, _mm256_permute2x128_si256(a, b, 0x31));
        _mm256_storeu_si256(out + 3, _mm256_permute2x128_si256(c, d, 0x31));
    }
    QUARN_AVX2 static void fill(Pixel *to, const P &a) {
        const W v = _mm256_unpacklo_epi16(a.bg, a.r);
        W *const out = reinterpret_cast<W *>(to);
        for (int k = 0; k < 4; ++k)
            _mm256_storeu_si256(out + k, v);
    }
};

template <class Manip>
struct Out_for {
    using type = void;
};
template <>
struct Out_for<Manip_565> {
    using type = Out_565;
};
template <>
struct Out_for<Manip_xrgb> {
    using type = Out_xrgb;
};

// The entries of two palette indices.
QUARN_AVX2 inline V two(const uint64_t *entry, const uint8_t *index) {
    const V lo = _mm_loadl_epi64(reinterpret_cast<const V *>(entry + index[0]));
    return _mm_castpd_si128(
        _mm_loadh_pd(_mm_castsi128_pd(lo), reinterpret_cast<const double *>(entry + index[1])));
}

// The colours of n (a multiple of eight) palette indices into a row; each
// entry holds red, green, blue and the packed pixel in 16-bit lanes.
QUARN_AVX2 inline void fill_row(const uint8_t *index, int n, const uint64_t *entry,
                                const Colour_row &row) {
    for (int j = 0; j < n; j += 8) {
        // Lanes r g b p of pixels j, j + 1, then j + 2, j + 3, and so on.
        const V v0 = two(entry, index + j), v1 = two(entry, index + j + 2),
                v2 = two(entry, index + j + 4), v3 = two(entry, index + j + 6);
        const V t0 = _mm_unpacklo_epi16(v0, v1), t1 = _mm_unpackhi_epi16(v0, v1);
        const V t2 = _mm_unpacklo_epi16(v2, v3), t3 = _mm_unpackhi_epi16(v2, v3);
        // r0 r1 r2 r3 g0 g1 g2 g3, b0 .. b3 p0 .. p3, and the same from 4.
        const V u0 = _mm_unpacklo_epi16(t0, t1), u1 = _mm_unpackhi_epi16(t0, t1);
        const V u2 = _mm_unpacklo_epi16(t2, t3), u3 = _mm_unpackhi_epi16(t2, t3);
        _mm_storeu_si128(reinterpret_cast<V *>(row.r + j), _mm_unpacklo_epi64(u0, u2));
        _mm_storeu_si128(reinterpret_cast<V *>(row.g + j), _mm_unpackhi_epi64(u0, u2));
        _mm_storeu_si128(reinterpret_cast<V *>(row.b + j), _mm_unpacklo_epi64(u1, u3));
        _mm_storeu_si128(reinterpret_cast<V *>(row.p + j), _mm_unpackhi_epi64(u1, u3));
    }
}

QUARN_AVX2 inline V at(const uint8_t *p) {
    return _mm_loadu_si128(reinterpret_cast<const V *>(p));
}

// The tests every kind makes of sixteen pixels' 4 x 4 neighbourhoods.
struct Tests {
    V I, E, F, J, G, A, B, K, H, C, D, L, M, N, O, P;
    V ab, ac, ad, bc, bd, cd, flat;
    // A = D only, B = C only, both, neither.
    V c1, c2, c3, c4;
    // Where both diagonals hold (and the pixel is not one colour), the vote
    // of the four neighbour pairs names the thin line: A or B.
    V line_a, line_b;
    QUARN_AVX2 QUARN_INLINE Tests(const uint8_t *const (&p)[4], int i) {
        I = at(p[0] + i), E = at(p[0] + i + 1), F = at(p[0] + i + 2), J = at(p[0] + i + 3);
        G = at(p[1] + i), A = at(p[1] + i + 1), B = at(p[1] + i + 2), K = at(p[1] + i + 3);
        H = at(p[2] + i), C = at(p[2] + i + 1), D = at(p[2] + i + 2), L = at(p[2] + i + 3);
        M = at(p[3] + i), N = at(p[3] + i + 1), O = at(p[3] + i + 2), P = at(p[3] + i + 3);
        ab = eq(A, B), ac = eq(A, C), ad = eq(A, D), bc = eq(B, C), bd = eq(B, D), cd = eq(C, D);
        flat = both(both(ab, ac), ad);
        c1 = but(ad, bc), c2 = but(bc, ad), c3 = both(ad, bc), c4 = no(either(ad, bc));
        line_a = line_b = _mm_setzero_si128();
        const V cross = but(c3, ab);
        if (any(cross)) {
            // Each pair of A's colour counts -1, each of B's +1.
            V vote = _mm_setzero_si128();
            const V pairs[4][2] = {{G, E}, {K, F}, {H, N}, {L, O}};
            for (const auto &pr : pairs)
                vote = _mm_sub_epi8(_mm_add_epi8(vote, both(eq(A, pr[0]), eq(A, pr[1]))),
                                    both(eq(B, pr[0]), eq(B, pr[1])));
            line_a = both(cross, _mm_cmpgt_epi8(vote, _mm_setzero_si128()));
            line_b = both(cross, _mm_cmpgt_epi8(_mm_setzero_si128(), vote));
        }
    }
};

// The four colours of sixteen pixels and their packed pixels.
template <class Out>
struct Quad {
    Rgb a, b, c, d;
    typename Out::P pa, pb, pc;
    QUARN_AVX2 Quad(const Colour_row &up, const Colour_row &down, int j)
        : a(up.at(j)), b(up.at(j + 1)), c(down.at(j)), d(down.at(j + 1)), pa(Out::packed(up, j)),
          pb(Out::packed(up, j + 1)), pc(Out::packed(down, j)) {}
};

// Each kind's rules: the colours of the top-left, top-right, bottom-left
// and bottom-right output pixels. A blend is made only where a lane takes
// it; rough: the pixels that are not one colour.
template <Kind kind, class Out>
struct Rules;

template <class Out>
struct Rules<Kind::SaI, Out> {
    using P = typename Out::P;
    QUARN_AVX2 QUARN_INLINE static void colours(const Tests &t, const Quad<Out> &q, P (&out)[4]) {
        const V AF = eq(t.A, t.F), BE = eq(t.B, t.E), AH = eq(t.A, t.H), CG = eq(t.C, t.G),
                AI = eq(t.A, t.I);
        const V x1 = both(eq(t.A, t.E), eq(t.B, t.L)),
                y1 = but(both(both(t.ac, AF), eq(t.B, t.J)), BE);
        const V x2 = both(eq(t.B, t.F), AH), y2 = but(both(both(BE, t.bd), AI), AF);
        const V x3 = both(eq(t.A, t.G), eq(t.C, t.O)),
                y3 = but(both(both(t.ab, AH), eq(t.C, t.M)), CG);
        const V x4 = both(eq(t.C, t.H), AF), y4 = but(both(both(CG, t.cd), AI), AH);
        const V tr_a = either(both(t.c1, either(x1, y1)), both(t.c4, y1));
        const V tr_b = either(both(t.c2, either(x2, y2)), but(both(t.c4, y2), y1));
        const V bl_a = either(both(t.c1, either(x3, y3)), both(t.c4, y3));
        const V bl_c = either(both(t.c2, either(x4, y4)), but(both(t.c4, y4), y3));
        const V br_a = either(t.c1, t.line_a), br_b = either(t.c2, t.line_b);
        const V rough = no(t.flat);
        out[0] = q.pa;
        out[1] = any(but(rough, either(tr_a, tr_b))) ? Out::pack(mean2(q.a, q.b)) : q.pa;
        out[1] = Out::sel(wide(tr_a), q.pa, Out::sel(wide(tr_b), q.pb, out[1]));
        out[2] = any(but(rough, either(bl_a, bl_c))) ? Out::pack(mean2(q.a, q.c)) : q.pa;
        out[2] = Out::sel(wide(bl_a), q.pa, Out::sel(wide(bl_c), q.pc, out[2]));
        out[3] = any(but(rough, either(br_a, br_b))) ? Out::pack(mean4(q.a, q.b, q.c, q.d)) : q.pa;
        out[3] = Out::sel(wide(br_a), q.pa, Out::sel(wide(br_b), q.pb, out[3]));
    }
};

template <class Out>
struct Rules<Kind::Super, Out> {
    using P = typename Out::P;
    QUARN_AVX2 QUARN_INLINE static void colours(const Tests &t, const Quad<Out> &q, P (&out)[4]) {
        const V tl_mean = either(but(both(t.c2, eq(t.H, t.C)), eq(t.C, t.F)),
                                 but(but(both(eq(t.G, t.C), t.cd), eq(t.H, t.A)), eq(t.C, t.I)));
        const V bl_mean = either(but(both(t.c1, eq(t.G, t.A)), eq(t.A, t.O)),
                                 but(but(both(eq(t.A, t.H), t.ab), eq(t.G, t.C)), eq(t.A, t.M)));
        out[0] = q.pa;
        out[2] = q.pc;
        if (any(either(tl_mean, bl_mean))) {
            const P ac = Out::pack(mean2(q.a, q.c));
            out[0] = Out::sel(wide(tl_mean), ac, out[0]);
            out[2] = Out::sel(wide(bl_mean), ac, out[2]);
        }
        // The right-hand pixels where A = D or B = C.
        const V r_a = either(t.c1, t.line_a), r_b = t.line_b, r_c = t.c2;
        P right = q.pa;
        if (any(but(no(t.flat), either(either(r_a, r_b), either(r_c, t.c4)))))
            right = Out::pack(mean2(q.a, q.b));
        right = Out::sel(wide(r_b), q.pb, right);
        right = Out::sel(wide(r_a), q.pa, right);
        out[1] = out[3] = Out::sel(wide(r_c), q.pc, right);
        if (any(t.c4)) {
            const V AF = eq(t.A, t.F), BE = eq(t.B, t.E), CO = eq(t.C, t.O);
            const V ba = but(but(both(both(t.bd, BE), t.c4), AF), eq(t.B, t.I));
            const V ab = but(but(both(both(t.ac, AF), t.c4), BE), eq(t.A, t.J));
            const V dc = but(but(both(both(t.bd, eq(t.D, t.N)), t.c4), CO), eq(t.D, t.M));
            const V cd = but(but(both(both(t.ac, CO), t.c4), eq(t.N, t.D)), eq(t.C, t.P));
            P top = Out::pack(mean2(q.a, q.b));
            if (any(ab))
                top = Out::sel(wide(ab), Out::pack(mix3(q.a, q.b)), top);
            if (any(ba))
                top = Out::sel(wide(ba), Out::pack(mix3(q.b, q.a)), top);
            P below = Out::pack(mean2(q.c, q.d));
            if (any(cd))
                below = Out::sel(wide(cd), Out::pack(mix3(q.c, q.d)), below);
            if (any(dc))
                below = Out::sel(wide(dc), Out::pack(mix3(q.d, q.c)), below);
            const W f = wide(t.c4);
            out[1] = Out::sel(f, top, out[1]);
            out[3] = Out::sel(f, below, out[3]);
        }
    }
};

template <class Out>
struct Rules<Kind::Eagle, Out> {
    using P = typename Out::P;
    QUARN_AVX2 QUARN_INLINE static void colours(const Tests &t, const Quad<Out> &q, P (&out)[4]) {
        const V tl_ab = either(t.c2, t.line_b), tr_ab = either(t.c1, t.line_a);
        const V bl_ab = t.line_a, br_ab = t.line_b;
        out[0] = q.pa;
        out[1] = out[2] = q.pc;
        out[3] = q.pa;
        if (any(either(tl_ab, tr_ab))) {
            const P ab = Out::pack(mean2(q.a, q.b));
            out[0] = Out::sel(wide(tl_ab), ab, out[0]);
            out[1] = Out::sel(wide(tr_ab), ab, out[1]);
            out[2] = Out::sel(wide(bl_ab), ab, out[2]);
            out[3] = Out::sel(wide(br_ab), ab, out[3]);
        }
        if (any(either(t.c1, t.c2))) {
            const P cd = Out::pack(mean2(q.c, q.d));
            out[2] = Out::sel(wide(t.c1), cd, out[2]);
            out[3] = Out::sel(wide(t.c2), cd, out[3]);
            const V ca = both(t.c2, either(eq(t.H, t.C), eq(t.B, t.F)));
            const V ab3 = both(t.c1, either(eq(t.E, t.A), eq(t.D, t.L)));
            const V ac = both(t.c1, either(eq(t.D, t.O), eq(t.G, t.A)));
            const V cd3 = both(t.c2, either(eq(t.B, t.K), eq(t.C, t.N)));
            if (any(ca))
                out[0] = Out::sel(wide(ca), Out::pack(mix3(q.c, q.a)), out[0]);
            if (any(ab3))
                out[1] = Out::sel(wide(ab3), Out::pack(mix3(q.a, q.b)), out[1]);
            if (any(ac))
                out[2] = Out::sel(wide(ac), Out::pack(mix3(q.a, q.c)), out[2]);
            if (any(cd3))
                out[3] = Out::sel(wide(cd3), Out::pack(mix3(q.c, q.d)), out[3]);
        }
        if (any(t.c4)) {
            const W f = wide(t.c4);
            const Rgb cb = mean2(q.c, q.b), ad = mean2(q.a, q.d);
            out[0] = Out::sel(f, Out::pack(mix3(q.a, cb)), out[0]);
            out[1] = Out::sel(f, Out::pack(mix3(q.b, ad)), out[1]);
            out[2] = Out::sel(f, Out::pack(mix3(q.c, ad)), out[2]);
            out[3] = Out::sel(f, Out::pack(mix3(q.d, cb)), out[3]);
        }
    }
};

// The sixteen pixels from i of a row whose padded index rows are p and
// whose colour rows up and down, to to0 and to1.
template <Kind kind, class Out>
QUARN_AVX2 QUARN_INLINE inline void block(const uint8_t *const (&p)[4], const Colour_row &up,
                                          const Colour_row &down, int i, typename Out::Pixel *to0,
                                          typename Out::Pixel *to1) {
    const Tests t(p, i);
    if (_mm_movemask_epi8(t.flat) == 0xffff) {
        // A run of one colour.
        const typename Out::P a = Out::packed(up, i);
        Out::fill(to0, a);
        Out::fill(to1, a);
        return;
    }
    const Quad<Out> q(up, down, i);
    typename Out::P out[4];
    Rules<kind, Out>::colours(t, q, out);
    Out::put(to0, out[0], out[1]);
    Out::put(to1, out[2], out[3]);
}

// Pixels 0 .. w - 1 of a row. A last block of fewer than sixteen overlaps
// the one before it, or in a row shorter than a block goes through a
// scratch block.
template <Kind kind, class Out>
QUARN_AVX2 void span(const uint8_t *const (&p)[4], const Colour_row &up, const Colour_row &down,
                     int w, typename Out::Pixel *row0, typename Out::Pixel *row1) {
    using Pixel = typename Out::Pixel;
    int i = 0;
    for (; i + 16 <= w; i += 16)
        block<kind, Out>(p, up, down, i, row0 + 2 * i, row1 + 2 * i);
    if (i == w)
        return;
    if (w >= 16) {
        block<kind, Out>(p, up, down, w - 16, row0 + 2 * (w - 16), row1 + 2 * (w - 16));
        return;
    }
    Pixel scratch[2][32];
    block<kind, Out>(p, up, down, 0, scratch[0], scratch[1]);
    std::memcpy(row0, scratch[0], 2 * w * sizeof(Pixel));
    std::memcpy(row1, scratch[1], 2 * w * sizeof(Pixel));
}

// A call's w x h pixels from the padded index rows (from padded, pw apart,
// readable for a block past the end), into dest.
template <Kind kind, class Manip>
QUARN_AVX2 void rows(const uint8_t *padded, int pw, int w, int h, typename Manip::Pixel *dest,
                     int dline, const Manip &manip) {
    using Out = typename Out_for<Manip>::type;
    // Each padded row's colours from its second column, made once, as far
    // as the blocks read (a block of a short row reads sixteen and one);
    // padded row k lives in colour row k % 2.
    const int cn = std::max((w + 8) / 8 * 8, 24), cline = cn + 16;
    static std::vector<uint16_t> store;
    store.resize(8 * static_cast<size_t>(cline));
    Colour_row colour[2];
    for (int k = 0; k < 2; ++k) {
        uint16_t *const at = store.data() + 4 * k * static_cast<size_t>(cline);
        colour[k] = {at, at + cline, at + 2 * cline, at + 3 * cline};
    }
    uint64_t entry[256];
    for (int i = 0; i < 256; ++i) {
        const SDL_Color &c = manip.colors[i];
        entry[i] =
            c.r | uint64_t(c.g) << 16 | uint64_t(c.b) << 32 | uint64_t(Out::pack_one(c)) << 48;
    }
    fill_row(padded + pw + 1, cn, entry, colour[1]);
    for (int k = 0; k < h; ++k) {
        const uint8_t *const top = padded + static_cast<size_t>(k) * pw;
        const uint8_t *const p[4] = {top, top + pw, top + 2 * pw, top + 3 * pw};
        fill_row(p[2] + 1, cn, entry, colour[k & 1]);
        typename Manip::Pixel *const row0 = dest + 2 * static_cast<ptrdiff_t>(k) * dline;
        span<kind, Out>(p, colour[(k + 1) & 1], colour[k & 1], w, row0, row0 + dline);
    }
}

#undef QUARN_AVX2
#undef QUARN_INLINE

} // namespace vec
#endif

template <class Manip, Kind kind>
void sai(const uint8_t *src, int x, int y, int w, int h, int sline, int sheight,
         typename Manip::Pixel *dest, int dline, const Manip &manip) {
    if (w <= 0 || h <= 0)
        return;
    using Pixel = typename Manip::Pixel;
    const int last_col = sline - 1;
    const int last_row = sheight - 1;
    // Columns x - 1 .. x + w + 1 of rows y - 1 .. y + h + 1, the picture's
    // edge pixels repeated beyond it, so the inner loop reads without
    // bounds; each row padded once. With them the centre comparisons of one
    // row; both kept from one call to the next.
    static std::vector<uint8_t> padded, codes;
    const int pw = w + 3;
    // The vector path reads a block of pixels past the last row.
    padded.resize(static_cast<size_t>(h + 3) * pw + 32);
    for (int r = 0; r < h + 3; ++r)
        pad_row(src + std::clamp(y - 1 + r, 0, last_row) * sline, x - 1, pw, last_col,
                padded.data() + static_cast<size_t>(r) * pw);
#if QUARN_SCALE_AVX2
    if constexpr (!std::is_void_v<typename vec::Out_for<Manip>::type>) {
        if (scale_have_avx2()) {
            vec::rows<kind>(padded.data(), pw, w, h, dest + 2 * y * dline + 2 * x, dline, manip);
            return;
        }
    }
#endif
    using Lanes = Lanes_for<Manip>;
    using Bl = Blends<Lanes>;
    using Colour = typename Lanes::Word;
    const typename Lanes::Palette pal(manip.colors);
    Pixel packed[256];
    for (int i = 0; i < 256; ++i)
        packed[i] = scale_pack<Lanes>(manip, pal.at[i]);
    auto pack = [&manip](Colour c) { return scale_pack<Lanes>(manip, c); };
    // A word's worth of codes past the row, neither flat nor distinct, ends
    // every run.
    codes.assign(static_cast<size_t>(w) + 8, past_row);
    uint8_t *const code = codes.data();
    for (int row = y; row < y + h; ++row) {
        const uint8_t *top = padded.data() + static_cast<size_t>(row - y) * pw;
        const uint8_t *const p[4] = {top, top + pw, top + 2 * pw, top + 3 * pw};
        Pixel *const row0 = dest + 2 * row * dline + 2 * x;
        Pixel *const row1 = row0 + dline;
        centre_codes(p[1] + 1, p[2] + 1, w, code);
        for (int i = 0; i < w; ++i) {
            const unsigned same = code[i];
            if (same == flat) {
                // Flat pixels side by side share their colour: one fill.
                const int end = flat_run_end(code, i);
                const Pixel a = packed[p[1][i + 1]];
                fill_two_rows(row0 + 2 * i, row1 + 2 * i, 2 * (end - i), a);
                i = end - 1;
                continue;
            }
            if (same == distinct) {
                // A run of them: each pixel's right-hand colours are the
                // next one's left-hand colours.
                Colour A = pal.at[p[1][i + 1]], C = pal.at[p[2][i + 1]];
                Pixel pa = packed[p[1][i + 1]], pc = packed[p[2][i + 1]];
                do {
                    Pixel *const out0 = row0 + 2 * i;
                    Pixel *const out1 = row1 + 2 * i;
                    const uint8_t b = p[1][i + 2], d = p[2][i + 2];
                    const Colour B = pal.at[b], D = pal.at[d];
                    if (kind == Kind::SaI) {
                        store2(out0, pa, pack(Bl::mean2(A, B)));
                        store2(out1, pack(Bl::mean2(A, C)), pack(Bl::mean4(A, B, C, D)));
                    } else if (kind == Kind::Eagle) {
                        const Colour cb = Bl::mean2(C, B), ad = Bl::mean2(A, D);
                        store2(out0, pack(Bl::mix3(A, cb)), pack(Bl::mix3(B, ad)));
                        store2(out1, pack(Bl::mix3(C, ad)), pack(Bl::mix3(D, cb)));
                    } else {
                        store2(out0, pa, pack(Bl::mean2(A, B)));
                        store2(out1, pc, pack(Bl::mean2(C, D)));
                    }
                    A = B;
                    C = D;
                    if (kind != Kind::Eagle) {
                        pa = packed[b];
                        pc = packed[d];
                    }
                } while (code[++i] == distinct);
                --i;
                continue;
            }
            Pixel *const out0 = row0 + 2 * i;
            Pixel *const out1 = row1 + 2 * i;
            const Colour A = pal.at[p[1][i + 1]], B = pal.at[p[1][i + 2]], C = pal.at[p[2][i + 1]],
                         D = pal.at[p[2][i + 2]];
            const Block n{p[0] + i, pw};
            Colour tl, tr, bl, br;
            if (kind == Kind::SaI) {
                tl = A;
                if ((same & same_ad) && !(same & same_bc)) {
                    tr = ((n.A() == n.E() && n.B() == n.L()) ||
                          ((same & same_ac) && n.A() == n.F() && n.B() != n.E() && n.B() == n.J()))
                             ? A
                             : Bl::mean2(A, B);
                    bl = ((n.A() == n.G() && n.C() == n.O()) ||
                          ((same & same_ab) && n.A() == n.H() && n.G() != n.C() && n.C() == n.M()))
                             ? A
                             : Bl::mean2(A, C);
                    br = A;
                } else if ((same & same_bc) && !(same & same_ad)) {
                    tr = ((n.B() == n.F() && n.A() == n.H()) ||
                          (n.B() == n.E() && (same & same_bd) && n.A() != n.F() && n.A() == n.I()))
                             ? B
                             : Bl::mean2(A, B);
                    bl = ((n.C() == n.H() && n.A() == n.F()) ||
                          (n.C() == n.G() && (same & same_cd) && n.A() != n.H() && n.A() == n.I()))
                             ? C
                             : Bl::mean2(A, C);
                    br = B;
                } else if ((same & same_ad) && (same & same_bc)) {
                    if (same & same_ab) {
                        tr = bl = br = A;
                    } else {
                        tr = Bl::mean2(A, B);
                        bl = Bl::mean2(A, C);
                        const int r =
                            vote(n.A(), n.B(), n.G(), n.E()) + vote(n.A(), n.B(), n.K(), n.F()) +
                            vote(n.A(), n.B(), n.H(), n.N()) + vote(n.A(), n.B(), n.L(), n.O());
                        br = r > 0 ? A : r < 0 ? B : Bl::mean4(A, B, C, D);
                    }
                } else {
                    br = Bl::mean4(A, B, C, D);
                    if ((same & same_ac) && n.A() == n.F() && n.B() != n.E() && n.B() == n.J())
                        tr = A;
                    else if (n.B() == n.E() && (same & same_bd) && n.A() != n.F() && n.A() == n.I())
                        tr = B;
                    else
                        tr = Bl::mean2(A, B);
                    if ((same & same_ab) && n.A() == n.H() && n.G() != n.C() && n.C() == n.M())
                        bl = A;
                    else if (n.C() == n.G() && (same & same_cd) && n.A() != n.H() && n.A() == n.I())
                        bl = C;
                    else
                        bl = Bl::mean2(A, C);
                }
            } else if (kind == Kind::Eagle) {
                if ((same & same_bc) && !(same & same_ad)) {
                    tr = bl = C;
                    tl = (n.H() == n.C() || n.B() == n.F()) ? Bl::mix3(C, A) : Bl::mean2(A, B);
                    br = (n.B() == n.K() || n.C() == n.N()) ? Bl::mix3(C, D) : Bl::mean2(C, D);
                } else if ((same & same_ad) && !(same & same_bc)) {
                    tl = br = A;
                    tr = (n.E() == n.A() || n.D() == n.L()) ? Bl::mix3(A, B) : Bl::mean2(A, B);
                    bl = (n.D() == n.O() || n.G() == n.A()) ? Bl::mix3(A, C) : Bl::mean2(C, D);
                } else if ((same & same_ad) && (same & same_bc)) {
                    const int r =
                        vote(n.B(), n.A(), n.H(), n.N()) + vote(n.B(), n.A(), n.G(), n.E()) +
                        vote(n.B(), n.A(), n.O(), n.L()) + vote(n.B(), n.A(), n.F(), n.K());
                    if (r > 0) {
                        tr = bl = C;
                        tl = br = Bl::mean2(A, B);
                    } else if (r < 0) {
                        tl = br = A;
                        tr = bl = Bl::mean2(A, B);
                    } else {
                        tl = br = A;
                        tr = bl = C;
                    }
                } else {
                    const Colour cb = Bl::mean2(C, B), ad = Bl::mean2(A, D);
                    tl = Bl::mix3(A, cb);
                    br = Bl::mix3(D, cb);
                    tr = Bl::mix3(B, ad);
                    bl = Bl::mix3(C, ad);
                }
            } else {
                if ((same & same_bc) && !(same & same_ad)) {
                    tr = br = C;
                } else if ((same & same_ad) && !(same & same_bc)) {
                    tr = br = A;
                } else if ((same & same_ad) && (same & same_bc)) {
                    const int r =
                        vote(n.B(), n.A(), n.H(), n.N()) + vote(n.B(), n.A(), n.G(), n.E()) +
                        vote(n.B(), n.A(), n.O(), n.L()) + vote(n.B(), n.A(), n.F(), n.K());
                    tr = br = r > 0 ? B : r < 0 ? A : Bl::mean2(A, B);
                } else {
                    if ((same & same_bd) && n.D() == n.N() && n.C() != n.O() && n.D() != n.M())
                        br = Bl::mix3(D, C);
                    else if ((same & same_ac) && n.C() == n.O() && n.N() != n.D() && n.C() != n.P())
                        br = Bl::mix3(C, D);
                    else
                        br = Bl::mean2(C, D);
                    if ((same & same_bd) && n.B() == n.E() && n.A() != n.F() && n.B() != n.I())
                        tr = Bl::mix3(B, A);
                    else if ((same & same_ac) && n.A() == n.F() && n.E() != n.B() && n.A() != n.J())
                        tr = Bl::mix3(A, B);
                    else
                        tr = Bl::mean2(A, B);
                }
                if (((same & same_ad) && !(same & same_bc) && n.G() == n.A() && n.A() != n.O()) ||
                    (n.A() == n.H() && (same & same_ab) && n.G() != n.C() && n.A() != n.M()))
                    bl = Bl::mean2(C, A);
                else
                    bl = C;
                if (((same & same_bc) && !(same & same_ad) && n.H() == n.C() && n.C() != n.F()) ||
                    (n.G() == n.C() && (same & same_cd) && n.H() != n.A() && n.C() != n.I()))
                    tl = Bl::mean2(C, A);
                else
                    tl = A;
            }
            // 2xSaI keeps the source pixel top left.
            store2(out0, kind == Kind::SaI ? packed[n.A()] : pack(tl), pack(tr));
            store2(out1, pack(bl), pack(br));
        }
    }
}

} // namespace

template <class Manip>
void Scale_2xSaI(const uint8_t *src, int x, int y, int w, int h, int sline, int sheight,
                 typename Manip::Pixel *dest, int dline, const Manip &manip) {
    scale_with_packer<Scale_scalar_lanes>(manip, [&](const auto &m) {
        sai<std::decay_t<decltype(m)>, Kind::SaI>(src, x, y, w, h, sline, sheight, dest, dline, m);
    });
}

template <class Manip>
void Scale_SuperEagle(const uint8_t *src, int x, int y, int w, int h, int sline, int sheight,
                      typename Manip::Pixel *dest, int dline, const Manip &manip) {
    scale_with_packer<Scale_scalar_lanes>(manip, [&](const auto &m) {
        sai<std::decay_t<decltype(m)>, Kind::Eagle>(src, x, y, w, h, sline, sheight, dest, dline,
                                                    m);
    });
}

template <class Manip>
void Scale_Super2xSaI(const uint8_t *src, int x, int y, int w, int h, int sline, int sheight,
                      typename Manip::Pixel *dest, int dline, const Manip &manip) {
    scale_with_packer<Scale_scalar_lanes>(manip, [&](const auto &m) {
        sai<std::decay_t<decltype(m)>, Kind::Super>(src, x, y, w, h, sline, sheight, dest, dline,
                                                    m);
    });
}

#define QUARN_SAI(M)                                                                               \
    template void Scale_2xSaI<M>(const uint8_t *, int, int, int, int, int, int, M::Pixel *, int,   \
                                 const M &);                                                       \
    template void Scale_SuperEagle<M>(const uint8_t *, int, int, int, int, int, int, M::Pixel *,   \
                                      int, const M &);                                             \
    template void Scale_Super2xSaI<M>(const uint8_t *, int, int, int, int, int, int, M::Pixel *,   \
                                      int, const M &);
QUARN_SAI(Manip_565)
QUARN_SAI(Manip_555)
QUARN_SAI(Manip_16)
QUARN_SAI(Manip_32)
