// The modal number slider: a diamond on a track between two arrows.
#pragma once

#include <memory>

#include "gumps/gump.h"
#include "gumps/gump_widget.h"

class Slider_gump;

class Slider_button : public Gump_button {
public:
    Slider_button(Slider_gump *p, int px, int py, int shnum);
    void activate() override;
};

class Slider_gump : public Modal_gump {
public:
    Slider_gump(int mival, int mxval, int step, int defval);
    ~Slider_gump() override;

    int get_val() const { return val; }
    int get_diamond_x() const { return diamondx; }
    void set_val(int v);
    // Moves the value by delta within min..max.
    void move_diamond(int delta);
    // The arrow's step: the left one down, the right one up.
    void clicked_arrow(Slider_button *arrow);

    void paint() override;
    void mouse_down(int mx, int my) override;
    void mouse_up(int mx, int my) override;
    void mouse_drag(int mx, int my) override;
    void wheel_up() override;
    void wheel_down() override;
    void key_down(int key) override;

    static const int leftmost = 35, rightmost = 93, diamondy = 6;

private:
    // The value the diamond's place stands for, snapped to the step.
    void val_from_diamond();
    void repaint();

    std::unique_ptr<Slider_button> left_arrow, right_arrow;
    int diamondx = leftmost;
    int min_val, max_val, step_val, val = 0;
    bool dragging = false;
    int prev_dragx = 0;
    ShapeID diamond;
};
