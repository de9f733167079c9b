// The key binder turns key presses and releases into key actions. Its
// table and binding files come with the key actions; the loops only hand
// it every key event.
#pragma once

struct Input_event;

class Keybinder {
public:
    virtual ~Keybinder() = default;
    // Runs the action bound to the key event; false when none is bound.
    virtual bool handle_event(const Input_event &ev) = 0;
};

// The binder of the game loaded last, or null before a game's files.
extern Keybinder *keybinder;
