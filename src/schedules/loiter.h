// Moving about near a place: loitering, wandering, working the fields or a
// mine, children's games and dancing.
#pragma once

#include <deque>

#include "objects/objhandle.h"
#include "schedules/schedule.h"

// Walks to random tiles within a distance of where it started.
class Loiter_schedule : public Schedule {
public:
    Loiter_schedule(Actor *n, int d);
    void next_step() override;
    const Tile_position &get_center() const { return center; }
    int get_dist() const { return dist; }

protected:
    // The walk to a random tile near the centre.
    void loiter_step();

    Tile_position center;
    int dist;
};

// Roams far, a little at a time.
class Wander_schedule : public Loiter_schedule {
public:
    explicit Wander_schedule(Actor *n) : Loiter_schedule(n, 128) {}
    void next_step() override;
};

// Swings a hoe or a pick.
class Tool_schedule : public Loiter_schedule {
public:
    Tool_schedule(Actor *n, int shape) : Loiter_schedule(n, 12), toolshape(shape) {}
    void next_step() override;
    void on_end(int new_type) override;
    Game_object *get_tool() const { return tool.get(); }

private:
    int toolshape;
    Object_handle<> tool;
    bool adopted = false; // the tool was in hand before the schedule began
};

// Runs after the other children.
class Kid_games_schedule : public Loiter_schedule {
public:
    explicit Kid_games_schedule(Actor *n) : Loiter_schedule(n, 10) {}
    void next_step() override;
    size_t queued_kids() const { return kids.size(); }

private:
    std::deque<Object_handle<Actor>> kids;
};

// Walks and spins about.
class Dance_schedule : public Loiter_schedule {
public:
    explicit Dance_schedule(Actor *n) : Loiter_schedule(n, 4) {}
    void next_step() override;
};
