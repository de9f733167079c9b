// A character's daily activity. The kinds of schedule come with the
// schedules themselves; actors need only the base and its hooks.
#pragma once

#include "tiles.h"

class Actor;
class Game_object;

class Schedule {
public:
    explicit Schedule(Actor *n) : npc(n) {}
    virtual ~Schedule() = default;
    // Called when the actor readies or removes the weapon in its hand.
    virtual void on_weapon_readied() {}
    // The actor could not take an object it was sent to pick up.
    virtual void on_object_removed(Game_object *obj) {}
    // The tile of the actor's last blocked step; (-1, -1, -1) when none.
    const Tile_position &get_blocked() const { return blocked; }
    void set_blocked(const Tile_position &t) { blocked = t; }

protected:
    Actor *npc; // borrowed: the actor owns its schedule
    Tile_position blocked{-1, -1, -1};
};

// One entry of an NPC's daily list: the activity of a period at a place.
struct Schedule_entry {
    int time = 0; // period of the day, 0-7
    int type = 0;
    int tx = 0, ty = 0, tz = 0;
};
