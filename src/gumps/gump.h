// The base of every window of the user interface: a shape of the gumps
// file drawn at a screen position, optionally showing the contents of the
// object it was opened for inside an object area, with a close checkmark.
// Modal gumps run their own input loop through the gump manager.
#pragma once

#include <memory>

#include "base/rect.h"
#include "engine/modal_loops.h"
#include "engine/singles.h"
#include "shapes/shapeid.h"

class Actor;
class Checkmark_button;
class Container_game_object;
class Game_object;
class Gump_button;

class Gump : public ShapeID, public Paintable, public Game_singletons {
public:
    // At a screen position; the object area stays unset and there is no
    // checkmark until set_object_area.
    Gump(Game_object *owner, int px, int py, int shnum, int file = SF_GUMPS_VGA);
    // Centred in the game window by frame 0 of the shape.
    Gump(Game_object *owner, int shnum, int file = SF_GUMPS_VGA);
    ~Gump() override;
    Gump(const Gump &) = delete;
    Gump &operator=(const Gump &) = delete;

    // The object the gump was opened for (for actor windows the actor).
    Game_object *get_owner() const { return owner; }
    // Its contents' holder: the owner when it is a container.
    Container_game_object *get_container() const;
    int get_x() const { return x; }
    int get_y() const { return y; }
    void set_pos(int px, int py) {
        x = px;
        y = py;
    }
    // Recomputes the position that centres frame 0 in the game window.
    void center_in_window();
    // The area (relative to the gump) where contents are shown; makes the
    // close checkmark at (checkx + 16, checky - 12).
    void set_object_area(const Rectangle &area, int checkx, int checky);
    const Rectangle &get_object_area() const { return object_area; }
    Checkmark_button *get_checkmark() const { return checkmark.get(); }

    void get_object_screen_pos(Game_object *obj, int &sx, int &sy) const;
    Rectangle get_object_rect(Game_object *obj) const;

    // --- Virtual operations. ---
    virtual Actor *find_actor_at(int, int) { return nullptr; }
    // The topmost contained object with a drawn pixel at the point.
    virtual Game_object *find_object(int mx, int my);
    virtual Rectangle get_covered_rect();
    // The button under the point: the checkmark in the base.
    virtual Gump_button *on_button(int mx, int my);
    // Puts a dropped object into the container: (mx, my) the pointer,
    // (sx, sy) where the dragged shape's origin was released; all -1 lets
    // the next paint place it, any -2 keeps its stored place.
    virtual bool add_object(Game_object *obj, int mx, int my, int sx, int sy,
                            bool dont_check = false, bool combine = false);
    virtual void remove_object(Game_object *obj);
    void paint() override;
    // Asks the gump manager to close (and delete) this gump.
    virtual void close();
    virtual void update() {}
    virtual bool is_draggable() const { return true; }
    virtual bool is_persistent() const { return false; }
    virtual bool is_modal() const { return false; }
    virtual bool keeps_map_pointer() const { return false; }
    virtual bool has_point(int mx, int my);
    virtual Rectangle get_rect();

protected:
    // The contents laid out and painted, then the selection's outlines.
    void paint_contents();

    Game_object *owner;
    int x = 0, y = 0;
    Rectangle object_area;
    std::unique_ptr<Checkmark_button> checkmark;
};

// A gump that runs its own input loop (Gump_manager::run_modal) until its
// done flag is set.
class Modal_gump : public Gump {
public:
    using Gump::Gump;
    bool is_modal() const override { return true; }
    // A modal gump belongs to whoever runs it: closing ends its loop.
    void close() override { done = true; }
    bool is_done() const { return done; }
    void set_done() { done = true; }

    // Game pixels.
    virtual void mouse_down(int mx, int my) = 0;
    virtual void mouse_up(int mx, int my) = 0;
    virtual void wheel_down() {}
    virtual void wheel_up() {}
    virtual void mouse_drag(int, int) {}
    virtual void key_down(int) {}
    virtual void text_input(int, int) {}

protected:
    bool done = false;
    Gump_button *pushed = nullptr;
};
