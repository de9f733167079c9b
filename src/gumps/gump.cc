#include "gumps/gump.h"

#include <algorithm>
#include <string>

#include "config/configuration.h"
#include "gumps/gump_manager.h"
#include "gumps/yesno.h"

#include "engine/gamewin.h"
#include "engine/startup.h"
#include "objects/contain.h"
#include "objects/objlist.h"
#include "shapes/shapes.h"

bool Gump_button::on_button(int mx, int my) {
    Shape_frame *f = get_shape();
    if (!f || !parent)
        return false;
    int px = parent->get_x() + x, py = parent->get_y() + y;
    return f->contains_point(mx - px, my - py);
}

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

Game_object *Gump::find_object(int mx, int my) {
    if (!container)
        return nullptr;
    Game_object *found = nullptr;
    Object_iterator next(container->get_objects());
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

Rectangle Gump::get_covered_rect() {
    Rectangle r = get_rect();
    if (!container)
        return r;
    Object_iterator next(container->get_objects());
    while (Game_object *obj = next.get_next()) {
        Rectangle o = get_object_rect(obj);
        if (!o.is_empty())
            r = r.is_empty() ? o : r.add(o);
    }
    return r;
}

bool Gump::add_object(Game_object *obj, int mx, int my, int sx, int sy, bool dont_check,
                      bool combine) {
    if (!container)
        return false;
    if (!dont_check) {
        int limit = container->get_volume();
        if (limit > 0 && limit < obj->get_volume() + container->get_volume_used())
            return false;
    }
    Game_object *onto = find_object(mx, my);
    if (onto && onto != obj && onto->combine_with(obj))
        return true;
    if (!container->add(obj, dont_check, false))
        return false;
    if (mx == -1 && my == -1 && sx == -1 && sy == -1) {
        obj->set_gump_pos(255, 255);
        return true;
    }
    if (mx == -2 || my == -2 || sx == -2 || sy == -2)
        return true;
    Shape_frame *f = obj->get_shape();
    int xl = f ? f->get_xleft() : 0, xr = f ? f->get_xright() : 0;
    int ya = f ? f->get_yabove() : 0, yb = f ? f->get_ybelow() : 0;
    int tx = sx - (x + object_area.x), ty = sy - (y + object_area.y);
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

void Gump::remove_object(Game_object *obj) {
    if (container)
        container->remove(obj);
    if (gwin) {
        gwin->set_all_dirty();
        gwin->paint_dirty();
    }
}

void Gump::paint() {
    paint_shape(x, y);
    if (!container)
        return;
    // Objects not placed yet (or outside the area) are laid out in rows of
    // 8 pixels; once the rows are full they start again a little lower.
    int cx = 0, cy = 0, wraps = 0;
    const Rectangle &a = object_area;
    Object_iterator next(container->get_objects());
    while (Game_object *obj = next.get_next()) {
        Shape_frame *f = obj->get_shape();
        if (!f)
            continue;
        const int xl = f->get_xleft(), xr = f->get_xright(), ya = f->get_yabove(),
                  yb = f->get_ybelow();
        const int left = a.x + obj->get_gump_x() - xl + 1, top = a.y + obj->get_gump_y() - ya + 1;
        const int right = left + xr - 1, bottom = top + yb - 1;
        auto inside = [&a](int px, int py) {
            return px >= a.x && px < a.x + a.w && py >= a.y && py < a.y + a.h;
        };
        if (!inside(left, top) || !inside(right, bottom)) {
            obj->set_gump_pos(std::min(cx + xl + xr + 1, a.w) - xr,
                              std::min(cy + ya + yb + 1, a.h) - yb);
            cx += xl + xr;
            if (cx >= a.w) {
                cx = 0;
                cy += 8;
                if (cy >= a.h)
                    cy = 2 * ++wraps;
            }
        }
        obj->paint_shape(x + a.x + obj->get_gump_x(), y + a.y + obj->get_gump_y());
    }
}

Gump_manager::Gump_manager() {
    if (!config)
        return;
    std::string v;
    config->value("config/gameplay/right_click_closes_gumps", v, "yes");
    right_click_closes = v != "no";
    config->set("config/gameplay/right_click_closes_gumps", v, true);
    config->value("config/gameplay/gumps_dont_pause_game", v, "no");
    dont_pause = v == "yes";
    config->set("config/gameplay/gumps_dont_pause_game", dont_pause ? "yes" : "no", true);
}

bool Gump_manager::confirm_quit() {
    // Without the box to ask, a quit request stands, as closing the window
    // always did.
    if (!Yesno_gump::has_asker() || Yesno_gump::ask("Do you really want to quit?"))
        quit_code = 1;
    return quit_code == 1;
}
