/*
 * Steps along a straight line with integer arithmetic. start_path takes the longer wrapped
 * distance as the major axis, and next_tile moves along it by step_length while minor_accum
 * collects the shorter axis's share. Pointers into current let the same code serve either axis,
 * and major_left ends the walk.
 */
#include "pathfinder/zombie.h"

#include <cstdlib>

bool Zombie::start_path(const Tile_position &from, const Tile_position &to, Pathfinder_client *) {
    start_tile = from;
    goal_tile = to;
    current = from;
    minor_accum = 0;
    auto wrap_delta = [](int d) {
        if (d >= c_num_tiles / 2)
            return d - c_num_tiles;
        if (d <= -c_num_tiles / 2)
            return d + c_num_tiles;
        return d;
    };
    int dx = wrap_delta(to.tx - current.tx), dy = wrap_delta(to.ty - current.ty);
    if (dx == 0 && dy == 0) {
        major_left = 0;
        return false;
    }
    int adx = std::abs(dx), ady = std::abs(dy);
    int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    if (ady < adx) {
        major_axis = &current.tx;
        minor_axis = &current.ty;
        major_sign = sx;
        minor_sign = sy;
        major_span = adx;
        minor_span = ady;
    } else {
        major_axis = &current.ty;
        minor_axis = &current.tx;
        major_sign = sy;
        minor_sign = sx;
        major_span = ady;
        minor_span = adx;
    }
    major_left = major_span;
    return true;
}

bool Zombie::next_tile(Tile_position &tile, bool &done) {
    if (major_left <= 0) {
        done = true;
        return false;
    }
    major_left -= step_length;
    // With spans 5 and 2 the sum reads 2, 4, 6, 3, 5, so the minor axis moves on the third and
    // fifth steps and ends on the goal.
    minor_accum += minor_span * step_length;
    int m = minor_accum / major_span;
    minor_accum %= major_span;
    *major_axis = static_cast<short>(wrap_tile(*major_axis + step_length * major_sign));
    *minor_axis = static_cast<short>(wrap_tile(*minor_axis + m * minor_sign));
    tile = current;
    done = major_left <= 0;
    return true;
}
