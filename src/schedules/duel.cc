// The duel, the teleporting monsters and the music around a battle.
#include "actors.h"
#include "schedules/combat.h"

void Combat_schedule::on_end(int) {
    // The warning theme comes with the battle music.
}

void Combat_schedule::ready_duel_weapon(Actor *, int, int) {
    // placeholder until the duel lands
}

bool Combat_schedule::teleport() {
    return false; // placeholder until the teleport lands
}

void Combat_schedule::start_battle() {
    // placeholder until the battle music lands
}

void Combat_schedule::on_actor_died() {
    // placeholder until the closing music lands
}
