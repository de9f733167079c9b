/*
 * Implements the basic window: placing, hit testing, adding and removing contents, and painting.
 * Three coordinate systems are stacked: the window's position on the screen, the object area
 * within the window, and each object's stored position within that area. Adding an object either
 * stores a position or marks it as unplaced, and painting then finds room for the unplaced ones.
 * Contents belong to the owner object; a window whose owner is no container has none.
 */
#include "gumps/gump.h"

#include <algorithm>

#include "cheats/cheat.h"
#include "engine/gamewin.h"
#include "gumps/gump_manager.h"
#include "gumps/misc_buttons.h"
#include "objects/contain.h"
#include "objects/objlist.h"
#include "shapes/shapeman.h"
#include "shapes/shapes.h"

Gump::Gump(Game_object *own, int px, int py, int shnum, int file)
    : ShapeID(shnum, 0, file), owner(own), x(px), y(py) {}

Gump::Gump(Game_object *own, int shnum, int file) : ShapeID(shnum, 0, file), owner(own) {
    center_in_window();
}

Gump::~Gump() = default;

Container_game_object *Gump::get_container() const {
    return owner ? owner->as_container() : nullptr;
}

// Leaves the position unchanged if there is no frame to measure or no game window.
void Gump::center_in_window() {
    Shape_frame *f = get_shape();
    if (!f || !gwin)
        return;
    x = (gwin->get_width() - f->get_xleft() - f->get_xright() - 1) / 2;
    y = (gwin->get_height() - f->get_yabove() - f->get_ybelow() - 1) / 2;
}

// Replaces any earlier checkmark. The button is shifted by 16 and -12 from the given point, so (8,
// 64) puts it at (24, 52).
void Gump::set_object_area(const Rectangle &area, int checkx, int checky) {
    object_area = area;
    checkmark = std::make_unique<Checkmark_button>(this, checkx + 16, checky - 12);
}

// Gives the screen position of the frame's origin, not of its top left corner; get_object_rect
// subtracts the left and upper extents to get the corner.
void Gump::get_object_screen_pos(Game_object *obj, int &sx, int &sy) const {
    sx = x + object_area.x + obj->get_gump_x();
    sy = y + object_area.y + obj->get_gump_y();
}

Rectangle Gump::get_object_rect(Game_object *obj) const {
    Shape_frame *f = obj->get_shape();
    if (!f)
        return Rectangle(0, 0, 0, 0);
    int sx, sy;
    get_object_screen_pos(obj, sx, sy);
    return Rectangle(sx - f->get_xleft(), sy - f->get_yabove(), f->get_width(), f->get_height());
}

// The rectangle is a quick first test, and the frame itself then decides with the point made
// relative to its origin. Transparent corners therefore don't count as hits. The loop runs to the
// end instead of stopping at the first hit.
Game_object *Gump::find_object(int mx, int my) {
    Container_game_object *cont = get_container();
    if (!cont)
        return nullptr;
    Game_object *found = nullptr;
    Object_iterator next(cont->get_objects());
    while (Game_object *obj = next.get_next()) {
        if (!get_object_rect(obj).has_point(mx, my))
            continue;
        int ox, oy;
        get_object_screen_pos(obj, ox, oy);
        Shape_frame *f = obj->get_shape();
        if (f && f->contains_point(mx - ox, my - oy))
            found = obj; // the last one is painted on top
    }
    return found;
}

Rectangle Gump::get_rect() {
    Shape_frame *f = get_shape();
    if (!f)
        return Rectangle(0, 0, 0, 0);
    return Rectangle(x - f->get_xleft(), y - f->get_yabove(), f->get_width(), f->get_height());
}

bool Gump::has_point(int mx, int my) {
    Shape_frame *f = get_shape();
    return f && f->contains_point(mx - x, my - y);
}

// Contents can stick out of the window's own shape, so their rectangles are joined to it. An empty
// rectangle is replaced instead of joined, as it would pull the result towards its zero corner.
Rectangle Gump::get_covered_rect() {
    Rectangle r = get_rect();
    Container_game_object *cont = get_container();
    if (!cont)
        return r;
    Object_iterator next(cont->get_objects());
    while (Game_object *obj = next.get_next()) {
        Rectangle o = get_object_rect(obj);
        if (!o.is_empty())
            r = r.is_empty() ? o : r.add(o);
    }
    return r;
}

Gump_button *Gump::on_button(int mx, int my) {
    return checkmark && checkmark->on_button(mx, my) ? checkmark.get() : nullptr;
}

// The point (mx, my) selects an object to combine with, while (sx, sy) is where the new object's
// origin goes on the screen. The order matters: volume check, combining, adding, then positioning.
// False means the object was not taken.
bool Gump::add_object(Game_object *obj, int mx, int my, int sx, int sy, bool dont_check,
                      bool combine) {
    Container_game_object *cont = get_container();
    if (!cont)
        return false;
    if (!dont_check) {
        // A limit of zero or less means no volume check. With a limit of 50 and 45 in use, an
        // object of volume 5 fits and one of 6 is refused.
        int limit = cont->get_volume();
        if (limit > 0 && limit < obj->get_volume() + cont->get_volume_used())
            return false;
    }
    Game_object *onto = find_object(mx, my);
    // After a successful combination the object is not touched again, and neither added nor
    // positioned.
    if (onto && onto != obj && onto->combine_with(obj))
        return true;
    if (!cont->add(obj, dont_check, false))
        return false;
    // Four times -1 means that no place was chosen. The position 255, 255 lies outside the area,
    // so paint_contents will find a place for the object.
    if (mx == -1 && my == -1 && sx == -1 && sy == -1) {
        obj->set_gump_pos(255, 255);
        return true;
    }
    // A single -2 is enough to keep the position the object already has.
    if (mx == -2 || my == -2 || sx == -2 || sy == -2)
        return true;
    Shape_frame *f = obj->get_shape();
    int xl = f ? f->get_xleft() : 0, xr = f ? f->get_xright() : 0;
    int ya = f ? f->get_yabove() : 0, yb = f ? f->get_ybelow() : 0;
    int tx = sx - (x + object_area.x), ty = sy - (y + object_area.y);
    // The right edge is corrected first and the left edge last, so an object wider than the area
    // ends up flush left. With a width of 74, an origin at 70 and 9 pixels to its right, the
    // origin moves to 65.
    if (tx - xl >= 0 && tx + xr > object_area.w)
        tx = object_area.w - xr;
    if (tx - xl < 0)
        tx = xl;
    if (ty - ya >= 0 && ty + yb > object_area.h)
        ty = object_area.h - yb;
    if (ty - ya < 0)
        ty = ya;
    obj->set_gump_pos(tx, ty);
    return true;
}

// Repaints even when there was no container to remove from.
void Gump::remove_object(Game_object *obj) {
    if (Container_game_object *cont = get_container())
        cont->remove(obj);
    if (gwin) {
        gwin->set_all_dirty();
        gwin->paint_dirty();
    }
}

void Gump::close() {
    if (gumpman)
        gumpman->close_gump(this);
}

// The contents come last and so cover the checkmark where they overlap.
void Gump::paint() {
    paint_shape(x, y);
    if (checkmark)
        checkmark->paint();
    paint_contents();
}

// Paints the contents in list order and gives a position to those that lack a valid one. The new
// position is stored in the object, so hit testing finds it where it was drawn.
void Gump::paint_contents() {
    Container_game_object *cont = get_container();
    if (!cont || cont->get_objects().is_empty())
        return;
    // Objects not placed yet (or outside the area) are laid out in rows of
    // 8 pixels; once the rows are full they start again a little lower.
    int cx = 0, cy = 0, wraps = 0;
    const Rectangle &a = object_area;
    {
        Object_iterator next(cont->get_objects());
        while (Game_object *obj = next.get_next()) {
            Shape_frame *f = obj->get_shape();
            if (!f)
                continue;
            const int xl = f->get_xleft(), xr = f->get_xright(), ya = f->get_yabove(),
                      yb = f->get_ybelow();
            const int left = a.x + obj->get_gump_x() - xl + 1,
                      top = a.y + obj->get_gump_y() - ya + 1;
            const int right = left + xr - 1, bottom = top + yb - 1;
            auto inside = [&a](int px, int py) {
                return px >= a.x && px < a.x + a.w && py >= a.y && py < a.y + a.h;
            };
            if (!inside(left, top) || !inside(right, bottom)) {
                // In an area 74 wide, objects reaching 10 pixels left and 5 right of their origin
                // are stored at 11, then 26, then 41. The minimum keeps the last one in a row
                // inside the right edge: the fifth goes to 69 instead of 71.
                obj->set_gump_pos(std::min(cx + xl + xr + 1, a.w) - xr,
                                  std::min(cy + ya + yb + 1, a.h) - yb);
                cx += xl + xr;
                if (cx >= a.w) {
                    cx = 0;
                    cy += 8;
                    // With a height of 32 the rows start at 0, 8, 16 and 24; the next round starts
                    // at 2, the one after at 4.
                    if (cy >= a.h)
                        cy = 2 * ++wraps;
                }
            }
            obj->paint_shape(x + a.x + obj->get_gump_x(), y + a.y + obj->get_gump_y());
        }
    }
    // The cheat tools' selection among the contents, outlined in red.
    if (!sman || !gwin)
        return;
    Image_buffer8 *ib = shape_paint_buffer;
    for (Game_object *obj : cheat.get_selected()) {
        // The selection may hold objects from elsewhere in the game, so only those owned by this
        // container are outlined.
        if (obj->get_owner() != cont)
            continue;
        Shape_frame *f = obj->get_shape();
        if (!f || !ib)
            continue;
        int sx, sy;
        get_object_screen_pos(obj, sx, sy);
        f->paint_rle_outline(ib, sx, sy, sman->get_special_pixel(Shape_manager::HIT_PIXEL));
    }
}
