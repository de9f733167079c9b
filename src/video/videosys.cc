#include "video/videosys.h"

#include <cstring>

namespace {

class Sdl_video_system : public Video_system {
public:
    SDL_Surface *set_video_mode(int w, int h, int bpp, Uint32 flags) override {
        if (!ensure_video())
            return nullptr;
        // The dummy display has no palette hardware: asked for one, SDL keeps
        // a shadow of the screen and copies it whole on every update and every
        // colour change, to a screen no one sees.
        if (headless())
            flags &= ~static_cast<Uint32>(SDL_HWPALETTE);
        return SDL_SetVideoMode(w, h, bpp, flags);
    }
    int video_mode_ok(int w, int h, int bpp, Uint32 flags) override {
        if (!ensure_video())
            return 0;
        return SDL_VideoModeOK(w, h, bpp, flags);
    }
    int display_bpp() override {
        if (!ensure_video())
            return 0;
        const SDL_VideoInfo *info = SDL_GetVideoInfo();
        return info && info->vfmt ? info->vfmt->BitsPerPixel : 0;
    }
    SDL_Surface *create_surface(int w, int h, int bpp) override {
        return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, bpp, 0, 0, 0, 0);
    }
    void free_surface(SDL_Surface *surface) override { SDL_FreeSurface(surface); }
    void update_rect(SDL_Surface *surface, int x, int y, int w, int h) override {
        SDL_UpdateRect(surface, x, y, w, h);
    }
    void set_colors(SDL_Surface *surface, SDL_Color *colors, int first, int count) override {
        SDL_SetColors(surface, colors, first, count);
    }
    void set_caption(const char *title) override { SDL_WM_SetCaption(title, nullptr); }
    const char *get_error() override { return SDL_GetError(); }

private:
    static bool headless() {
        char name[16] = {};
        return SDL_VideoDriverName(name, sizeof(name)) && std::strcmp(name, "dummy") == 0;
    }
    // The mode queries need the video subsystem; SDL_SetVideoMode would start
    // it on its own, SDL_VideoModeOK would not.
    static bool ensure_video() {
        return SDL_WasInit(SDL_INIT_VIDEO) || SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
};

Video_system *installed = nullptr;

} // namespace

Video_system &Video_system::sdl() {
    static Sdl_video_system system;
    return system;
}

Video_system &Video_system::get() {
    return installed ? *installed : sdl();
}

void Video_system::install(Video_system *system) {
    installed = system;
}
