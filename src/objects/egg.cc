#include "objects/egg.h"

#include "files/exceptions.h"

bool Egg_object::is_active(Game_object *, int, int, int, int, int) {
    throw quarn_exception("Egg activity is not built yet");
}

void Egg_object::hatch(Game_object *, bool) {
    throw quarn_exception("Egg hatching is not built yet");
}
