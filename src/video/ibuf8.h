// The 8-bit paletted image buffer: pixels are palette indices.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "video/ibuf.h"

class Image_buffer8 : public Image_buffer {
public:
    // Attaches no pixels unless `allocate` is set, in which case the buffer
    // owns a fresh block of w x h pixels (contents undefined).
    Image_buffer8(int w, int h, bool allocate = false);
    ~Image_buffer8() override = default;

    // Single pixels; reads outside the buffer give 0, writes outside the clip
    // rectangle are dropped.
    unsigned char get_pixel8(int x, int y) const {
        return (bits && x >= 0 && y >= 0 && x < width && y < height) ? bits[y * line_width + x] : 0;
    }
    void put_pixel8(unsigned char pix, int x, int y) {
        if (bits && x >= clipx && y >= clipy && x < clipx + clipw && y < clipy + cliph)
            bits[y * line_width + x] = pix;
    }

    void fill_all(unsigned char pix) override;
    void fill8(unsigned char pix, int srcw, int srch, int destx, int desty) override;
    void fill_line8(unsigned char pix, int srcw, int destx, int desty) override;
    void copy8(const unsigned char *src_pixels, int srcw, int srch, int destx, int desty) override;
    void copy_line8(const unsigned char *src_pixels, int srcw, int destx, int desty) override;
    void copy_line_translucent8(const unsigned char *src_pixels, int srcw, int destx, int desty,
                                int first_translucent, int last_translucent,
                                const Xform_palette *xforms) override;
    void fill_line_translucent8(unsigned char val, int srcw, int destx, int desty,
                                const Xform_palette &xform) override;
    void fill_translucent8(unsigned char val, int srcw, int srch, int destx, int desty,
                           const Xform_palette &xform) override;
    void copy_transparent8(const unsigned char *src_pixels, int srcw, int srch, int destx,
                           int desty) override;
    std::unique_ptr<Image_buffer> create_another(int w, int h) override;
    void move_block(int srcx, int srcy, int srcw, int srch, int destx, int desty) override;
    void get_block(Image_buffer *dest, int srcx, int srcy) override;
    void put_buffer(Image_buffer *src, int destx, int desty) override;
    void fill_static(int black, int gray, int white) override;

    // Paints run-length-coded scan lines (a frame's data, ending with a zero
    // header word) with the frame's origin at (xoff, yoff). The data must be
    // well formed, as frames check it when they are read.
    void paint_rle(int xoff, int yoff, const unsigned char *inptr);
    // The same walk with the pixels written by `ops`: ops.copy(to, from, n)
    // for n literal pixels, ops.fill(to, colour, n) for a repeated one. A
    // scan line that lies inside the clip rectangle is not cut run by run.
    template <class Ops>
    void paint_rle_with(int xoff, int yoff, const unsigned char *inptr, const Ops &ops);

    // The whole buffer (line_width x height entries) as new 32-bit RGBA
    // values, red in the low byte: `transp` gives 0, colours first..last take
    // their table's blend colour, others come from the 768-byte palette `pal`
    // (components 0-255) with alpha 255. Freed by the caller as an array.
    uint32_t *rgba(const unsigned char *pal, unsigned char transp, int first_translucent,
                   int last_translucent, const Xform_palette *xforms) const;

private:
    // The data just past a scan line of n pixels.
    static const unsigned char *skip_rle_line(const unsigned char *p, int n, bool encoded);
    // copy8 with source rows `stride` pixels apart.
    void copy_block(const unsigned char *src_pixels, int srcw, int srch, int stride, int destx,
                    int desty);
    // Runs row(to, from, count) over each row of a block cut to the clip
    // rectangle.
    template <class Row>
    void copy_rows(const unsigned char *src_pixels, int srcw, int srch, int stride, int destx,
                   int desty, Row row);
};

template <class Ops>
void Image_buffer8::paint_rle_with(int xoff, int yoff, const unsigned char *p, const Ops &ops) {
    if (!bits || !p)
        return;
    const int right = clipx + clipw;
    const int bottom = clipy + cliph;
    for (;;) {
        const unsigned scanlen = p[0] | (p[1] << 8);
        if (!scanlen)
            return;
        const bool encoded = scanlen & 1;
        const int n = static_cast<int>(scanlen >> 1);
        const int scanx = xoff + static_cast<int16_t>(static_cast<uint16_t>(p[2] | (p[3] << 8)));
        const int scany = yoff + static_cast<int16_t>(static_cast<uint16_t>(p[4] | (p[5] << 8)));
        p += 6;
        const bool visible = scany >= clipy && scany < bottom && scanx < right && scanx + n > clipx;
        const bool whole = visible && scanx >= clipx && scanx + n <= right;
        unsigned char *row = visible ? bits + static_cast<size_t>(scany) * line_width : nullptr;
        if (!visible) {
            p = skip_rle_line(p, n, encoded);
            continue;
        }
        // Pixels lo..hi of the line, `at` being the column of `from`'s first.
        auto put = [&](int at, int lo, int hi, bool repeat, const unsigned char *from) {
            if (repeat)
                ops.fill(row + lo, *from, hi - lo);
            else
                ops.copy(row + lo, from + (lo - at), hi - lo);
        };
        if (!encoded) {
            if (whole)
                put(scanx, scanx, scanx + n, false, p);
            else
                put(scanx, std::max(scanx, clipx), std::min(scanx + n, right), false, p);
            p += n;
            continue;
        }
        for (int covered = 0; covered < n;) {
            const int b = *p++;
            const bool repeat = b & 1;
            const int k = b >> 1;
            const int at = scanx + covered;
            // The last run may reach past the line: that one is cut.
            if (whole && covered + k <= n) {
                put(at, at, at + k, repeat, p);
            } else {
                const int lo = std::max(at, clipx), hi = std::min(at + k, right);
                if (lo < hi)
                    put(at, lo, hi, repeat, p);
            }
            p += repeat ? 1 : k;
            covered += k;
        }
    }
}
