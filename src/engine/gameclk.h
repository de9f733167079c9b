// The game's time of day: minutes, hours and days moved on by the time
// queue every 4000 ms. It chooses the palette for the light of the hour
// and starts the hourly and three-hourly passes over the characters.
#pragma once

#include <cstdint>

#include "engine/singles.h"
#include "engine/tqueue.h"

class Game_clock : public Time_sensitive, public Game_singletons {
public:
    enum {
        tick_ms = 4000,
        // Palette numbers in the game's palette archive.
        pal_day = 0,
        pal_dusk = 1,
        pal_night = 2,
        pal_invisible = 3
    };
    explicit Game_clock(Time_sensitive_queue *q) : tqueue(q) {}

    int get_hour() const { return hour; }
    int get_minute() const { return minute; }
    int get_day() const { return day; }
    int get_time_rate() const { return time_rate; }
    void set_time_rate(int r) { time_rate = static_cast<int16_t>(r); }
    // Minutes since day 0 began.
    int get_total_minutes() const { return (day * 24 + hour) * 60 + minute; }
    int get_light_sources() const { return light_sources; }
    int get_dungeon() const { return dungeon; }
    int get_overcast() const { return overcast; }
    // Sets the time without any of the hourly passes (the state file).
    void set_time(int d, int h, int m) {
        day = d;
        hour = static_cast<int16_t>(h);
        minute = static_cast<int16_t>(m);
    }

    // One tick: the minutes move on (unless time stands still), every new
    // hour brings its palette, regeneration and hunger, and every third
    // hour the characters' schedules. Queues itself again.
    void handle_event(uint32_t curtime, intptr_t udata) override;
    // The palette number for the light of now (see set_palette).
    int choose_palette();
    void set_palette();
    void reset_palette() { set_palette(); }
    void set_light_sources(int count) {
        light_sources = count;
        set_palette();
    }
    void set_overcast(bool on) {
        overcast += on ? 1 : -1;
        set_palette();
    }
    // Moves on by the minutes, rounded to a multiple of 15.
    void increment(int num_minutes);
    void advance_to_next_period();
    void check_hunger();

private:
    // Every hour past the one it had: the palette, regeneration, hunger and
    // at every third hour the schedules.
    void new_hour();

    Time_sensitive_queue *tqueue; // borrowed from the game window
    int16_t hour = 6, minute = 0;
    int32_t day = 0;
    int32_t light_sources = 0;
    int32_t dungeon = 255;
    int32_t overcast = 0;
    int16_t time_rate = 1;
};
