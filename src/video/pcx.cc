/*
 * Turns an SDL surface into a PCX picture and writes it to a stream. A paletted surface becomes
 * one plane with its colours after the rows; any other is brought to 24 bits if needed and becomes
 * three planes per row. The whole picture is gathered in memory, so the surface is unlocked and
 * any copy freed before the single write.
 */
#include "video/pcx.h"

#include <cstring>
#include <iostream>
#include <vector>

namespace {

void put_byte(std::vector<Uint8> &out, unsigned v) {
    out.push_back(static_cast<Uint8>(v));
}

// Low byte first, whatever the machine's own order: 300 goes out as 0x2c, 0x01.
void put_u16(std::vector<Uint8> &out, unsigned v) {
    put_byte(out, v & 0xff);
    put_byte(out, (v >> 8) & 0xff);
}

void write_header(std::vector<Uint8> &out, int width, int height, int planes) {
    const size_t start = out.size();
    put_byte(out, 10); // manufacturer
    put_byte(out, 5);  // version
    put_byte(out, 1);  // run-length encoding
    put_byte(out, 8);  // bits per pixel in one plane
    put_u16(out, 0);
    put_u16(out, 0);
    // The far corner is inclusive, so a 320 x 200 picture stores 319 and 199.
    put_u16(out, width - 1);
    put_u16(out, height - 1);
    put_u16(out, 300);
    put_u16(out, 300);
    out.resize(out.size() + 48, 0); // 16-colour palette
    put_byte(out, 0);
    put_byte(out, planes);
    put_u16(out, width);
    put_u16(out, 1); // palette information
    // The fields above take 70 bytes; zeros fill the header up to 128, where the rows begin.
    out.resize(start + 128, 0);
}

// One row or plane: runs of equal bytes, at most 63 long, never crossing
// its end. Every `step`-th byte from `data` counts.
void encode(std::vector<Uint8> &out, const Uint8 *data, int count, int step) {
    int i = 0;
    while (i < count) {
        const Uint8 value = data[i * step];
        int run = 1;
        while (run < 63 && i + run < count && data[(i + run) * step] == value)
            ++run;
        // A byte above 0xbf would read as a run count, so even a single one needs a count before
        // it: 0xc5 becomes 0xc1, 0xc5.
        if (run == 1 && value <= 0xbf) {
            put_byte(out, value);
        } else {
            // The low six bits hold the length. A hundred equal bytes give 0xff for the first 63
            // and 0xe5 for the other 37, each followed by the value.
            put_byte(out, 0xc0 + run);
            put_byte(out, value);
        }
        i += run;
    }
}

// The screenshot routine returns through here on success and failure alike, so a stream handed
// over with `close` set is closed exactly once.
bool finish(SDL_RWops *dst, bool close, bool result) {
    if (close && dst)
        SDL_RWclose(dst);
    return result;
}

} // namespace

bool save_screenshot_pcx(SDL_Surface *surface, SDL_RWops *dst, bool close) {
    std::cout << "Taking screenshot..." << std::flush;
    // Nothing to write, or nowhere to write it: not a success.
    if (!surface || !dst)
        return finish(dst, close, false);

    SDL_PixelFormat *fmt = surface->format;
    SDL_Surface *picture = surface;
    SDL_Surface *copy = nullptr;
    if (fmt->palette) {
        // The encoder takes one palette index from each byte, which holds only at 8 bits per
        // pixel.
        if (fmt->BitsPerPixel != 8) {
            std::cout << static_cast<int>(fmt->BitsPerPixel) << "bpp PCX files not supported"
                      << std::endl;
            return finish(dst, close, false);
        }
    } else if (fmt->BitsPerPixel != 24 || fmt->Rmask != 0xff0000 || fmt->Gmask != 0xff00 ||
               fmt->Bmask != 0xff) {
        copy = SDL_CreateRGBSurface(SDL_SWSURFACE, surface->w, surface->h, 24, 0xff0000, 0xff00,
                                    0xff, 0);
        SDL_Rect from = {0, 0, static_cast<Uint16>(surface->w), static_cast<Uint16>(surface->h)};
        SDL_Rect to = from;
        // SDL_LowerBlit does no clipping of its own, so both rectangles span the whole surface.
        if (!copy || SDL_LowerBlit(surface, &from, copy, &to) < 0) {
            if (copy)
                SDL_FreeSurface(copy);
            std::cout << "Couldn't convert image to 24 bpp for screenshot" << std::flush;
            return finish(dst, close, false);
        }
        picture = copy;
    }

    if (SDL_LockSurface(picture) < 0) {
        if (copy)
            SDL_FreeSurface(copy);
        return finish(dst, close, false);
    }
    const int width = picture->w;
    const int height = picture->h;
    const int pitch = picture->pitch;
    // Fetched after the lock, since a surface's pixel pointer need only be valid while it is
    // locked.
    const Uint8 *pixels = static_cast<const Uint8 *>(picture->pixels);
    const bool paletted = picture->format->palette != nullptr;

    std::vector<Uint8> out;
    write_header(out, width, height, paletted ? 1 : 3);
    for (int row = 0; row < height; ++row) {
        // Rows are found by pitch, not width, because a surface may pad them.
        const Uint8 *line = pixels + row * pitch;
        if (paletted) {
            encode(out, line, width, 1);
        } else {
            // Little-endian 24-bit pixels: byte 2 red, 1 green, 0 blue.
            encode(out, line + 2, width, 3);
            encode(out, line + 1, width, 3);
            encode(out, line, width, 3);
        }
    }
    if (paletted) {
        put_byte(out, 12);
        const SDL_Palette *pal = picture->format->palette;
        const int ncolors = pal->ncolors < 256 ? pal->ncolors : 256;
        for (int i = 0; i < ncolors; ++i) {
            put_byte(out, pal->colors[i].r);
            put_byte(out, pal->colors[i].g);
            put_byte(out, pal->colors[i].b);
        }
        // The table has 256 entries whatever the surface holds: 16 colours fill 48 bytes and zeros
        // the remaining 720.
        out.resize(out.size() + 3 * (256 - ncolors), 0);
    }
    SDL_UnlockSurface(picture);
    if (copy)
        SDL_FreeSurface(copy);

    // A stream that takes less than the whole picture has not written it.
    const int written = SDL_RWwrite(dst, out.data(), 1, static_cast<int>(out.size()));
    if (written != static_cast<int>(out.size())) {
        std::cout << std::endl;
        return finish(dst, close, false);
    }
    std::cout << "Done!" << std::endl;
    return finish(dst, close, true);
}
