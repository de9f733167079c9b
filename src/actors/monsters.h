// Creatures made on the fly from a shape's monster information, and the
// one engine-wide list of the live ones.
#pragma once

#include <memory>
#include <string>

#include "actors/actors.h"

class Animator;

// A monster on the map is linked in the list, newest first; the list owns
// the monsters linked in it. A monster taken off the map for good is
// deleted at once (object handles learn of it); one not yet placed belongs
// to whoever made it.
class Monster_actor : public Npc_actor {
public:
    Monster_actor(const std::string &nm, int shapenum, int num = -1, int uc = -1);
    ~Monster_actor() override;

    // The monster class for the shape, not placed.
    static std::unique_ptr<Monster_actor> make_for_shape(int shape);
    // Made, placed when the tile's x is 0 or more, equipped when asked. A
    // negative schedule type means Loiter, alignment 0 the information's.
    static Monster_actor *spawn(int shape, const Tile_position &tile, int sched_type, int alignment,
                                bool temporary, bool equip);

    // The list.
    static Monster_actor *first_monster() { return list_head; }
    Monster_actor *next_monster() const { return next; }
    void chain_add();
    void chain_remove();
    bool is_listed() const { return prev || list_head == this; }
    static void delete_all();

    bool is_monster() override { return true; }
    void move(int newtx, int newty, int newlift) override;
    void remove_this(bool keep = false) override;
    void paint() override;
    bool add(Game_object *obj, bool dont_check = false, bool combine = false) override;
    bool move_aside(Actor *, int) override { return false; }
    bool step(Tile_position t, int frame) override;
    int total_armour() override;
    const Weapon_data *best_hand_weapon(int &points, int &shape) override;

protected:
    // The monster's own step: false when it did not move or moved out of
    // sight far from the camera.
    bool monster_step(Tile_position t, int frame);

private:
    static Monster_actor *list_head; // newest first
    Monster_actor *next = nullptr, *prev = nullptr;
    std::unique_ptr<Animator> animator;
};

// A slime's frame shows which slimes 2 tiles away in a straight line it
// touches: bit 1 north, 2 east, 3 south, 4 west; bit 0 is random.
class Slime_actor : public Monster_actor {
public:
    enum {
        slime_shape = 529,
        trail_shape = 912
    };
    using Monster_actor::Monster_actor;
    void move(int newtx, int newty, int newlift) override;
    void remove_this(bool keep = false) override;
    bool step(Tile_position t, int frame) override;
    // Either tile may be null (placed onto or taken off the map).
    static void update_frames(Slime_actor *slime, const Tile_position *old_tile,
                              const Tile_position *new_tile);
};

// Shakes the world every few steps.
class Quaking_actor : public Monster_actor {
public:
    using Monster_actor::Monster_actor;
    bool step(Tile_position t, int frame) override;
    int get_steps_taken() const { return steps_taken; }

private:
    int steps_per_quake = 5;
    int steps_taken = 0;
};
