// The duel, the teleporting monsters and the music around a battle.
#include "actors.h"
#include "schedules/combat.h"

void Combat_schedule::on_end(int) {
    // The warning theme comes with the battle music.
}
