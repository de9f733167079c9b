// The loops' input from the media layer.
#include <SDL.h>

#include "video/input.h"

namespace {

// Carries events both ways between the SDL queue and Input_event: poll() takes from the queue, and
// push() adds key and mouse button events that a later poll() can find. It has no data members;
// the queue, button and modifier states live in SDL.
class Sdl_input : public Input_source {
public:
    bool poll(Input_event &ev) override {
        SDL_Event e;
        // Before the video subsystem is up there is no event to report, and the order of the tests
        // keeps SDL_PollEvent from running then.
        if (!SDL_WasInit(SDL_INIT_VIDEO) || !SDL_PollEvent(&e))
            return false;
        // Clears what the previous event left, as the cases below fill in just their own fields: a
        // quit sets the type and nothing else.
        ev = Input_event();
        switch (e.type) {
            case SDL_ACTIVEEVENT:
                // state is a set of bits. When one event carries both focus bits, the input focus
                // wins and the mouse focus change is not reported.
                if (e.active.state & SDL_APPINPUTFOCUS)
                    ev.type = e.active.gain ? Input_event::focus_gained : Input_event::focus_lost;
                else if (e.active.state & SDL_APPMOUSEFOCUS)
                    ev.type = e.active.gain ? Input_event::mouse_focus_gained
                                            : Input_event::mouse_focus_lost;
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                ev.type = e.type == SDL_KEYDOWN ? Input_event::key_down : Input_event::key_up;
                ev.key = e.key.keysym.sym;
                ev.mod = e.key.keysym.mod;
                ev.unicode = e.key.keysym.unicode;
                break;
            case SDL_MOUSEMOTION:
                ev.type = Input_event::motion;
                ev.x = e.motion.x;
                ev.y = e.motion.y;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                ev.type = e.type == SDL_MOUSEBUTTONDOWN ? Input_event::button_down
                                                        : Input_event::button_up;
                ev.button = e.button.button;
                ev.x = e.button.x;
                ev.y = e.button.y;
                break;
            case SDL_JOYBUTTONDOWN:
            case SDL_JOYBUTTONUP:
                ev.type = e.type == SDL_JOYBUTTONDOWN ? Input_event::joy_down : Input_event::joy_up;
                ev.button = e.jbutton.button;
                break;
            case SDL_QUIT:
                ev.type = Input_event::quit;
                break;
            default:
                break;
        }
        // True also for an event with no translation, so a loop that drains the queue does not
        // stop early at it.
        return true;
    }
    void set_unicode(bool on) override {
        if (SDL_WasInit(SDL_INIT_VIDEO))
            SDL_EnableUNICODE(on ? 1 : 0);
    }
    void push(const Input_event &ev) override {
        // Starts from zero, so a pushed key event carries unicode 0, whatever ev.unicode says.
        SDL_Event e = {};
        switch (ev.type) {
            case Input_event::key_down:
            case Input_event::key_up:
                e.type = ev.type == Input_event::key_down ? SDL_KEYDOWN : SDL_KEYUP;
                e.key.state = ev.type == Input_event::key_down ? SDL_PRESSED : SDL_RELEASED;
                e.key.keysym.sym = static_cast<SDLKey>(ev.key);
                e.key.keysym.mod = static_cast<SDLMod>(ev.mod);
                break;
            case Input_event::button_down:
            case Input_event::button_up:
                e.type =
                    ev.type == Input_event::button_down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
                e.button.state = ev.type == Input_event::button_down ? SDL_PRESSED : SDL_RELEASED;
                e.button.button = static_cast<Uint8>(ev.button);
                e.button.x = static_cast<Uint16>(ev.x);
                e.button.y = static_cast<Uint16>(ev.y);
                break;
            default:
                return;
        }
        SDL_PushEvent(&e);
    }
    void get_mouse(int &x, int &y) override { SDL_GetMouseState(&x, &y); }
    void warp_mouse(int x, int y) override {
        SDL_WarpMouse(static_cast<Uint16>(x), static_cast<Uint16>(y));
    }
    bool mouse_held(int button) override {
        // SDL_BUTTON(n) is 1 << (n - 1), with buttons counted from 1: button 3 tests the value 4.
        return (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON(button)) != 0;
    }
    bool joy_held(int button) override {
        if (!SDL_WasInit(SDL_INIT_JOYSTICK) || SDL_NumJoysticks() < 1 || !SDL_JoystickOpened(0))
            return false;
        static SDL_Joystick *joy = SDL_JoystickOpen(0);
        return joy && SDL_JoystickGetButton(joy, button);
    }
    int get_mods() override { return SDL_GetModState(); }
};

Input_source *installed = nullptr;

} // namespace

Input_source &input_source() {
    static Sdl_input sdl;
    return installed ? *installed : sdl;
}

// Null brings the SDL source back. The pointer is not owned, so src must stay alive while it is
// installed.
void set_input_source(Input_source *src) {
    installed = src;
}
