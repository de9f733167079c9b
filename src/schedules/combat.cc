#include "schedules/combat.h"

#include "actors.h"
#include "shapes/ammoinf.h"
#include "shapes/monsters.h"
#include "shapes/shapeinf.h"
#include "shapes/shapeman.h"

Combat_schedule::Combat_schedule(Actor *n, int prev) : Schedule(n), prev_schedule(prev) {
    set_weapon();
    // Shapes whose monster record says they don't talk never shout.
    const Monster_data *minfo = n->get_info().get_monster_info();
    can_yell = !minfo || !minfo->get_cant_talk();
}

Combat_schedule::~Combat_schedule() {
    opponents.clear();
}

void Combat_schedule::next_step() {
    // The state machine comes with the fight's own step.
}

void Combat_schedule::dormant_step() {
    if (npc->get_alignment() == 1 && npc->get_schedule_type() != prev_schedule && npc->is_monster())
        npc->set_schedule_type(prev_schedule);
}

void Combat_schedule::collect_opponents() {
    opponents.clear();
}

bool Combat_schedule::ammo_matches(int shapenum, int family) {
    if (shapenum == family)
        return true;
    Shape_manager *sm = Shape_manager::get_instance();
    if (!sm || shapenum < 0)
        return false;
    const Ammo_data *ainf = sm->get_info(shapenum).get_ammo_info();
    return ainf && ainf->get_family_shape() == family;
}
