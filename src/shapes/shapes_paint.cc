#include <algorithm>
#include <cstdint>
#include <cstring>

#include "shapes/rle_walk.h"
#include "shapes/shapes.h"
#include "video/ibuf8.h"

namespace {

// Every covered pixel goes through one table.
struct Transformed_ops {
    const unsigned char *table;
    void copy(unsigned char *to, const unsigned char *, int n) const { fill(to, 0, n); }
    void fill(unsigned char *to, unsigned char, int n) const {
        for (int i = 0; i < n; ++i)
            to[i] = table[to[i]];
    }
};

// Colours first .. first + count - 1 blend with what lies beneath through
// their own table; the others are opaque.
struct Translucent_ops {
    const Xform_palette *xforms;
    unsigned first, count;
    void copy_pixels(unsigned char *to, const unsigned char *from, int n) const {
        for (int i = 0; i < n; ++i) {
            const unsigned c = from[i];
            const unsigned k = c - first;
            to[i] = k < count ? xforms[k].colors[to[i]] : static_cast<unsigned char>(c);
        }
    }
    // Whether any of the eight bytes of w is first or above: the high bit
    // set and the low seven bits at least first - 128 (first is 128 or
    // more), tested for all bytes at once.
    bool any_blended(uint64_t w) const {
        const uint64_t ones = 0x0101010101010101ull;
        const uint64_t low = w & (0x7f * ones);
        return ((low + (256 - first) * ones) & w & (0x80 * ones)) != 0;
    }
    void copy(unsigned char *to, const unsigned char *from, int n) const {
        int i = 0;
        // Stretches without a blended colour are copied a word at a time.
        if (first >= 128)
            for (; i + 8 <= n; i += 8) {
                uint64_t w;
                std::memcpy(&w, from + i, sizeof w);
                if (any_blended(w))
                    copy_pixels(to + i, from + i, 8);
                else
                    std::memcpy(to + i, &w, sizeof w);
            }
        copy_pixels(to + i, from + i, n - i);
    }
    void fill(unsigned char *to, unsigned char c, int n) const {
        const unsigned k = c - first;
        if (k < count)
            Transformed_ops{xforms[k].colors}.fill(to, c, n);
        else
            std::memset(to, c, n);
    }
};

} // namespace

bool Shape_frame::outside(Image_buffer8 *win, int x, int y) const {
    const int w = get_width(), h = get_height();
    // Small frames are cheaper to clip run by run than to test.
    if (w <= 7 && h <= 7)
        return false;
    return !win->is_visible(x - xleft, y - yabove, w, h);
}

void Shape_frame::paint(Image_buffer8 *win, int x, int y) {
    if (!win || !data)
        return;
    if (rle)
        paint_rle(win, x, y);
    else
        win->copy8(data.get(), tile_side, tile_side, x - tile_side, y - tile_side);
}

void Shape_frame::paint_rle(Image_buffer8 *win, int x, int y) {
    if (!win || !data)
        return;
    if (!rle) {
        paint(win, x, y);
        return;
    }
    if (outside(win, x, y))
        return;
    win->paint_rle(x, y, data.get());
}

void Shape_frame::paint_rle_transformed(Image_buffer8 *win, int x, int y,
                                        const Xform_palette &xform) {
    if (!win || !data)
        return;
    if (!rle) {
        win->fill_translucent8(0, tile_side, tile_side, x - tile_side, y - tile_side, xform);
        return;
    }
    if (outside(win, x, y))
        return;
    win->paint_rle_with(x, y, data.get(), Transformed_ops{xform.colors});
}

void Shape_frame::paint_rle_translucent(Image_buffer8 *win, int x, int y,
                                        const Xform_palette *xforms, int xfcnt) {
    if (!win || !data)
        return;
    xfcnt = xforms ? std::clamp(xfcnt, 0, 255) : 0;
    const int first = 255 - xfcnt;
    if (!rle) {
        for (int r = 0; r < tile_side; ++r)
            win->copy_line_translucent8(data.get() + r * tile_side, tile_side, x - tile_side,
                                        y - tile_side + r, first, 254, xforms);
        return;
    }
    if (outside(win, x, y))
        return;
    // A frame with no colour of the blended range paints as an opaque one.
    if (highest_colour() < first) {
        win->paint_rle(x, y, data.get());
        return;
    }
    win->paint_rle_with(
        x, y, data.get(),
        Translucent_ops{xforms, static_cast<unsigned>(first), static_cast<unsigned>(xfcnt)});
}

void Shape_frame::paint_rle_outline(Image_buffer8 *win, int x, int y, unsigned char color) {
    if (!win || !data || !rle)
        return;
    if (outside(win, x, y))
        return;
    bool first_line = true;
    int top = 0, bottom = 0;
    const int h = get_height();
    rle_walk::lines(data.get(),
                    [&](int lx, int ly, int n, bool encoded, const unsigned char *body) {
                        const int sx = x + lx, sy = y + ly;
                        if (first_line) {
                            top = sy;
                            bottom = top + h - 1;
                            first_line = false;
                        }
                        if (sy == top || sy == bottom) {
                            win->fill_line8(color, n, sx, sy);
                        } else if (n > 0) {
                            win->fill_line8(color, 1, sx, sy);
                            win->fill_line8(color, 1, sx + n - 1, sy);
                        }
                        return rle_walk::skip(body, n, encoded);
                    });
}
