// A character written out as text, field by field, with everything it
// carries and the scripts scheduled for each object: two snapshots are
// equal when the files could not tell the characters apart.
#pragma once

#include <string>

class Actor;
class Game_object;

// The place is left out (a character written with a place of its own has
// none in memory); the caller compares it.
std::string actor_snapshot(Actor *actor);
// One object and what it holds, with its scripts.
std::string object_snapshot(Game_object *obj);
