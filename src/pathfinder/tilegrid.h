// Values kept by tile for the length of one search: a square window about
// a centre, in blocks of cells made (filled with the empty value) when
// first written, so a search pays only for the ground it covers and a
// lookup is a few compares and shifts instead of a hash.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/tiles.h"

template <class T>
class Tile_grid {
public:
    // Blocks of 16 x 16 tiles a side: 256 tiles, the ground of the usual
    // searches. The window does not wrap: tiles beyond it (across the
    // world's edge too) are their caller's to keep.
    static constexpr int side = 16;

    explicit Tile_grid(T empty = T()) {
        none.fill(empty);
        blocks.fill(&none);
    }
    Tile_grid(const Tile_grid &) = delete;
    Tile_grid &operator=(const Tile_grid &) = delete;

    // Forgets every value and centres the window on the tile.
    void centre_on(int tx, int ty) {
        origin_x = tx - span / 2;
        origin_y = ty - span / 2;
        blocks.fill(&none);
        pool.clear();
    }
    // The tile's value, the empty one when never written; null for a tile
    // outside the window.
    const T *find(int tx, int ty) const {
        const unsigned dx = static_cast<unsigned>(tx - origin_x);
        const unsigned dy = static_cast<unsigned>(ty - origin_y);
        if ((dx | dy) >= static_cast<unsigned>(span))
            return nullptr;
        return &(*blocks[block_of(dx, dy)])[cell_of(dx, dy)];
    }
    // The tile's value when its eight neighbours' values share its block:
    // they lie one cell to either side and `row` cells above and below.
    // Null when the tile is on a block's edge or outside the window.
    const T *around(int tx, int ty) const {
        const unsigned dx = static_cast<unsigned>(tx - origin_x);
        const unsigned dy = static_cast<unsigned>(ty - origin_y);
        if ((dx | dy) >= static_cast<unsigned>(span) || dx % block_side - 1 >= block_side - 2 ||
            dy % block_side - 1 >= block_side - 2)
            return nullptr;
        return &(*blocks[block_of(dx, dy)])[cell_of(dx, dy)];
    }
    static constexpr int row = 16;

    // The tile's value to write; null outside the window.
    T *get(int tx, int ty) {
        const unsigned dx = static_cast<unsigned>(tx - origin_x);
        const unsigned dy = static_cast<unsigned>(ty - origin_y);
        if ((dx | dy) >= static_cast<unsigned>(span))
            return nullptr;
        Block *&b = blocks[block_of(dx, dy)];
        if (b == &none) {
            pool.push_back(std::make_unique<Block>(none));
            b = pool.back().get();
        }
        return &(*b)[cell_of(dx, dy)];
    }

private:
    static constexpr unsigned block_side = row;
    static constexpr int span = side * block_side;
    using Block = std::array<T, block_side * block_side>;
    static unsigned block_of(unsigned dx, unsigned dy) {
        return (dy / block_side) * side + dx / block_side;
    }
    static unsigned cell_of(unsigned dx, unsigned dy) {
        return (dy % block_side) * block_side + dx % block_side;
    }
    int origin_x = 0, origin_y = 0;
    Block none; // stands for every block not yet written
    std::array<Block *, side * side> blocks;
    std::vector<std::unique_ptr<Block>> pool;
};
