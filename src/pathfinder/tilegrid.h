// Values kept by tile for the length of one search: a square window about
// a centre, in blocks of cells made (of T()) when first written, so a
// search pays only for the ground it covers and a lookup is a few compares
// and shifts instead of a hash.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/tiles.h"

template <class T, int Block_side = 32>
class Tile_grid {
public:
    // Blocks of Block_side tiles square; 256 tiles a side in all, the
    // ground of the usual searches. The window does not wrap: tiles beyond
    // it (across the world's edge too) are their caller's to keep.
    static constexpr int row = Block_side;
    static constexpr int side = 256 / Block_side;

    Tile_grid() { blocks.fill(&none); }
    Tile_grid(const Tile_grid &) = delete;
    Tile_grid &operator=(const Tile_grid &) = delete;

    // Forgets every value and centres the window on the tile, which lies in
    // the middle of a block: a short search covers that one.
    void centre_on(int tx, int ty) {
        origin_x = tx - static_cast<int>(span / 2 - block_side / 2);
        origin_y = ty - static_cast<int>(span / 2 - block_side / 2);
        blocks.fill(&none);
        pool.clear();
    }
    // The tile's value, T() when never written; null for a tile
    // outside the window.
    const T *find(int tx, int ty) const {
        unsigned dx, dy;
        return place(tx, ty, dx, dy) ? cell(dx, dy) : nullptr;
    }
    // The tile's value to write; null outside the window.
    T *get(int tx, int ty) {
        unsigned dx, dy;
        return place(tx, ty, dx, dy) ? made(dx, dy) : nullptr;
    }
    // The tile's value when its eight neighbours' values share its block:
    // they lie one cell to either side and `row` cells above and below.
    // Null when the tile is on a block's edge or outside the window.
    const T *around(int tx, int ty) const {
        unsigned dx, dy;
        return inner(tx, ty, dx, dy) ? cell(dx, dy) : nullptr;
    }
    // The same to write.
    T *get_around(int tx, int ty) {
        unsigned dx, dy;
        return inner(tx, ty, dx, dy) ? made(dx, dy) : nullptr;
    }

private:
    static constexpr unsigned block_side = row;
    static constexpr unsigned span = side * block_side;
    using Block = std::array<T, block_side * block_side>;
    // The tile's place in the window; false outside it.
    bool place(int tx, int ty, unsigned &dx, unsigned &dy) const {
        dx = static_cast<unsigned>(tx - origin_x);
        dy = static_cast<unsigned>(ty - origin_y);
        return (dx | dy) < span;
    }
    // The same, and not on a block's edge.
    bool inner(int tx, int ty, unsigned &dx, unsigned &dy) const {
        return place(tx, ty, dx, dy) && dx % block_side - 1 < block_side - 2 &&
               dy % block_side - 1 < block_side - 2;
    }
    Block *const &block(unsigned dx, unsigned dy) const {
        return blocks[(dy / block_side) * side + dx / block_side];
    }
    static unsigned cell_of(unsigned dx, unsigned dy) {
        return (dy % block_side) * block_side + dx % block_side;
    }
    const T *cell(unsigned dx, unsigned dy) const { return &(*block(dx, dy))[cell_of(dx, dy)]; }
    // The cell, its block made when new.
    T *made(unsigned dx, unsigned dy) {
        Block *&b = blocks[(dy / block_side) * side + dx / block_side];
        if (b == &none) {
            pool.push_back(std::make_unique<Block>());
            b = pool.back().get();
        }
        return &(*b)[cell_of(dx, dy)];
    }
    int origin_x = 0, origin_y = 0;
    // Stands for every block not yet written (and is never written).
    inline static Block none{};
    std::array<Block *, side * side> blocks;
    std::vector<std::unique_ptr<Block>> pool;
};
