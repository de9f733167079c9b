// The input of the loops as one stream of events from one source. The
// desktop and the handheld read the media layer; tests install a scripted
// source. Key symbols, modifier masks and button numbers are the media
// layer's own.
#pragma once

#include <cstdint>
#include <deque>
#include <set>

struct Input_event {
    enum Type {
        focus_lost,
        focus_gained,
        mouse_focus_gained,
        mouse_focus_lost,
        key_down,
        key_up,
        motion,
        button_down, // mouse: 1 left, 2 middle, 3 right, 4 wheel up, 5 down
        button_up,
        joy_down, // handheld buttons 0 to 18
        joy_up,
        quit,
        other
    };
    Type type = other;
    int x = 0, y = 0; // window coordinates
    int button = 0;
    int key = 0; // key symbol
    int mod = 0; // modifier mask
    int unicode = 0;
};

// An event of a type at a window point, with a button number.
inline Input_event make_event(Input_event::Type type, int x = 0, int y = 0, int button = 0) {
    Input_event ev;
    ev.type = type;
    ev.x = x;
    ev.y = y;
    ev.button = button;
    return ev;
}

// Key symbols and modifier masks used by the loops.
enum {
    key_return = 13,
    key_escape = 27,
    key_kp1 = 257,
    key_kp2 = 258,
    key_kp3 = 259,
    key_kp4 = 260,
    key_kp6 = 262,
    key_kp7 = 263,
    key_kp8 = 264,
    key_kp9 = 265,
    key_kp_minus = 269,
    key_kp_plus = 270,
    key_kp_enter = 271,
    key_first_modifier = 300,
    key_last_modifier = 312,
    mod_lshift = 0x1,
    mod_shift = 0x3,
    mod_lctrl = 0x40,
    mod_ctrl = 0xc0,
    mod_lalt = 0x100,
    mod_alt = 0x300
};

// The handheld's buttons as its joystick driver numbers them.
enum Handheld_button {
    hb_up = 0,
    hb_up_left = 1,
    hb_left = 2,
    hb_down_left = 3,
    hb_down = 4,
    hb_down_right = 5,
    hb_right = 6,
    hb_up_right = 7,
    hb_start = 8,
    hb_select = 9,
    hb_l = 10,
    hb_r = 11,
    hb_a = 12,
    hb_b = 13,
    hb_y = 14,
    hb_x = 15,
    hb_vol_up = 16,
    hb_vol_down = 17,
    hb_click = 18
};

class Input_source {
public:
    virtual ~Input_source() = default;
    // Takes the next pending event; false when none is pending.
    virtual bool poll(Input_event &ev) = 0;
    // Queues an event made by the loops (touches, mapped buttons).
    virtual void push(const Input_event &ev) = 0;
    virtual void get_mouse(int &x, int &y) = 0;
    // Moves the system pointer; a motion event follows.
    virtual void warp_mouse(int x, int y) = 0;
    virtual bool mouse_held(int button) = 0;
    virtual bool joy_held(int button) = 0;
    virtual int get_mods() = 0;
    // Key presses carry their Unicode character while on (dialogs).
    virtual void set_unicode(bool) {}
};

// The source the loops read: the installed one, else the media layer's.
Input_source &input_source();
// Installs a source (null: back to the media layer's); not owned.
void set_input_source(Input_source *src);

// A source fed by a script of events, with held buttons set by hand.
class Scripted_input : public Input_source {
public:
    bool poll(Input_event &ev) override {
        if (events.empty())
            return false;
        ev = events.front();
        events.pop_front();
        if (ev.type == Input_event::motion) {
            mouse_x = ev.x;
            mouse_y = ev.y;
        }
        return true;
    }
    void push(const Input_event &ev) override { events.push_back(ev); }
    void get_mouse(int &x, int &y) override {
        x = mouse_x;
        y = mouse_y;
    }
    void warp_mouse(int x, int y) override {
        Input_event ev;
        ev.type = Input_event::motion;
        ev.x = x;
        ev.y = y;
        events.push_back(ev);
        warps++;
    }
    bool mouse_held(int button) override { return mouse_buttons.count(button) != 0; }
    bool joy_held(int button) override { return joy_buttons.count(button) != 0; }
    int get_mods() override { return mods; }

    // Appends a key press, or a button press or release at a point.
    void queue_key(int key, int mod = 0) {
        Input_event ev;
        ev.type = Input_event::key_down;
        ev.key = key;
        ev.mod = mod;
        events.push_back(ev);
    }
    void queue_button(Input_event::Type type, int button, int x = 0, int y = 0) {
        events.push_back(make_event(type, x, y, button));
    }

    std::deque<Input_event> events;
    std::set<int> mouse_buttons, joy_buttons;
    int mouse_x = 0, mouse_y = 0, mods = 0;
    int warps = 0;
};
