// The user-interface window base as the world sees it: a gump shows a
// container's contents, or the object it was opened for, at a place on the
// screen; objects are found in it, dragged out of it and dropped into it.
#pragma once

#include "base/rect.h"
#include "engine/singles.h"
#include "shapes/shapeid.h"

class Actor;
class Container_game_object;
class Game_object;
class Gump;

// A pushable widget of a gump. The gumps' own buttons derive from it.
class Gump_button : public ShapeID {
public:
    Gump_button(Gump *p, int shnum, int px, int py, int file = SF_GUMPS_VGA)
        : ShapeID(shnum, 0, file), parent(p), x(px), y(py) {}
    virtual bool is_pushable() const { return true; }
    // Whether the point (screen pixels) lies on the button's shape.
    virtual bool on_button(int mx, int my);
    virtual void push() { pushed = 1; }
    virtual void unpush() { pushed = 0; }
    virtual bool activate() { return false; }
    virtual void double_clicked(int, int) {}
    bool is_pushed() const { return pushed != 0; }

protected:
    Gump *parent;
    int x, y; // relative to the parent's origin
    int pushed = 0;
};

class Gump : public ShapeID, public Game_singletons {
public:
    explicit Gump(Container_game_object *cont = nullptr) : container(cont) {}
    // The gump of a gump shape, opened for an object (a container or not).
    Gump(Game_object *obj, Container_game_object *cont, int shapenum)
        : ShapeID(shapenum, 0, SF_GUMPS_VGA), container(cont), object(obj) {}
    ~Gump() override = default;
    Container_game_object *get_container() const { return container; }
    Game_object *get_object() const { return object; }

    int get_x() const { return x; }
    int get_y() const { return y; }
    void set_pos(int px, int py) {
        x = px;
        y = py;
    }
    // The area, relative to the gump's origin, where contents are shown.
    void set_object_area(const Rectangle &area) { object_area = area; }
    const Rectangle &get_object_area() const { return object_area; }

    // --- Virtual operations. ---
    // The actor the gump shows at a point; none in the base.
    virtual Actor *find_actor_at(int, int) { return nullptr; }
    // The topmost contained object with a painted pixel at the point.
    virtual Game_object *find_object(int mx, int my);
    // The gump's shape and every contained object.
    virtual Rectangle get_covered_rect();
    // The button under the point; the base has none.
    // TODO(gumps): the close box and the other widgets.
    virtual Gump_button *on_button(int, int) { return nullptr; }
    // Puts a dropped object into the container: (mx, my) the pointer,
    // (sx, sy) where the dragged shape's origin was released; all -1 lets
    // the next paint place it, any -2 keeps its stored place.
    virtual bool add_object(Game_object *obj, int mx, int my, int sx, int sy,
                            bool dont_check = false, bool combine = false);
    virtual void remove_object(Game_object *obj);
    // The gump's shape and the contents, placing those not placed yet.
    virtual void paint();
    virtual bool is_draggable() const { return true; }
    virtual bool is_persistent() const { return false; }
    // Whether the map's pointer stays over the gump (else the hand).
    virtual bool keeps_map_pointer() const { return false; }
    virtual bool has_point(int mx, int my);
    virtual Rectangle get_rect();

    void get_object_screen_pos(Game_object *obj, int &sx, int &sy) const;
    Rectangle get_object_rect(Game_object *obj) const;

protected:
    Container_game_object *container;
    Game_object *object = nullptr;
    int x = 0, y = 0;
    Rectangle object_area;
};
