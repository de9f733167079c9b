// The scalers' AVX2 kernels, built in a file of their own with that
// instruction set: callers ask scale_have_avx2() first. Nothing here is
// inline, so no code built for AVX2 can stand in for code of another file.
#pragma once

#include <cstddef>
#include <cstdint>

enum class Scale_avx2_format {
    rgb565,
    rgb555,
    xrgb
};

// Whether the processor (and the system) runs AVX2 code.
bool scale_have_avx2();

// Point at x2 for a rectangle at least 32 pixels wide.
void scale_point2_avx2(const uint8_t *src, int x, int y, int w, int h, int sline, uint8_t *dest,
                       int dline);

// Bilinear, or BilinearPlus when plus, for a rectangle at least 16 pixels
// wide (the arguments as the scalers'). table holds each palette colour as
// red | blue << 16 in its low 32 bits and green in its high ones; planes
// holds 6 * stride entries, stride at least w + 17.
void scale_bilinear_avx2(Scale_avx2_format format, bool plus, const uint8_t *src, int x, int y,
                         int w, int h, int sline, int sheight, void *dest, int dline,
                         const uint64_t *table, uint16_t *planes, size_t stride);
