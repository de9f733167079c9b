// A plain rectangle of screen pixels or world tiles.
#pragma once

#include <algorithm>

class Rectangle {
public:
    int x = 0, y = 0, w = 0, h = 0;

    Rectangle() = default;
    Rectangle(int x, int y, int w, int h) : x(x), y(y), w(w), h(h) {}

    bool is_empty() const { return w <= 0 || h <= 0; }
    bool has_point(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
    // True when the two share at least one pixel; touching edges do not count.
    bool intersects(const Rectangle &r) const {
        return x < r.x + r.w && r.x < x + w && y < r.y + r.h && r.y < y + h;
    }
    // The smallest rectangle holding both.
    Rectangle add(const Rectangle &r) const {
        int x0 = std::min(x, r.x), y0 = std::min(y, r.y);
        int x1 = std::max(x + w, r.x + r.w), y1 = std::max(y + h, r.y + r.h);
        return Rectangle(x0, y0, x1 - x0, y1 - y0);
    }
    // The common part; width or height 0 or less when there is none.
    Rectangle intersect(const Rectangle &r) const {
        int x0 = std::max(x, r.x), y0 = std::max(y, r.y);
        int x1 = std::min(x + w, r.x + r.w), y1 = std::min(y + h, r.y + r.h);
        return Rectangle(x0, y0, x1 - x0, y1 - y0);
    }
    void enlarge(int d) {
        x -= d;
        y -= d;
        w += 2 * d;
        h += 2 * d;
    }
    void shift(int dx, int dy) {
        x += dx;
        y += dy;
    }
    bool operator==(const Rectangle &r) const {
        return x == r.x && y == r.y && w == r.w && h == r.h;
    }
    bool operator!=(const Rectangle &r) const { return !(*this == r); }
};
