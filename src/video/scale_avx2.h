// The scalers' AVX2 and AVX-512 kernels, each built in a file of its own
// with that instruction set: callers ask scale_have_avx2() or
// scale_have_avx512*() first. Nothing here is inline, so no code built for
// either can stand in for code of another file.
#pragma once

#include <cstddef>
#include <cstdint>

struct SDL_Color;

enum class Scale_avx2_format {
    rgb565,
    rgb555,
    xrgb
};

// Whether the processor (and the system) runs AVX2 code; AVX-512 code with
// its byte and word instructions and byte permutes (Bilinear, Scale2X);
// and with byte compression as well (the edge scalers).
bool scale_have_avx2();
bool scale_have_avx512_permutes();
bool scale_have_avx512();

// Point at x2 for a rectangle at least 32 pixels wide.
void scale_point2_avx2(const uint8_t *src, int x, int y, int w, int h, int sline, uint8_t *dest,
                       int dline);

// Scale2X of a rectangle (the arguments as Scale_2x's): with AVX2 at least
// 32 pixels wide, with AVX-512 of any width.
void scale2x_avx2(const uint8_t *src, int x, int y, int w, int h, int sline, int sheight,
                  uint8_t *dest, int dline);
void scale2x_avx512(const uint8_t *src, int x, int y, int w, int h, int sline, int sheight,
                    uint8_t *dest, int dline);

// Bilinear, or BilinearPlus when plus, for a rectangle at least 16 pixels
// wide (the arguments as the scalers'). table holds each palette colour as
// red | blue << 16 in its low 32 bits and green in its high ones; planes
// holds 6 * stride entries, stride at least w + 17.
void scale_bilinear_avx2(Scale_avx2_format format, bool plus, const uint8_t *src, int x, int y,
                         int w, int h, int sline, int sheight, void *dest, int dline,
                         const uint64_t *table, uint16_t *planes, size_t stride);

// The same with AVX-512, for a rectangle at least 8 pixels wide. bytes
// holds the palette's red, green and blue; planes holds 6 * stride bytes,
// stride at least w + 64.
void scale_bilinear_avx512(Scale_avx2_format format, bool plus, const uint8_t *src, int x, int y,
                           int w, int h, int sline, int sheight, void *dest, int dline,
                           const uint8_t (*bytes)[256], uint8_t *planes, size_t stride);

// The palette as the kernels' tables: each colour as red | blue << 16 and
// green << 32; the three channels apart, then the low and the high bytes of
// its 565 pixel. Made again only when the colours change (a fade), not for
// every rectangle.
struct Scale_colour_tables {
    uint64_t words[256];
    uint8_t bytes[5][256];
};
const Scale_colour_tables &scale_colour_tables(const SDL_Color *colors);

enum class Scale_sai_kind {
    sai,
    eagle,
    super
};

// 2xSaI, SuperEagle or Super2xSaI of w x h pixels in 565 or the usual
// 32-bit layout. padded holds the rectangle's palette indices with one
// column and row before it and two after (the picture's edge pixels
// repeated), rows pw apart, readable 256 bytes past the last; dest is the
// rectangle's top-left display pixel, rows dline pixels apart. table is
// the palette's words, bytes its channels and 565 bytes
// (scale_colour_tables()).
void scale_sai_avx2(Scale_sai_kind kind, Scale_avx2_format format, const uint8_t *padded, int pw,
                    int w, int h, void *dest, int dline, const uint64_t *table);
// The same with AVX-512 (scale_have_avx512()), for w below 16384.
void scale_sai_avx512(Scale_sai_kind kind, Scale_avx2_format format, const uint8_t *padded, int pw,
                      int w, int h, void *dest, int dline, const uint8_t (*bytes)[256]);
