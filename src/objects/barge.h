// A group of objects that travels together: ships, carts, carpets.
#pragma once

#include <vector>

#include "objects/contain.h"
#include "tqueue.h"

class Barge_object : public Container_game_object, public Time_sensitive {
public:
    // As the object files make it: extents in tiles and direction 0-3.
    Barge_object(int shapenum, int framenum, unsigned tilex, unsigned tiley, unsigned lft, int xt,
                 int yt, int dir)
        : Container_game_object(shapenum, framenum, tilex, tiley, lft),
          xtiles(static_cast<unsigned char>(xt)), ytiles(static_cast<unsigned char>(yt)),
          dir(static_cast<unsigned char>(dir & 3)) {}
    Barge_object *as_barge() override { return this; }
    // Riders are not held as contents: the reader then puts them on the map.
    bool add(Game_object *obj, bool dont_check = false, bool combine = false) override {
        riders.push_back(obj);
        return false;
    }
    void on_contents_read() override { complete = true; }
    // The 12-byte barge entry and its empty content list.
    void write_ireg(DataSource *out) override;
    int get_ireg_size() override;
    // Travel comes with the barge's movement.
    void handle_event(uint32_t, intptr_t) override {}

    int get_xtiles() const { return xtiles; }
    int get_ytiles() const { return ytiles; }
    int get_dir() const { return dir; }
    bool is_complete() const { return complete; }

private:
    // The extents are where a reader looks for the content marker: a barge
    // of no size reads as one without a content list.
    bool has_list_mark() const { return xtiles != 0 || ytiles != 0; }

    std::vector<Game_object *> riders;
    unsigned char xtiles, ytiles;
    unsigned char dir; // 0 north, 1 east, 2 south, 3 west
    bool complete = false;
};
