// Actors as world objects. The actor subsystem fills these classes in;
// the world needs only their place in the object tree.
#pragma once

#include <string>

#include "game.h"
#include "objects/contain.h"
#include "shapes/shapenums.h"
#include "tqueue.h"

class Weapon_data;

class Actor : public Container_game_object, public Time_sensitive {
public:
    using Container_game_object::Container_game_object;
    enum {
        cursed_flag = 3,
        dont_move_flag = 16, // the player's input is frozen
        freezing_flag = 37,  // on the avatar: the party stands in a freezing place
        met_flag = 28        // the player knows the NPC's name
    };
    // Property numbers.
    enum Property {
        strength = 0,
        dexterity = 1,
        intelligence = 2,
        health = 3,
        combat = 4,
        mana = 5,
        magic = 6,
        training = 7,
        exp = 8,
        food_level = 9,
        num_properties = 12
    };
    Actor *as_actor() override { return this; }
    // The own name once the player has met the NPC, else the shape's name.
    std::string get_name() override {
        return get_flag(met_flag) ? get_npc_name() : Container_game_object::get_name();
    }
    // The own name, or the shape's name when there is none.
    std::string get_npc_name() { return name.empty() ? Container_game_object::get_name() : name; }
    void set_npc_name(const std::string &n) { name = n; }
    int get_npc_num() const { return npc_num; }
    void set_npc_num(int n) { npc_num = static_cast<short>(n); }
    // Taken out of the game: an NPC removed from the world for good.
    bool is_unused() const { return unused; }
    void set_unused(bool tf) { unused = tf; }

    int get_property(int n) const { return n >= 0 && n < num_properties ? properties[n] : 0; }
    // Stores a property with its limits; more experience may bring
    // training. God mode and the repaint of open status windows come with
    // the cheats and the gumps.
    void set_property(int n, int v);
    // The value that rules use: strength, dexterity, intelligence and
    // combat raised by a tremor and halved by a curse.
    int adjusted_property(int n) const;
    // The weapon in hand that deals most (weapon hand, then the other),
    // with its damage and shape; null with points 1 when there is none.
    virtual const Weapon_data *best_hand_weapon(int &points, int &shape);
    // Actors have files of their own: nothing goes to the object files.
    void write_ireg(DataSource *) override {}
    int get_ireg_size() override { return 0; }

    // Hourly: health back toward strength, mana toward magic.
    void regenerate();
    // Hourly for the party: the food level drops and the actor complains.
    void get_hungrier();
    // Second game part, every clock tick. Body temperature comes with the
    // ready spots (clothing warmth); until then nothing changes.
    virtual void update_temperature(bool freezing) {}
    // Takes up the schedule of a period. The schedules bring it; until then
    // the actor keeps what it does.
    virtual void update_schedule(int period, int backwards, int delay) {}

    enum {
        walk_to_schedule = 32,
        wait_schedule = 15
    };
    int get_schedule_type() const { return schedule_type; }
    virtual void set_schedule_type(int type) { schedule_type = type; }
    // Sets the current schedule again, unless walking to one.
    void restart_schedule() {
        if (schedule_type != walk_to_schedule)
            set_schedule_type(schedule_type);
    }

private:
    int properties[num_properties] = {};
    std::string name;
    bool unused = false;
    short npc_num = -1;
    int schedule_type = 0;
};

class Npc_actor : public Actor {
public:
    using Actor::Actor;
    Npc_actor *as_npc() override { return this; }
    // Takes the NPC off the map and out of the time queue but never deletes
    // it: NPCs stay in the game window's list. Without keep, an NPC with a
    // number above 0 is taken out of the game.
    void remove_this(bool keep = false) override;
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
