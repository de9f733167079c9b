// The engine's own mouse pointer, drawn into the window's image buffer:
// it keeps the pixels under it so that it can be taken off again, follows
// the mouse, flashes another shape for a moment and picks the arrow that
// shows where and how fast the avatar will walk.
#pragma once

#include <memory>

#include "base/rect.h"
#include "shapes/shapes.h"

class DataSource;
class Game_window;
class Image_buffer;
class Shape_frame;

class Mouse_pointer : public Shape_file {
public:
    // Frames of "pointers.shp" the engine names.
    enum {
        hand = 0,
        editor = 2,
        short_arrows = 8,
        medium_arrows = 16,
        long_arrows = 24,
        short_combat_arrows = 32,
        long_combat_arrows = 40
    };
    // "<PATCH>/pointers.shp" when there is one, else "<STATIC>/pointers.shp";
    // shows frame 10.
    explicit Mouse_pointer(Game_window *gwin);
    // The frames of one shape entry (the menus' pointers); shows frame 0.
    Mouse_pointer(Game_window *gwin, DataSource *shapes);
    ~Mouse_pointer() override;
    Mouse_pointer(const Mouse_pointer &) = delete;
    Mouse_pointer &operator=(const Mouse_pointer &) = delete;

    // Frame n, or the nearest lower frame the file has.
    void select_frame(int framenum);
    int get_framenum() const { return cur_framenum; }
    // Saves the pixels under the pointer and paints it; nothing when it is
    // already drawn.
    void draw();
    // Puts the pixels under the pointer back and marks its rectangle dirty.
    void hide();
    bool is_onscreen() const { return on_screen; }
    // Follows the mouse, kept inside the window (the system mouse is warped
    // back when it was outside).
    void move_to(int x, int y);
    // Places the pointer without marking anything dirty.
    void set_location(int x, int y);
    // Shows frame n for 600 ms, then the previous frame.
    void flash_shape(int framenum);
    // The hand or the direction arrow for the pointer's place; sets the
    // walking delay.
    void pick_direction_cursor();
    int get_avatar_speed() const { return avatar_speed; }
    int get_mousex() const { return mousex; }
    int get_mousey() const { return mousey; }
    // Where the pointer is drawn, and what must be shown since it moved.
    const Rectangle &get_box() const { return box; }
    Rectangle &get_dirty() { return dirty; }
    void clear_dirty() { dirty = Rectangle(); }
    // The game's pointer, which the world flashes; null until start-up
    // makes it.
    static Mouse_pointer *get_pointer() { return game_pointer; }
    static void set_pointer(Mouse_pointer *p) { game_pointer = p; }
    // Flashes a frame of the game's pointer, when there is one.
    static void flash(int framenum) {
        if (game_pointer)
            game_pointer->flash_shape(framenum);
    }

private:
    void init();
    static inline Mouse_pointer *game_pointer = nullptr;

    Game_window *gwin;
    std::unique_ptr<Image_buffer> save_under;
    Rectangle box, dirty;
    int mousex = 0, mousey = 0;
    int cur_framenum = 0;
    Shape_frame *cur = nullptr;
    bool on_screen = false;
    int avatar_speed = 0;
};
