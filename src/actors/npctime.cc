/*
 * Runs an actor's passing states as events in the game window's time queue. A timer queues itself
 * when it is built. When its event comes, it either acts and queues itself again, or ends by
 * calling finish on its set. The set owns the timers, one to a slot, so finish deletes the very
 * timer that is running and has to be the last thing a handler does. Timers with an end time also
 * stop early once their flag is found cleared elsewhere.
 */
#include "actors/npctime.h"

#include <cstdlib>

#include "actors/actors.h"
#include "engine/gameclk.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "shapes/shapeinf.h"

namespace {
Time_sensitive_queue *queue_of(Game_window *gwin) {
    return gwin ? gwin->get_tqueue() : nullptr;
}

int game_minutes(Game_window *gwin) {
    Game_clock *clock = gwin ? gwin->get_clock() : nullptr;
    return clock ? clock->get_total_minutes() : 0;
}

// Whether the actor wears the shape (frame 0) on a finger.
bool wears_ring(Actor *actor, int shapenum) {
    for (int spot : {4, 7}) {
        Game_object *obj = actor->get_readied(spot);
        if (obj && obj->get_shapenum() == shapenum && obj->get_framenum() == 0)
            return true;
    }
    return false;
}

// Has no end time: it runs until a check finds the actor fed, dead or out of the party. Checks
// come every 30000 ticks, but harm is measured in game minutes, so how fast the game clock runs
// decides how often it hurts.
class Npc_hunger_timer : public Npc_timer {
public:
    explicit Npc_hunger_timer(Npc_timer_set *s)
        : Npc_timer(s, 5000), last_time(game_minutes(gwin)) {}
    void handle_event(uint32_t curtime, intptr_t) override {
        Actor *npc = get_actor();
        // The food level is never stored below 0, so starving is a level of
        // 0 once the hourly step has taken it under.
        if (!npc->get_flag(Actor::in_party) || npc->get_property(Actor::food_level) > 0 ||
            npc->get_flag(Actor::dead)) {
            set->finish(Npc_timer_set::hunger);
            return;
        }
        int minutes = game_minutes(gwin);
        // Started at minute 600, the first harm comes at the first check at 660 or later.
        // last_time takes the minute of that check, so hours skipped at once cost one loss, not
        // several: after a check at 800 the next is due at 860.
        if (minutes >= last_time + 60) {
            // The harm is 0, 1 or 2 points; a second, separate roll makes the actor speak three
            // times out of four.
            int r = std::rand();
            if (std::rand() % 4)
                npc->say_from_range(1147, 1149);
            npc->reduce_health(r % 3);
            last_time = minutes;
        }
        if (Time_sensitive_queue *q = queue_of(gwin))
            q->add(curtime + 30000, this, 0);
    }

private:
    int last_time; // game minutes
};

// A timer that runs out at an end time.
class Npc_end_timer : public Npc_timer {
public:
    Npc_end_timer(Npc_timer_set *s, int start_delay, uint32_t duration)
        : Npc_timer(s, start_delay), end_time(Ticks::now() + duration) {}

protected:
    // The signed difference stays right when the 32-bit tick count wraps: with an end at 0x10 and
    // t at 0xFFFFFFF0 it is -32, still before the end, where a plain t < end_time would say it had
    // passed.
    bool before_end(uint32_t t) const { return static_cast<int32_t>(t - end_time) < 0; }
    void again(uint32_t t) {
        if (Time_sensitive_queue *q = queue_of(gwin))
            q->add(t, this, 0);
    }
    uint32_t end_time;
};

// Lasts 60000 to 179999 ticks. The first loss comes after 5000, the later ones 10000 to 19999
// apart.
class Npc_poison_timer : public Npc_end_timer {
public:
    explicit Npc_poison_timer(Npc_timer_set *s)
        : Npc_end_timer(s, 5000, 60000 + std::rand() % 120000) {}
    void handle_event(uint32_t curtime, intptr_t) override {
        Actor *npc = get_actor();
        if (before_end(curtime) && npc->get_flag(Actor::poisoned) && !npc->get_flag(Actor::dead)) {
            npc->reduce_health(std::rand() % 3);
            again(curtime + 10000 + std::rand() % 10000);
            return;
        }
        npc->clear_flag(Actor::poisoned);
        set->finish(Npc_timer_set::poison);
    }
};

class Npc_sleep_timer : public Npc_end_timer {
public:
    explicit Npc_sleep_timer(Npc_timer_set *s) : Npc_end_timer(s, 0, 5000 + std::rand() % 5000) {}
    void handle_event(uint32_t curtime, intptr_t) override {
        Actor *npc = get_actor();
        if (before_end(curtime) && npc->get_flag(Actor::asleep)) {
            again(curtime + 2000);
            return;
        }
        // An actor on the sleep schedule stays asleep when the timer ends, and so does a dead one;
        // only the timer goes.
        if (npc->get_schedule_type() != Actor::sleep_schedule && !npc->get_flag(Actor::dead)) {
            npc->clear_flag(Actor::asleep);
            // Masking with 0x30 keeps the direction and drops the pose bits, so 0x10 + lying_frame
            // becomes 0x10.
            int frame = npc->get_framenum();
            // The standing frame of the same direction, for shapes with
            // the standard actor frames.
            if ((frame & 0xf) == Actor::lying_frame &&
                !(Actor::info_of(npc->get_shapenum()).get_tfa(0) & 2))
                npc->change_frame(frame & 0x30);
        }
        set->finish(Npc_timer_set::sleep);
    }
};

// Invisibility and protection: a ring of the shape keeps the flag.
class Npc_ring_timer : public Npc_end_timer {
public:
    Npc_ring_timer(Npc_timer_set *s, Npc_timer_set::Slot sl, int fl, int ring)
        : Npc_end_timer(s, 0, 60000 + std::rand() % 20000), slot(sl), flag(fl), ring_shape(ring) {}
    void handle_event(uint32_t curtime, intptr_t) override {
        Actor *npc = get_actor();
        // Tested before the end time, so a worn ring ends the timer with the flag still set, and
        // no timer is left to clear it later.
        if (wears_ring(npc, ring_shape)) {
            set->finish(slot);
            return;
        }
        if (before_end(curtime) && npc->get_flag(flag)) {
            again(curtime + 2000);
            return;
        }
        npc->clear_flag(flag);
        // Clearing the flag changes how the actor is drawn, so its rectangle and a margin around
        // it are marked for repainting.
        if (!npc->get_flag(Actor::dead) && gwin) {
            Rectangle r = gwin->get_shape_rect(npc);
            r.enlarge(5);
            gwin->add_dirty(r);
        }
        set->finish(slot);
    }

private:
    Npc_timer_set::Slot slot;
    int flag, ring_shape;
};

// The end is noticed only at a check, every 10000 ticks, so a state can outlast it: with a
// duration of 65000 the check near 60000 queues again and the one near 70000 clears the flag.
class Npc_flag_timer : public Npc_end_timer {
public:
    Npc_flag_timer(Npc_timer_set *s, Npc_timer_set::Slot sl, int fl)
        : Npc_end_timer(s, 0, 60000 + std::rand() % 60000), slot(sl), flag(fl) {}
    void handle_event(uint32_t curtime, intptr_t) override {
        Actor *npc = get_actor();
        if (before_end(curtime) && npc->get_flag(flag)) {
            again(curtime + 10000);
            return;
        }
        npc->clear_flag(flag);
        set->finish(slot);
    }

private:
    Npc_timer_set::Slot slot;
    int flag;
};
} // namespace

// Runs before the derived constructors, so end_time and the other derived fields are not set yet;
// the handler may run only once construction is over.
Npc_timer::Npc_timer(Npc_timer_set *s, int start_delay) : set(s) {
    if (Time_sensitive_queue *q = queue_of(gwin))
        q->add(Ticks::now() + start_delay, this, 0);
}

// Without this the queue would keep a pointer to a deleted timer.
Npc_timer::~Npc_timer() {
    Time_sensitive_queue *q = queue_of(gwin);
    if (q && in_queue())
        q->remove_all(this);
}

Actor *Npc_timer::get_actor() const {
    return set->get_actor();
}

Npc_timer_set::~Npc_timer_set() = default;

// A running hunger timer is kept, unlike the other kinds: a restart would set last_time anew and
// put off the next harm.
void Npc_timer_set::start_hunger() {
    if (!slots[hunger])
        slots[hunger] = std::make_unique<Npc_hunger_timer>(this);
}

// The old timer is deleted, and so leaves the queue, before the new one enters it. A fresh
// poisoning draws a fresh duration.
void Npc_timer_set::start_poison() {
    slots[poison].reset();
    slots[poison] = std::make_unique<Npc_poison_timer>(this);
}

void Npc_timer_set::start_sleep() {
    slots[sleep].reset();
    slots[sleep] = std::make_unique<Npc_sleep_timer>(this);
}

void Npc_timer_set::start_invisibility() {
    slots[invisibility].reset();
    slots[invisibility] =
        std::make_unique<Npc_ring_timer>(this, invisibility, Actor::invisible, 296);
}

void Npc_timer_set::start_protection() {
    slots[protection].reset();
    slots[protection] = std::make_unique<Npc_ring_timer>(this, protection, Actor::protection, 297);
}

// Slots are not numbered like the flags, so each flag is mapped to its own. An unlisted flag
// returns before s is read and leaves running timers alone.
void Npc_timer_set::start_flag_timer(int flag) {
    Slot s;
    switch (flag) {
        case Actor::cursed:
            s = flag3;
            break;
        case Actor::paralyzed:
            s = flag7;
            break;
        case Actor::tremor:
            s = flag12;
            break;
        default:
            return;
    }
    slots[s].reset();
    slots[s] = std::make_unique<Npc_flag_timer>(this, s, flag);
}
