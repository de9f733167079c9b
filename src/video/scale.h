// Scalers: bring a rectangle of an 8-bit paletted picture to a larger
// display. The 8-bit ones copy palette indices; the true-colour ones look
// each index up in the display's palette and pack it into a 16- or 32-bit
// pixel, enlarging by two.
//
// Every conversion routine takes the source pixels, the rectangle (x, y,
// w, h) in source pixels, the source row length and height, the
// destination pixels (the top-left of the display) and its row length in
// pixels. The rectangle must already lie inside the source, and its
// enlarged image inside the destination (see scale_clip_rect).
#pragma once

#include <SDL.h>

#include <cstdint>

// The vector paths: x86-64's baseline SSE2, unless the build asks for the
// portable code alone (which the handheld runs, and a test checks here).
#if defined(__SSE2__) && !defined(QUARN_SCALE_PORTABLE)
#define QUARN_SCALE_SSE2 1
#else
#define QUARN_SCALE_SSE2 0
#endif
// AVX2 and AVX-512 kernels, chosen at run time, where the build adds them.
#if QUARN_SCALE_SSE2 && defined(QUARN_SCALE_WITH_AVX2)
#define QUARN_SCALE_AVX2 1
#else
#define QUARN_SCALE_AVX2 0
#endif
#if QUARN_SCALE_AVX2 && defined(QUARN_SCALE_WITH_AVX512)
#define QUARN_SCALE_AVX512 1
#else
#define QUARN_SCALE_AVX512 0
#endif

// Widens (x, y, w, h) by the given margins, then cuts it to a source of
// width x height pixels and to a destination of dest_w x dest_h pixels
// enlarged by factor. Returns false when nothing is left.
bool scale_clip_rect(int &x, int &y, int &w, int &h, int margin_x, int margin_y, int width,
                     int height, int dest_w, int dest_h, int factor);

void Scale_point(const uint8_t *src, int x, int y, int w, int h, int sline, int sheight,
                 uint8_t *dest, int dline, int factor);
void Scale_interlace(const uint8_t *src, int x, int y, int w, int h, int sline, int sheight,
                     uint8_t *dest, int dline, int factor);
void Scale_2x(const uint8_t *src, int x, int y, int w, int h, int sline, int sheight, uint8_t *dest,
              int dline);

// An 8-bit-per-channel colour, the form in which blends are computed.
struct Scale_rgb {
    unsigned r, g, b;
};

// Colour sources and packers of the true-colour scalers: each reads the 256
// palette colours (after brightness and gamma) and packs a colour into one
// display pixel.
struct Manip_565 {
    using Pixel = uint16_t;
    const SDL_Color *colors;
    explicit Manip_565(const SDL_Color *c, const SDL_PixelFormat * = nullptr) : colors(c) {}
    Pixel pack(const Scale_rgb &c) const {
        return static_cast<Pixel>(((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3));
    }
};

struct Manip_555 {
    using Pixel = uint16_t;
    const SDL_Color *colors;
    explicit Manip_555(const SDL_Color *c, const SDL_PixelFormat * = nullptr) : colors(c) {}
    Pixel pack(const Scale_rgb &c) const {
        return static_cast<Pixel>(((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3));
    }
};

// Any other layout: each channel loses its low bits and moves to its place,
// looked up in tables made once per conversion rather than shifted by
// amounts known only at run time. Channels are 0-255.
template <class P>
struct Manip_format {
    using Pixel = P;
    const SDL_Color *colors;
    Pixel red[256], green[256], blue[256];
    // 8 bits a channel, red highest, blue lowest: the usual 32-bit layout,
    // which the scalers pack with constant shifts instead.
    bool xrgb;
    // Bits each channel loses and where it lands, red, green, blue.
    int loss[3], place[3];
    Manip_format(const SDL_Color *c, const SDL_PixelFormat *fmt)
        : colors(c), xrgb(sizeof(P) == 4 && !fmt->Rloss && !fmt->Gloss && !fmt->Bloss &&
                          fmt->Rshift == 16 && fmt->Gshift == 8 && !fmt->Bshift),
          loss{fmt->Rloss, fmt->Gloss, fmt->Bloss}, place{fmt->Rshift, fmt->Gshift, fmt->Bshift} {
        for (unsigned i = 0; i < 256; ++i) {
            red[i] = static_cast<Pixel>((i >> fmt->Rloss) << fmt->Rshift);
            green[i] = static_cast<Pixel>((i >> fmt->Gloss) << fmt->Gshift);
            blue[i] = static_cast<Pixel>((i >> fmt->Bloss) << fmt->Bshift);
        }
    }
    Pixel pack(const Scale_rgb &c) const {
        return static_cast<Pixel>(red[c.r & 0xff] | green[c.g & 0xff] | blue[c.b & 0xff]);
    }
};

using Manip_16 = Manip_format<uint16_t>;

// The usual 32-bit layout as a fixed format.
struct Manip_xrgb {
    using Pixel = uint32_t;
    const SDL_Color *colors;
    Pixel pack(const Scale_rgb &c) const { return c.r << 16 | c.g << 8 | c.b; }
};
using Manip_32 = Manip_format<uint32_t>;

// The true-colour scalers, instantiated for the four packers above.
template <class Manip>
void Scale_Bilinear(const uint8_t *src, int x, int y, int w, int h, int sline, int sheight,
                    typename Manip::Pixel *dest, int dline, const Manip &manip);
template <class Manip>
void Scale_BilinearPlus(const uint8_t *src, int x, int y, int w, int h, int sline, int sheight,
                        typename Manip::Pixel *dest, int dline, const Manip &manip);
template <class Manip>
void Scale_2xSaI(const uint8_t *src, int x, int y, int w, int h, int sline, int sheight,
                 typename Manip::Pixel *dest, int dline, const Manip &manip);
template <class Manip>
void Scale_SuperEagle(const uint8_t *src, int x, int y, int w, int h, int sline, int sheight,
                      typename Manip::Pixel *dest, int dline, const Manip &manip);
template <class Manip>
void Scale_Super2xSaI(const uint8_t *src, int x, int y, int w, int h, int sline, int sheight,
                      typename Manip::Pixel *dest, int dline, const Manip &manip);
