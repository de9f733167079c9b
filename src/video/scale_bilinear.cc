// Bilinear and BilinearPlus: true-colour doubling that blends each pixel
// with its right, lower and lower-right neighbours.
#include <algorithm>
#include <utility>
#include <vector>

#include "video/scale.h"

namespace {

// Expands w + 1 pixels of one source row from column x into red, green and
// blue values; past the end of the row its last pixel repeats.
void expand_row(const uint8_t *row, int x, int w, int sline, const SDL_Color *colors,
                uint32_t *out) {
    for (int i = 0; i <= w; ++i, out += 3) {
        const int col = std::min(x + i, sline - 1);
        const SDL_Color &c = colors[row[col]];
        out[0] = c.r;
        out[1] = c.g;
        out[2] = c.b;
    }
}

template <class Manip, bool Plus>
void bilinear(const uint8_t *src, int x, int y, int w, int h, int sline, int sheight,
              typename Manip::Pixel *dest, int dline, const Manip &manip) {
    if (w <= 0 || h <= 0)
        return;
    // Kept from one call to the next; they only ever grow.
    static std::vector<uint32_t> row_a, row_b;
    const size_t need = 3 * (static_cast<size_t>(sline) + 1);
    if (row_a.size() < need) {
        row_a.assign(need, 0);
        row_b.assign(need, 0);
    }
    uint32_t *cur = row_a.data();
    uint32_t *next = row_b.data();
    expand_row(src + y * sline, x, w, sline, manip.colors, cur);
    for (int row = y; row < y + h; ++row) {
        const int below = std::min(row + 1, sheight - 1);
        expand_row(src + below * sline, x, w, sline, manip.colors, next);
        typename Manip::Pixel *out0 = dest + 2 * row * dline + 2 * x;
        typename Manip::Pixel *out1 = out0 + dline;
        const uint32_t *P = cur;
        const uint32_t *B = next;
        for (int i = 0; i < w; ++i, P += 3, B += 3, out0 += 2, out1 += 2) {
            const uint32_t *R = P + 3;
            const uint32_t *Q = B + 3;
            Scale_rgb tl, tr, bl, br;
            if (Plus)
                tl = {(10 * P[0] + 2 * R[0] + 2 * B[0]) / 16,
                      (10 * P[1] + 2 * R[1] + 2 * B[1]) / 16,
                      (10 * P[2] + 2 * R[2] + 2 * B[2]) / 16};
            else
                tl = {P[0], P[1], P[2]};
            tr = {(P[0] + R[0]) / 2, (P[1] + R[1]) / 2, (P[2] + R[2]) / 2};
            bl = {(P[0] + B[0]) / 2, (P[1] + B[1]) / 2, (P[2] + B[2]) / 2};
            br = {(P[0] + R[0] + B[0] + Q[0]) / 4, (P[1] + R[1] + B[1] + Q[1]) / 4,
                  (P[2] + R[2] + B[2] + Q[2]) / 4};
            out0[0] = manip.pack(tl);
            out0[1] = manip.pack(tr);
            out1[0] = manip.pack(bl);
            out1[1] = manip.pack(br);
        }
        std::swap(cur, next);
    }
}

} // namespace

template <class Manip>
void Scale_Bilinear(const uint8_t *src, int x, int y, int w, int h, int sline, int sheight,
                    typename Manip::Pixel *dest, int dline, const Manip &manip) {
    bilinear<Manip, false>(src, x, y, w, h, sline, sheight, dest, dline, manip);
}

template <class Manip>
void Scale_BilinearPlus(const uint8_t *src, int x, int y, int w, int h, int sline, int sheight,
                        typename Manip::Pixel *dest, int dline, const Manip &manip) {
    bilinear<Manip, true>(src, x, y, w, h, sline, sheight, dest, dline, manip);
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
