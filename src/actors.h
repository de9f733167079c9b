// Actors as world objects. The actor subsystem fills these classes in;
// the world needs only their place in the object tree.
#pragma once

#include "game.h"
#include "objects/contain.h"
#include "shapes/shapenums.h"
#include "tqueue.h"

class Actor : public Container_game_object, public Time_sensitive {
public:
    using Container_game_object::Container_game_object;
    Actor *as_actor() override { return this; }
    // Actors have files of their own: nothing goes to the object files.
    void write_ireg(DataSource *) override {}
    int get_ireg_size() override { return 0; }

    enum {
        walk_to_schedule = 32
    };
    int get_schedule_type() const { return schedule_type; }
    virtual void set_schedule_type(int type) { schedule_type = type; }
    // Sets the current schedule again, unless walking to one.
    void restart_schedule() {
        if (schedule_type != walk_to_schedule)
            set_schedule_type(schedule_type);
    }

private:
    int schedule_type = 0;
};

class Npc_actor : public Actor {
public:
    using Actor::Actor;
    Npc_actor *as_npc() override { return this; }
};

class Monster_actor : public Npc_actor {
public:
    using Npc_actor::Npc_actor;
    bool is_monster() override { return true; }
};

// Whether the shape is one of the running game part's dead-body shapes.
inline bool is_body_shape(int shapenum) {
    if (is_one_of(shapenum, c_body_shapes))
        return true;
    return shapenum == c_second_part_body_shape && Quarn_Game == SECOND_GAME_PART;
}

// A corpse; npc_num is -1 for a body of no character.
class Dead_body : public Container_game_object {
public:
    Dead_body(int shapenum, int framenum, unsigned tilex, unsigned tiley, unsigned lft, int n)
        : Container_game_object(shapenum, framenum, tilex, tiley, lft), npc_num(n) {}
    int get_body_npc_num() const override { return npc_num; }

private:
    short npc_num;
};
