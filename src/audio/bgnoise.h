// The world's ambient sound: with digital music a day, night or dungeon
// track kept playing; otherwise short series of outdoor sounds in the first
// game part. A client of the time queue that queues itself again after
// every call.
#pragma once

#include "engine/tqueue.h"

class Game_window;

class Background_noise : public Time_sensitive {
public:
    // Kinds of ambient track.
    enum {
        no_kind = 0,
        day = 1,
        dungeon = 2,
        night = 3
    };
    explicit Background_noise(Game_window *gw) : gwin(gw) {}
    // Takes its entry out of the game window's queue.
    ~Background_noise() override;
    Background_noise(const Background_noise &) = delete;
    Background_noise &operator=(const Background_noise &) = delete;

    void handle_event(uint32_t now, intptr_t udata) override;

    // The ambient track of a kind for the running game part.
    static int track_for(int kind);
    int get_current_kind() const { return current_kind; }
    int get_repeats() const { return repeats; }

private:
    int repeats = 0;
    int last_sound = -1;
    Game_window *gwin;
    int current_kind = no_kind;
};
