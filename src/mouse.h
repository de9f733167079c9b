// The engine's own mouse pointer, drawn into the window's image buffer.
// Start-up creates one for the game window and shows frame 0.
#pragma once

class Game_window;

class Mouse_pointer {
public:
    explicit Mouse_pointer(Game_window *gwin);
    ~Mouse_pointer();
    Mouse_pointer(const Mouse_pointer &) = delete;
    Mouse_pointer &operator=(const Mouse_pointer &) = delete;

    void select_frame(int framenum);
    bool is_onscreen() const { return on_screen; }
    // Puts the pixels under the pointer back and marks its rectangle dirty.
    void hide();

private:
    bool on_screen = false;
};
