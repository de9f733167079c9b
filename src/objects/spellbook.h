// A book of spells, movable like any item.
#pragma once

#include <cstring>

#include "objects/iregobj.h"

class Spellbook_object : public Ireg_game_object {
public:
    // Nine spell bytes; a negative bookmark means none.
    Spellbook_object(int shapenum, int framenum, unsigned tilex, unsigned tiley, unsigned lft,
                     const unsigned char *c, unsigned char bm)
        : Ireg_game_object(shapenum, framenum, tilex, tiley, lft), bookmark(bm == 255 ? -1 : bm) {
        std::memcpy(circles, c, sizeof(circles));
    }
    const unsigned char *get_circles() const { return circles; }
    int get_bookmark() const { return bookmark; }
    // The 18-byte spellbook entry.
    void write_ireg(DataSource *out) override;
    int get_ireg_size() override;

private:
    unsigned char circles[9];
    int bookmark;
};
