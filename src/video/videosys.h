// The few SDL video calls that the video window makes, behind one
// interface: the window works over SDL itself by default, and tests put a
// stand-in here to refuse modes or hand out off-screen surfaces.
#pragma once

#include <SDL.h>

class Video_system {
public:
    virtual ~Video_system() = default;

    // SDL_SetVideoMode: the display surface, or null.
    virtual SDL_Surface *set_video_mode(int w, int h, int bpp, Uint32 flags) = 0;
    // SDL_VideoModeOK: nonzero when a mode of that depth can be set.
    virtual int video_mode_ok(int w, int h, int bpp, Uint32 flags) = 0;
    // Bits per pixel of the current display format (SDL_GetVideoInfo).
    virtual int display_bpp() = 0;
    // SDL_CreateRGBSurface: a software surface without masks.
    virtual SDL_Surface *create_surface(int w, int h, int bpp) = 0;
    virtual void free_surface(SDL_Surface *surface) = 0;
    virtual void update_rect(SDL_Surface *surface, int x, int y, int w, int h) = 0;
    virtual void set_colors(SDL_Surface *surface, SDL_Color *colors, int first, int count) = 0;
    virtual void set_caption(const char *title) = 0;
    virtual const char *get_error() = 0;

    // The system in use: SDL unless a stand-in was installed.
    static Video_system &get();
    // Installs a stand-in (the caller keeps it alive); null goes back to SDL.
    static void install(Video_system *system);
    // The implementation over SDL.
    static Video_system &sdl();
};
