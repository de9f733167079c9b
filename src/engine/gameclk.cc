/*
 * Keeps the game's time and applies what follows from it. A tick adds minutes, carries them into
 * hours and days, runs new_hour once per hour crossed and queues the next tick. The two jumps,
 * increment and advance_to_next_period, set the time directly and start their own choice of
 * passes. The palette depends on the stored hour, so the time is updated before set_palette runs.
 */
#include "engine/gameclk.h"

#include "actors/actors.h"
#include "engine/game.h"
#include "engine/gamewin.h"
#include "video/palette.h"

int Game_clock::choose_palette() {
    Actor *main_actor = gwin ? gwin->get_main_actor() : nullptr;
    if (main_actor && main_actor->get_flag(invisible_flag))
        return pal_invisible;
    if (gwin && gwin->get_infravision())
        return pal_day;
    // Remembered for get_dungeon; the early returns above leave the previous value standing.
    dungeon = gwin ? gwin->get_in_dungeon() : 0;
    int pal;
    if (dungeon)
        pal = pal_night;
    else if (hour < 5)
        pal = pal_night;
    else if (hour == 5)
        pal = pal_dusk;
    else if (hour <= 18)
        pal = overcast > 0 ? pal_dusk : pal_day;
    else if (hour <= 20)
        pal = pal_dusk;
    else
        pal = pal_night;
    // Light lifts night only to dusk, so a lit dungeon at noon shows dusk, not day.
    if (pal == pal_night && (light_sources != 0 || (gwin && gwin->get_special_light_end() != 0)))
        pal = pal_dusk;
    return pal;
}

void Game_clock::set_palette() {
    int pal = choose_palette();
    if (Game_palette *p = gwin ? gwin->get_pal() : nullptr)
        p->select(pal, -1, true);
}

void Game_clock::check_hunger() {
    if (!gwin)
        return;
    Actor *party[9];
    int n = gwin->get_party(party, true);
    for (int i = 0; i < n; i++)
        party[i]->get_hungrier();
}

void Game_clock::new_hour() {
    set_palette();
    if (!gwin)
        return;
    gwin->regenerate_npcs();
    check_hunger();
    if (hour % 3 == 0)
        gwin->update_npc_schedules(hour / 3, 0, true);
}

void Game_clock::handle_event(uint32_t curtime, intptr_t udata) {
    bool stopped = gwin && gwin->get_time_stop_end() != 0 && gwin->time_stop_remaining() != 0;
    if (!stopped) {
        minute += time_rate;
        if (Quarn_Game == SECOND_GAME_PART && gwin) {
            Actor *party[9];
            int n = gwin->get_party(party, true);
            Actor *av = gwin->get_main_actor();
            bool freeze = av && av->get_flag(Actor::freezing_flag);
            for (int i = 0; i < n; i++)
                party[i]->update_temperature(freeze);
        }
    }
    // A high rate can cross several hours in one tick: minute 50 plus 130 gives 180, so new_hour
    // runs three times, each with its own hour.
    while (minute > 59) {
        minute -= 60;
        if (++hour > 23) {
            hour -= 24;
            day++;
        }
        new_hour();
    }
    tqueue->add(curtime + tick_ms, this, udata);
}

void Game_clock::increment(int num_minutes) {
    int old_period = hour / 3;
    // Rounds to the nearest quarter: 7 becomes 0, 8 becomes 15.
    int m = (num_minutes + 7) / 15 * 15;
    int total = minute + m;
    int h = hour + total / 60;
    minute = static_cast<int16_t>(total % 60);
    day += h / 24;
    hour = static_cast<int16_t>(h % 24);
    set_palette();
    int new_period = hour / 3;
    if (new_period != old_period && gwin) {
        // Period 2 to 4 gives d = 2 and passes 1; 7 to 0 gives -7 and passes 0; the fixed 8 passes
        // 7.
        int d = Quarn_Game == SECOND_GAME_PART ? 8 : new_period - old_period;
        // Kept within 0..7 for a period that wrapped past midnight.
        gwin->update_npc_schedules(new_period, ((d + 7) % 8 + 8) % 8, true);
    }
}

void Game_clock::advance_to_next_period() {
    // Hour 22 gives 24, which is hour 0 of the next day; hour 6 gives 9.
    int h = (hour / 3) * 3 + 3;
    day += h / 24;
    hour = static_cast<int16_t>(h % 24);
    minute = 0;
    set_palette();
    check_hunger();
    if (gwin) {
        gwin->update_npc_schedules(hour / 3, 0, true);
        gwin->regenerate_npcs();
    }
}
