// The fighter's weapon summary, its backup weapon and what a missile uses up.
#include "actors.h"
#include "schedules/combat.h"

void Combat_schedule::set_weapon() {
    // Filled from the shape information with the weapon rules.
}
