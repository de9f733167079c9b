// Bilinear and BilinearPlus: true-colour doubling that blends each pixel
// with its right, lower and lower-right neighbours.
#include <algorithm>
#include <type_traits>
#include <utility>
#include <vector>

#include "video/scale.h"
#include "video/scale_lanes.h"

namespace {

// The w + 1 colours of one source row from column x; past the end of the
// row its last pixel repeats.
template <class Palette, class Word>
void expand_row(const uint8_t *row, int x, int w, int sline, const Palette &pal, Word *out) {
    for (int i = 0; i < w; ++i)
        out[i] = pal.at[row[x + i]];
    out[w] = pal.at[row[std::min(x + w, sline - 1)]];
}

template <class Manip, bool Plus>
void bilinear(const uint8_t *src, int x, int y, int w, int h, int sline, int sheight,
              typename Manip::Pixel *dest, int dline, const Manip &manip) {
    if (w <= 0 || h <= 0)
        return;
    // Plus's (10 P + 2 R + 2 B) / 16 is (5 P + R + B) / 8, taken in two
    // steps, (2 P + (P + R + B) / 2) / 4, so that no sum passes 1020 and the
    // narrow lanes, which vectorise, hold it.
    using Lanes = Scale_narrow_lanes;
    using Word = typename Lanes::Word;
    const typename Lanes::Palette pal(manip.colors);
    // Kept from one call to the next; they only ever grow.
    static std::vector<Word> row_a, row_b;
    const size_t need = static_cast<size_t>(w) + 1;
    if (row_a.size() < need) {
        row_a.assign(need, 0);
        row_b.assign(need, 0);
    }
    Word *cur = row_a.data();
    Word *next = row_b.data();
    expand_row(src + y * sline, x, w, sline, pal, cur);
    for (int row = y; row < y + h; ++row) {
        const int below = std::min(row + 1, sheight - 1);
        expand_row(src + below * sline, x, w, sline, pal, next);
        typename Manip::Pixel *out0 = dest + 2 * row * dline + 2 * x;
        typename Manip::Pixel *out1 = out0 + dline;
        for (int i = 0; i < w; ++i) {
            const Word P = cur[i], R = cur[i + 1], B = next[i], Q = next[i + 1];
            const Word pr = P + R;
            const Word tl =
                Plus ? Lanes::template div<2>(2 * P + Lanes::template div_wide<1>(pr + B)) : P;
            out0[2 * i] = scale_pack<Lanes>(manip, tl);
            out0[2 * i + 1] = scale_pack<Lanes>(manip, Lanes::template div<1>(pr));
            out1[2 * i] = scale_pack<Lanes>(manip, Lanes::template div<1>(P + B));
            out1[2 * i + 1] = scale_pack<Lanes>(manip, Lanes::template div<2>(pr + B + Q));
        }
        std::swap(cur, next);
    }
}

} // namespace

template <class Manip>
void Scale_Bilinear(const uint8_t *src, int x, int y, int w, int h, int sline, int sheight,
                    typename Manip::Pixel *dest, int dline, const Manip &manip) {
    scale_with_packer<Scale_narrow_lanes>(manip, [&](const auto &m) {
        bilinear<std::decay_t<decltype(m)>, false>(src, x, y, w, h, sline, sheight, dest, dline, m);
    });
}

template <class Manip>
void Scale_BilinearPlus(const uint8_t *src, int x, int y, int w, int h, int sline, int sheight,
                        typename Manip::Pixel *dest, int dline, const Manip &manip) {
    scale_with_packer<Scale_narrow_lanes>(manip, [&](const auto &m) {
        bilinear<std::decay_t<decltype(m)>, true>(src, x, y, w, h, sline, sheight, dest, dline, m);
    });
}

#define QUARN_BILINEAR(M)                                                                          \
    template void Scale_Bilinear<M>(const uint8_t *, int, int, int, int, int, int, M::Pixel *,     \
                                    int, const M &);                                               \
    template void Scale_BilinearPlus<M>(const uint8_t *, int, int, int, int, int, int, M::Pixel *, \
                                        int, const M &);
QUARN_BILINEAR(Manip_565)
QUARN_BILINEAR(Manip_555)
QUARN_BILINEAR(Manip_16)
QUARN_BILINEAR(Manip_32)
