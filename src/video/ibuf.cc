/*
 * Keeps the part of an image buffer that does not depend on how pixels are drawn: the ownership of
 * the pixels, the clip rectangle and the arithmetic that cuts blocks to it. Drawing code calls
 * clip() first and then works with the reduced block.
 */
#include "video/ibuf.h"

#include <algorithm>
#include <cstddef>

Image_buffer::Image_buffer(int w, int h, int dpth)
    : width(std::max(w, 0)), height(std::max(h, 0)), depth(dpth),
      pixel_size(dpth == 8                    ? 1
                 : (dpth == 15 || dpth == 16) ? 2
                                              : 4),
      line_width(std::max(w, 0)), clipx(0), clipy(0), clipw(std::max(w, 0)), cliph(std::max(h, 0)) {
}

void Image_buffer::allocate_bits() {
    // The new pixels are uninitialised until something is drawn or filled.
    own_bits.reset(new unsigned char[static_cast<size_t>(width) * height * pixel_size]);
    bits = own_bits.get();
    line_width = width;
}

void Image_buffer::set_bits(unsigned char *pixels, int lwidth) {
    // Passing the buffer's own pixels back in keeps them alive and changes only the row distance.
    if (pixels != own_bits.get())
        own_bits.reset();
    bits = pixels;
    // A row shorter than the width would make rows overlap.
    line_width = std::max(lwidth, width);
}

void Image_buffer::set_clip(int x, int y, int w, int h) {
    // Work in 64 bits so that extreme requests cannot wrap around.
    long long x0 = std::max<long long>(x, 0);
    long long y0 = std::max<long long>(y, 0);
    long long x1 = std::min<long long>(static_cast<long long>(x) + w, width);
    long long y1 = std::min<long long>(static_cast<long long>(y) + h, height);
    // A rectangle beyond the right edge becomes empty at the edge: x = 900 and w = 10 in a width
    // of 320 give x0 = x1 = 320.
    if (x0 > width)
        x0 = width;
    if (y0 > height)
        y0 = height;
    clipx = static_cast<int>(x0);
    clipy = static_cast<int>(y0);
    clipw = static_cast<int>(std::max<long long>(x1 - x0, 0));
    cliph = static_cast<int>(std::max<long long>(y1 - y0, 0));
}

namespace {

// Cuts one axis of a block at `pos`, `len` long, to lo .. lo + size; the
// source start moves with what is cut in front.
void clip_axis(long long &pos, long long &len, long long &src, long long lo, long long size) {
    // With lo = 0, a block at -3 of length 10 becomes length 7 at 0, and src advances by 3.
    if (pos < lo) {
        len -= lo - pos;
        src += lo - pos;
        pos = lo;
    }
    if (pos + len > lo + size)
        len = lo + size - pos;
}

} // namespace

bool Image_buffer::clip(int &srcx, int &srcy, int &w, int &h, int &destx, int &desty) const {
    long long x = destx, y = desty, ww = w, hh = h, sx = srcx, sy = srcy;
    clip_axis(x, ww, sx, clipx, clipw);
    clip_axis(y, hh, sy, clipy, cliph);
    // The caller's values are still untouched when false is returned.
    if (ww <= 0 || hh <= 0)
        return false;
    srcx = static_cast<int>(sx);
    srcy = static_cast<int>(sy);
    w = static_cast<int>(ww);
    h = static_cast<int>(hh);
    destx = static_cast<int>(x);
    desty = static_cast<int>(y);
    return true;
}

bool Image_buffer::is_visible(int x, int y, int w, int h) const {
    return !(static_cast<long long>(x) >= static_cast<long long>(clipx) + clipw ||
             static_cast<long long>(y) >= static_cast<long long>(clipy) + cliph ||
             static_cast<long long>(x) + w <= clipx || static_cast<long long>(y) + h <= clipy);
}
