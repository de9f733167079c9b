// Stand-ins for the video tests: a video system that hands out off-screen
// surfaces and can refuse what a real display might refuse, and an SDL
// output stream that keeps what is written to it.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "video/videosys.h"

class Fake_video_system : public Video_system {
public:
    struct Mode {
        int w, h, bpp;
        Uint32 flags;
    };
    struct Update {
        SDL_Surface *surface;
        int x, y, w, h;
    };

    // Installs itself for the video window; uninstalls when destroyed.
    Fake_video_system();
    ~Fake_video_system() override;

    SDL_Surface *set_video_mode(int w, int h, int bpp, Uint32 flags) override;
    int video_mode_ok(int w, int h, int bpp, Uint32 flags) override;
    int display_bpp() override { return current_bpp; }
    SDL_Surface *create_surface(int w, int h, int bpp) override;
    void free_surface(SDL_Surface *surface) override;
    void update_rect(SDL_Surface *surface, int x, int y, int w, int h) override;
    void set_colors(SDL_Surface *surface, SDL_Color *colors, int first, int count) override;
    void set_caption(const char *title) override { caption = title ? title : ""; }
    const char *get_error() override { return "no display here"; }

    SDL_Surface *display() const { return current; }

    // What the display accepts and how it lays out 16-bit pixels.
    bool accept32 = true;
    bool accept16 = true;
    bool accept_any_mode_ok = true; // answer of video_mode_ok for other depths
    int current_bpp = 32;
    Uint32 rmask16 = 0xf800, gmask16 = 0x7e0, bmask16 = 0x1f;
    bool refuse_modes = false;    // every set_video_mode fails
    int refuse_mode_w = -1;       // set_video_mode of this width fails
    bool refuse_surfaces = false; // every create_surface fails
    bool refuse_mode_ok = false;  // video_mode_ok always refuses

    std::vector<Mode> modes;        // every set_video_mode asked for
    std::vector<Mode> mode_queries; // every video_mode_ok asked for
    std::vector<Update> updates;
    int set_colors_calls = 0;
    std::string caption;

private:
    SDL_Surface *current = nullptr;          // the display
    std::vector<SDL_Surface *> old_displays; // freed with the fake, as SDL would
    std::vector<SDL_Surface *> live;         // off-screen surfaces not yet freed
};

// An SDL output stream over a byte vector; counts its closes.
struct Memory_sink {
    std::vector<Uint8> bytes;
    int closes = 0;
    size_t limit = static_cast<size_t>(-1); // a full device beyond this
    // A new stream writing into this sink (freed by its close).
    SDL_RWops *open();
};
