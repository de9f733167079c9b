// The fighter's weapon summary, its backup weapon and what a missile uses up.
#include "actors.h"
#include "schedules/combat.h"

void Combat_schedule::set_weapon() {
    // Filled from the shape information with the weapon rules.
}

Spellbook_object *Combat_schedule::find_usable_spellbook() {
    return nullptr; // placeholder until the spellbook rules land
}

bool Combat_schedule::swap_weapons(Actor *) {
    return false; // placeholder until the backup-weapon rules land
}

int Combat_schedule::choose_missile(Actor *, int &) {
    return 0; // placeholder until the missile rules land
}
