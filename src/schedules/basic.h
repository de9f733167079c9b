// The schedules that move an NPC about or keep it still: following the
// avatar, pacing, patrolling along path markers, waiting, hounding and
// shunning the avatar, talking to it, and the street maintenance that
// interrupts them.
#pragma once

#include <memory>
#include <vector>

#include "base/rect.h"
#include "objects/objhandle.h"
#include "schedules/schedule.h"
#include "schedules/walk_to.h"

class Path_walking_actor_action;

// Keeps a party member near the avatar.
class Follow_avatar_schedule : public Schedule {
public:
    explicit Follow_avatar_schedule(Actor *n) : Schedule(n) {}
    void next_step() override;
    uint32_t get_next_path_time() const { return next_path_time; }

private:
    uint32_t next_path_time = 0; // no path search before this tick
};

// Walks back and forth between two tiles.
class Pace_schedule : public Schedule {
public:
    Pace_schedule(Actor *n, const Tile_position &e1, const Tile_position &e2)
        : Schedule(n), end1(e1), end2(e2) {}
    static std::unique_ptr<Pace_schedule> create_horizontal(Actor *n);
    static std::unique_ptr<Pace_schedule> create_vertical(Actor *n);
    void next_step() override;
    const Tile_position &get_end1() const { return end1; }
    const Tile_position &get_end2() const { return end2; }

private:
    Tile_position end1, end2;
    uint8_t which = 0;
};

// Walks along the numbered path markers and does what each asks.
class Patrol_schedule : public Schedule {
public:
    enum {
        marker_shape = 607
    };
    explicit Patrol_schedule(Actor *n) : Schedule(n) {}
    void next_step() override;
    int get_pathnum() const { return pathnum; }
    int get_dir() const { return dir; }
    int get_failures() const { return failures; }
    bool is_seated() const { return seated != 0; }
    // The marker known for a path number, null when none (or deleted).
    Game_object *known_marker(int num) const;

private:
    // The marker's action; true when the step is over.
    bool do_marker_action(Game_object *marker);

    std::vector<Object_handle<>> markers;
    int pathnum = -1;
    int dir = 1;
    int failures = 0;
    uint8_t seated = 0;
    uint8_t skip_marker_action = 1;
};

// Stays put until the schedule changes.
class Wait_schedule : public Schedule {
public:
    explicit Wait_schedule(Actor *n) : Schedule(n) {}
    void next_step() override {}
};

// Keeps close to the avatar.
class Hound_schedule : public Schedule {
public:
    explicit Hound_schedule(Actor *n) : Schedule(n) {}
    void next_step() override;
};

// Keeps away from the avatar.
class Shy_schedule : public Schedule {
public:
    explicit Shy_schedule(Actor *n) : Schedule(n) {}
    void next_step() override;
};

// Goes to the avatar and starts a conversation.
class Talk_schedule : public Schedule {
public:
    explicit Talk_schedule(Actor *n) : Schedule(n) {}
    void next_step() override;
    int get_phase() const { return phase; }

private:
    int phase = 0;
};

// Walks to a nearby lamp, sign or the like, works it and goes back to the
// schedule of the period.
class Street_maintenance_schedule : public Schedule {
public:
    Street_maintenance_schedule(Actor *n, std::unique_ptr<Path_walking_actor_action> p,
                                Game_object *t);
    ~Street_maintenance_schedule() override;
    void next_step() override;
    int reported_type(Actor *) const override { return prev_type; }
    Game_object *get_target() const { return target.get(); }
    bool has_path() const { return path != nullptr; }

private:
    Object_handle<> target;
    int target_shape;
    int target_frame;
    std::unique_ptr<Path_walking_actor_action> path; // handed over at the first step
};
