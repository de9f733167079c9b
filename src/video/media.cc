/*
 * Wraps the SDL calls behind start-up and shutdown. A joystick handle and an up flag are the
 * shared state: a successful start sets the flag, shutdown clears both, and the quit query answers
 * false without asking SDL while the flag is down.
 */
#include "video/media.h"

#include <SDL.h>

namespace {

SDL_Joystick *joystick = nullptr;
bool up = false;

} // namespace

bool media_init(std::string &error) {
    // No timer subsystem: nothing registers timer callbacks, SDL_GetTicks and
    // SDL_Delay work without it, and its thread would wake every millisecond.
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) {
        error = SDL_GetError();
        return false;
    }
    up = true;
    return true;
}

void media_quit() {
    // The handle is closed only while its subsystem runs, and before SDL_Quit ends that. Clearing
    // it lets a later open start afresh.
    if (joystick && SDL_WasInit(SDL_INIT_JOYSTICK))
        SDL_JoystickClose(joystick);
    joystick = nullptr;
    SDL_Quit();
    up = false;
}

bool media_is_up() {
    return up;
}

void media_set_key_repeat(int delay, int interval) {
    SDL_EnableKeyRepeat(delay, interval);
}

void media_show_system_cursor(bool show) {
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void *media_open_joystick() {
    if (!joystick && SDL_NumJoysticks() > 0)
        joystick = SDL_JoystickOpen(0);
    return joystick;
}

void media_set_window_icon(const unsigned char *pixels, const unsigned char *palette) {
    // The surface borrows the caller's pixels, so freeing it leaves them intact.
    SDL_Surface *icon =
        SDL_CreateRGBSurfaceFrom(const_cast<unsigned char *>(pixels), 32, 32, 8, 32, 0, 0, 0, 0);
    if (!icon)
        return;
    SDL_Color colors[256];
    for (int i = 0; i < 256; ++i)
        colors[i] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2], 0};
    SDL_SetColors(icon, colors, 0, 256);
    // Must precede SDL_WM_SetIcon, which derives the transparency from the colour key when given
    // no mask.
    SDL_SetColorKey(icon, SDL_SRCCOLORKEY, 0);
    SDL_WM_SetIcon(icon, nullptr);
    SDL_FreeSurface(icon);
}

void media_clear_event_filter() {
    SDL_SetEventFilter(nullptr);
}

bool media_quit_requested() {
    if (!up)
        return false;
    SDL_Event ev;
    return SDL_PeepEvents(&ev, 1, SDL_PEEKEVENT, SDL_QUITMASK) > 0;
}
