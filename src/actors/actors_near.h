// The reactions of characters near the view: every few seconds each one
// may run its proximity script, or, asleep outside its bed's rules, get up.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/singles.h"
#include "engine/tqueue.h"

class Actor;
class Npc_actor;

// One queue entry per nearby NPC, the NPC as its datum; the NPC's nearby
// flag tells whether it has one.
class Npc_proximity_handler : public Time_sensitive, public Game_singletons {
public:
    explicit Npc_proximity_handler(Game_window *gw) : owner(gw) {}
    ~Npc_proximity_handler() override;

    // Queues the NPC's next check, extra_secs later than its usual delay.
    void add(uint32_t curtime, Npc_actor *npc, int extra_secs = 0);
    // Clears the nearby flag and takes the NPC's entry out.
    void remove(Npc_actor *npc);
    // No proximity script runs for the next secs seconds.
    void wait(int secs);
    uint32_t get_wait_until() const { return wait_until; }
    // Every NPC with a queued check, in queue order.
    void get_all(std::vector<Actor *> &list) const;

    void handle_event(uint32_t curtime, intptr_t udata) override;

private:
    Game_window *owner;
    uint32_t wait_until = 0;
};
