#include "actors/actors_near.h"

#include <cstdlib>

#include "actors/actors.h"
#include "cheats/cheat.h"
#include "engine/game.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "objects/objhandle.h"
#include "schedules/schedule.h"
#include "shapes/shapeinf.h"
#include "usecode/ucmachine.h"

namespace {

enum {
    area_margin = 10,   // tiles around the view still counted as near
    wake_distance = 5,  // from the avatar
    roof_lift = 30,     // the camera actor is under a roof at or below it
    wake_delay = 10000, // ms the woken NPC stands before going on
    reaction_shape = 811,
    patrol_schedule = 29,
    hor_pace_schedule = 1,
    ver_pace_schedule = 2
};

// Whether the tile lies in the view's rectangle grown by the margin; the
// world wraps.
bool near_view(Game_window *gw, const Tile_position &t) {
    const int w = (gw->get_width() + c_tilesize - 1) / c_tilesize + 2 * area_margin;
    const int h = (gw->get_height() + c_tilesize - 1) / c_tilesize + 2 * area_margin;
    const int dx = wrap_tile(t.tx - (gw->get_scrolltx() - area_margin));
    const int dy = wrap_tile(t.ty - (gw->get_scrollty() - area_margin));
    return dx < w && dy < h;
}

bool exempt_from_waking(Actor *npc) {
    if (Quarn_Game != FIRST_GAME_PART)
        return false;
    const int n = npc->get_npc_num();
    return n == 141 || n == 150 || (Actor::info_of(npc->get_shapenum()).get_tfa(2) & 0x80);
}

} // namespace

Npc_proximity_handler::~Npc_proximity_handler() {
    Time_sensitive_queue *tq = owner ? owner->get_tqueue() : nullptr;
    if (tq)
        tq->remove_all(this);
}

void Npc_proximity_handler::add(uint32_t curtime, Npc_actor *npc, int extra_secs) {
    const int delay = npc->get_alignment() >= 2 ? std::rand() % 2000 : 2000 + std::rand() % 4000;
    npc->set_nearby();
    owner->get_tqueue()->add(curtime + delay + extra_secs * 1000, this,
                             reinterpret_cast<intptr_t>(npc));
}

void Npc_proximity_handler::remove(Npc_actor *npc) {
    npc->clear_nearby();
    if (Time_sensitive_queue *tq = owner->get_tqueue())
        tq->remove(this, reinterpret_cast<intptr_t>(npc));
}

void Npc_proximity_handler::wait(int secs) {
    wait_until = Ticks::now() + secs * 1000;
}

void Npc_proximity_handler::get_all(std::vector<Actor *> &list) const {
    Time_sensitive_queue_iterator next(owner->get_tqueue(), this);
    Time_sensitive *obj;
    intptr_t udata;
    while (next.next(obj, udata))
        list.push_back(reinterpret_cast<Npc_actor *>(udata));
}

void Npc_proximity_handler::handle_event(uint32_t curtime, intptr_t udata) {
    auto *npc = reinterpret_cast<Npc_actor *>(udata);
    if (!npc->in_world() || !near_view(owner, npc->get_tile()) || npc->get_flag(Actor::dead)) {
        npc->clear_nearby();
        return;
    }
    Schedule *sched = npc->get_schedule();
    const int type = npc->get_schedule_type();
    Actor *av = owner->get_main_actor();
    if (sched && type == Actor::sleep_schedule && !npc->get_flag(Actor::asleep) &&
        owner->get_skip_above_actor() <= roof_lift && !exempt_from_waking(npc) && av &&
        npc->get_tile().distance(av->get_tile()) <= wake_distance && std::rand() % 3 != 0) {
        // Out of bed, without leaving the sleep schedule.
        sched->on_end(Actor::stand_schedule);
        npc->say_from_range(1173, 1178);
        npc->start(0, wake_delay);
        add(curtime, npc, 11);
        return;
    }
    if (static_cast<int32_t>(curtime - wait_until) < 0 || cheat.in_map_editor()) {
        add(curtime, npc, 5);
        return;
    }
    const bool second = Quarn_Game == SECOND_GAME_PART;
    if ((std::rand() % 2 == 1 || npc->get_shapenum() == reaction_shape) &&
        !npc->get_flag(Actor::in_party) && type != Actor::walk_to_schedule &&
        !(second &&
          (type == patrol_schedule || type == Actor::wait_schedule || type == hor_pace_schedule ||
           type == ver_pace_schedule || npc->is_monster()))) {
        if (ucmachine) {
            // The script may remove or even delete the NPC: it is looked at
            // again only through the handle, and queued again only while it
            // is still near (a removal took it out of the cycle).
            Object_handle<Npc_actor> kept(npc);
            const int fn = npc->get_usecode() == -1 ? npc->get_shapenum() : npc->get_usecode();
            ucmachine->call_usecode(fn, npc, Usecode_machine::npc_proximity);
            Npc_actor *still = kept.get();
            if (!still || !still->is_nearby() || !still->in_world())
                return;
        }
        add(Ticks::now(), npc, 8);
        return;
    }
    add(curtime, npc, 5);
}
