// A straight line between two tiles, wrapping at the world's edges, with no
// search and no blocking test.
#pragma once

#include "pathfinder/pathfinder.h"

class Zombie : public virtual PathFinder {
public:
    Zombie() = default;
    Zombie(const Zombie &) = delete;
    Zombie &operator=(const Zombie &) = delete;

    // False when from and to share x and y; the client is ignored.
    bool start_path(const Tile_position &from, const Tile_position &to,
                    Pathfinder_client *client) override;
    bool next_tile(Tile_position &tile, bool &done) override;
    int steps_left() override { return major_left / step_length; }

private:
    int major_left = 0;
    int step_length = 1;
    Tile_position current;
    short *major_axis = &current.tx, *minor_axis = &current.ty;
    int major_sign = 1, minor_sign = 1;
    int major_span = 0, minor_span = 0;
    int minor_accum = 0;
};
