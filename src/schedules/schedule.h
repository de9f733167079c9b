// A character's daily activity. The kinds of schedule come with the
// schedules themselves; actors need only the base and its hooks.
#pragma once

class Actor;

class Schedule {
public:
    explicit Schedule(Actor *n) : npc(n) {}
    virtual ~Schedule() = default;
    // Called when the actor readies or removes the weapon in its hand.
    virtual void on_weapon_readied() {}

protected:
    Actor *npc; // borrowed: the actor owns its schedule
};

// One entry of an NPC's daily list: the activity of a period at a place.
struct Schedule_entry {
    int time = 0; // period of the day, 0-7
    int type = 0;
    int tx = 0, ty = 0, tz = 0;
};
