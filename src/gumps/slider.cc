/*
 * Lets the player pick a number in a modal box. The value and the diamond's place are two forms of
 * one state: set_val derives the place from the value, val_from_diamond the value from the place.
 * Arrows, wheel and keys change the value through move_diamond, while the mouse on the track
 * changes the place. A press is sorted out in mouse_down and finished in mouse_up.
 */
#include "gumps/slider.h"

#include <algorithm>

#include "engine/game.h"
#include "engine/gamewin.h"
#include "gumps/gump_manager.h"
#include "gumps/misc_buttons.h"
#include "shapes/shapes.h"
#include "video/input.h"

namespace {
int shape_named(const char *name) {
    Game *game = Game::get_current();
    return game ? game->get_shape_by_name(name) : -1;
}

const int track_len = Slider_gump::rightmost - Slider_gump::leftmost;
} // namespace

Slider_button::Slider_button(Slider_gump *p, int px, int py, int shnum)
    : Gump_button(p, shnum, px, py) {}

void Slider_button::activate() {
    static_cast<Slider_gump *>(parent)->clicked_arrow(this);
}

Slider_gump::Slider_gump(int mival, int mxval, int step, int defval)
    : Modal_gump(nullptr, shape_named("gumps/slider")), min_val(mival), max_val(mxval),
      step_val(step), diamond(shape_named("gumps/slider_diamond"), 0, SF_GUMPS_VGA) {
    set_object_area(Rectangle(0, 0, 0, 0), 6, 30);
    left_arrow = std::make_unique<Slider_button>(this, 31, 14, shape_named("gumps/slider_left"));
    right_arrow = std::make_unique<Slider_button>(this, 103, 14, shape_named("gumps/slider_right"));
    // A range given upside down is taken as its bounds.
    if (min_val > max_val)
        std::swap(min_val, max_val);
    // The bounds must be in order by now, as std::clamp needs them so; set_val itself does not
    // clamp.
    set_val(std::clamp(defval, min_val, max_val));
}

Slider_gump::~Slider_gump() = default;

void Slider_gump::set_val(int v) {
    val = v;
    // Equal bounds get their own branch because the division below would be by zero.
    if (max_val == min_val) {
        val = 0;
        diamondx = leftmost;
    } else {
        // With a range of 0 to 100, the value 50 lands at 35 + 58 * 50 / 100 = 64.
        diamondx = leftmost + static_cast<int>(static_cast<long long>(track_len) * (val - min_val) /
                                               (max_val - min_val));
    }
}

void Slider_gump::val_from_diamond() {
    if (max_val == min_val) {
        val = 0;
        return;
    }
    const long long g =
        static_cast<long long>(max_val - min_val) * (diamondx - leftmost) / track_len;
    const int step = step_val > 0 ? step_val : 1;
    // Steps count from min_val, not from 0. For 0 to 100 by 10, a diamond at 68 gives g = 3300 /
    // 58 = 56, cut down to 50.
    val = static_cast<int>(min_val + g - g % step);
}

void Slider_gump::repaint() {
    paint();
    if (gwin)
        gwin->set_painted();
}

void Slider_gump::move_diamond(int delta) {
    // The ends win over the step: from 0 to 25 by 10, the value goes 10, 20, 25, and one step back
    // from there is 15.
    set_val(std::min(std::max(val + delta, min_val), max_val));
    repaint();
}

void Slider_gump::clicked_arrow(Slider_button *arrow) {
    move_diamond(arrow == left_arrow.get() ? -step_val : step_val);
}

void Slider_gump::paint() {
    paint_shape(x, y);
    if (checkmark)
        checkmark->paint();
    left_arrow->paint();
    right_arrow->paint();
    diamond.paint_shape(x + diamondx, y + diamondy);
    if (gumpman)
        gumpman->paint_number(val, x + 128, y + 7);
    if (gwin)
        gwin->set_painted();
}

void Slider_gump::mouse_down(int mx, int my) {
    dragging = false;
    if (checkmark && checkmark->on_button(mx, my))
        pushed = checkmark.get();
    else if (left_arrow->on_button(mx, my))
        pushed = left_arrow.get();
    else if (right_arrow->on_button(mx, my))
        pushed = right_arrow.get();
    else
        pushed = nullptr;
    if (pushed) {
        pushed->push();
        return;
    }
    Shape_frame *f = diamond.get_shape();
    // The hit test wants the point relative to the diamond, hence both offsets are taken off.
    if (f && f->contains_point(mx - x - diamondx, my - y - diamondy)) {
        dragging = true;
        prev_dragx = mx;
        return;
    }
    const int height = f ? f->get_height() : 0;
    // A click beside the diamond but level with it moves it there at once; beyond the track's ends
    // it stops at the end.
    if (my - y >= diamondy && my - y <= diamondy + height) {
        diamondx = std::clamp(mx - x, static_cast<int>(leftmost), static_cast<int>(rightmost));
        val_from_diamond();
        repaint();
    }
}

void Slider_gump::mouse_drag(int mx, int) {
    if (!dragging)
        return;
    // Moving by the mouse's travel since the last event keeps the diamond from jumping to the
    // pointer when it is grabbed off its origin.
    diamondx = std::clamp(diamondx + mx - prev_dragx, static_cast<int>(leftmost),
                          static_cast<int>(rightmost));
    prev_dragx = mx;
    val_from_diamond();
    repaint();
}

void Slider_gump::mouse_up(int mx, int my) {
    if (dragging) {
        // While dragged, the diamond follows the mouse freely; now it settles on the place of the
        // snapped value, such as from 68 back to 64 for the value 50.
        set_val(val);
        repaint();
        dragging = false;
    }
    if (pushed) {
        pushed->unpush();
        // A button acts only if the mouse is still over it on release, so a press can be called
        // off by moving away.
        if (pushed->on_button(mx, my))
            pushed->activate();
        pushed = nullptr;
    }
}

void Slider_gump::wheel_up() {
    const bool alt = (input_source().get_mods() & mod_alt) != 0;
    move_diamond(alt ? -10 * step_val : -step_val);
}

void Slider_gump::wheel_down() {
    const bool alt = (input_source().get_mods() & mod_alt) != 0;
    move_diamond(alt ? 10 * step_val : step_val);
}

void Slider_gump::key_down(int key) {
    if (key == 13)
        done = true;
    else if (key == 275)
        move_diamond(step_val);
    else if (key == 276)
        move_diamond(-step_val);
}
