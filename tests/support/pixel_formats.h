// Display pixel formats for scaler tests and benchmarks, without a display.
#pragma once

#include <SDL.h>

// The format SDL builds for an off-screen surface of this depth and masks.
inline SDL_PixelFormat format_of(int bpp, Uint32 r, Uint32 g, Uint32 b) {
    SDL_Surface *s = SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, bpp, r, g, b, 0);
    SDL_PixelFormat fmt = *s->format;
    fmt.palette = nullptr;
    SDL_FreeSurface(s);
    return fmt;
}
