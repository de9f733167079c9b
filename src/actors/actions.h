// What an actor does step by step: walking a path, playing frames, using
// objects, and sequences of these. The actor owns its current action and
// runs one step each time its time-queue entry comes due.
#pragma once

#include <cstdint>
#include <memory>

#include "base/tiles.h"
#include "objects/objhandle.h"

class Actor;
class Game_object;
class PathFinder;
class Pathfinder_client;
class If_else_path_actor_action;

class Actor_action {
public:
    Actor_action();
    virtual ~Actor_action() = default;
    Actor_action(const Actor_action &) = delete;
    Actor_action &operator=(const Actor_action &) = delete;

    // One step: the delay in ms before the next, 0 when done.
    virtual int next_step(Actor *actor) = 0;
    // The action is being abandoned.
    virtual void stop(Actor *actor) {}
    // An action walking the actor from one tile to the other; null when no
    // way was found. The result is new unless it is this action.
    virtual Actor_action *plan_walk_to(Actor *actor, const Tile_position &from,
                                       const Tile_position &to, int dist = 0);
    virtual bool get_dest(Tile_position &dest) const { return false; }
    virtual bool is_smart_walk() const { return false; }
    virtual If_else_path_actor_action *as_if_else_path() { return nullptr; }

    // Runs a step of `action` for an enclosing action. When the step left
    // the actor with another current action (or the same object made anew),
    // replaced is set and 0 answered: the action stepped and its owner may
    // both be gone and must not be touched.
    static int run_step_checked(Actor_action *action, Actor *actor, bool &replaced);
    // Walks to the tile by a searched path (else moves there), stands
    // exactly on it, then runs the follow-up. The follow-up alone when the
    // actor is there already.
    static Actor_action *make_walk_sequence(Actor *actor, const Tile_position &dest,
                                            Actor_action *follow_up, bool from_off_screen = false);

    bool get_party_follows() const { return party_follows; }
    void set_party_follows(bool tf) { party_follows = tf; }
    int32_t get_serial() const { return serial; }

protected:
    bool party_follows = false;
    int32_t serial;
};

// Whether the actor still holds the action (and action object) it held
// when the check was made: scripts run by a step may replace it.
class Action_check {
public:
    explicit Action_check(Actor *actor);
    bool still_current() const;

private:
    Actor *actor;
    Actor_action *action;
    int32_t serial;
};

class Null_action : public Actor_action {
public:
    int next_step(Actor *) override { return 0; }
};

// Puts the actor on a tile at once, without a step test.
class Move_actor_action : public Actor_action {
public:
    explicit Move_actor_action(const Tile_position &d) : dest(d) {}
    int next_step(Actor *actor) override;

private:
    Tile_position dest;
};

// The objects an action works on are not owned; their handles tell when
// one was deleted meanwhile, and the action then leaves it alone.

// Uses an object (event 1).
class Activate_actor_action : public Actor_action {
public:
    explicit Activate_actor_action(Game_object *o) : obj(o) {}
    int next_step(Actor *actor) override;

private:
    Object_handle<> obj;
};

// Runs a script function for an item.
class Usecode_actor_action : public Actor_action {
public:
    Usecode_actor_action(int f, Game_object *i, int e)
        : fun(f), item(i), has_item(i != nullptr), eventid(e) {}
    int next_step(Actor *actor) override;

private:
    int fun;
    Object_handle<> item;
    bool has_item;
    int eventid;
};

// Shows a list of frames on the actor or an object; negative entries only
// wait.
class Frames_actor_action : public Actor_action {
public:
    Frames_actor_action(const signed char *f, int c, int spd = 200, Game_object *o = nullptr);
    int next_step(Actor *actor) override;
    int get_index() const { return index; }

protected:
    std::unique_ptr<signed char[]> frames;
    int cnt;
    int index = 0;
    int speed;
    Object_handle<> obj; // null is the actor itself
    bool on_object;
};

// Up to four actions one after the other; owns them.
class Sequence_actor_action : public Actor_action {
public:
    Sequence_actor_action(Actor_action *a0, Actor_action *a1, Actor_action *a2 = nullptr,
                          Actor_action *a3 = nullptr);
    ~Sequence_actor_action() override;
    int next_step(Actor *actor) override;
    // 0 starts each action in the step in which the one before it ended.
    void set_speed(int s) { speed = s; }
    int get_index() const { return index; }

private:
    Actor_action *actions[5];
    int index = 0;
    int speed = 100;
};

// Cycles an object's frames a number of times.
class Object_animate_actor_action : public Actor_action {
public:
    Object_animate_actor_action(Game_object *o, int cy, int spd);
    Object_animate_actor_action(Game_object *o, int nframes, int cy, int spd)
        : obj(o), nframes(nframes), cycles(cy), speed(spd) {}
    int next_step(Actor *actor) override;

private:
    Object_handle<> obj;
    int nframes;
    int cycles;
    int speed;
};

// Faces an object, bows and picks it up (or puts it down on a tile).
class Pickup_actor_action : public Actor_action {
public:
    Pickup_actor_action(Game_object *o, int spd);
    Pickup_actor_action(Game_object *o, const Tile_position &opos, int spd);
    int next_step(Actor *actor) override;

private:
    Object_handle<> obj;
    int pickup; // 1 pick up, 0 put down
    int speed;
    int cnt = 0;
    Tile_position objpos;
    int dir = 0;
};

// Turns the actor toward a tile.
class Face_pos_actor_action : public Actor_action {
public:
    Face_pos_actor_action(const Tile_position &p, int spd) : speed(spd), pos(p) {}
    Face_pos_actor_action(Game_object *o, int spd);
    int next_step(Actor *actor) override;

private:
    int speed;
    Tile_position pos;
};

// Walks a path tile by tile, opening closed doors in the way and retrying
// blocked tiles a few times.
class Path_walking_actor_action : public Actor_action {
public:
    // Without a pathfinder an A* search is made.
    explicit Path_walking_actor_action(PathFinder *p = nullptr, int maxblk = 3);
    ~Path_walking_actor_action() override;

    // A walk along a route found by A* with the client, or null.
    static Path_walking_actor_action *
    plan_route(const Tile_position &src, const Tile_position &dest, Pathfinder_client *client);

    int next_step(Actor *actor) override;
    void stop(Actor *actor) override;
    // Plans this action's own path; x or y of -1 means a place off the
    // screen. Answers this action, or null when there is no way.
    Actor_action *plan_walk_to(Actor *actor, const Tile_position &from, const Tile_position &to,
                               int dist = 0) override;
    bool get_dest(Tile_position &dest) const override;
    bool is_smart_walk() const override;
    // Opens a closed door in the way and plans the walk through it; false
    // when there is no free tile beyond it.
    bool handle_door(Actor *actor, Game_object *door);

    bool get_reached_end() const { return reached_end; }
    int get_blocked_count() const { return blocked; }

protected:
    bool reached_end = false;
    std::unique_ptr<PathFinder> path;
    int original_dir;
    int speed = 0;
    bool from_offscreen = false;
    std::unique_ptr<Actor_action> subseq; // walking through a door
    uint8_t blocked = 0;
    uint8_t max_blocked;
    uint8_t blocked_frame = 0;
    Tile_position blocked_tile;
};

// A walk toward an object that may move away: every few steps it checks
// whether the target is still near where it was.
class Approach_actor_action : public Path_walking_actor_action {
public:
    Approach_actor_action(PathFinder *p, Game_object *d);
    int next_step(Actor *actor) override;

private:
    Object_handle<> dest_obj;
    Tile_position orig_dest_pos;
    int cur_step = 0;
    int check_step;
};

// A walk that runs one action when it arrives and another when it fails.
class If_else_path_actor_action : public Path_walking_actor_action {
public:
    If_else_path_actor_action(Actor *actor, const Tile_position &dest, Actor_action *s,
                              Actor_action *f = nullptr);
    ~If_else_path_actor_action() override;
    int next_step(Actor *actor) override;
    If_else_path_actor_action *as_if_else_path() override { return this; }
    // Takes the new failure action and runs it even when the walk could
    // not be planned.
    void replace_failure_action(Actor_action *f);
    bool done_and_failed() const { return done && failed; }
    bool is_done() const { return done; }

private:
    // A follow-up's step; done when it ends.
    int run_follow_up(Actor *actor, Actor_action *act);

    bool succeeded = false;
    bool failed = false;
    bool done = false;
    std::unique_ptr<Actor_action> success;
    std::unique_ptr<Actor_action> failure;
};
