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
// Processors with AVX2 or AVX-512 take a vector path, chosen at run time.
#if QUARN_SCALE_AVX2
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
    // A side has c and d both, or the other has them, or neither.
    return ((b == c) & (b == d)) - ((a == c) & (a == d));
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
// The vector kernels' formats; the others take the scalar rules.
template <class Manip>
constexpr bool sai_vector_format =
    std::is_same_v<Manip, Manip_565> || std::is_same_v<Manip, Manip_xrgb>;

constexpr Scale_sai_kind kernel_kind(Kind kind) {
    return kind == Kind::SaI     ? Scale_sai_kind::sai
           : kind == Kind::Eagle ? Scale_sai_kind::eagle
                                 : Scale_sai_kind::super;
}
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
    // The vector paths read up to 256 bytes past the last row.
    padded.resize(static_cast<size_t>(h + 3) * pw + 256);
    for (int r = 0; r < h + 3; ++r)
        pad_row(src + std::clamp(y - 1 + r, 0, last_row) * sline, x - 1, pw, last_col,
                padded.data() + static_cast<size_t>(r) * pw);
#if QUARN_SCALE_AVX2
    if constexpr (sai_vector_format<Manip>) {
        const Scale_avx2_format format =
            std::is_same_v<Manip, Manip_565> ? Scale_avx2_format::rgb565 : Scale_avx2_format::xrgb;
        Pixel *const to = dest + 2 * y * dline + 2 * x;
#if QUARN_SCALE_AVX512
        // The AVX-512 kernels count a group's pixels in 16 bits.
        if (w < 16384 && scale_have_avx512()) {
            scale_sai_avx512(kernel_kind(kind), format, padded.data(), pw, w, h, to, dline,
                             scale_colour_tables(manip.colors).bytes);
            return;
        }
#endif
        if (scale_have_avx2()) {
            scale_sai_avx2(kernel_kind(kind), format, padded.data(), pw, w, h, to, dline,
                           scale_colour_tables(manip.colors).words);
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
