// The AVX-512 kernels of Bilinear and BilinearPlus, 32 pixels at a time,
// and of Scale2X, 64 at a time. Bilinear's rows are three planes of 8-bit
// channels, looked up 64 indices at a time by byte permutes from the
// palette held in registers, and widened to 16-bit lanes as they are read;
// the last columns of a row go through masked loads and stores.
#include <immintrin.h>

#include "video/scale_avx2.h"
#include "video/scale_avx512_ops.h"

namespace {

using V = __m512i;

inline V lanes(const uint8_t *p) {
    return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(p)));
}

// Interleaves the lanes of a and b (even and odd columns): the unpacks
// work within each quarter, the permutes put the quarters in order.
inline void interleave16(V a, V b, V &first, V &second) {
    const V lo = _mm512_unpacklo_epi16(a, b), hi = _mm512_unpackhi_epi16(a, b);
    first = _mm512_permutex2var_epi64(lo, _mm512_set_epi64(11, 10, 3, 2, 9, 8, 1, 0), hi);
    second = _mm512_permutex2var_epi64(lo, _mm512_set_epi64(15, 14, 7, 6, 13, 12, 5, 4), hi);
}

// 16-bit display pixels from channel sums of 2^K colours; store() writes
// the first 2n pixels of 64, even and odd columns interleaved.
template <int R, int G, int B, int Rmask, int Gmask>
struct Packer_16 {
    using Pixel = uint16_t;
    struct Px {
        V v;
    };
    template <int K>
    static Px pack(V r, V g, V b) {
        const V rg = select_bits(_mm512_slli_epi16(r, R - K), _mm512_slli_epi16(g, G - K),
                                 _mm512_set1_epi16(static_cast<int16_t>(Rmask)));
        return {select_bits(rg, _mm512_srli_epi16(b, B + K),
                            _mm512_set1_epi16(static_cast<int16_t>(Rmask | Gmask)))};
    }
    static void store(Pixel *out, Px even, Px odd, int n) {
        V a, b;
        interleave16(even.v, odd.v, a, b);
        if (n == 32) {
            _mm512_storeu_si512(out, a);
            _mm512_storeu_si512(out + 32, b);
            return;
        }
        _mm512_mask_storeu_epi16(out, first32(2 * n), a);
        if (n > 16)
            _mm512_mask_storeu_epi16(out + 32, first32(2 * n - 32), b);
    }
};

using Packer_565 = Packer_16<8, 3, 3, 0xf800, 0x7e0>;
using Packer_555 = Packer_16<7, 2, 3, 0x7c00, 0x3e0>;

struct Packer_xrgb {
    using Pixel = uint32_t;
    struct Px {
        V lo, hi;
    };
    template <int K>
    static Px pack(V r, V g, V b) {
        const V gb = select_bits(_mm512_slli_epi16(g, 8 - K), _mm512_srli_epi16(b, K),
                                 _mm512_set1_epi16(static_cast<int16_t>(0xff00)));
        r = _mm512_srli_epi16(r, K);
        return {_mm512_unpacklo_epi16(gb, r), _mm512_unpackhi_epi16(gb, r)};
    }
    static void store(Pixel *out, Px even, Px odd, int n) {
        // Quarter q of a, b, c, d holds columns 8q to 8q + 7 in pairs.
        const V a = _mm512_maskz_unpacklo_epi32(0xffff, even.lo, odd.lo),
                b = _mm512_maskz_unpackhi_epi32(0xffff, even.lo, odd.lo);
        const V c = _mm512_maskz_unpacklo_epi32(0xffff, even.hi, odd.hi),
                d = _mm512_maskz_unpackhi_epi32(0xffff, even.hi, odd.hi);
        put32_quarters(out, a, b, c, d, 2 * n);
    }
};

// The w + 1 colours of one source row from column x (past the end of the
// row its last pixel repeats) as byte planes `stride` apart.
__attribute__((always_inline)) inline void expand_planes(const uint8_t *row, int x, int w,
                                                         int sline, const Palette_regs<3> &pal,
                                                         const uint8_t (*bytes)[256], uint8_t *to,
                                                         size_t stride) {
    for (int i = 0; i < w; i += 64) {
        const __mmask64 inside = first64(w - i);
        const V idx = _mm512_maskz_loadu_epi8(inside, row + x + i);
        const __mmask64 upper = _mm512_movepi8_mask(idx);
        for (int c = 0; c < 3; ++c)
            _mm512_storeu_si512(to + c * stride + i, pal.look(c, idx, upper));
    }
    const uint8_t last = row[x + w < sline ? x + w : sline - 1];
    for (int c = 0; c < 3; ++c)
        to[c * stride + w] = bytes[c][last];
}

template <class Packer, bool Plus>
void bilinear(const uint8_t *src, int x, int y, int w, int h, int sline, int sheight,
              typename Packer::Pixel *dest, int dline, const uint8_t (*bytes)[256], uint8_t *planes,
              size_t stride) {
    using Pixel = typename Packer::Pixel;
    const Palette_regs<3> pal(bytes);
    uint8_t *cur = planes, *next = planes + 3 * stride;
    expand_planes(src + y * sline, x, w, sline, pal, bytes, cur, stride);
    for (int row = y; row < y + h; ++row) {
        const int below = row + 1 < sheight ? row + 1 : sheight - 1;
        expand_planes(src + below * sline, x, w, sline, pal, bytes, next, stride);
        Pixel *out0 = dest + 2 * row * dline + 2 * x;
        Pixel *out1 = out0 + dline;
        for (int i = 0; i < w; i += 32) {
            V tl[3], tr[3], bl[3], br[3];
            for (int c = 0; c < 3; ++c) {
                const uint8_t *up = cur + c * stride + i, *down = next + c * stride + i;
                const V p = lanes(up), r = lanes(up + 1), b = lanes(down), q = lanes(down + 1);
                const V pr = _mm512_add_epi16(p, r);
                tr[c] = pr;
                bl[c] = _mm512_add_epi16(p, b);
                br[c] = _mm512_add_epi16(pr, _mm512_add_epi16(b, q));
                // Plus: 2 P + (P + R + B) / 2, four times the colour, packs
                // as a sum of four.
                tl[c] = Plus ? _mm512_add_epi16(_mm512_add_epi16(p, p),
                                                _mm512_srli_epi16(_mm512_add_epi16(pr, b), 1))
                             : p;
            }
            const int n = w - i < 32 ? w - i : 32;
            constexpr int top_left = Plus ? 2 : 0;
            Packer::store(out0 + 2 * i, Packer::template pack<top_left>(tl[0], tl[1], tl[2]),
                          Packer::template pack<1>(tr[0], tr[1], tr[2]), n);
            Packer::store(out1 + 2 * i, Packer::template pack<1>(bl[0], bl[1], bl[2]),
                          Packer::template pack<2>(br[0], br[1], br[2]), n);
        }
        uint8_t *swap = cur;
        cur = next;
        next = swap;
    }
}

template <class Packer>
void bilinear_either(bool plus, const uint8_t *src, int x, int y, int w, int h, int sline,
                     int sheight, void *dest, int dline, const uint8_t (*bytes)[256],
                     uint8_t *planes, size_t stride) {
    auto *to = static_cast<typename Packer::Pixel *>(dest);
    if (plus)
        bilinear<Packer, true>(src, x, y, w, h, sline, sheight, to, dline, bytes, planes, stride);
    else
        bilinear<Packer, false>(src, x, y, w, h, sline, sheight, to, dline, bytes, planes, stride);
}

// The byte permute that moves a vector up a byte, the first kept.
struct Byte_up {
    alignas(64) uint8_t at[64];
    constexpr Byte_up() : at{} {
        for (int k = 1; k < 64; ++k)
            at[k] = static_cast<uint8_t>(k - 1);
    }
};
constexpr Byte_up byte_up;

// Scale2X's rule on the first n of 64 pixels (Full: all 64), the corners
// as blends under compare masks. Left: the first is the picture's first
// column, and its own left neighbour; right: the last is the picture's
// last, and its own right neighbour.
template <bool Full>
inline void scale2x_64(const uint8_t *up, const uint8_t *mid, const uint8_t *down, uint8_t *out0,
                       uint8_t *out1, int n, bool left, bool right) {
    const __mmask64 in = Full ? ~__mmask64(0) : first64(n);
    auto at = [in](const uint8_t *p) {
        return Full ? _mm512_loadu_si512(p) : _mm512_maskz_loadu_epi8(in, p);
    };
    const V B = at(up), E = at(mid), H = at(down);
    const V D = left ? _mm512_permutex2var_epi8(E, _mm512_load_si512(byte_up.at), E) : at(mid - 1);
    // At the right edge the last lane keeps E's.
    const V F = right ? _mm512_mask_loadu_epi8(E, in >> 1, mid + 1) : at(mid + 1);
    const __mmask64 edge = _mm512_mask_cmpneq_epi8_mask(_mm512_cmpneq_epi8_mask(B, H), D, F);
    auto corner = [&](V a, V b) {
        return _mm512_mask_blend_epi8(_mm512_mask_cmpeq_epi8_mask(edge, a, b), E, b);
    };
    const V tl = corner(B, D), tr = corner(B, F), bl = corner(H, D), br = corner(H, F);
    const V lo = _mm512_load_si512(byte_interleave.at[0]),
            hi = _mm512_load_si512(byte_interleave.at[1]);
    const V t0 = _mm512_permutex2var_epi8(tl, lo, tr), t1 = _mm512_permutex2var_epi8(tl, hi, tr);
    const V b0 = _mm512_permutex2var_epi8(bl, lo, br), b1 = _mm512_permutex2var_epi8(bl, hi, br);
    if (Full) {
        _mm512_storeu_si512(out0, t0);
        _mm512_storeu_si512(out0 + 64, t1);
        _mm512_storeu_si512(out1, b0);
        _mm512_storeu_si512(out1 + 64, b1);
        return;
    }
    const __mmask64 first = first64(2 * n);
    _mm512_mask_storeu_epi8(out0, first, t0);
    _mm512_mask_storeu_epi8(out1, first, b0);
    if (n > 32) {
        const __mmask64 second = first64(2 * n - 64);
        _mm512_mask_storeu_epi8(out0 + 64, second, t1);
        _mm512_mask_storeu_epi8(out1 + 64, second, b1);
    }
}

} // namespace

void scale2x_avx512(const uint8_t *src, int x, int y, int w, int h, int sline, int sheight,
                    uint8_t *dest, int dline) {
    // The last 64 columns overlap the ones before: the same bytes again.
    const int last = w - 64;
    const bool left = x == 0, right = x + w == sline;
    for (int row = y; row < y + h; ++row) {
        const uint8_t *mid = src + row * sline + x;
        const uint8_t *up = row > 0 ? mid - sline : mid;
        const uint8_t *down = row < sheight - 1 ? mid + sline : mid;
        uint8_t *out0 = dest + 2 * row * dline + 2 * x;
        uint8_t *out1 = out0 + dline;
        auto step = [&](int i, bool first, bool end) {
            scale2x_64<true>(up + i, mid + i, down + i, out0 + 2 * i, out1 + 2 * i, 64, first, end);
        };
        if (last < 0) {
            scale2x_64<false>(up, mid, down, out0, out1, w, left, right);
            continue;
        }
        if (last == 0) {
            step(0, left, right);
            continue;
        }
        step(0, left, false);
        for (int i = 64; i < last; i += 64)
            step(i, false, false);
        step(last, false, right);
    }
}

void scale_bilinear_avx512(Scale_avx2_format format, bool plus, const uint8_t *src, int x, int y,
                           int w, int h, int sline, int sheight, void *dest, int dline,
                           const uint8_t (*bytes)[256], uint8_t *planes, size_t stride) {
    switch (format) {
        case Scale_avx2_format::rgb565:
            bilinear_either<Packer_565>(plus, src, x, y, w, h, sline, sheight, dest, dline, bytes,
                                        planes, stride);
            break;
        case Scale_avx2_format::rgb555:
            bilinear_either<Packer_555>(plus, src, x, y, w, h, sline, sheight, dest, dline, bytes,
                                        planes, stride);
            break;
        case Scale_avx2_format::xrgb:
            bilinear_either<Packer_xrgb>(plus, src, x, y, w, h, sline, sheight, dest, dline, bytes,
                                         planes, stride);
            break;
    }
}
