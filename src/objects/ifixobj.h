// An object of the fixed-object files: buildings, walls, trees.
#pragma once

#include "objects/gameobj.h"
#include "objects/objrecords.h"

class Ifix_game_object : public Game_object {
public:
    using Game_object::Game_object;
    void move(int newtx, int newty, int newlift) override;
    void paint_terrain() override {}
    void remove_this(bool keep = false) override;
    // The 4-byte fixed record.
    void write_ifix(DataSource *out) override;
    // The fixed record; animated objects write their animator's frame. A
    // frame below 0 means the object's own.
    Ifix_record ifix_record(int frame = -1) const;

protected:
    // Tells the map that this superchunk's fixed objects were changed.
    void mark_fixed_changed();
};
