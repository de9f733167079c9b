// A group of objects that travels together: ships, carts, carpets. The
// barge itself is an invisible rectangle; whatever stands on it rides.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/rect.h"
#include "base/tiles.h"
#include "engine/tqueue.h"
#include "objects/contain.h"
#include "objects/objhandle.h"

class PathFinder;

class Barge_object : public Container_game_object, public Time_sensitive {
public:
    // As the object files make it: extents in tiles and direction 0-3.
    Barge_object(int shapenum, int framenum, unsigned tilex, unsigned tiley, unsigned lft, int xt,
                 int yt, int dir);
    // Leaves the time queue, and stops being the moving barge.
    ~Barge_object() override;

    // Moves the barge and its riders by the same offset.
    void move(int newtx, int newty, int newlift) override;
    // Shown only while eggs are shown.
    void paint() override;
    bool combine_with(Game_object *) override { return false; }
    Barge_object *as_barge() override { return this; }
    // Riders are not held as contents: the reader then puts them on the map.
    bool add(Game_object *obj, bool dont_check = false, bool combine = false) override;
    // One step to a neighbouring tile when the tiles entered are free;
    // eggs at the new tile hatch for the avatar.
    bool step(Tile_position t, int frame) override;
    // The 12-byte barge entry and its empty content list.
    void write_ireg(DataSource *out) override;
    int get_ireg_size() override;
    void on_contents_read() override { complete = true; }
    void remove(Game_object *obj) override;
    // One or two path steps of travel.
    void handle_event(uint32_t curtime, intptr_t udata) override;

    // The tiles it covers, the corner wrapped into the world.
    Rectangle get_tile_footprint() const;
    // Makes the rider list current: whatever stands on the footprint.
    void collect_riders();
    // Quarter turns clockwise and counter-clockwise about the centre; false
    // when the new footprint has no room.
    bool turn_right();
    bool turn_left();
    void turn_around();
    // Turns toward a direction 0-7.
    void face_direction(int d);
    // Starts travel along a straight line, an event every `speed` ms; false
    // (and travel stops) when there is no path.
    bool travel_to_tile(Tile_position dest, int speed);
    // It stops being the moving barge.
    void done();
    // Stops in place: the next travel starts with a single step.
    void stop() {
        first_step = true;
        speed = 0;
    }
    // Its riders are gathered again when it next moves.
    void regather() { gathered = false; }
    // Nothing lies under the footprint below the barge.
    bool okay_to_land();
    bool has_room_to_turn(Tile_position newpos);

    int get_xtiles() const { return xtiles; }
    int get_ytiles() const { return ytiles; }
    int get_dir() const { return dir; }
    bool is_complete() const { return complete; }
    bool is_gathered() const { return gathered; }
    bool has_fixed_heading() const { return fixed_heading; }
    int get_boat() const { return boat; }
    int get_speed() const { return speed; }
    const Tile_position &get_centre() const { return centre; }
    // The riders that still exist, in gathering order.
    Object_vector get_riders() const;

private:
    // A rider placed again: its new tile and lift.
    struct Placed {
        Game_object *obj;
        Tile_position pos;
    };
    // The extents are where a reader looks for the content marker: a barge
    // of no size reads as one without a content list.
    bool has_list_mark() const { return xtiles != 0 || ytiles != 0; }
    bool in_footprint(const Tile_position &t) const;
    void set_centre();
    // Gathers the riders and the centre a turn goes about; false off the map.
    bool ready_to_turn();
    // Drops riders that left the map or the footprint since they were
    // gathered: only those still aboard travel.
    void keep_riders_aboard();
    void add_dirty_area();
    void place_riders(const std::vector<Placed> &placed);
    // A turn by quarter turns clockwise to the barge's new position.
    void rotate(int quads, Tile_position newpos);

    // Handles: a rider may be deleted while the list is kept.
    std::vector<Object_handle<>> riders;
    unsigned char xtiles, ytiles;
    unsigned char dir; // 0 north, 1 east, 2 south, 3 west
    bool complete = false;
    bool gathered = false;
    bool fixed_heading = false;
    bool first_step = true;
    int8_t boat = -1; // -1 not known yet
    int speed = 0;    // ms between travel events; 0 when not travelling
    std::unique_ptr<PathFinder> path;
    Tile_position centre;
};
