/*
 * Draws widgets at an offset from their gump and turns clicks into state changes. push and unpush
 * only switch the drawn look, while activate steps the state, hands the new one to the derived
 * class's toggle and repaints. The toggling buttons keep that state in the frame number, which a
 * text button can spare because it draws no shape.
 */
#include "gumps/gump_widget.h"

#include <utility>

#include "engine/gamewin.h"
#include "gumps/gump.h"
#include "shapes/shapeman.h"
#include "shapes/shapes.h"
#include "video/ibuf8.h"

namespace {
const int button_font = 2;
}

void Gump_widget::screen_pos(int &sx, int &sy) const {
    sx = (parent ? parent->get_x() : 0) + x;
    sy = (parent ? parent->get_y() : 0) + y;
}

bool Gump_widget::on_widget(int mx, int my) {
    Shape_frame *f = get_shape();
    if (!f)
        return false;
    int sx, sy;
    screen_pos(sx, sy);
    return f->contains_point(mx - sx, my - sy);
}

void Gump_widget::paint() {
    int sx, sy;
    screen_pos(sx, sy);
    paint_shape(sx, sy);
}

Rectangle Gump_widget::get_rect() {
    Shape_frame *f = get_shape();
    if (!f)
        return Rectangle(0, 0, 0, 0);
    int sx, sy;
    screen_pos(sx, sy);
    // The origin may lie inside the frame: at (50, 40) with 3 pixels to its left and 2 above, the
    // rectangle starts at (47, 38).
    return Rectangle(sx - f->get_xleft(), sy - f->get_yabove(), f->get_width(), f->get_height());
}

void Gump_button::repaint() {
    if (!gwin)
        return;
    paint();
    gwin->set_painted();
}

void Gump_button::push() {
    pushed = 1;
    repaint();
}

void Gump_button::unpush() {
    pushed = 0;
    repaint();
}

// The pushed look is borrowed for one drawing. The frame must be put back because the toggling
// buttons read their state from it: in state 1, frame 2 is drawn as 3 while pushed and is 2 again
// afterwards.
void Gump_button::paint() {
    const int frame = get_framenum();
    clear_cached_frame();
    set_frame(frame + pushed);
    Gump_widget::paint();
    set_frame(frame);
    clear_cached_frame();
}

Text_button::Text_button(Gump *p, const std::string &t, int px, int py, int w, int h)
    : Gump_button(p, 0, px, py, SF_OTHER), text(t), width(w), height(h) {
    layout_text();
}

// The width only grows, so a button keeps its size when a shorter label follows. A label 40 wide
// in a width of 59 gives text_x (59 - 40) >> 1 = 9.
void Text_button::layout_text() {
    height = std::max(height, 11);
    text_y = (height - 11) / 2 + 2;
    const int tw = sman ? sman->get_text_width(button_font, text.c_str()) : 0;
    width = std::max(width, tw + 4);
    text_x = (width - tw) >> 1;
}

bool Text_button::on_widget(int mx, int my) {
    int bx, by;
    screen_pos(bx, by);
    return mx >= bx && mx < bx + width && my >= by && my < by + height;
}

Rectangle Text_button::get_rect() {
    int bx, by;
    screen_pos(bx, by);
    return Rectangle(bx, by, width, height);
}

void Text_button::paint() {
    Image_buffer8 *ib = gwin ? gwin->get_win_ib8() : nullptr;
    if (!ib)
        return;
    int a, b;
    screen_pos(a, b);
    const int w = width, h = height;
    auto pixel = [ib](int colour, int px, int py) { ib->fill8(colour, 1, 1, px, py); };
    auto line = [ib](int colour, int len, int px, int py) { ib->fill8(colour, len, 1, px, py); };
    auto column = [ib](int colour, int len, int px, int py) { ib->fill8(colour, 1, len, px, py); };
    // The face is one pixel smaller than the button each way. Pushed, it moves right and down by
    // one with its label, leaving an edge at the top and left; otherwise the edge is at the bottom
    // and right.
    if (pushed) {
        pixel(142, a, b);
        pixel(142, a, b + h - 1);
        pixel(142, a + w - 1, b);
        line(144, w - 2, a + 1, b);
        column(144, h - 2, a, b + 1);
        a++;
        b++;
    } else {
        pixel(142, a + w - 1, b + h - 1);
        pixel(142, a, b + h - 1);
        pixel(142, a + w - 1, b);
        line(133, w - 2, a + 1, b + h - 1);
        column(133, h - 2, a + w - 1, b + 1);
    }
    pixel(142, a, b);
    line(133, w - 2, a + 1, b);
    column(133, h - 2, a, b + 1);
    pixel(141, a + 1, b + 1);
    pixel(138, a + w - 2, b + 1);
    pixel(137, a + w - 3, b + 1);
    pixel(137, a + w - 2, b + 2);
    pixel(144, a + 1, b + h - 2);
    line(138, w - 5, a + 2, b + 1);
    column(142, h - 4, a + 1, b + 2);
    column(138, h - 5, a + w - 2, b + 3);
    line(142, w - 4, a + 2, b + h - 2);
    ib->fill8(140, w - 4, h - 4, a + 2, b + 2);
    // Must follow the fill, which covers this pixel.
    pixel(139, a + w - 3, b + 2);
    if (sman)
        sman->paint_text(button_font, text.c_str(), a + text_x, b + text_y);
}

Enabled_button::Enabled_button(Gump *p, int selectionnum, int px, int py, int w, int h)
    : Text_button(p, selectionnum ? "Enabled" : "Disabled", px, py, w, h) {
    set_frame(selectionnum ? 1 : 0);
}

void Enabled_button::activate() {
    int state = get_framenum() + 1;
    if (state > 1)
        state = 0;
    set_frame(state);
    text = state ? "Enabled" : "Disabled";
    layout_text();
    toggle(state);
    repaint();
}

Gump_ToggleButton::Gump_ToggleButton(Gump *p, int shnum, int px, int py, int numstates, int state,
                                     int file)
    : Gump_button(p, shnum, px, py, file), numselections(numstates) {
    set_frame(2 * state);
}

// With 3 states the frames run 0, 2, 4; the next step gives 6, which reaches 2 * 3 and wraps to 0.
void Gump_ToggleButton::activate() {
    int frame = get_framenum() + 2;
    if (frame >= 2 * numselections)
        frame = 0;
    set_frame(frame);
    clear_cached_frame();
    toggle(frame / 2);
    repaint();
}

// The label is read from choices before the move, as the base is built ahead of the member that
// takes the list over. An index out of range gives an empty label.
Gump_ToggleTextButton::Gump_ToggleTextButton(Gump *p, std::vector<std::string> choices,
                                             int selectionnum, int px, int py, int w, int h)
    : Text_button(p,
                  selectionnum >= 0 && selectionnum < static_cast<int>(choices.size())
                      ? choices[selectionnum]
                      : std::string(),
                  px, py, w, h),
      selections(std::move(choices)) {
    set_frame(selectionnum);
}

void Gump_ToggleTextButton::activate() {
    int index = get_framenum() + 1;
    if (index >= static_cast<int>(selections.size()))
        index = 0;
    set_frame(index);
    text = selections.empty() ? std::string() : selections[index];
    layout_text();
    toggle(index);
    repaint();
}
