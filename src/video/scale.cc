// The 8-bit scalers (Point, Interlaced, Scale2X) and the rectangle cut
// shared by every show routine.
#include "video/scale.h"

#include <algorithm>
#include <cstring>

#if QUARN_SCALE_AVX2
#include "video/scale_avx2.h"
#endif

namespace {

// Writes each of w source pixels F times, on `rows` rows dline apart. The
// rows are written in one pass: a short dirty row costs no more calls than
// a long one.
template <int F>
void expand_rows(const uint8_t *__restrict from, int w, uint8_t *__restrict to, int dline,
                 int rows) {
    for (int i = 0; i < w; ++i)
        for (int k = 0; k < F; ++k)
            to[F * i + k] = from[i];
    for (int r = 1; r < rows; ++r)
        std::memcpy(to + r * dline, to, static_cast<size_t>(w) * F);
}

template <>
void expand_rows<2>(const uint8_t *__restrict from, int w, uint8_t *__restrict to, int dline,
                    int rows) {
    uint8_t *__restrict to1 = to + dline;
    if (rows < 2) {
        for (int i = 0; i < w; ++i)
            to[2 * i] = to[2 * i + 1] = from[i];
        return;
    }
    for (int i = 0; i < w; ++i)
        to[2 * i] = to[2 * i + 1] = to1[2 * i] = to1[2 * i + 1] = from[i];
}

// Writes each of w source pixels `factor` times on `rows` rows.
inline void expand_row(const uint8_t *from, int w, uint8_t *to, int dline, int factor, int rows) {
    switch (factor) {
        case 2:
            expand_rows<2>(from, w, to, dline, rows);
            break;
        case 3:
            expand_rows<3>(from, w, to, dline, rows);
            break;
        default:
            for (int i = 0; i < w; ++i)
                for (int k = 0; k < factor; ++k)
                    to[i * factor + k] = from[i];
            for (int r = 1; r < rows; ++r)
                std::memcpy(to + r * dline, to, static_cast<size_t>(w) * factor);
    }
}

} // namespace

bool scale_clip_rect(int &x, int &y, int &w, int &h, int margin_x, int margin_y, int width,
                     int height, int dest_w, int dest_h, int factor) {
    if (factor < 1 || w <= 0 || h <= 0)
        return false;
    x -= margin_x;
    y -= margin_y;
    w += 2 * margin_x;
    h += 2 * margin_y;
    if (x < 0) {
        w += x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        y = 0;
    }
    // The destination may be smaller than the enlarged source: never write
    // past either of them.
    const int max_w = std::min(width, dest_w / factor);
    const int max_h = std::min(height, dest_h / factor);
    if (x + w > max_w)
        w = max_w - x;
    if (y + h > max_h)
        h = max_h - y;
    return w > 0 && h > 0;
}

#if QUARN_SCALE_AVX2
bool scale_have_avx2() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}
#endif
#if QUARN_SCALE_AVX512
bool scale_have_avx512_permutes() {
    static const bool have =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi");
    return have;
}
bool scale_have_avx512() {
    static const bool have = scale_have_avx512_permutes() && __builtin_cpu_supports("avx512vbmi2");
    return have;
}
#endif

void Scale_point(const uint8_t *src, int x, int y, int w, int h, int sline, int sheight,
                 uint8_t *dest, int dline, int factor) {
#if QUARN_SCALE_AVX2
    if (factor == 2 && w >= 32 && scale_have_avx2()) {
        scale_point2_avx2(src, x, y, w, h, sline, dest, dline);
        return;
    }
#endif
    const uint8_t *from = src + y * sline + x;
    if (factor == 2) {
        // The usual doubling without the general row's dispatch.
        uint8_t *to = dest + 2 * (y * dline + x);
        for (int left = h; left > 0; --left, from += sline, to += 2 * dline)
            expand_rows<2>(from, w, to, dline, 2);
        return;
    }
    uint8_t *to = dest + y * factor * dline + x * factor;
    for (int row = 0; row < h; ++row, from += sline, to += factor * dline)
        expand_row(from, w, to, dline, factor, factor);
}

void Scale_interlace(const uint8_t *src, int x, int y, int w, int h, int sline, int sheight,
                     uint8_t *dest, int dline, int factor) {
    const int dw = w * factor;
    for (int row = y; row < y + h; ++row) {
        const uint8_t *from = src + row * sline + x;
        uint8_t *written = nullptr;
        for (int k = 0; k < factor; ++k) {
            const int drow = row * factor + k;
            if (drow & 1)
                continue; // odd display rows keep what they held
            uint8_t *to = dest + drow * dline + x * factor;
            if (written) {
                std::memcpy(to, written, dw);
                continue;
            }
            written = to;
            expand_row(from, w, to, dline, factor, 1);
        }
    }
}

namespace {

// One source pixel E with its neighbours B (up), D (left), F (right) and
// H (down) becomes a 2 x 2 block: a corner takes the neighbours' colour
// where they meet across it and the opposite pair differs. Written with
// selects, not branches, so that rows of it vectorise.
inline void scale2x_block(uint8_t B, uint8_t D, uint8_t E, uint8_t F, uint8_t H, uint8_t *out0,
                          uint8_t *out1) {
    const bool edge = (B != H) & (D != F);
    out0[0] = (edge & (B == D)) ? D : E;
    out0[1] = (edge & (B == F)) ? F : E;
    out1[0] = (edge & (H == D)) ? D : E;
    out1[1] = (edge & (H == F)) ? F : E;
}

// Columns from..to of a row whose left and right neighbours lie inside it.
void scale2x_columns(const uint8_t *__restrict up, const uint8_t *__restrict mid,
                     const uint8_t *__restrict down, int from, int to, uint8_t *__restrict out0,
                     uint8_t *__restrict out1) {
    for (int col = from; col < to; ++col)
        scale2x_block(up[col], mid[col - 1], mid[col], mid[col + 1], down[col], out0 + 2 * col,
                      out1 + 2 * col);
}

inline uint64_t load_word(const uint8_t *p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The high bit of each byte of v that is not zero.
inline uint64_t nonzero_bytes(uint64_t v) {
    constexpr uint64_t lows = 0x7f7f7f7f7f7f7f7full;
    return (((v & lows) + lows) | v) & ~lows;
}

// Eight pixels doubled across, into a row.
inline void double_eight(const uint8_t *from, uint8_t *to) {
    for (int i = 0; i < 8; ++i)
        to[2 * i] = to[2 * i + 1] = from[i];
}

// The same in groups of eight: a group in which every pixel has B = H or
// D = F is the source doubled, which is most of a picture; only the other
// groups take the rule pixel by pixel. Good code with and without the
// compiler's vectors alike.
void scale2x_inner(const uint8_t *__restrict up, const uint8_t *__restrict mid,
                   const uint8_t *__restrict down, int from, int to, uint8_t *__restrict out0,
                   uint8_t *__restrict out1) {
    int col = from;
    for (; col + 8 <= to; col += 8) {
        // A pixel whose B and H differ and whose D and F differ too.
        const uint64_t edges = nonzero_bytes(load_word(up + col) ^ load_word(down + col)) &
                               nonzero_bytes(load_word(mid + col - 1) ^ load_word(mid + col + 1));
        if (edges == 0) {
            double_eight(mid + col, out0 + 2 * col);
            double_eight(mid + col, out1 + 2 * col);
        } else {
            for (int c = col; c < col + 8; ++c) {
                const uint8_t B = up[c], D = mid[c - 1], E = mid[c], F = mid[c + 1], H = down[c];
                uint8_t *const o0 = out0 + 2 * c, *const o1 = out1 + 2 * c;
                if (B != H && D != F) {
                    o0[0] = B == D ? D : E;
                    o0[1] = B == F ? F : E;
                    o1[0] = H == D ? D : E;
                    o1[1] = H == F ? F : E;
                } else {
                    o0[0] = o0[1] = o1[0] = o1[1] = E;
                }
            }
        }
    }
    scale2x_columns(up, mid, down, col, to, out0, out1);
}

} // namespace

void Scale_2x(const uint8_t *src, int x, int y, int w, int h, int sline, int sheight, uint8_t *dest,
              int dline) {
    if (w <= 0)
        return;
#if QUARN_SCALE_AVX512
    if (scale_have_avx512_permutes()) {
        scale2x_avx512(src, x, y, w, h, sline, sheight, dest, dline);
        return;
    }
#endif
#if QUARN_SCALE_AVX2
    if (w >= 32 && scale_have_avx2()) {
        scale2x_avx2(src, x, y, w, h, sline, sheight, dest, dline);
        return;
    }
#endif
    // The first and last columns of the picture stand in for their missing
    // neighbour; every other column runs through the inner loop.
    const int from = std::max(x, 1);
    const int to = std::min(x + w, sline - 1);
    for (int row = y; row < y + h; ++row) {
        const uint8_t *mid = src + row * sline;
        // Outside the picture a neighbour is the pixel itself.
        const uint8_t *up = row > 0 ? mid - sline : mid;
        const uint8_t *down = row < sheight - 1 ? mid + sline : mid;
        // Column c of the picture lands at out0 + 2 * c.
        uint8_t *out0 = dest + 2 * row * dline;
        uint8_t *out1 = out0 + dline;
        auto edge_column = [&](int col) {
            const uint8_t E = mid[col];
            scale2x_block(up[col], col > 0 ? mid[col - 1] : E, E,
                          col < sline - 1 ? mid[col + 1] : E, down[col], out0 + 2 * col,
                          out1 + 2 * col);
        };
        if (x == 0)
            edge_column(0);
        if (from < to)
            scale2x_inner(up, mid, down, from, to, out0, out1);
        if (x + w == sline && sline > 1)
            edge_column(sline - 1);
    }
}
