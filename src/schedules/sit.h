// Sitting down: the chair search and the action that lowers an NPC onto a
// chair, and the schedules of eating, desk work, eating at the inn and
// sleeping.
#pragma once

#include <cstdint>

#include "actors/actions.h"
#include "engine/singles.h"
#include "objects/objhandle.h"
#include "schedules/schedule.h"

// The object while it lies in the world; a handle to one deleted or taken
// off the map is cleared.
Game_object *in_world(Object_handle<> &h);

// Bends and sits down on a chair, unless someone sits there already or the
// chair was moved (or taken away) meanwhile.
class Sit_actor_action : public Frames_actor_action, public Game_singletons {
public:
    Sit_actor_action(Game_object *chair, Actor *actor);
    int next_step(Actor *actor) override;

    // The chair shapes, and the tile beside a chair that its sitter takes.
    static const int chair_shapes[3];
    static Tile_position sit_position(Game_object *chair);
    // Frame 0 of the direction the chair faces.
    static int facing_frame(Game_object *chair);
    // True when another actor sits (or bends to sit) at the place, or the
    // place is blocked for an actor not already there.
    static bool is_occupied(const Tile_position &sitloc, Actor *actor);
    static bool is_occupied(Game_object *chair, Actor *actor) {
        return is_occupied(sit_position(chair), actor);
    }

private:
    Object_handle<> chair;
    Tile_position chairloc;
    Tile_position sitloc;
};

// Sits on a chair (the nearest free one when none is given) and stays.
class Sit_schedule : public Schedule {
public:
    enum {
        bench_shape = 292, // its seat may take the party on a journey
        journey_shape = 961
    };
    explicit Sit_schedule(Actor *n, Game_object *ch = nullptr) : Schedule(n), chair(ch) {}
    void next_step() override;
    // Starts a walk to a free chair and the sit; false when there is none.
    // The chair is stored when asked (null first).
    static bool set_action(Actor *actor, Game_object *chair = nullptr, int delay = 0,
                           Object_handle<> *store = nullptr);
    Game_object *get_chair() { return in_world(chair); }
    bool has_sat() const { return sat != 0; }

private:
    Object_handle<> chair;
    uint8_t sat = 0;
    uint8_t departure_tried = 0;
};

// Sits at a desk and works now and then.
class Desk_schedule : public Schedule {
public:
    explicit Desk_schedule(Actor *n) : Schedule(n) {}
    void next_step() override;
    Game_object *get_chair() { return in_world(chair); }

private:
    Object_handle<> chair;
};

// Sits at a table of the inn and eats what the waiter brings.
class Eat_at_inn_schedule : public Schedule {
public:
    enum {
        food_shape = 377
    };
    explicit Eat_at_inn_schedule(Actor *n) : Schedule(n) {}
    void next_step() override;
};

// Goes to the nearest bed and lies down in it, or on the floor without one.
class Sleep_schedule : public Schedule {
public:
    explicit Sleep_schedule(Actor *n);
    void next_step() override;
    void on_end(int new_type) override;
    // The scripts send the NPC to a particular bed.
    void use_object(Game_object *obj) override;
    Game_object *get_bed() { return in_world(bed); }
    int get_state() const { return state; }
    const Tile_position &get_floorloc() const { return floorloc; }

private:
    Tile_position floorloc{-1, 0, 0};
    Object_handle<> bed;
    int state = 0;        // 0 to the bed, 1 arrived, 2 lying
    int spread0, spread1; // frames of a bed with a sleeper
};
