// The characters on the time queue: their action steps, their schedules and
// the daily list of schedule changes, and what a double click on one does.
#include <algorithm>
#include <iostream>

#include "actors/actors.h"
#include "cheats/cheat.h"
#include "engine/gameclk.h"
#include "engine/gamewin.h"
#include "engine/tqueue.h"
#include "gumps/gump_manager.h"
#include "map/gamemap.h"
#include "objects/chunks.h"
#include "schedules/schedule.h"
#include "shapes/shapeman.h"
#include "usecode/ucmachine.h"

namespace {
enum {
    thief_schedule = 22,
    no_next_schedule = 255,
    confused_talk_function = 1597
};

void queue_again(Actor *actor, uint32_t when, intptr_t udata) {
    Time_sensitive_queue *tq =
        Game_singletons::gwin ? Game_singletons::gwin->get_tqueue() : nullptr;
    if (tq)
        tq->add(when, actor, udata);
}

// One step of the current action: the delay before the next, 0 when the
// action is over and has been dropped.
int step_action(Actor *actor, Actor_action *act, uint32_t curtime, intptr_t udata) {
    // A new action may take the old one's address: the serial tells them
    // apart.
    Action_check same(actor);
    // The step may replace the action it runs on, so act is not touched after this call.
    int delay = act->next_step(actor);
    if (delay != 0) {
        queue_again(actor, curtime + delay, udata);
        return delay;
    }
    // The step may have handed the actor another action; that one stays.
    if (same.still_current())
        actor->replace_action(nullptr);
    // Zero does not mean that the actor is idle: an action handed over by the step may be in
    // place, which is why Main_actor asks get_action again.
    return 0;
}

bool time_stopped(Game_window *gwin) {
    return gwin && gwin->get_time_stop_end() != 0 && gwin->time_stop_remaining() > 0;
}
} // namespace

// An action with steps left queues its next event and ends the turn. Once it is over the schedule
// gets a step, unless the last action step left a new action behind.
void Main_actor::handle_event(uint32_t curtime, intptr_t udata) {
    if (Actor_action *act = get_action())
        if (step_action(this, act, curtime, udata) != 0)
            return;
    if (!get_action())
        run_schedule_step();
}

// Without an action the schedule is stepped, and without a schedule the NPC goes dormant. No event
// is queued here in either case, so the next one has to come from elsewhere.
void Npc_actor::handle_event(uint32_t curtime, intptr_t udata) {
    Actor_action *act = get_action();
    if (!act) {
        if (get_schedule())
            run_schedule_step();
        else
            set_dormant();
        return;
    }
    // Outside the party everyone freezes while time stands still.
    if (get_party_id() < 0 && time_stopped(gwin)) {
        // The event is put off until time runs again, with the action untouched: at 1000 with 300
        // remaining it comes back at 1300.
        queue_again(this, curtime + gwin->time_stop_remaining(), udata);
        return;
    }
    if (step_action(this, act, curtime, udata) != 0)
        return;
    // Dormancy is asked after the action step, since that step can put the NPC to sleep, as
    // take_step does far from the avatar.
    run_schedule_step(is_dormant());
}

// A tile outside the world gives false before an index is built from it. Superchunks are numbered
// row by row: the third in the second row is c_num_schunks + 2.
bool Actor::superchunk_read_at(const Tile_position &t) {
    if (!gmap || t.tx < 0 || t.ty < 0 || t.tx >= c_num_tiles || t.ty >= c_num_tiles)
        return false;
    return gmap->is_superchunk_read((t.ty / c_tiles_per_schunk) * c_num_schunks +
                                    t.tx / c_tiles_per_schunk);
}

// Marked dirty before and after, since the actor may look different without the weapons. Spot 3
// goes first and may fill spot 2; a weapon in 8 then stays in hand.
void Actor::stow_hand_weapons() {
    if (gwin)
        gwin->add_dirty(this);
    stow_weapon(3);
    stow_weapon(8);
    if (gwin)
        gwin->add_dirty(this);
}

// The old schedule is told the type of its successor while it is still installed; then the action
// and the schedule are dropped and the new one goes in. An object passed in sched belongs to the
// actor from here on, and with null one is made from the type.
void Actor::set_schedule_type(int type, std::unique_ptr<Schedule> sched) {
    stop();
    // Nothing builds a street maintenance without its target: the type
    // falls back to the one the current schedule stands for.
    if (type == Schedule::street_maintenance_type && !sched) {
        // Asked while the old schedule still exists. Its answer can be street maintenance again,
        // hence the second test.
        type = schedule ? schedule->reported_type(this) : stand_schedule;
        if (type == Schedule::street_maintenance_type)
            type = stand_schedule;
    }
    if (schedule)
        schedule->on_end(type);
    replace_action(nullptr);
    retire_schedule();
    schedule = std::move(sched);
    if (!schedule) {
        if (type == walk_to_schedule)
            std::cerr << "Attempted to set a \"walk to schedule\" activity for NPC " << npc_num
                      << std::endl;
        else
            schedule = make_schedule(this, type);
        if (type == thief_schedule)
            stow_hand_weapons();
    }
    schedule_type = static_cast<uint8_t>(type);
    // Forgets the target of a former walk. change_schedule_at fills these two fields itself when
    // it starts one.
    schedule_loc = Tile_position(0, 0, 0);
    next_schedule = no_next_schedule;
    // A schedule starts at once where the map around the actor has been read; elsewhere the actor
    // is left dormant. The step comes last, as it may change the schedule again.
    if (in_world() && superchunk_read_at(get_tile())) {
        if (schedule) {
            dormant = false;
            run_schedule_step();
        }
    } else {
        dormant = true;
    }
}

void Actor::set_schedule_type(int type) {
    set_schedule_type(type, nullptr);
}

// The actor walks if the map is read at its own tile or at the target, and the wanted type waits
// in next_schedule meanwhile. Otherwise it is moved there directly and the type takes effect at
// once.
void Actor::change_schedule_at(int type, const Tile_position &tile, int delay) {
    stop();
    if (schedule)
        schedule->on_end(type);
    bool here = in_world() && superchunk_read_at(get_tile());
    std::unique_ptr<Schedule> walk;
    if (here || superchunk_read_at(tile))
        walk = make_walk_to_schedule(this, tile, type, delay);
    if (!walk) {
        // Nobody sees either end (or there is no walk to make): the actor
        // is simply there.
        move(tile.tx, tile.ty, tile.tz);
        // Has to follow the move, because set_schedule_type looks at the actor's tile to choose
        // between running and dormant.
        set_schedule_type(type);
        return;
    }
    schedule_loc = tile;
    next_schedule = static_cast<uint8_t>(type);
    schedule_type = walk_to_schedule;
    retire_schedule();
    schedule = std::move(walk);
    dormant = false;
    run_schedule_step();
}

// A schedule whose step is still on the stack must not be freed under it. It is parked in
// retired_schedules, and reset then finds an empty pointer; with no step running, reset frees it.
void Actor::retire_schedule() {
    if (schedule && schedule_step_depth > 0)
        retired_schedules.push_back(std::move(schedule));
    schedule.reset();
}

void Actor::run_schedule_step(bool dormant_step) {
    Schedule *sched = schedule.get();
    if (!sched)
        return;
    // Steps nest, because a step may call set_schedule_type, which steps the new schedule. One
    // parked at depth 1 outlives the inner step at depth 2 and is freed when the count is back at
    // 0.
    schedule_step_depth++;
    if (dormant_step)
        sched->dormant_step();
    else
        sched->next_step();
    if (--schedule_step_depth == 0)
        retired_schedules.clear();
}

int Actor::reported_schedule_type() const {
    if (schedule_type == Schedule::street_maintenance_type)
        return schedule ? schedule->reported_type(const_cast<Actor *>(this)) : stand_schedule;
    return schedule_type;
}

void Actor::restart_schedule() {
    // A walk needs its target tile too, which a bare type cannot give, so it is left running.
    if (schedule_type != walk_to_schedule)
        set_schedule_type(reported_schedule_type());
}

void Actor::resume_schedule() {
    if (!in_world() || party_id >= 0 || get_flag(in_party))
        return;
    if (gmap)
        gmap->get_chunk(get_cx(), get_cy());
    // An interrupted walk begins afresh from where the actor stands to the stored tile; any other
    // type is simply set again.
    if (next_schedule != no_next_schedule && schedule_type == walk_to_schedule)
        change_schedule_at(next_schedule, schedule_loc, -1);
    else
        set_schedule_type(schedule_type);
}

void Actor::make_party_follow(Actor *leader) {
    if (!gwin || !leader)
        return;
    Actor *members[16];
    int count = gwin->get_party(members, false);
    for (int i = 0; i < count; i++) {
        Actor *m = members[i];
        if (!m || m->get_flag(asleep) || m->get_flag(dead))
            continue;
        int t = m->get_schedule_type();
        if (t == combat_schedule || t == wait_schedule || t == loiter_schedule)
            continue;
        // A member already following is sent after the leader directly, since setting the type
        // again would throw away its schedule and action.
        if (t == follow_avatar_schedule)
            m->follow(leader);
        else
            m->set_schedule_type(follow_avatar_schedule);
    }
}

void Actor::notify_object_removed(Game_object *obj) {
    if (schedule)
        schedule->on_object_removed(obj);
}

void Actor::on_double_click(int event) {
    Actor *avatar = gwin ? gwin->get_main_actor() : nullptr;
    bool paperdolls = sman && sman->get_paperdolls_in_use();
    bool busy = (gumpman && gumpman->any_gump_open(true)) || (gwin && gwin->in_combat_mode());
    bool member = party_id >= 0;
    bool own_doll = npc_num >= 1 && npc_num <= 10;
    // Anyone outside the party qualifies for talk. A member does so while no gump is open and no
    // combat is on; otherwise its inventory opens, unless paperdolls are off and its number is
    // above 10. With a gump open and paperdolls off, member 3 shows its inventory and member 12
    // still talks.
    bool talk = this != avatar && npc_num != 0 && (!busy || !member || (!paperdolls && !own_doll));
    // A pick-pocket looks into everyone's pack instead.
    if (event == Usecode_machine::double_click && cheat.in_pickpocket())
        talk = false;
    if (!talk) {
        show_inventory();
        return;
    }
    if (schedule_type == sleep_schedule && (get_framenum() & 0xf) == lying_frame)
        return;
    if (get_flag(asleep) || (!member && schedule_type == combat_schedule))
        return;
    if (!ucmachine)
        return;
    if (paperdolls && avatar && avatar->get_flag(confused)) {
        ucmachine->call_usecode(confused_talk_function, this, event);
        return;
    }
    // A usecode of -1 means that the shape number serves as the function number: shape 400 calls
    // function 400. While time is stopped, outsiders with a function of their own stay silent.
    int fun = usecode == -1 ? get_shapenum() : usecode;
    if (!member && usecode != -1 && time_stopped(gwin))
        return;
    ucmachine->call_usecode(fun, this, event);
}

void Npc_actor::activate(int event) {
    if (!get_flag(dead))
        on_double_click(event);
}

// The action and the queued events go first, so that no event reaches an NPC off the map. The base
// call gets true whatever keep says; without keep, an NPC numbered above 0 is marked unused
// instead.
void Npc_actor::remove_this(bool keep) {
    replace_action(nullptr);
    if (gwin) {
        Time_sensitive_queue *tq = gwin->get_tqueue();
        if (tq)
            tq->remove_all(this);
    }
    if (gwin)
        gwin->remove_nearby_npc(this);
    if (in_world() && gmap)
        gmap->get_chunk(get_cx(), get_cy());
    Actor::remove_this(true);
    set_invalid();
    if (!keep && get_npc_num() > 0)
        set_unused(true);
}

// --- The daily list. ---

int Npc_actor::find_schedule_entry(int period) const {
    // Party members and the dead get -1 whatever the list holds. If two entries share a period,
    // the first wins.
    if (get_party_id() >= 0 || get_flag(in_party) || get_flag(dead) || num_schedules == 0)
        return -1;
    for (int i = 0; i < num_schedules; i++)
        if (schedules[i].time == period)
            return i;
    return -1;
}

void Npc_actor::apply_period_schedule(int period, int tries, int delay) {
    int i = find_schedule_entry(period);
    if (i < 0) {
        // At the very start of a game the last period's activity holds.
        if (gclock && gclock->get_day() * 24 + gclock->get_hour() == 12 && tries == 0)
            tries = 1;
        for (int t = 0; t < tries && i < 0; t++) {
            // Periods form a ring of 0 to 7, and adding 8 keeps the remainder from going negative:
            // before 0 comes 7. From period 1 with a single entry at 7, two tries are needed.
            period = (period - 1 + 8) % 8;
            i = find_schedule_entry(period);
        }
        if (i < 0)
            return;
    }
    const Schedule_entry &e = schedules[i];
    Tile_position tile;
    if (!e.get_tile(tile)) {
        std::cerr << "Schedule entry of NPC " << get_npc_num() << " names superchunk "
                  << int(e.superchunk) << ", past the world's; skipped" << std::endl;
        return;
    }
    change_schedule_at(e.type, tile, delay);
}

void Npc_actor::install_schedule_list(std::unique_ptr<Schedule_entry[]> list, int count) {
    schedules = std::move(list);
    // The count is kept in a byte, so 300 becomes 255, and a null list gives 0. The list must hold
    // at least count entries.
    num_schedules = static_cast<uint8_t>(schedules ? std::clamp(count, 0, 255) : 0);
}

namespace {
// A copy of the list with one more entry at the end.
std::unique_ptr<Schedule_entry[]> grown(const Schedule_entry *list, int count,
                                        const Schedule_entry &extra) {
    auto out = std::make_unique<Schedule_entry[]>(static_cast<size_t>(count) + 1);
    std::copy(list, list + count, out.get());
    // Three entries become four, with the extra one at index 3. A null list with a count of 0
    // copies nothing.
    out[static_cast<size_t>(count)] = extra;
    return out;
}
} // namespace

void Npc_actor::set_schedule_entry(int period, int type) {
    for (int i = 0; i < num_schedules; i++)
        if (schedules[i].time == period) {
            schedules[i].type = static_cast<unsigned char>(type);
            return;
        }
    // A 256th entry would not fit the count, so a full list is left as it is.
    if (num_schedules == 255)
        return;
    Schedule_entry e;
    e.time = static_cast<unsigned char>(period);
    e.type = static_cast<unsigned char>(type);
    // grown copies the old entries before install_schedule_list frees them.
    install_schedule_list(grown(schedules.get(), num_schedules, e), num_schedules + 1);
}

// An existing entry keeps its type and gets the new place; a new one starts with type 0.
void Npc_actor::set_schedule_location(int period, int tx, int ty) {
    for (int i = 0; i < num_schedules; i++)
        if (schedules[i].time == period) {
            schedules[i].set(tx, ty, schedules[i].type, period);
            return;
        }
    if (num_schedules == 255)
        return;
    Schedule_entry e;
    e.set(tx, ty, 0, period);
    install_schedule_list(grown(schedules.get(), num_schedules, e), num_schedules + 1);
}

void Npc_actor::remove_schedule_entry(int period) {
    int i = 0;
    while (i < num_schedules && schedules[i].time != period)
        i++;
    if (i == num_schedules)
        return;
    // The entries on either side of the gap are copied: without index 1 of four, the old 2 and 3
    // move to 1 and 2. Removing the last one leaves an empty array and a count of 0.
    auto out = std::make_unique<Schedule_entry[]>(static_cast<size_t>(num_schedules) - 1);
    std::copy(schedules.get(), schedules.get() + i, out.get());
    std::copy(schedules.get() + i + 1, schedules.get() + num_schedules, out.get() + i);
    install_schedule_list(std::move(out), num_schedules - 1);
}
