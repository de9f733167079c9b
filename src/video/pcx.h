// Writes an SDL surface as a PCX picture: 8-bit surfaces with their
// palette appended, anything else as 24-bit in three planes.
#pragma once

#include <SDL.h>

// Writes `surface` to `dst`; with `close` the stream is closed on every
// path. True after a written picture.
bool save_screenshot_pcx(SDL_Surface *surface, SDL_RWops *dst, bool close);
