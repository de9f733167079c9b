/*
 * Keeps the party as NPC numbers in a packed array, where a member's index equals the party id
 * stored in the actor, and the dead in a second array. Joining, leaving and restoring all keep
 * index and id in step. When the avatar steps, follow_leader_step gathers the members able to walk
 * into the ready list, place_followers goes down a fixed tree of leaders and followers, and
 * step_followers moves each one a tile toward its place. The ready list is rebuilt at every step.
 */
#include "actors/party.h"

#include <algorithm>
#include <iostream>

#include "actors/actors.h"
#include "base/dir.h"
#include "engine/gamewin.h"
#include "engine/tqueue.h"
#include "shapes/shapeinf.h"

namespace {

// By the leader's party slot + 1 (the avatar first): the ready-list
// indexes of its first and second follower.
const int follower_tree[9][2] = {{0, 1},  {2, 3},   {-1, 4},  {7, -1}, {5, 6},
                                 {-1, 8}, {-1, -1}, {-1, -1}, {-1, -1}};
// By the leader's direction / 2: where each follower goes from its tile.
const int formation[2][4][2] = {{{-2, 2}, {-2, -2}, {2, -2}, {2, 2}},
                                {{2, 2}, {-2, 2}, {-2, -2}, {2, -2}}};
// Direction 0 is north and the numbers go clockwise; y grows to the south, so 2 is (1, 0) and 4 is
// (0, 1).
const int dir_dx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
const int dir_dy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
// Straight, 45 degrees either way, 90, 135; never straight back.
const int detour_order[7] = {0, 1, 7, 2, 6, 3, 5};

// b - a on one axis, the short way round: -1535..1535 (and -1536).
int signed_delta(int a, int b) {
    // In a world 3072 tiles wide, from 3070 to 5 gives 7, and from 5 to 3070 gives 3065, which is
    // over half and becomes -7.
    int d = wrap_tile(b - a);
    return d > c_num_tiles / 2 ? d - c_num_tiles : d;
}

int clamp1(int d) {
    return d < -1 ? -1 : d > 1 ? 1 : d;
}

// The y delta is negated because tile y grows southward.
int direction_between(const Tile_position &from, const Tile_position &to) {
    return direction_from_delta(-signed_delta(from.ty, to.ty), signed_delta(from.tx, to.tx));
}

Tile_position moved(const Tile_position &t, int dir) {
    return t.moved(dir_dx[dir], dir_dy[dir]);
}

int square(int v) {
    return v * v;
}

} // namespace

Party_roster::Party_roster() {
    std::fill(std::begin(members), std::end(members), 0);
    std::fill(std::begin(dead), std::end(dead), 0);
}

// 0 marks an empty slot and is not looked up.
Actor *Party_roster::npc_of(int num) const {
    return num > 0 && gwin ? gwin->get_npc(num) : nullptr;
}

// Fails for null, for a full party and for someone already in it. The number is taken off the dead
// list first, so it does not stand on both lists.
bool Party_roster::join(Actor *npc) {
    if (!npc || num_members >= max_members || npc->get_flag(Actor::in_party))
        return false;
    remove_dead(npc);
    npc->set_party_id(num_members);
    npc->set_flag(Actor::in_party);
    npc->set_flag_recursively(Actor::okay_to_take);
    members[num_members++] = npc->get_npc_num();
    return true;
}

bool Party_roster::leave(Actor *npc) {
    if (!npc || npc->get_party_id() == -1)
        return false;
    const int slot = npc->get_party_id();
    // The actor's id and the list must agree before anything is shifted, or the wrong member would
    // be dropped.
    if (slot < 0 || slot >= num_members || members[slot] != npc->get_npc_num()) {
        std::cout << "Party mismatch!!" << std::endl;
        return false;
    }
    // Closes the gap and renumbers those behind it: when 8 leaves {5, 8, 2}, 2 moves to index 1
    // and gets party id 1.
    for (int i = slot + 1; i < num_members; i++) {
        members[i - 1] = members[i];
        if (Actor *later = npc_of(members[i - 1]))
            later->set_party_id(i - 1);
    }
    npc->clear_flag(Actor::in_party);
    members[--num_members] = 0;
    npc->set_party_id(-1);
    return true;
}

int Party_roster::find_dead(Actor *npc) const {
    if (!npc)
        return -1;
    for (int i = 0; i < num_dead; i++)
        if (dead[i] == npc->get_npc_num())
            return i;
    return -1;
}

bool Party_roster::add_dead(Actor *npc) {
    if (!npc || num_dead >= max_dead || find_dead(npc) >= 0)
        return false;
    dead[num_dead++] = npc->get_npc_num();
    return true;
}

bool Party_roster::remove_dead(Actor *npc) {
    const int i = find_dead(npc);
    if (i < 0)
        return false;
    // The ranges overlap, which std::copy allows here because the destination starts before the
    // source.
    std::copy(dead + i + 1, dead + num_dead, dead + i);
    dead[--num_dead] = 0;
    return true;
}

// Only someone who really leaves the party goes on the dead list, so the death of a stranger
// changes nothing. A resurrected member joins at the end, not in the old slot.
void Party_roster::update_dead_state(Actor *npc) {
    if (!npc)
        return;
    if (npc->get_flag(Actor::dead)) {
        if (leave(npc))
            add_dead(npc);
    } else if (remove_dead(npc)) {
        join(npc);
    }
}

// Stores numbers only; flags and party ids stay as they were until relink_after_restore. A
// negative count is taken as 0.
void Party_roster::set_saved_members(const int *nums, int count) {
    num_members = std::max(0, std::min(count, static_cast<int>(max_members)));
    for (int i = 0; i < max_members; i++)
        members[i] = i < num_members ? nums[i] : 0;
}

void Party_roster::relink_after_restore() {
    if (Actor *av = gwin ? gwin->get_main_actor() : nullptr) {
        av->set_flag(Actor::in_party);
        av->set_flag_recursively(Actor::okay_to_take);
    }
    std::fill(std::begin(dead), std::end(dead), 0);
    num_dead = 0;
    const int old_count = std::min(num_members, static_cast<int>(max_members));
    int count = 0;
    // Packs the list in place: count does not pass i, so no unread number is overwritten. With 9
    // dead, {4, 9, 6} becomes {4, 6}, 6 gets party id 1 and 9 goes on the dead list.
    for (int i = 0; i < old_count; i++) {
        const int num = members[i];
        Actor *npc = npc_of(num);
        if (!npc)
            continue;
        if (npc->get_party_id() >= 0 && npc->get_party_id() < count)
            continue; // listed twice
        if (npc->get_flag(Actor::dead)) {
            npc->set_party_id(-1);
            if (num_dead < max_dead)
                dead[num_dead++] = num;
            continue;
        }
        members[count] = num;
        npc->set_party_id(count);
        count++;
        npc->set_flag_recursively(Actor::okay_to_take);
        npc->set_flag(Actor::in_party);
    }
    for (int i = count; i < max_members; i++)
        members[i] = 0;
    num_members = count;
}

void Party_roster::restore_from_state(const unsigned char *data, size_t len) {
    int nums[max_members] = {};
    int count = 0;
    // 18 bytes are needed. The numbers are little-endian: bytes 2 and 1 make 258.
    if (data && len >= 2 + 2 * max_members) {
        count = data[0] | (data[1] << 8);
        for (int i = 0; i < max_members; i++)
            nums[i] = data[2 + 2 * i] | (data[3 + 2 * i] << 8);
    }
    set_saved_members(nums, count);
    relink_after_restore();
}

Actor *Party_roster::member_at(const Tile_position &tile, int first) const {
    for (int i = std::max(first, 0); i < num_members; i++) {
        Actor *npc = npc_of(members[i]);
        if (!npc || !npc->in_world())
            continue;
        const Shape_info &info = npc->get_info();
        const int xs = info.get_3d_xtiles(npc->get_framenum());
        const int ys = info.get_3d_ytiles(npc->get_framenum());
        const Tile_position t = npc->get_tile();
        // A footprint reaches up and left from the actor's tile.
        const int dx = signed_delta(tile.tx, t.tx), dy = signed_delta(tile.ty, t.ty);
        // With xs 2 and the actor at x 100, tiles 99 and 100 are covered: 99 gives dx 1, while 98
        // gives 2 and fails. signed_delta makes this hold across the world's edge too.
        if (dx >= 0 && dx < xs && dy >= 0 && dy < ys)
            return npc;
    }
    return nullptr;
}

// Members who are asleep, paralyzed, dead, off the map or busy in the time queue are left out, and
// those behind them move up to fill their places in the formation.
void Party_roster::follow_leader_step(int dir) {
    num_ready = 0;
    for (int i = 0; i < num_members; i++) {
        Actor *npc = npc_of(members[i]);
        if (!npc || npc->get_flag(Actor::asleep) || npc->get_flag(Actor::paralyzed))
            continue;
        if (!npc->get_flag(Actor::dead) && !npc->in_queue() && npc->in_world())
            ready[num_ready++] = npc;
    }
    if (num_ready > 0 && gwin && gwin->get_main_actor())
        place_followers(gwin->get_main_actor(), dir);
}

// Ends because each call goes to a later row: an index in row r is at least r, and a ready index
// is at most the actor's party id, so the follower's row is r + 1 or more.
void Party_roster::place_followers(Actor *leader, int dir) {
    const int row = leader->get_party_id() + 1;
    if (row < 0 || row >= 9)
        return;
    Actor *follower[2] = {nullptr, nullptr};
    int next_dir[2] = {dir, dir};
    // Diagonals share the side of the straight direction before them. Going east (2) gives side 1,
    // with goals (-2, -2) and (-2, 2): both behind the leader, one on each flank.
    const int side = ((dir & 7) / 2) & 3;
    const Tile_position lt = leader->get_tile();
    for (int k = 0; k < 2; k++) {
        const int index = follower_tree[row][k];
        // An index past the ready list names nobody.
        if (index < 0 || index >= num_ready)
            continue;
        follower[k] = ready[index];
        Tile_position goal = lt.moved(formation[k][side][0], formation[k][side][1]);
        next_dir[k] = step_followers(follower[k], leader, dir, goal);
    }
    // Both followers have moved before their own followers are placed, so the next goals come from
    // the new tiles. A follower may have died in its step.
    for (int k = 0; k < 2; k++)
        if (follower[k] && !follower[k]->get_flag(Actor::dead))
            place_followers(follower[k], next_dir[k]);
}

bool Party_roster::is_connected(Actor *follower, Actor *leader, Tile_position t,
                                bool straight) const {
    const Tile_position lt = leader->get_tile();
    const int n = t.distance(lt);
    // A straight step allows a lift difference of 2 at most; a detour leaves height to the final
    // test.
    if ((straight && square(t.tz - lt.tz) > 4) || n > 4)
        return false;
    if (n == 1)
        return square(t.tz - lt.tz) < 2;
    // Walks toward the leader and tests the tiles between: two of them when n is 3. The leader's
    // own tile is left out. A blocked tile is passable if a party member stands there, and the
    // walk goes on at that member's lift.
    for (int i = 1; i < n; i++) {
        t = moved(t, direction_between(t, lt));
        if (follower->is_blocked(t)) {
            Actor *other = member_at(t, 0);
            if (!other)
                return false;
            t.tz = other->get_lift();
        }
    }
    return square(t.tz - lt.tz) < 2;
}

// Takes one tile on each axis at most: from (100, 100) with goal (98, 103), s is (99, 101). At the
// goal already, it stays and hands dir on.
int Party_roster::step_followers(Actor *f, Actor *leader, int dir, const Tile_position &goal) {
    const Tile_position from = f->get_tile();
    Tile_position s =
        from.moved(clamp1(signed_delta(from.tx, goal.tx)), clamp1(signed_delta(from.ty, goal.ty)));
    if (s.tx == from.tx && s.ty == from.ty)
        return dir;
    if (f->in_queue() || f->get_frame_time() != 0)
        std::cout << f->get_name() << " shouldn't be stepping!" << std::endl;
    // The next walking frame, as a path walk takes it.
    const int frame = f->next_walk_frame(dir & 7);

    if (!f->is_blocked(s) && is_connected(f, leader, s, true) && f->step(s, frame))
        return direction_between(from, f->get_tile());

    if (!f->get_flag(Actor::dead)) {
        const int d0 = direction_between(from, goal);
        // Only members later in the party may be swapped with, so a follower does not push back
        // one ahead of it.
        const int after = f->get_party_id() + 1;
        const Tile_position lt = leader->get_tile();
        // Above the 10000 of a blocked tile, so the first candidate is always taken; the test for
        // less than 10000 below then rejects a blocked best.
        int best_cost = 10008;
        Tile_position best;
        Actor *best_member = nullptr;
        for (int k : detour_order) {
            Tile_position c = moved(from, (d0 + k) & 7);
            Actor *member = member_at(c, after);
            int cost;
            Tile_position probe = c;
            if (f->is_blocked(probe) && !member) {
                cost = 10000;
            } else {
                if (member)
                    c.tz = member->get_lift();
                else
                    c = probe;
                const int flat =
                    square(signed_delta(c.tx, lt.tx)) + square(signed_delta(c.ty, lt.ty));
                // Two tiles east and one north of the leader at equal lift costs 5, or 6 with a
                // member on it, and 16 more without a connection. Below 3 the tile touches the
                // leader and needs no connection test.
                cost = (member ? 1 : 0) + flat + square(c.tz - lt.tz);
                if (flat >= 3 && !is_connected(f, leader, c, false))
                    cost += 16;
            }
            // A tie keeps the earlier candidate, so the smaller turn wins.
            if (cost < best_cost) {
                best_cost = cost;
                best = c;
                best_member = member;
            }
        }
        if (best_cost < 10000) {
            bool moved_ok = false;
            if (best_member) {
                // Read before f moves in. It can differ from the candidate tile when the member's
                // footprint covers several tiles.
                const Tile_position there = best_member->get_tile();
                // Each move relinks its actor; neither loses its action.
                f->set_frame(frame);
                f->move(there.tx, there.ty, there.tz);
                best_member->move(from.tx, from.ty, from.tz);
                moved_ok = true;
            } else {
                moved_ok = f->step(best, frame);
            }
            if (moved_ok)
                return direction_between(from, f->get_tile());
        }
    }
    std::cout << f->get_name() << " failed to take a step" << std::endl;
    // The frame taken above went unused, so the walk goes back by one.
    f->back_walk_frame();
    return dir;
}
