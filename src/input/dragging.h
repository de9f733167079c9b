// One drag with the left button: an object of the world or of a gump, a
// whole gump, or a gump's button, from the press to the release.
#pragma once

#include <memory>

#include "base/rect.h"
#include "base/tiles.h"

class Game_object;
class Game_window;
class Gump;
class Gump_button;
class Image_buffer8;

class Drag_state {
public:
    // Begins at a screen point; okay() tells whether anything was taken.
    Drag_state(int x, int y);
    // An object not in the world yet (a paste), finished at once.
    explicit Drag_state(Game_object *newobj);
    ~Drag_state();
    Drag_state(const Drag_state &) = delete;
    Drag_state &operator=(const Drag_state &) = delete;

    // The pointer moved with the button held; false while nothing moves.
    bool track_motion(int x, int y);
    // The release. True when it did something.
    bool finish(int x, int y, bool moved);
    // The dragged image, over the world and the gumps.
    void paint();

    bool okay() const { return ok; }
    Game_object *get_object() const { return obj; }
    Gump *get_gump() const { return gump; }
    Gump_button *get_button() const { return button; }
    int get_quantity() const { return quantity; }
    const Rectangle &get_rect() const { return rect; }
    // The last finish put the object (or a piece of it) somewhere new.
    bool was_dropped() const { return dropped; }

private:
    bool begin_motion(int x, int y);
    bool drop(int x, int y);
    bool drop_on_gump(int x, int y, Game_object *to_drop, Gump *on_gump);
    bool drop_on_map(int x, int y, Game_object *to_drop);
    void put_back();
    void restore_under();

    Game_window *gwin;
    Game_object *obj = nullptr;
    bool is_new = false;
    Gump *gump = nullptr;
    Gump_button *button = nullptr;
    Tile_position old_pos{-1, -1, -1};
    Rectangle old_foot;
    int start_lift = -1;
    int quantity = 0;
    int readied_spot = -1;
    int mousex = -1, mousey = -1;
    int paintx = -1000, painty = -1000;
    Rectangle rect;
    std::unique_ptr<Image_buffer8> save;
    bool ok = false;
    bool possible_theft = false;
    bool dropped = false;
};
