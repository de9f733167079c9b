// Image_window8: the palette as displayed, gamma, colour rotation and the
// saved-game thumbnail.
#include <algorithm>
#include <memory>

#include "video/imagewin.h"
#include "video/videosys.h"

namespace {

// The screen's buffer: an ordinary 8-bit buffer whose size the window sets
// when it makes a mode.
class Screen_buffer8 : public Image_buffer8 {
public:
    Screen_buffer8(int w, int h) : Image_buffer8(w, h) {}
    void set_size(int w, int h) {
        width = w;
        height = h;
    }
};

} // namespace

Gamma_table Image_window8::GammaRed;
Gamma_table Image_window8::GammaGreen;
Gamma_table Image_window8::GammaBlue;

Image_window8::Image_window8(int w, int h, int scl, bool fs, int sclr)
    : Image_window(std::make_unique<Screen_buffer8>(w, h), scl, fs, sclr) {
    ibuf8 = static_cast<Image_buffer8 *>(ibuf.get());
    set_video_mode(w, h);
}

Image_window8::~Image_window8() = default;

void Image_window8::resize_buffer(int w, int h) {
    int cx, cy, cw, ch;
    ibuf8->get_clip(cx, cy, cw, ch);
    static_cast<Screen_buffer8 *>(ibuf8)->set_size(w, h);
    // The clip rectangle stays, but never reaches past a smaller buffer.
    ibuf8->set_clip(cx, cy, cw, ch);
}

void Image_window8::get_gamma(float &r, float &g, float &b) {
    r = GammaRed.get_gamma();
    g = GammaGreen.get_gamma();
    b = GammaBlue.get_gamma();
}

void Image_window8::set_gamma(float r, float g, float b) {
    GammaRed.set_gamma(r);
    GammaGreen.set_gamma(g);
    GammaBlue.set_gamma(b);
}

void Image_window8::set_palette(const unsigned char *rgbs, int maxval, int brightness) {
    if (!rgbs)
        return;
    // A maximum of 0 would divide by zero; a negative brightness means dark.
    const unsigned long max = maxval > 0 ? static_cast<unsigned long>(maxval) : 1;
    const unsigned long bright = brightness > 0 ? static_cast<unsigned long>(brightness) : 0;
    // Each component value's level, kept while the maximum and brightness
    // stay (a fade sends some thirty palettes with the same two).
    if (max != level_max || bright != level_bright) {
        for (unsigned v = 0; v < 256; ++v) {
            const unsigned long level = v * bright * 255 / (max * 100);
            levels[v] = static_cast<unsigned char>(level > 255 ? 255 : level);
        }
        level_max = max;
        level_bright = bright;
    }
    for (int i = 0; i < 768; i += 3) {
        colours[i] = GammaRed[levels[rgbs[i]]];
        colours[i + 1] = GammaGreen[levels[rgbs[i + 1]]];
        colours[i + 2] = GammaBlue[levels[rgbs[i + 2]]];
    }
    send_colours();
    if (!uses_palette)
        colours_pending = true;
}

void Image_window8::rotate_colors(int first, int num, int upd) {
    // A range outside the 256 colours would move bytes beyond the table.
    if (first < 0 || num <= 0 || first + num > 256)
        return;
    unsigned char *start = colours + 3 * first;
    std::rotate(start, start + 3 * (num - 1), start + 3 * num);
    if (upd)
        send_colours();
}

void Image_window8::send_colours() {
    SDL_Color cols[256];
    for (int i = 0; i < 256; ++i) {
        cols[i].r = colours[3 * i];
        cols[i].g = colours[3 * i + 1];
        cols[i].b = colours[3 * i + 2];
        cols[i].unused = 0;
    }
    Video_system &video = Video_system::get();
    if (surface)
        video.set_colors(surface, cols, 0, 256);
    if (draw_surface && draw_surface != surface)
        video.set_colors(draw_surface, cols, 0, 256);
}

std::unique_ptr<unsigned char[]> Image_window8::thumbnail_screenshot() {
    if (!surface || !ibuf8->get_bits())
        return nullptr;
    const int area_w = 3 * thumb_w;
    const int area_h = 3 * thumb_h;
    const int width = ibuf8->get_width();
    const int height = ibuf8->get_height();
    // A smaller buffer has no such area to sample.
    if (width < area_w || height < area_h)
        return nullptr;
    const int left = (width - area_w) / 2;
    const int top = (height - area_h) / 2;
    const int line = ibuf8->get_line_width();
    const unsigned char *pixels = ibuf8->get_bits();
    std::unique_ptr<unsigned char[]> thumb(new unsigned char[thumb_w * thumb_h]);
    for (int r = 0; r < thumb_h; ++r) {
        for (int c = 0; c < thumb_w; ++c) {
            unsigned sum[3] = {0, 0, 0};
            for (int dy = 0; dy < 3; ++dy) {
                const unsigned char *row = pixels + (top + 3 * r + dy) * line + left + 3 * c;
                for (int dx = 0; dx < 3; ++dx) {
                    const unsigned char *col = colours + 3 * row[dx];
                    sum[0] += col[0];
                    sum[1] += col[1];
                    sum[2] += col[2];
                }
            }
            const int red = sum[0] / 9, green = sum[1] / 9, blue = sum[2] / 9;
            int best = 0;
            long best_dist = -1;
            for (int i = 0; i < 224; ++i) {
                const unsigned char *col = colours + 3 * i;
                const long dr = col[0] - red, dg = col[1] - green, db = col[2] - blue;
                const long dist = dr * dr + dg * dg + db * db;
                if (best_dist < 0 || dist < best_dist) {
                    best_dist = dist;
                    best = i;
                }
            }
            thumb[r * thumb_w + c] = static_cast<unsigned char>(best);
        }
    }
    return thumb;
}
