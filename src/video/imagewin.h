// The video window: opens the display, owns the screen's 8-bit image buffer
// into which the whole game draws, and brings it to the display directly or
// through a scaler. Image_window8 adds the displayed palette with gamma,
// colour rotation and the saved-game thumbnail.
#pragma once

#include <cstdio>

#include <SDL.h>

#include <memory>
#include <string>

#include "video/gamma.h"
#include "video/ibuf8.h"

class Image_window {
public:
    // A show routine: brings a rectangle of the buffer (buffer pixels) to the
    // display through a scaler.
    using scalefun = void (Image_window::*)(int x, int y, int w, int h);

    enum scaler_t {
        point = 0,
        interlaced = 1,
        bilinear = 2,
        BilinearPlus = 3,
        SaI = 4,
        SuperEagle = 5,
        Super2xSaI = 6,
        Scale2x = 7,
        OpenGL = 8,
        NumScalers = 9
    };

    virtual ~Image_window();
    Image_window(const Image_window &) = delete;
    Image_window &operator=(const Image_window &) = delete;

    // `rgbs` is 768 bytes of components 0..maxval.
    virtual void set_palette(const unsigned char *rgbs, int maxval, int brightness = 100) {}
    virtual void rotate_colors(int first, int num, int upd) {}
    virtual void fill_translucent8(unsigned char val, int srcw, int srch, int destx, int desty,
                                   const Xform_palette &xform);

    // Makes the display for a w x h buffer at the current scale and scaler;
    // throws quarn_exception when not even the unscaled mode can be set.
    void set_video_mode(int w, int h);
    // Makes a scaled mode when scale and scaler call for one.
    bool create_scaled_surface(int w, int h, Uint32 flags);
    void free_surfaces();

    // Brings the whole buffer, or one rectangle of it, to the display.
    void show();
    void show_rect(int x, int y, int w, int h);

    // A new buffer of the screen's kind.
    std::unique_ptr<Image_buffer> create_buffer(int w, int h);
    // Writes the unscaled picture as PCX to `dst` and closes it; false when
    // there is no display.
    bool screenshot(SDL_RWops *dst);
    // The same into an open file, which stays open; false when the picture
    // could not be written whole (the file is flushed).
    bool screenshot(std::FILE *out);
    void set_title(const char *title);
    void toggle_fullscreen();
    void change_size(int w, int h, int newscale, int newscaler);

    // The scaler numbered by a name, compared without regard to case; -1 for
    // "OpenGL" and unknown names.
    static int scaler_index_for_name(const char *name);
    static int scaler_index_for_name(const std::string &name) {
        return scaler_index_for_name(name.c_str());
    }
    // The name of scaler n, or null.
    static const char *get_scaler_name(int n);

    Image_buffer *get_ibuf() const { return ibuf.get(); }
    int get_width() const { return ibuf->get_width(); }
    int get_height() const { return ibuf->get_height(); }
    int get_scale() const { return scale; }
    int get_scaler() const { return scaler; }
    bool is_fullscreen() const { return fullscreen; }
    bool get_uses_palette() const { return uses_palette; }
    // A true-colour display whose colours changed since the last whole
    // show: only another whole show brings them everywhere.
    bool get_colours_pending() const { return colours_pending; }
    bool ready() const { return ibuf->get_bits() != nullptr; }
    SDL_Surface *get_surface() const { return surface; }
    SDL_Surface *get_scaled_surface() const { return scaled_surface; }
    SDL_Surface *get_draw_surface() const { return draw_surface; }
    scalefun get_show_scaled() const { return show_scaled; }

    // The show routines, one per scaler and display format.
    void show_scaled_point(int x, int y, int w, int h);
    void show_scaled_interlace(int x, int y, int w, int h);
    void show_scale2x(int x, int y, int w, int h);
    void show_scaled8to565_bilinear(int x, int y, int w, int h);
    void show_scaled8to555_bilinear(int x, int y, int w, int h);
    void show_scaled8to16_bilinear(int x, int y, int w, int h);
    void show_scaled8to32_bilinear(int x, int y, int w, int h);
    void show_scaled8to565_BilinearPlus(int x, int y, int w, int h);
    void show_scaled8to555_BilinearPlus(int x, int y, int w, int h);
    void show_scaled8to16_BilinearPlus(int x, int y, int w, int h);
    void show_scaled8to32_BilinearPlus(int x, int y, int w, int h);
    void show_scaled8to565_2xSaI(int x, int y, int w, int h);
    void show_scaled8to555_2xSaI(int x, int y, int w, int h);
    void show_scaled8to16_2xSaI(int x, int y, int w, int h);
    void show_scaled8to32_2xSaI(int x, int y, int w, int h);
    void show_scaled8to565_SuperEagle(int x, int y, int w, int h);
    void show_scaled8to555_SuperEagle(int x, int y, int w, int h);
    void show_scaled8to16_SuperEagle(int x, int y, int w, int h);
    void show_scaled8to32_SuperEagle(int x, int y, int w, int h);
    void show_scaled8to565_Super2xSaI(int x, int y, int w, int h);
    void show_scaled8to555_Super2xSaI(int x, int y, int w, int h);
    void show_scaled8to16_Super2xSaI(int x, int y, int w, int h);
    void show_scaled8to32_Super2xSaI(int x, int y, int w, int h);

protected:
    // `ib` has no pixels yet; the derived constructor then calls
    // set_video_mode.
    Image_window(std::unique_ptr<Image_buffer> ib, int scl, bool fs, int sclr);
    // Gives the buffer a new size (its pixels are attached afterwards).
    virtual void resize_buffer(int w, int h) = 0;

    std::unique_ptr<Image_buffer> ibuf;
    int scale;
    int scaler;
    bool uses_palette = true;
    bool fullscreen;
    SDL_Surface *surface = nullptr;
    SDL_Surface *scaled_surface = nullptr;
    SDL_Surface *draw_surface = nullptr;
    scalefun show_scaled = nullptr;
    bool colours_pending = false;

private:
    // The true-colour routines share one body: widen by the filter's reach,
    // cut, convert through the display's palette, update.
    template <class Manip, class Fn>
    void show_true_colour(Fn fn, int margin_x, int margin_y, int x, int y, int w, int h);
    // Chooses the true-colour routine for the scaler and display format.
    scalefun true_colour_routine(const SDL_PixelFormat *fmt) const;
};

class Image_window8 : public Image_window {
public:
    Image_window8(int w, int h, int scl = 1, bool fs = false, int sclr = point);
    ~Image_window8() override;

    Image_buffer8 *get_ib8() const { return ibuf8; }

    void set_palette(const unsigned char *rgbs, int maxval, int brightness = 100) override;
    // Moves colours first..first+num-1 up one place, the last becoming the
    // first; with `upd` all 256 are sent to the display again.
    void rotate_colors(int first, int num, int upd) override;
    // The colours as last sent to the display: 256 red, green, blue triples.
    const unsigned char *get_colours() const { return colours; }

    static void get_gamma(float &r, float &g, float &b);
    static void set_gamma(float r, float g, float b);

    // A new 96 x 60 block of palette indices, the centre of the buffer
    // shrunk by three; null without a
    // display or when the buffer is smaller than the 288 x 180 it samples.
    std::unique_ptr<unsigned char[]> thumbnail_screenshot();

    static const int thumb_w = 96;
    static const int thumb_h = 60;

protected:
    void resize_buffer(int w, int h) override;

private:
    // Sends all 256 entries of `colours` to the display.
    void send_colours();

    unsigned char colours[768] = {};
    // Component value -> level before gamma, for the maximum and brightness
    // last used (none yet).
    unsigned char levels[256] = {};
    unsigned long level_max = 0, level_bright = ~0ul;
    Image_buffer8 *ibuf8;

    static Gamma_table GammaRed;
    static Gamma_table GammaGreen;
    static Gamma_table GammaBlue;
};
