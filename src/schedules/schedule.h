// A character's daily activity: the base of every kind of schedule, the
// entries of an NPC's day and the factory that builds a schedule by type.
#pragma once

#include <cstdint>
#include <memory>

#include "base/tiles.h"
#include "engine/singles.h"

class Actor;
class Actor_action;
class Game_object;

class Schedule : public Game_singletons {
public:
    // Types with a meaning of their own to the engine.
    enum {
        num_type_names = 33,
        walk_to_type = 32,
        street_maintenance_type = 33
    };
    explicit Schedule(Actor *n);
    virtual ~Schedule() = default;
    Schedule(const Schedule &) = delete;
    Schedule &operator=(const Schedule &) = delete;

    // Chooses and starts the NPC's next action.
    virtual void next_step() = 0;
    // Called instead of next_step while the NPC is dormant.
    virtual void dormant_step() {}
    // The schedule is about to be replaced by the given type.
    virtual void on_end(int new_type) {}
    // Called when the actor readies or removes the weapon in its hand.
    virtual void on_weapon_readied() {}
    // An object handed to the schedule to use.
    virtual void use_object(Game_object *obj) {}
    // The actor could not take an object it was sent to pick up.
    virtual void on_object_removed(Game_object *obj) {}
    // The type the scripts see for the NPC.
    virtual int reported_type(Actor *n) const;

    // The tile of the actor's last blocked step; (-1, -1, -1) when none.
    const Tile_position &get_blocked() const { return blocked; }
    void set_blocked(const Tile_position &t) { blocked = t; }
    int get_prev_type() const { return prev_type; }
    int get_street_maintenance_failures() const { return street_maintenance_failures; }
    uint32_t get_street_maintenance_time() const { return street_maintenance_time; }
    Actor *get_npc() const { return npc; }

    // A walk to the tile by a searched path (else straight), then the
    // follow-up; 250 ms per step, the first after the delay.
    static void start_walk_sequence(Actor *npc, const Tile_position &dest, Actor_action *follow_up,
                                    bool from_off_screen = false, int delay = 0);
    // Frame 0 of the actor's facing unless it stands already.
    static void ensure_standing(Actor *npc);
    // Frame 0 of each of the eight directions (north first, clockwise).
    static int base_frame(int dir) {
        static const int frames[8] = {0, 0, 48, 48, 16, 16, 32, 32};
        return frames[dir & 7];
    }
    // Replaces this schedule by a street maintenance at times; true when it
    // did, and the caller must then return without touching its fields.
    bool try_street_maintenance();

protected:
    Actor *npc; // borrowed: the actor owns its schedule
    Tile_position blocked{-1, -1, -1};
    int16_t prev_type;
    int street_maintenance_failures = 0;
    uint32_t street_maintenance_time = 0;
};

// The display name of a schedule type; "" for types without one.
const char *schedule_type_name(int type);

// The schedule that a type builds for the NPC; null for the types without
// one and those built elsewhere (walking to a schedule, street maintenance).
std::unique_ptr<Schedule> make_schedule(Actor *npc, int type);
// The walk to a new schedule's place, taking up the type on arrival.
std::unique_ptr<Schedule> make_walk_to_schedule(Actor *npc, const Tile_position &dest, int new_type,
                                                int delay);

// One entry of an NPC's daily list: the activity of a period at a place.
struct Schedule_entry {
    enum {
        file_size = 4
    };
    uint8_t time = 0;       // period of the day, 0-7 (period n starts at hour 3n)
    uint8_t type = 0;       // 0-31
    uint8_t x = 0, y = 0;   // tile within the superchunk
    uint8_t superchunk = 0; // row-major in the 12 x 12 grid

    void read(const unsigned char *in);
    void write(unsigned char *out) const;
    void set(int tx, int ty, int schedule_type, int period);
    // The tile at lift 0; false (and the tile untouched) for a superchunk
    // number past the world's.
    bool get_tile(Tile_position &t) const;
    Tile_position get_tile() const;
};

// True when tick a comes before tick b, across the counter's wrap.
inline bool tick_before(uint32_t a, uint32_t b) {
    return static_cast<int32_t>(a - b) < 0;
}
