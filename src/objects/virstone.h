// A movable stone that remembers one world position.
#pragma once

#include "objects/iregobj.h"

class Virtue_stone_object : public Ireg_game_object {
public:
    Virtue_stone_object(int shapenum, int framenum, unsigned tilex, unsigned tiley, unsigned lft)
        : Ireg_game_object(shapenum, framenum, tilex, tiley, lft) {}

    // x, y within the superchunk, the superchunk and the lift, as stored.
    void set_target_pos(unsigned char tx, unsigned char ty, unsigned char sc, unsigned char lift) {
        const Chunk_coords origin = schunk_origin(sc);
        target = Tile_position(tx + origin.cx * c_tiles_per_chunk,
                               ty + origin.cy * c_tiles_per_chunk, lift);
    }
    void set_target_pos(const Tile_position &t) { target = t; }
    const Tile_position &get_target_pos() const { return target; }

    void write_ireg(DataSource *out) override;
    int get_ireg_size() override;

private:
    Tile_position target;
};
