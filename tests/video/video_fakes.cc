/*
 * Backs the video tests with plain SDL software surfaces and an in-memory output stream. Mode and
 * surface requests pass through refusal switches first, and every surface handed out is then held
 * in exactly one place: as the current display, among the former displays or among the off-screen
 * ones. Freeing and destruction both rely on that split, so no surface is released twice. The
 * stream callbacks reach their sink through the pointer that open() stores in the SDL_RWops.
 */
#include "video/video_fakes.h"

#include <algorithm>

Fake_video_system::Fake_video_system() {
    Video_system::install(this);
}

Fake_video_system::~Fake_video_system() {
    Video_system::install(nullptr);
    if (current)
        SDL_FreeSurface(current);
    for (SDL_Surface *s : old_displays)
        SDL_FreeSurface(s);
    for (SDL_Surface *s : live)
        SDL_FreeSurface(s);
}

SDL_Surface *Fake_video_system::set_video_mode(int w, int h, int bpp, Uint32 flags) {
    // Recorded before any refusal, so failed attempts show up in the list too.
    modes.push_back({w, h, bpp, flags});
    if (refuse_modes || w == refuse_mode_w)
        return nullptr;
    // Masks left at zero, as for 8 bits, let SDL choose its default layout for the depth.
    Uint32 r = 0, g = 0, b = 0;
    if (bpp == 16) {
        r = rmask16;
        g = gmask16;
        b = bmask16;
    } else if (bpp == 32 || bpp == 24) {
        r = 0xff0000;
        g = 0xff00;
        b = 0xff;
    }
    SDL_Surface *s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, bpp, r, g, b, 0);
    if (!s)
        return nullptr;
    s->flags |= flags & SDL_FULLSCREEN;
    // Like SDL, a new mode ends the old display surface's life.
    if (current)
        old_displays.push_back(current);
    // Reached only on success: a refused or failed mode leaves the previous display current.
    current = s;
    return s;
}

int Fake_video_system::video_mode_ok(int w, int h, int bpp, Uint32 flags) {
    mode_queries.push_back({w, h, bpp, flags});
    if (refuse_mode_ok)
        return 0;
    if (bpp == 32)
        return accept32 ? 32 : 0;
    if (bpp == 16)
        return accept16 ? 16 : 0;
    return accept_any_mode_ok ? bpp : 0;
}

SDL_Surface *Fake_video_system::create_surface(int w, int h, int bpp) {
    if (refuse_surfaces)
        return nullptr;
    SDL_Surface *s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, bpp, 0, 0, 0, 0);
    if (s)
        live.push_back(s);
    return s;
}

void Fake_video_system::free_surface(SDL_Surface *surface) {
    // Freeing the display does nothing, as with SDL.
    if (!surface || surface == current)
        return;
    // A former display stays allocated until the destructor, so pointers still held to it remain
    // valid.
    if (std::find(old_displays.begin(), old_displays.end(), surface) != old_displays.end())
        return;
    auto it = std::find(live.begin(), live.end(), surface);
    if (it == live.end())
        return;
    live.erase(it);
    SDL_FreeSurface(surface);
}

void Fake_video_system::update_rect(SDL_Surface *surface, int x, int y, int w, int h) {
    updates.push_back({surface, x, y, w, h});
}

void Fake_video_system::set_colors(SDL_Surface *surface, SDL_Color *colors, int first, int count) {
    ++set_colors_calls;
    SDL_SetColors(surface, colors, first, count);
}

namespace {

int sink_write(SDL_RWops *ctx, const void *ptr, int size, int num) {
    Memory_sink *sink = static_cast<Memory_sink *>(ctx->hidden.unknown.data1);
    const size_t want = static_cast<size_t>(size) * num;
    // The comparison keeps the unsigned subtraction from wrapping when the limit was lowered below
    // what is already stored.
    const size_t room = sink->limit > sink->bytes.size() ? sink->limit - sink->bytes.size() : 0;
    const size_t n = std::min(want, room);
    const Uint8 *p = static_cast<const Uint8 *>(ptr);
    sink->bytes.insert(sink->bytes.end(), p, p + n);
    // Counts whole items only: with room for 10 bytes, 3 items of 4 store 10 bytes and return 2.
    return size ? static_cast<int>(n / size) : 0;
}

int sink_seek(SDL_RWops *ctx, int offset, int whence) {
    Memory_sink *sink = static_cast<Memory_sink *>(ctx->hidden.unknown.data1);
    // Ignores the offset and never moves: the position is the end of the data, which suits
    // append-only writing.
    return static_cast<int>(sink->bytes.size());
}

int sink_read(SDL_RWops *, void *, int, int) {
    return 0;
}

int sink_close(SDL_RWops *ctx) {
    Memory_sink *sink = static_cast<Memory_sink *>(ctx->hidden.unknown.data1);
    ++sink->closes;
    SDL_FreeRW(ctx);
    return 0;
}

} // namespace

// The stream keeps a bare pointer to this sink, so the sink must stay in place until the stream is
// closed.
SDL_RWops *Memory_sink::open() {
    SDL_RWops *rw = SDL_AllocRW();
    rw->hidden.unknown.data1 = this;
    rw->write = sink_write;
    rw->seek = sink_seek;
    rw->read = sink_read;
    rw->close = sink_close;
    return rw;
}
