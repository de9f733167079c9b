// The show routines: each cuts its rectangle to the buffer and the display,
// converts it through its scaler and updates the enlarged rectangle.
#include "video/imagewin.h"
#include "video/scale.h"
#include "video/videosys.h"

namespace {

// Surfaces and buffer of a show; false when there is nothing to show to.
bool can_show(const Image_buffer *ibuf, const SDL_Surface *from, const SDL_Surface *to) {
    // The `from` surface only has to carry a palette; the pixels to convert come from the buffer.
    // Both surface pointers are tested before they are followed, so a null one simply gives false.
    return ibuf->get_bits() && from && to && to->pixels && from->format->palette;
}

// The 8-bit scalers of any factor onto the 8-bit display.
using Scale8 = void (*)(const uint8_t *src, int x, int y, int w, int h, int sline, int sheight,
                        uint8_t *dest, int dline, int factor);

// The point and interlace shows share this and differ only in the scaler they pass. The rectangle
// arrives by value, so clipping it here leaves the caller's numbers alone.
void show_scaled8(Scale8 fn, const Image_buffer *ibuf, const SDL_Surface *from,
                  SDL_Surface *surface, int f, int x, int y, int w, int h) {
    if (!can_show(ibuf, from, surface))
        return;
    // The rectangle is in unscaled buffer pixels while the surface size is in enlarged ones, hence
    // the factor. On false neither the scaler nor the update runs.
    if (!scale_clip_rect(x, y, w, h, 0, 0, ibuf->get_width(), ibuf->get_height(), surface->w,
                         surface->h, f))
        return;
    // The pitch is in bytes and so are the target pixels, so it serves as the line length
    // unchanged.
    fn(ibuf->get_bits(), x, y, w, h, ibuf->get_line_width(), ibuf->get_height(),
       static_cast<uint8_t *>(surface->pixels), surface->pitch, f);
    // At factor 3, x = 10 and w = 20 update 60 columns from column 30.
    Video_system::get().update_rect(surface, f * x, f * y, f * w, f * h);
}

} // namespace

void Image_window::show_scaled_point(int x, int y, int w, int h) {
    show_scaled8(&Scale_point, ibuf.get(), draw_surface, surface, scale, x, y, w, h);
}

void Image_window::show_scaled_interlace(int x, int y, int w, int h) {
    show_scaled8(&Scale_interlace, ibuf.get(), draw_surface, surface, scale, x, y, w, h);
}

void Image_window::show_scale2x(int x, int y, int w, int h) {
    if (!can_show(ibuf.get(), draw_surface, surface))
        return;
    // The factor is 2 here whatever `scale` holds; the clip and the update below must agree on it.
    if (!scale_clip_rect(x, y, w, h, 0, 0, ibuf->get_width(), ibuf->get_height(), surface->w,
                         surface->h, 2))
        return;
    Scale_2x(ibuf->get_bits(), x, y, w, h, ibuf->get_line_width(), ibuf->get_height(),
             static_cast<uint8_t *>(surface->pixels), surface->pitch);
    Video_system::get().update_rect(surface, 2 * x, 2 * y, 2 * w, 2 * h);
}

template <class Manip, class Fn>
void Image_window::show_true_colour(Fn fn, int margin_x, int margin_y, int x, int y, int w, int h) {
    using Pixel = typename Manip::Pixel;
    // Here `surface` supplies the palette and `scaled_surface` takes the pixels, unlike the 8-bit
    // shows, which draw into `surface`.
    if (!can_show(ibuf.get(), surface, scaled_surface))
        return;
    // The routine must match the display's pixel size, or rows would overrun.
    if (scaled_surface->format->BytesPerPixel != sizeof(Pixel))
        return;
    if (!scale_clip_rect(x, y, w, h, margin_x, margin_y, ibuf->get_width(), ibuf->get_height(),
                         scaled_surface->w, scaled_surface->h, 2))
        return;
    // Built anew for each show, so it works from the palette and pixel format of the moment.
    const Manip manip(surface->format->palette->colors, scaled_surface->format);
    // The scaler steps in whole pixels, so the byte pitch is divided: 2560 bytes of 4-byte pixels
    // make a line of 640.
    fn(ibuf->get_bits(), x, y, w, h, ibuf->get_line_width(), ibuf->get_height(),
       static_cast<Pixel *>(scaled_surface->pixels), scaled_surface->pitch / sizeof(Pixel), manip);
    Video_system::get().update_rect(scaled_surface, 2 * x, 2 * y, 2 * w, 2 * h);
}

#define QUARN_SHOW(name, manip, scaler, mx, my)                                                    \
    void Image_window::name(int x, int y, int w, int h) {                                          \
        show_true_colour<manip>(&scaler<manip>, mx, my, x, y, w, h);                               \
    }
// One line defines four members, one for each pixel format, with the suffix pasted onto their
// names.
#define QUARN_SHOW4(suffix, scaler, mx, my)                                                        \
    QUARN_SHOW(show_scaled8to565_##suffix, Manip_565, scaler, mx, my)                              \
    QUARN_SHOW(show_scaled8to555_##suffix, Manip_555, scaler, mx, my)                              \
    QUARN_SHOW(show_scaled8to16_##suffix, Manip_16, scaler, mx, my)                                \
    QUARN_SHOW(show_scaled8to32_##suffix, Manip_32, scaler, mx, my)

// Each widening covers exactly the neighbours its filter reads.
QUARN_SHOW4(bilinear, Scale_Bilinear, 1, 1)
QUARN_SHOW4(BilinearPlus, Scale_BilinearPlus, 1, 1)
QUARN_SHOW4(2xSaI, Scale_2xSaI, 2, 1)
QUARN_SHOW4(SuperEagle, Scale_SuperEagle, 2, 1)
QUARN_SHOW4(Super2xSaI, Scale_Super2xSaI, 2, 1)
