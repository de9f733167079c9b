// Image_window: video modes, showing, full screen, resizing, screenshots.
#include "video/imagewin.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <string>
#include <utility>

#include "files/exceptions.h"
#include "video/pcx.h"
#include "video/videosys.h"

namespace {

// Indexed by scaler_t, so the order must follow the enum and the length must match NumScalers:
// entry 5 is SuperEagle in both. A new scaler needs its name at the same position.
const char *const scaler_names[] = {"Point",      "Interlaced", "Bilinear", "BilinearPlus", "2xSaI",
                                    "SuperEagle", "Super2xSaI", "Scale2X",  "OpenGL"};

// The cast to unsigned char matters: toupper is undefined for negative values other than EOF,
// which a plain char above 127 may give.
std::string upper(const char *s) {
    std::string out;
    for (; *s; ++s)
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(*s)));
    return out;
}

} // namespace

// Opens no display: resize_buffer, which set_video_mode calls, is pure virtual and can't be
// reached until the derived part exists.
Image_window::Image_window(std::unique_ptr<Image_buffer> ib, int scl, bool fs, int sclr)
    : ibuf(std::move(ib)), scale(scl), scaler(sclr), fullscreen(fs) {}

// Members are destroyed after this body, so ibuf is still there when free_surfaces detaches its
// pixels.
Image_window::~Image_window() {
    free_surfaces();
}

void Image_window::fill_translucent8(unsigned char val, int srcw, int srch, int destx, int desty,
                                     const Xform_palette &xform) {
    ibuf->fill_translucent8(val, srcw, srch, destx, desty, xform);
}

int Image_window::scaler_index_for_name(const char *name) {
    if (!name)
        return -1;
    const std::string wanted = upper(name);
    for (int i = 0; i < OpenGL; ++i)
        if (wanted == upper(scaler_names[i]))
            return i;
    return -1;
}

const char *Image_window::get_scaler_name(int n) {
    return n >= 0 && n < NumScalers ? scaler_names[n] : nullptr;
}

// Overwrites the surface pointers without releasing them, so a window that already has a display
// must go through free_surfaces first, as toggle_fullscreen and change_size do. Whatever the mode,
// draw_surface ends up as the unscaled surface whose memory the buffer draws into.
void Image_window::set_video_mode(int w, int h) {
    Uint32 flags = SDL_HWPALETTE;
    if (fullscreen)
        flags |= SDL_FULLSCREEN;
    resize_buffer(w, h);
    show_scaled = nullptr;
    surface = scaled_surface = draw_surface = nullptr;
    uses_palette = true;

    if (!create_scaled_surface(w, h, flags)) {
        Video_system &video = Video_system::get();
        const int depth = ibuf->get_depth();
        // Reached for scale 1 and whenever a scaled mode could not be made. One surface then
        // serves for drawing and display, and scale is set to 1 to match, while scaler keeps the
        // requested value.
        surface = draw_surface = video.set_video_mode(w, h, depth, flags);
        scale = 1;
        if (!surface) {
            // The caller decides what becomes of the program.
            const char *err = video.get_error();
            throw quarn_exception("Couldn't set video mode (" + std::to_string(w) + ", " +
                                  std::to_string(h) + ") at " + std::to_string(depth) +
                                  " bpp depth: " + (err ? err : ""));
        }
    }
    // SDL gives the pitch in bytes, but the buffer counts its line width in pixels. The pitch may
    // include padding, so it can exceed w: an 8-bit row of 325 pixels with a pitch of 328 gives a
    // line width of 328.
    ibuf->set_bits(static_cast<unsigned char *>(draw_surface->pixels),
                   draw_surface->pitch / ibuf->get_pixel_size());
}

// On false all three surface pointers are null, and set_video_mode falls back to an unscaled
// display. The filters bilinear to Super2xSaI apply only at scale 2; at scale 3, SuperEagle falls
// through to the 8-bit branch and is shown by show_scaled_point.
bool Image_window::create_scaled_surface(int w, int h, Uint32 flags) {
    Video_system &video = Video_system::get();
    if (scaler == OpenGL) {
        std::cerr << "OpenGL not supported" << std::endl;
        return false;
    }
    const int depth = ibuf->get_depth();
    // A mode half made is undone whole: the off-screen surface, then the
    // display.
    auto give_up = [&](const char *message) {
        std::cout << message << std::endl;
        // The display is whichever surface isn't drawn into. If the true-colour mode fails at its
        // off-screen surface, surface and draw_surface are both null, hence equal, and
        // scaled_surface is the display; in the 8-bit mode they differ and surface is.
        SDL_Surface *display = surface == draw_surface ? scaled_surface : surface;
        if (draw_surface)
            video.free_surface(draw_surface);
        if (display)
            video.free_surface(display);
        surface = scaled_surface = draw_surface = nullptr;
        return false;
    };
    if (scale == 2 && scaler >= bilinear && scaler <= Super2xSaI) {
        int hwdepth;
        if (video.video_mode_ok(w, h, 32, flags))
            hwdepth = 32;
        else if (video.video_mode_ok(w, h, 16, flags))
            hwdepth = 16;
        else
            hwdepth = video.display_bpp();
        if ((hwdepth != 16 && hwdepth != 32) || depth != 8) {
            std::cout << "Doubling from " << depth << "bits to " << hwdepth << " not yet supported."
                      << std::endl;
            return false;
        }
        // In this mode scaled_surface is the display, and surface and draw_surface share the 8-bit
        // off-screen picture.
        scaled_surface = video.set_video_mode(2 * w, 2 * h, hwdepth, flags);
        if (scaled_surface)
            surface = draw_surface = video.create_surface(w, h, 8);
        if (!scaled_surface || !surface)
            return give_up("Couldn't create scaled surface");
        // Chosen from the format of the surface obtained, not from hwdepth, since the 16-bit
        // layouts differ in their masks.
        show_scaled = true_colour_routine(scaled_surface->format);
        // Tells set_palette that new colours need a whole show before they appear everywhere.
        uses_palette = false;
        return true;
    }
    // The roles are swapped here: surface is the display, and scaled_surface is the off-screen
    // picture.
    if (scale > 1) {
        surface = video.set_video_mode(w * scale, h * scale, depth, flags);
        if (surface)
            scaled_surface = draw_surface = video.create_surface(w, h, 8);
        if (!surface || !scaled_surface)
            return give_up("Couldn't create 8bit scaled surface");
        if (scaler == interlaced)
            show_scaled = &Image_window::show_scaled_interlace;
        else if (scale == 2 && scaler == Scale2x)
            show_scaled = &Image_window::show_scale2x;
        else
            show_scaled = &Image_window::show_scaled_point;
        return true;
    }
    return false;
}

Image_window::scalefun Image_window::true_colour_routine(const SDL_PixelFormat *fmt) const {
    // Rows: bilinear .. Super2xSaI; columns: 565, 555, other 16-bit, 32-bit.
    static const scalefun routines[5][4] = {
        {&Image_window::show_scaled8to565_bilinear, &Image_window::show_scaled8to555_bilinear,
         &Image_window::show_scaled8to16_bilinear, &Image_window::show_scaled8to32_bilinear},
        {&Image_window::show_scaled8to565_BilinearPlus,
         &Image_window::show_scaled8to555_BilinearPlus,
         &Image_window::show_scaled8to16_BilinearPlus,
         &Image_window::show_scaled8to32_BilinearPlus},
        {&Image_window::show_scaled8to565_2xSaI, &Image_window::show_scaled8to555_2xSaI,
         &Image_window::show_scaled8to16_2xSaI, &Image_window::show_scaled8to32_2xSaI},
        {&Image_window::show_scaled8to565_SuperEagle, &Image_window::show_scaled8to555_SuperEagle,
         &Image_window::show_scaled8to16_SuperEagle, &Image_window::show_scaled8to32_SuperEagle},
        {&Image_window::show_scaled8to565_Super2xSaI, &Image_window::show_scaled8to555_Super2xSaI,
         &Image_window::show_scaled8to16_Super2xSaI, &Image_window::show_scaled8to32_Super2xSaI}};
    int column;
    // The masks are compared only when the depth isn't 32. 0x7c00, 0x3e0 and 0x1f are five bits
    // each, the 555 column; the same layout with red and blue exchanged matches neither test and
    // takes the general 16-bit column.
    if (fmt->BitsPerPixel == 32)
        column = 3;
    else if (fmt->Rmask == 0xf800 && fmt->Gmask == 0x7e0 && fmt->Bmask == 0x1f)
        column = 0;
    else if (fmt->Rmask == 0x7c00 && fmt->Gmask == 0x3e0 && fmt->Bmask == 0x1f)
        column = 1;
    else
        column = 2;
    // Requires scaler to be within bilinear..Super2xSaI, which the caller has tested; SuperEagle,
    // 5, gives row 5 - 2 = 3.
    return routines[scaler - bilinear][column];
}

void Image_window::free_surfaces() {
    Video_system &video = Video_system::get();
    if (surface) {
        // A second display surface (true-colour mode) goes too; the 8-bit
        // off-screen surface of the 8-bit scaled mode is `scaled_surface`.
        if (scaled_surface && scaled_surface != surface)
            video.free_surface(scaled_surface);
        video.free_surface(surface);
        // The buffer's pixels belonged to the surface just freed. With null bits ready() is false,
        // so show and show_rect do nothing until a new mode is set.
        ibuf->set_bits(nullptr, ibuf->get_width());
    }
    surface = scaled_surface = draw_surface = nullptr;
    show_scaled = nullptr;
}

void Image_window::show() {
    if (!ready())
        return;
    colours_pending = false;
    if (show_scaled) {
        (this->*show_scaled)(0, 0, ibuf->get_width(), ibuf->get_height());
    } else {
        const int w = std::min(ibuf->get_width(), static_cast<int>(surface->w));
        const int h = std::min(ibuf->get_height(), static_cast<int>(surface->h));
        if (w > 0 && h > 0)
            Video_system::get().update_rect(surface, 0, 0, w, h);
    }
}

// Leaves colours_pending as it is, because the rest of the display may still have the old colours.
void Image_window::show_rect(int x, int y, int w, int h) {
    if (!ready())
        return;
    // Placeholders: clip also adjusts a source position, which isn't needed here. It cuts x, y, w
    // and h in place.
    int srcx = 0, srcy = 0;
    if (!ibuf->clip(srcx, srcy, w, h, x, y))
        return;
    if (show_scaled) {
        (this->*show_scaled)(x, y, w, h);
        return;
    }
    // The clip rectangle lies inside the buffer; the display may not.
    w = std::min(w, static_cast<int>(surface->w) - x);
    // With y = 190, h = 20 and a display 200 high, 10 rows remain; y = 210 gives -10, which the
    // next test rejects.
    h = std::min(h, static_cast<int>(surface->h) - y);
    if (w > 0 && h > 0)
        Video_system::get().update_rect(surface, x, y, w, h);
}

std::unique_ptr<Image_buffer> Image_window::create_buffer(int w, int h) {
    return ibuf->create_another(w, h);
}

bool Image_window::screenshot(SDL_RWops *dst) {
    if (!surface)
        return false;
    return save_screenshot_pcx(draw_surface, dst, true);
}

bool Image_window::screenshot(std::FILE *out) {
    if (!surface || !out)
        return false;
    SDL_RWops *rw = SDL_RWFromFP(out, 0); // closing it leaves the file open
    if (!rw)
        return false;
    const bool ok = save_screenshot_pcx(draw_surface, rw, true);
    // The flush comes first so that it runs even after a failed save, and so that errors in
    // writing buffered data count too.
    return std::fflush(out) == 0 && !std::ferror(out) && ok;
}

void Image_window::set_title(const char *title) {
    Video_system::get().set_caption(title);
}

void Image_window::toggle_fullscreen() {
    if (!surface)
        return;
    Video_system &video = Video_system::get();
    SDL_Surface *display = (scaled_surface && surface == draw_surface) ? scaled_surface : surface;
    if (fullscreen)
        std::cout << "Switching to windowed mode." << std::endl;
    else
        std::cout << "Switching to fullscreen mode." << std::endl;
    const Uint32 flags =
        fullscreen ? (display->flags & ~SDL_FULLSCREEN) : (display->flags | SDL_FULLSCREEN);
    // Read now, because free_surfaces clears draw_surface. These are unscaled sizes;
    // set_video_mode applies the scale again.
    const int w = draw_surface->w;
    const int h = draw_surface->h;
    // A refused mode returns before anything is freed, so the present display stays in use.
    if (!video.video_mode_ok(w, h, display->format->BitsPerPixel, flags))
        return;
    free_surfaces();
    // Must precede set_video_mode, which takes its full-screen flag from this member.
    fullscreen = !fullscreen;
    set_video_mode(w, h);
}

void Image_window::change_size(int w, int h, int newscale, int newscaler) {
    // Without a surface the mode is made even when nothing differs, which lets a call retry after
    // a failure. After a fallback to scale 1, asking for scale 2 again also counts as a change.
    if (surface && w == ibuf->get_width() && h == ibuf->get_height() && newscale == scale &&
        newscaler == scaler)
        return;
    free_surfaces();
    scale = newscale;
    scaler = newscaler;
    set_video_mode(w, h);
}
