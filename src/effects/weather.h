// Weather: rain, sparkles, lightning, storms and drifting clouds. Each runs
// for a number of game minutes and is owned by the effects manager.
#pragma once

#include <memory>
#include <vector>

#include "effects/effects.h"
#include "shapes/shapeid.h"

class Game_object;

class Weather_effect : public Special_effect {
public:
    // duration in game minutes; egg is the one that started it, or null.
    Weather_effect(int duration, int delay, int num, Game_object *egg = nullptr);
    bool is_weather() override { return true; }
    // Whether the egg lies dist tiles or more from the avatar's tile; false
    // when no egg started it.
    bool out_of_range(const Tile_position &avpos, int dist) const;
    int get_num() const { return num; }
    uint32_t get_stop_time() const { return stop_time; }
    const Tile_position &get_eggloc() const { return eggloc; }

protected:
    // Roofs are shown: the avatar is not under one.
    static bool roofs_shown();
    uint32_t stop_time;
    int32_t num;
    Tile_position eggloc;
};

struct Raindrop {
    unsigned char oldpix = 255; // the pixel the drop covers; 255 for none
    unsigned char yperx = 1;    // extra fall per step
    int32_t ax = -1, ay = -1;   // world pixels; -1 before first placed
};

class Rain_effect : public Weather_effect {
public:
    Rain_effect(int duration, int delay, int ndrops = max_drops, int num = -1,
                Game_object *egg = nullptr);
    void handle_event(uint32_t curtime, intptr_t udata) override;
    void paint() override;
    enum {
        max_drops = 200
    };
    const Raindrop &get_drop(int i) const { return drops[i]; }
    int get_num_drops() const { return num_drops; }

protected:
    // The drop's screen position; false when it is off the screen.
    bool on_screen(const Raindrop &d, int &x, int &y) const;
    void restore(Raindrop &d);
    void draw(Raindrop &d);
    // Queues the next step, or ends the effect at its stop time.
    void again_or_end(uint32_t curtime, intptr_t udata);
    Raindrop drops[max_drops];
    int32_t num_drops;
};

class Sparkle_effect : public Rain_effect {
public:
    Sparkle_effect(int duration, int delay, Game_object *egg = nullptr)
        : Rain_effect(duration, delay, 50, 3, egg) {}
    void handle_event(uint32_t curtime, intptr_t udata) override;
};

class Lightning_effect : public Weather_effect {
public:
    Lightning_effect(int duration, int delay) : Weather_effect(duration, delay, -1) {}
    ~Lightning_effect() override;
    void handle_event(uint32_t curtime, intptr_t udata) override;
    bool is_flashing() const { return flashing; }
    static bool active; // some lightning is flashing

private:
    bool flashing = false;
};

class Storm_effect : public Weather_effect {
public:
    Storm_effect(int duration, int delay, Game_object *egg = nullptr);
    ~Storm_effect() override;
    void handle_event(uint32_t curtime, intptr_t udata) override;

private:
    bool start = true; // the first step has not run
};

class Cloud {
public:
    Cloud(short dx, short dy);
    // One step at ticks t for a w x h window.
    void next(uint32_t curtime, int w, int h);
    void paint();
    // Just outside the edge the cloud comes from, in screen pixels.
    void set_start_pos(Shape_frame *shape, int w, int h, int &x, int &y);
    int get_count() const { return count; }
    int get_wx() const { return wx; }
    int get_wy() const { return wy; }
    short get_deltax() const { return deltax; }
    short get_deltay() const { return deltay; }
    uint32_t get_start_time() const { return start_time; }
    static int counter; // spreads the starts of the clouds

private:
    void add_dirty(Shape_frame *shape);
    ShapeID cloud;
    int32_t wx = 0, wy = 0;
    short deltax, deltay;
    int32_t count = -1, max_count;
    uint32_t start_time = 0;
};

class Clouds_effect : public Weather_effect {
public:
    Clouds_effect(int duration, int delay, Game_object *egg = nullptr);
    void handle_event(uint32_t curtime, intptr_t udata) override;
    void paint() override;
    const std::vector<std::unique_ptr<Cloud>> &get_clouds() const { return clouds; }

private:
    std::vector<std::unique_ptr<Cloud>> clouds;
};
