// An object of the fixed-object files: buildings, walls, trees.
#pragma once

#include "objects/gameobj.h"

class Ifix_game_object : public Game_object {
public:
    using Game_object::Game_object;
    void move(int newtx, int newty, int newlift) override;
    void paint_terrain() override {}
    void remove_this(bool keep = false) override;
    // The 4-byte fixed record.
    void write_ifix(DataSource *out) override;
    // Fills the 4 record bytes; animated objects write their own frame.
    void write_ifix_bytes(unsigned char buf[4], int frame) const;

protected:
    // Tells the map that this superchunk's fixed objects were changed.
    void mark_fixed_changed();
};
