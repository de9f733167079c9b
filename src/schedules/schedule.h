// A character's daily activity. The kinds of schedule come with the
// schedules themselves; actors need only the base and its hooks.
#pragma once

#include <memory>

#include "singles.h"
#include "tiles.h"

class Actor;
class Game_object;

class Schedule : public Game_singletons {
public:
    // Remembers the NPC's schedule type at the time it is built.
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
    virtual void use_object(Game_object *obj) {}
    // The NPC could not take an object it was sent to pick up.
    virtual void on_object_removed(Game_object *obj) {}
    // The type the scripts are told.
    virtual int reported_type(Actor *npc) const;

    // The tile of the actor's last blocked step; (-1, -1, -1) when none.
    const Tile_position &get_blocked() const { return blocked; }
    void set_blocked(const Tile_position &t) { blocked = t; }
    int get_prev_type() const { return prev_type; }

protected:
    Actor *npc; // borrowed: the actor owns its schedule
    Tile_position blocked{-1, -1, -1};
    short prev_type;
    int street_maintenance_failures = 0;
    int street_maintenance_time = 0;
};

// The schedule object a type builds, null for the types that have none
// (Stand, Thief, Special, above 32) and for the kinds not built yet.
std::unique_ptr<Schedule> make_schedule(Actor *npc, int type);
// The walk to a new schedule's place.
std::unique_ptr<Schedule> make_walk_to_schedule(Actor *npc, const Tile_position &dest, int new_type,
                                                int delay);

// One entry of an NPC's daily list: the activity of a period at a place.
struct Schedule_entry {
    unsigned char time = 0; // period of the day, 0-7
    unsigned char type = 0; // 0-31
    unsigned char x = 0, y = 0;
    unsigned char superchunk = 0;

    enum {
        file_size = 4
    };
    void read(const unsigned char *b) {
        time = b[0] & 7;
        type = b[0] >> 3;
        x = b[1];
        y = b[2];
        superchunk = b[3];
    }
    void write(unsigned char *b) const {
        b[0] = static_cast<unsigned char>((time & 7) | ((type & 31) << 3));
        b[1] = x;
        b[2] = y;
        b[3] = superchunk;
    }
    void set(int tx, int ty, int tp, int tm) {
        superchunk = static_cast<unsigned char>((ty / 256) * 12 + tx / 256);
        x = static_cast<unsigned char>(tx & 0xff);
        y = static_cast<unsigned char>(ty & 0xff);
        type = static_cast<unsigned char>(tp);
        time = static_cast<unsigned char>(tm);
    }
    Tile_position get_tile() const {
        return Tile_position((superchunk % 12) * 256 + x, (superchunk / 12) * 256 + y, 0);
    }
};
