// Widgets of gumps: shapes or framed text labels placed relative to their
// gump. A click pushes a button on mouse-down and activates it on a
// mouse-up over the same button.
#pragma once

#include <string>
#include <vector>

#include "base/rect.h"
#include "engine/singles.h"
#include "shapes/shapeid.h"

class Gump;

class Gump_widget : public ShapeID, public Game_singletons {
public:
    Gump_widget(Gump *p, int shnum, int px, int py, int file = SF_GUMPS_VGA)
        : ShapeID(shnum, 0, file), parent(p), x(static_cast<short>(px)), y(static_cast<short>(py)) {
    }
    ~Gump_widget() override = default;
    Gump *get_parent() const { return parent; }
    int get_x() const { return x; }
    int get_y() const { return y; }

    // Whether the screen point lies on a drawn pixel of the frame.
    virtual bool on_widget(int mx, int my);
    virtual void paint();
    virtual Rectangle get_rect();
    virtual void update_widget() {}
    virtual bool is_pushable() const { return true; }

protected:
    // The widget's origin on the screen.
    void screen_pos(int &sx, int &sy) const;

    Gump *parent;
    short x, y; // relative to the parent's origin
};

class Gump_button : public Gump_widget {
public:
    using Gump_widget::Gump_widget;
    virtual bool on_button(int mx, int my) { return on_widget(mx, my); }
    virtual void activate() = 0;
    virtual void double_clicked(int, int) {}
    virtual void push();
    virtual void unpush();
    // Draws frame (frame + pushed).
    void paint() override;
    bool is_pushed() const { return pushed != 0; }

protected:
    // Paints the button alone and marks the window painted.
    void repaint();

    int pushed = 0;
};

// A framed label in the game's stone colours, in font 2.
class Text_button : public Gump_button {
public:
    Text_button(Gump *p, const std::string &text, int px, int py, int w = 0, int h = 0);
    bool on_widget(int mx, int my) override;
    bool on_button(int mx, int my) override { return on_widget(mx, my); }
    void paint() override;
    Rectangle get_rect() override;
    const std::string &get_text() const { return text; }
    int get_width() const { return width; }
    int get_height() const { return height; }

protected:
    // Height at least 11, width at least the label plus 4, label centred.
    void layout_text();

    std::string text;
    int text_x = 0, text_y = 0;
    int width, height;
};

// Cycles Disabled/Enabled; the state lives in the frame number.
class Enabled_button : public Text_button {
public:
    Enabled_button(Gump *p, int selectionnum, int px, int py, int w = 59, int h = 0);
    void activate() override;
    virtual void toggle(int state) = 0;
};

// Cycles its states, showing state s with frame 2s (2s + 1 pushed).
class Gump_ToggleButton : public Gump_button {
public:
    Gump_ToggleButton(Gump *p, int shnum, int px, int py, int numstates, int state = 0,
                      int file = SF_GUMPS_VGA);
    void activate() override;
    virtual void toggle(int state) = 0;

protected:
    int numselections;
};

// Cycles through a list of labels; the index lives in the frame number.
class Gump_ToggleTextButton : public Text_button {
public:
    Gump_ToggleTextButton(Gump *p, std::vector<std::string> choices, int selectionnum, int px,
                          int py, int w = 0, int h = 0);
    void activate() override;
    virtual void toggle(int index) = 0;

protected:
    std::vector<std::string> selections;
};
