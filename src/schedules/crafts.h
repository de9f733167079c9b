// Craftsmen working their trades with real objects: the smith, the baker,
// the tailor and the mage in the laboratory. Work objects are held by
// handles and used only while they lie on the map (or in the NPC's hands);
// one taken away sends the schedule back to its first state.
#pragma once

#include <vector>

#include "base/rect.h"
#include "base/tiles.h"
#include "objects/objhandle.h"
#include "schedules/schedule.h"

class Actor_action;
class Game_object;

namespace Craft {

// The tile moved by dx, dy, wrapped round the world.
Tile_position offset(const Tile_position &t, int dx, int dy, int dz = 0);
// The object when it is alive and lies on the map, else null.
Game_object *on_map(const Object_handle<> &h);
// The object when it is alive and on the map, not placed yet, or carried
// by the NPC; null when it went into some other container or was deleted.
Game_object *usable(const Object_handle<> &h, Actor *npc);
// Lets go of an object that is no longer usable; true when it did.
bool forget_if_taken(Object_handle<> &h, Actor *npc);
// The closest object of the shape within 24 tiles of the NPC.
Game_object *closest(Actor *npc, int shapenum, int dist = 24);
// A searched walk from the NPC's tile (or from `from`) to within the goal
// distance of the tile; null when there is no way. The result is an owner.
Actor_action *walk_to(Actor *npc, const Tile_position &dest, int dist = 1);
Actor_action *walk_from(Actor *npc, const Tile_position &from, const Tile_position &dest,
                        int dist = 1);
// A one-frame change on an object (the NPC when null).
Actor_action *frame_of(int frame, Game_object *obj = nullptr, int speed = 100);
// Frame `frame` of the facing in the eight-way direction.
int facing_frame(int dir, int frame);
// A list of any length run one after the other (nested sequences of four).
Actor_action *chain(const std::vector<Actor_action *> &list);
// Empties a ready spot: an NPC's object is deleted, a party member's is
// stowed in its pack (or dropped at its feet).
void clear_spot(Actor *npc, int spot);
// Deletes a live object the schedule made that never reached the map, a
// container or a hand.
void free_if_unplaced(Object_handle<> &h);
// Deletes the object (wherever it is) and clears the handle.
void remove(Object_handle<> &h);
// The dirty area gains the object's screen rectangle.
void mark_dirty(Game_object *obj);

} // namespace Craft

class Forge_schedule : public Schedule {
public:
    explicit Forge_schedule(Actor *n) : Schedule(n) {}
    ~Forge_schedule() override;
    void next_step() override;
    void on_end(int new_type) override;

    int get_state() const { return state; }
    void set_state(int s) { state = s; }
    Game_object *get_blank() const { return blank.get(); }
    Game_object *get_tongs() const { return tongs.get(); }
    Game_object *get_hammer() const { return hammer.get(); }

    enum {
        blank_shape = 668,
        firepit_shape = 739,
        bellows_shape = 431,
        tongs_shape = 994,
        anvil_shape = 991,
        hammer_shape = 623,
        trough_shape = 719
    };

private:
    // A missing work object: wait and start over.
    void start_over();
    // The nearest work object of the shape and the nearest fire pit, both remembered; null when
    // either or the blank is missing.
    Game_object *beside_pit(Object_handle<> &slot, int shape, Game_object *&pit);

    Object_handle<> tongs, hammer, blank, firepit, anvil, trough, bellows;
    int state = 0;
};

class Bake_schedule : public Schedule {
public:
    explicit Bake_schedule(Actor *n) : Schedule(n) {}
    ~Bake_schedule() override;
    void next_step() override;
    void on_end(int new_type) override;
    void on_object_removed(Game_object *obj) override;

    int get_state() const { return state; }
    void set_state(int s) { state = s; }
    Game_object *get_dough() const { return dough.get(); }
    Game_object *get_dough_in_oven() const { return dough_in_oven.get(); }
    int get_baked_count() const { return baked_count; }

    enum {
        flour_shape = 863,
        worktable_a = 1003,
        worktable_b = 1018,
        dough_shape_first = 658,
        dough_shape_second = 863,
        dough_frame_second = 16,
        oven_shape = 831,
        baked_shape = 377,
        display_shape = 633
    };

private:
    Object_handle<> oven, worktable, displaytable, flourbag, dough, dough_in_oven;
    int baked_count = 0;
    int state = 0;
};

class Sew_schedule : public Schedule {
public:
    explicit Sew_schedule(Actor *n) : Schedule(n) {}
    ~Sew_schedule() override;
    void next_step() override;
    void on_end(int new_type) override;

    int get_state() const { return state; }
    void set_state(int s) { state = s; }
    Game_object *get_cloth() const { return cloth.get(); }
    Game_object *get_spindle() const { return spindle.get(); }
    int get_sew_count() const { return sew_count; }

    enum {
        bale_shape = 653,
        spinwheel_shape = 651,
        chair_shape = 873,
        spindle_shape = 654,
        loom_shape = 261,
        cloth_shape = 851,
        work_table_shape = 971,
        shears_shape = 698,
        wares_table_shape = 890,
        garment_a = 738,
        garment_b = 249,
        garment_second = 403
    };

private:
    Object_handle<> bale, spinwheel, chair, spindle, loom, cloth, work_table, wares_table;
    int sew_count = 0;
    int state = 0;
};

class Lab_schedule : public Schedule {
public:
    explicit Lab_schedule(Actor *n);
    void next_step() override;

    // Finds the cauldron, the tables and a book and a chair beside them.
    void init();
    // The border tile of index (clockwise from the north-west corner) of a
    // table's footprint enlarged by 1 tile, and the table tile inward of it.
    static void table_side(const Rectangle &enlarged, int index, Tile_position &border,
                           Tile_position &on_table);

    int get_state() const { return state; }
    void set_state(int s) { state = s; }
    Game_object *get_cauldron() const { return cauldron.get(); }
    Game_object *get_book() const { return book.get(); }
    Game_object *get_chair() const { return chair.get(); }
    size_t num_tables() const { return tables.size(); }
    const Tile_position &get_spot_on_table() const { return spot_on_table; }

    enum {
        cauldron_shape = 995,
        table_a = 1003,
        table_b = 1018,
        book_shape = 642,
        chair_a = 873,
        chair_b = 292,
        ware_shape = 340
    };

private:
    std::vector<Object_handle<>> tables;
    Object_handle<> chair, book, cauldron;
    Tile_position spot_on_table;
    int state = 0;
};
