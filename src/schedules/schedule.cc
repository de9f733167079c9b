#include "schedules/schedule.h"

#include "actors.h"
#include "schedules/walk_to.h"

Schedule::Schedule(Actor *n)
    : npc(n), prev_type(static_cast<short>(n ? n->get_schedule_type() : -1)) {}

int Schedule::reported_type(Actor *who) const {
    return who ? who->get_schedule_type() : -1;
}

std::unique_ptr<Schedule> make_schedule(Actor *, int) {
    // Every type still builds nothing: the NPC stands until its kind of
    // schedule exists.
    return nullptr;
}

std::unique_ptr<Schedule> make_walk_to_schedule(Actor *npc, const Tile_position &dest, int new_type,
                                                int delay) {
    return std::make_unique<Walk_to_schedule>(npc, dest, new_type, delay);
}
