/*
 * Starts three independent effects and returns at once. The effects manager owns the rain and the
 * text, but the earthquake is known only to the time queue.
 */
#include "effects/showcase.h"

#include "actors/actors.h"
#include "effects/earthquake.h"
#include "effects/effects.h"
#include "effects/weather.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "engine/tqueue.h"

const char *const showcase_text = "The ground shakes!";

namespace {
const int rain_minutes = 2;
const int quake_steps = 10; // 100 ms each
const int quake_delay = 10;
} // namespace

void start_effects_showcase(Game_window *gwin) {
    Effects_manager *eman = gwin->get_effects();
    eman->add_effect(new Rain_effect(rain_minutes, 0));
    // The earthquake owns itself and ends on its own.
    gwin->get_tqueue()->add(Ticks::now() + quake_delay, new Earthquake(quake_steps), 0);
    // center_text() clears the other floating texts, so it serves only when there is no avatar.
    if (Actor *av = gwin->get_main_actor())
        eman->add_item_text(showcase_text, av);
    else
        eman->center_text(showcase_text);
}
