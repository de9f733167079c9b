// Actors as world objects. The actor subsystem fills these classes in;
// the world needs only their place in the object tree.
#pragma once

#include "objects/contain.h"
#include "tqueue.h"

class Actor : public Container_game_object, public Time_sensitive {
public:
    using Container_game_object::Container_game_object;
    Actor *as_actor() override { return this; }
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

// A corpse; npc_num is -1 for a body of no character.
class Dead_body : public Container_game_object {
public:
    Dead_body(int shapenum, int framenum, unsigned tilex, unsigned tiley, unsigned lft, int n)
        : Container_game_object(shapenum, framenum, tilex, tiley, lft), npc_num(n) {}
    int get_body_npc_num() const override { return npc_num; }

private:
    short npc_num;
};
