// Timers of an actor's passing states: hunger, poison, sleep,
// invisibility, protection and the flag timers of curse, paralysis and
// tremor. Each kind has one slot; starting a kind replaces its timer.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/singles.h"
#include "engine/tqueue.h"

class Actor;
class Npc_timer_set;

class Npc_timer : public Time_sensitive, public Game_singletons {
public:
    // Queued at now + start_delay.
    Npc_timer(Npc_timer_set *s, int start_delay);
    // Leaves the time queue.
    ~Npc_timer() override;

protected:
    Actor *get_actor() const;
    Npc_timer_set *set;
};

class Npc_timer_set {
public:
    explicit Npc_timer_set(Actor *a) : actor(a) {}
    ~Npc_timer_set();
    Npc_timer_set(const Npc_timer_set &) = delete;
    Npc_timer_set &operator=(const Npc_timer_set &) = delete;

    void start_hunger();
    void start_poison();
    void start_sleep();
    void start_invisibility();
    void start_protection();
    // Flags 3, 7 and 12; other flags have no timer.
    void start_flag_timer(int flag);

    Actor *get_actor() const { return actor; }
    enum Slot {
        hunger,
        poison,
        sleep,
        invisibility,
        protection,
        flag12,
        flag3,
        flag7,
        num_slots
    };
    Npc_timer *get(Slot s) const { return slots[s].get(); }
    // Deletes the timer in the slot (a timer finishing deletes itself).
    void finish(Slot s) { slots[s].reset(); }

private:
    Actor *actor; // the owner
    std::unique_ptr<Npc_timer> slots[num_slots];
};
