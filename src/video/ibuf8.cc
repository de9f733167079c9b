/*
 * Draws into 8-bit paletted pixels. The clipped operations share one pattern: clip() shrinks the
 * block and moves its source origin, then rows are handled line_width bytes apart. Opaque and
 * transparent block copies both go through copy_rows(), which differs only in what it does with a
 * row. fill_all(), move_block() and fill_static() work on the whole buffer and pay no heed to the
 * clip rectangle. While no pixels are attached, drawing does nothing.
 */
#include "video/ibuf8.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>

Image_buffer8::Image_buffer8(int w, int h, bool allocate) : Image_buffer(w, h, 8) {
    // Without allocation bits stays null until set_bits() supplies pixels.
    if (allocate)
        allocate_bits();
}

void Image_buffer8::fill_all(unsigned char pix) {
    if (!bits)
        return;
    // Counts by line_width, so the padding at the end of each row is filled too.
    std::memset(bits, pix, static_cast<size_t>(line_width) * height);
}

void Image_buffer8::fill8(unsigned char pix, int srcw, int srch, int destx, int desty) {
    int srcx = 0, srcy = 0;
    if (!bits || !clip(srcx, srcy, srcw, srch, destx, desty))
        return;
    unsigned char *p = bits + static_cast<size_t>(desty) * line_width + destx;
    for (int row = 0; row < srch; ++row, p += line_width)
        std::memset(p, pix, srcw);
}

void Image_buffer8::fill_line8(unsigned char pix, int srcw, int destx, int desty) {
    int srcx = 0, srcy = 0, srch = 1;
    if (!bits || !clip(srcx, srcy, srcw, srch, destx, desty))
        return;
    std::memset(bits + static_cast<size_t>(desty) * line_width + destx, pix, srcw);
}

void Image_buffer8::copy8(const unsigned char *src_pixels, int srcw, int srch, int destx,
                          int desty) {
    if (!src_pixels) {
        std::cerr << "WTF! src_pixels in Image_buffer8::copy8 was 0!" << std::endl;
        return;
    }
    copy_block(src_pixels, srcw, srch, srcw, destx, desty);
}

// Calls row(to, from, n) for each row left after clipping. stride is separate from srcw because
// clip() reduces srcw, while the distance between source rows must stay as it was.
template <class Row>
void Image_buffer8::copy_rows(const unsigned char *src_pixels, int srcw, int srch, int stride,
                              int destx, int desty, Row row) {
    int srcx = 0, srcy = 0;
    if (!bits || !src_pixels || !clip(srcx, srcy, srcw, srch, destx, desty))
        return;
    // A 16 x 16 block with stride 16, cut by 3 columns and 2 rows at the top left, starts reading
    // at 2 * 16 + 3 = 35.
    const unsigned char *from = src_pixels + static_cast<size_t>(srcy) * stride + srcx;
    unsigned char *to = bits + static_cast<size_t>(desty) * line_width + destx;
    for (int r = 0; r < srch; ++r, from += stride, to += line_width)
        row(to, from, srcw);
}

void Image_buffer8::copy_block(const unsigned char *src_pixels, int srcw, int srch, int stride,
                               int destx, int desty) {
    copy_rows(
        src_pixels, srcw, srch, stride, destx, desty,
        [](unsigned char *to, const unsigned char *from, int n) { std::memcpy(to, from, n); });
}

void Image_buffer8::copy_line8(const unsigned char *src_pixels, int srcw, int destx, int desty) {
    int srcx = 0, srcy = 0, srch = 1;
    if (!bits || !src_pixels || !clip(srcx, srcy, srcw, srch, destx, desty))
        return;
    std::memcpy(bits + static_cast<size_t>(desty) * line_width + destx, src_pixels + srcx, srcw);
}

void Image_buffer8::copy_line_translucent8(const unsigned char *src_pixels, int srcw, int destx,
                                           int desty, int first_translucent, int last_translucent,
                                           const Xform_palette *xforms) {
    int srcx = 0, srcy = 0, srch = 1;
    if (!bits || !src_pixels || !clip(srcx, srcy, srcw, srch, destx, desty))
        return;
    const unsigned char *from = src_pixels + srcx;
    unsigned char *to = bits + static_cast<size_t>(desty) * line_width + destx;
    for (int i = 0; i < srcw; ++i) {
        int c = from[i];
        // The table is chosen by the source colour and indexed by the pixel already in the buffer.
        // With first_translucent = 240, source colour 242 uses xforms[2]. Without tables, all
        // colours are copied as they are.
        if (xforms && c >= first_translucent && c <= last_translucent)
            to[i] = xforms[c - first_translucent].colors[to[i]];
        else
            to[i] = static_cast<unsigned char>(c);
    }
}

void Image_buffer8::fill_line_translucent8(unsigned char, int srcw, int destx, int desty,
                                           const Xform_palette &xform) {
    int srcx = 0, srcy = 0, srch = 1;
    if (!bits || !clip(srcx, srcy, srcw, srch, destx, desty))
        return;
    unsigned char *to = bits + static_cast<size_t>(desty) * line_width + destx;
    // The pixel is replaced in place, so covering it a second time blends it a second time.
    for (int i = 0; i < srcw; ++i)
        to[i] = xform.colors[to[i]];
}

void Image_buffer8::fill_translucent8(unsigned char, int srcw, int srch, int destx, int desty,
                                      const Xform_palette &xform) {
    int srcx = 0, srcy = 0;
    if (!bits || !clip(srcx, srcy, srcw, srch, destx, desty))
        return;
    unsigned char *row = bits + static_cast<size_t>(desty) * line_width + destx;
    for (int r = 0; r < srch; ++r, row += line_width)
        for (int i = 0; i < srcw; ++i)
            row[i] = xform.colors[row[i]];
}

void Image_buffer8::copy_transparent8(const unsigned char *src_pixels, int srcw, int srch,
                                      int destx, int desty) {
    copy_rows(src_pixels, srcw, srch, srcw, destx, desty,
              [](unsigned char *to, const unsigned char *from, int n) {
                  // The test is made per source pixel, so a 0 keeps what the buffer showed at that
                  // place.
                  for (int i = 0; i < n; ++i)
                      if (from[i])
                          to[i] = from[i];
              });
}

std::unique_ptr<Image_buffer> Image_buffer8::create_another(int w, int h) {
    return std::unique_ptr<Image_buffer>(new Image_buffer8(w, h, true));
}

void Image_buffer8::move_block(int srcx, int srcy, int srcw, int srch, int destx, int desty) {
    if (!bits)
        return;
    // Keep both rectangles inside the buffer: cut the source to the buffer,
    // then the destination, moving the other along.
    auto cut = [](long long &a, long long &b, long long &len, long long limit) {
        if (a < 0) {
            len += a;
            b -= a;
            a = 0;
        }
        if (a + len > limit)
            len = limit - a;
    };
    long long sx = srcx, sy = srcy, dx = destx, dy = desty, w = srcw, h = srch;
    // The second cut on an axis cannot undo the first: it moves the source start forward only by
    // as much as it shortens the block.
    cut(sx, dx, w, width);
    cut(dx, sx, w, width);
    cut(sy, dy, h, height);
    cut(dy, sy, h, height);
    if (w <= 0 || h <= 0)
        return;
    const size_t lw = static_cast<size_t>(line_width);
    // Row order matters only for vertical overlap: going down, the lower rows must be moved before
    // they are overwritten. Overlap within a row is left to memmove.
    if (sy < dy) {
        // Bottom-up so that a block moved downward does not smear.
        for (long long r = h - 1; r >= 0; --r)
            std::memmove(bits + (dy + r) * lw + dx, bits + (sy + r) * lw + sx, w);
    } else {
        for (long long r = 0; r < h; ++r)
            std::memmove(bits + (dy + r) * lw + dx, bits + (sy + r) * lw + sx, w);
    }
}

void Image_buffer8::get_block(Image_buffer *dest, int srcx, int srcy) {
    if (!bits || !dest || !dest->get_bits())
        return;
    int dx = 0, dy = 0, w = dest->get_width(), h = dest->get_height();
    // The roles are swapped: the position in this buffer is what gets clipped, and dx, dy say
    // where the rest lands in dest. With srcx = -2 and the clip starting at 0, pixels land from
    // column 2 on, and dest's first two columns keep their content.
    if (!clip(dx, dy, w, h, srcx, srcy))
        return;
    const int dlw = dest->get_line_width();
    const unsigned char *from = bits + static_cast<size_t>(srcy) * line_width + srcx;
    unsigned char *to = dest->get_bits() + static_cast<size_t>(dy) * dlw + dx;
    // Copies w bytes per row, so dest must have one byte per pixel like this buffer.
    for (int row = 0; row < h; ++row, from += line_width, to += dlw)
        std::memcpy(to, from, w);
}

void Image_buffer8::put_buffer(Image_buffer *src, int destx, int desty) {
    if (!src)
        return;
    if (!src->get_bits()) {
        // The same refusal as copy8, which this is with a buffer's pixels.
        std::cerr << "WTF! src_pixels in Image_buffer8::copy8 was 0!" << std::endl;
        return;
    }
    // Rows of a padded source are line_width apart.
    copy_block(src->get_bits(), src->get_width(), src->get_height(), src->get_line_width(), destx,
               desty);
}

void Image_buffer8::fill_static(int black, int gray, int white) {
    if (!bits)
        return;
    for (int y = 0; y < height; ++y) {
        unsigned char *p = bits + static_cast<size_t>(y) * line_width;
        for (int x = 0; x < width; ++x) {
            // Of the five values, 0 and 1 give black, 2 and 3 gray, and 4 white: two fifths, two
            // fifths and one fifth.
            int r = std::rand() % 5;
            p[x] = static_cast<unsigned char>(r < 2 ? black : r < 4 ? gray : white);
        }
    }
}

namespace {

// Moves of a few bytes, as runs of shapes mostly are, in word-sized loads
// and stores that may overlap; a call of the library's routines for each
// run would cost more than the run.
inline uint64_t load8(const unsigned char *p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void store8(unsigned char *p, uint64_t v) {
    std::memcpy(p, &v, sizeof v);
}
inline uint32_t load4(const unsigned char *p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void store4(unsigned char *p, uint32_t v) {
    std::memcpy(p, &v, sizeof v);
}

// Opaque pixels: copied as they stand.
struct Opaque_ops {
    // Covers n bytes with whole words, letting the last word overlap the one before instead of
    // finishing byte by byte. For n = 13 the loop stores bytes 0 to 7 and the last store writes 5
    // to 12. For n = 8 the loop does not run and the last store does it all.
    void copy(unsigned char *to, const unsigned char *from, int n) const {
        if (n >= 8) {
            if (n > 64) {
                std::memcpy(to, from, n);
                return;
            }
            // The last word is read before any store: frame data and the
            // buffer never overlap, but the words of one run do.
            const uint64_t last = load8(from + n - 8);
            for (int i = 0; i + 8 < n; i += 8)
                store8(to + i, load8(from + i));
            store8(to + n - 8, last);
        } else if (n >= 4) {
            // Two words cover 4 to 7 bytes: for n = 6 they are bytes 0 to 3 and 2 to 5.
            const uint32_t first = load4(from), last = load4(from + n - 4);
            store4(to, first);
            store4(to + n - 4, last);
        } else if (n > 0) {
            // These three stores cover lengths 1 to 3 without a branch: the indexes are 0, 0, 0
            // for n = 1, then 0, 1, 1 for n = 2 and 0, 1, 2 for n = 3.
            to[0] = from[0];
            to[n / 2] = from[n / 2];
            to[n - 1] = from[n - 1];
        }
    }
    void fill(unsigned char *to, unsigned char colour, int n) const {
        if (n >= 8) {
            if (n > 64) {
                std::memset(to, colour, n);
                return;
            }
            // The multiplication repeats the colour in all eight bytes: 0x2A becomes
            // 0x2A2A2A2A2A2A2A2A. A colour fits one byte, so nothing carries over.
            const uint64_t v = 0x0101010101010101ull * colour;
            for (int i = 0; i + 8 < n; i += 8)
                store8(to + i, v);
            store8(to + n - 8, v);
        } else if (n >= 4) {
            const uint32_t v = 0x01010101u * colour;
            store4(to, v);
            store4(to + n - 4, v);
        } else if (n > 0) {
            to[0] = to[n / 2] = to[n - 1] = colour;
        }
    }
};

} // namespace

// Returns the position after a line of n pixels without drawing it. A plain line holds n bytes; an
// encoded one must be walked, since its length in bytes depends on its runs. The runs have to add
// up to n, as that count alone ends the loop.
const unsigned char *Image_buffer8::skip_rle_line(const unsigned char *p, int n, bool encoded) {
    if (!encoded)
        return p + n;
    for (int covered = 0; covered < n;) {
        const int b = *p++;
        // The low bit marks a repeated pixel stored once, and the other bits are the length: 13
        // covers six pixels with one byte, while 8 is followed by four pixels of its own.
        p += (b & 1) ? 1 : b >> 1;
        covered += b >> 1;
    }
    return p;
}

void Image_buffer8::paint_rle(int xoff, int yoff, const unsigned char *inptr) {
    paint_rle_with(xoff, yoff, inptr, Opaque_ops());
}

// Converts the buffer to 32-bit pixels with red in the lowest byte and alpha in the highest. The
// caller owns the array and must free it with delete[]. It holds line_width * height entries,
// padding included, so its rows are line_width apart.
uint32_t *Image_buffer8::rgba(const unsigned char *pal, unsigned char transp, int first_translucent,
                              int last_translucent, const Xform_palette *xforms) const {
    const size_t count = static_cast<size_t>(line_width) * height;
    uint32_t *out = new uint32_t[count];
    for (size_t i = 0; i < count; ++i) {
        unsigned c = bits ? bits[i] : transp;
        // Tested before the translucent range, so transp wins if it lies inside it. With no pixels
        // attached, every entry takes this path and becomes 0.
        if (c == transp) {
            out[i] = 0;
        } else if (xforms && static_cast<int>(c) >= first_translucent &&
                   static_cast<int>(c) <= last_translucent) {
            const Xform_palette &x = xforms[c - first_translucent];
            out[i] = x.r | (x.g << 8) | (x.b << 16) | (static_cast<uint32_t>(x.a) << 24);
        } else {
            // pal holds three bytes per colour, taken as full 8-bit values: 255, 128, 0 gives
            // 0xFF0080FF.
            out[i] = pal[3 * c] | (pal[3 * c + 1] << 8) | (pal[3 * c + 2] << 16) | 0xff000000u;
        }
    }
    return out;
}
