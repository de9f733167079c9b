// The party: the characters who travel with the avatar, the dead among
// them, and the formation in which they follow its steps.
#pragma once

#include <cstddef>

#include "base/tiles.h"
#include "engine/singles.h"

class Actor;

class Party_roster : public Game_singletons {
public:
    enum {
        max_members = 8,
        max_dead = 16
    };
    Party_roster();

    int get_count() const { return num_members; }
    // NPC number of the member at index i; 0 outside the list.
    int get_member(int i) const { return i >= 0 && i < num_members ? members[i] : 0; }
    int get_dead_count() const { return num_dead; }
    int get_dead_member(int i) const { return i >= 0 && i < num_dead ? dead[i] : 0; }

    bool join(Actor *npc);
    bool leave(Actor *npc);
    int find_dead(Actor *npc) const;
    bool add_dead(Actor *npc);
    bool remove_dead(Actor *npc);
    // After the dead flag changed: a dead member goes to the dead list, a
    // resurrected one comes back.
    void update_dead_state(Actor *npc);

    // The member list as the script machine's saved state holds it: a count
    // above 8 is taken as 8, the rest of the numbers are ignored.
    void set_saved_members(const int *nums, int count);
    // Rebuilds the party from the restored numbers.
    void relink_after_restore();
    // The party part of the script machine's saved state: a u16 count and
    // eight u16 slots at the start of "<GAMEDAT>/usecode.dat". Too few
    // bytes give an empty party. Relinks.
    void restore_from_state(const unsigned char *data, size_t len);

    // The avatar took a step in the direction: the followers close up.
    void follow_leader_step(int dir);
    void place_followers(Actor *leader, int dir);
    // Moves one follower toward the goal; answers the direction its own
    // followers take.
    int step_followers(Actor *follower, Actor *leader, int dir, const Tile_position &goal);
    // The first member, from party index `first` on, whose footprint covers
    // the tile at its own lift.
    Actor *member_at(const Tile_position &tile, int first) const;

    // The ready list of the last step (tests).
    int get_ready_count() const { return num_ready; }
    Actor *get_ready(int i) const { return i >= 0 && i < num_ready ? ready[i] : nullptr; }

private:
    Actor *npc_of(int num) const;
    bool is_connected(Actor *follower, Actor *leader, Tile_position t, bool straight) const;

    int members[max_members];
    int num_members = 0;
    int dead[max_dead];
    int num_dead = 0;
    Actor *ready[max_members] = {}; // scratch of the current step
    int num_ready = 0;
};
