/*
 * Holds helpers shared by the trades, then a smith who heats a blank at a fire pit, hammers it on
 * an anvil and cools it in a trough. next_step is a state machine running from 0 to 10 and back: a
 * call looks up what its state needs, gives the NPC an action chain or a tool, sets the next state
 * and restarts the timer. Blank and tools are held through handles, because they can vanish or
 * change owner between calls. If something needed is missing, start_over goes back to state 0
 * after a longer wait.
 */
#include <memory>

#include "actors/actions.h"
#include "actors/actors.h"
#include "engine/gamewin.h"
#include "map/gamemap.h"
#include "objects/iregobj.h"
#include "schedules/crafts.h"
#include "schedules/paths.h"
#include "shapes/shapeinf.h"

// --- What every trade uses. ---

namespace Craft {

Tile_position offset(const Tile_position &t, int dx, int dy, int dz) {
    return t.moved(dx, dy, dz);
}

// Gives null for an empty handle, for an object inside a container or carried, and for one that
// has no place in the world.
Game_object *on_map(const Object_handle<> &h) {
    Game_object *obj = h.get();
    return obj && !obj->get_owner() && obj->in_world() ? obj : nullptr;
}

namespace {

// Filed for deletion: alive a while longer, but gone for the schedule.
bool filed(Game_object *obj) {
    return Game_singletons::gwin && Game_singletons::gwin->get_removed().contains(obj);
}

} // namespace

// An object without an owner passes wherever it is; an owned one passes only if the outermost
// holder is this NPC, so a blank in the smith's own pack still counts.
Game_object *usable(const Object_handle<> &h, Actor *npc) {
    Game_object *obj = h.get();
    if (!obj || filed(obj))
        return nullptr;
    if (!obj->get_owner())
        return obj;
    return obj->get_outermost() == npc ? obj : nullptr;
}

// An already empty handle returns false, so callers can tell "lost just now" from "never had one".
// Only the handle is dropped; the object itself is left alone.
bool forget_if_taken(Object_handle<> &h, Actor *npc) {
    if (!h.get() || usable(h, npc))
        return false;
    h.reset();
    return true;
}

Game_object *closest(Actor *npc, int shapenum, int dist) {
    return npc->find_closest(&shapenum, 1, dist);
}

// Planning from a given tile lets a caller prepare a second leg before the NPC has walked the
// first. The result is null when there is no route, so test it before putting it in a sequence.
Actor_action *walk_from(Actor *npc, const Tile_position &from, const Tile_position &dest,
                        int dist) {
    Actor_pathfinder_client cost(npc, dist);
    return Path_walking_actor_action::plan_route(from, dest, &cost);
}

Actor_action *walk_to(Actor *npc, const Tile_position &dest, int dist) {
    return walk_from(npc, npc->get_tile(), dest, dist);
}

Actor_action *frame_of(int frame, Game_object *obj, int speed) {
    signed char f = static_cast<signed char>(frame);
    return new Frames_actor_action(&f, 1, speed, obj);
}

// Directions share a base in pairs, and the mask keeps the index within 0 to 7. Direction 3 with
// frame 11 gives 48 + 11 = 59.
int facing_frame(int dir, int frame) {
    static const int standing[8] = {0, 0, 48, 48, 16, 16, 32, 32};
    return standing[dir & 7] + frame;
}

// A sequence takes up to four actions, so a longer list nests: the first three, then the chained
// rest as the fourth. Ten actions become 3 + (3 + (4)). An empty list gives null, a single action
// is returned unwrapped.
Actor_action *chain(const std::vector<Actor_action *> &list) {
    if (list.empty())
        return nullptr;
    if (list.size() == 1)
        return list[0];
    if (list.size() <= 4)
        return new Sequence_actor_action(list[0], list[1], list.size() > 2 ? list[2] : nullptr,
                                         list.size() > 3 ? list[3] : nullptr);
    std::vector<Actor_action *> rest(list.begin() + 3, list.end());
    return new Sequence_actor_action(list[0], list[1], list[2], chain(rest));
}

void clear_spot(Actor *npc, int spot) {
    Game_object *held = npc->get_readied(spot);
    if (!held)
        return;
    // Outside the party the held object is simply removed; it is not kept anywhere for later.
    if (!npc->get_flag(Actor::in_party)) {
        held->remove_this();
        return;
    }
    // A party member's belongings are its own: into the pack, else at its
    // feet.
    held->remove_this(true);
    Game_object *pack = npc->get_readied(1);
    if (pack && pack != held && pack->add(held, true))
        return;
    Tile_position t = npc->get_tile();
    held->move(t.tx, t.ty, t.tz);
}

// Frees only an object that was made but never placed or handed over. One that lies in the world,
// has an owner or is already filed for deletion is left as it is, and just the handle is emptied.
void free_if_unplaced(Object_handle<> &h) {
    Game_object *obj = h.get();
    if (obj && !obj->get_owner() && !obj->in_world() && !filed(obj))
        obj->remove_this();
    h.reset();
}

void remove(Object_handle<> &h) {
    // The filed test prevents a second removal of an object already waiting for deletion.
    if (Game_object *obj = h.get(); obj && !filed(obj))
        obj->remove_this();
    h.reset();
}

void mark_dirty(Game_object *obj) {
    if (obj && Game_singletons::gwin)
        Game_singletons::gwin->add_dirty(obj);
}

} // namespace Craft

// --- The smith. ---

using namespace Craft;

namespace {

Game_object *make_object(int shapenum, int frame) {
    // Releasing the pointer leaves the new object without an owner. Until it is placed or readied,
    // the schedule's handle is the one way to reach it, which is why the destructor calls
    // free_if_unplaced.
    return Game_singletons::gmap->create_ireg_object(shapenum, frame).release();
}

// The tools go into spot 8 (both hands).
void ready_tool(Actor *npc, Game_object *tool) {
    // The area is marked before and after the change, so both the old and the new outline of the
    // NPC are redrawn.
    npc->add_dirty_area();
    if (npc->get_readied(8) == tool) {
        npc->add_dirty_area();
        return;
    }
    clear_spot(npc, 8);
    // A tool still held elsewhere must be detached before it goes into the hands; passing true
    // keeps the object alive for that.
    if (tool->get_owner())
        tool->remove_this(true);
    // If the hands will not take it, the tool goes among the NPC's belongings, so it does not stay
    // without an owner.
    if (!npc->ready_in_spot(tool, 8, false, true))
        npc->add(tool, true);
    npc->add_dirty_area();
}

void put_tool_away(Actor *npc, Object_handle<> &tool) {
    npc->add_dirty_area();
    remove(tool);
    npc->add_dirty_area();
}

} // namespace

Forge_schedule::~Forge_schedule() {
    free_if_unplaced(blank);
    free_if_unplaced(tongs);
    free_if_unplaced(hammer);
}

// The handles are kept: tongs still in hand after a failure in state 3 are found again by state 2,
// and no second pair is made.
void Forge_schedule::start_over() {
    npc->start(250, 2500);
    state = 0;
}

// Writes slot, pit and firepit even when it fails. A non-null result means the object, the pit and
// the blank all exist, so callers need no further checks on them.
Game_object *Forge_schedule::beside_pit(Object_handle<> &slot, int shape, Game_object *&pit) {
    Game_object *found = closest(npc, shape);
    pit = closest(npc, firepit_shape);
    slot = found;
    firepit = pit;
    return found && pit && blank.get() ? found : nullptr;
}

void Forge_schedule::next_step() {
    // A blank taken into some container is no longer this smith's.
    if (forget_if_taken(blank, npc) && state != 0) {
        start_over();
        return;
    }
    Game_object *b = blank.get();
    switch (state) {
        case 0: {
            if (!b) {
                // A blank lying nearby is used before a new one is made, so repeated rounds do not
                // pile up blanks.
                b = closest(npc, blank_shape);
                if (!b)
                    b = make_object(blank_shape, 0);
                blank = b;
            }
            Game_object *pit = closest(npc, firepit_shape);
            firepit = pit;
            if (!pit) {
                npc->start(250, 2500);
                return;
            }
            // The target is on top of the pit, one tile right of its middle. A footprint at x 10
            // with width 3 gives 10 + 1 + 1 = 12; the height is the pit's lift plus its own
            // height.
            Rectangle foot = pit->get_footprint();
            Tile_position spot(foot.x + foot.w / 2 + 1, foot.y + foot.h / 2,
                               pit->get_lift() + pit->get_info().get_3d_height());
            spot = offset(spot, 0, 0);
            Actor_action *put = new Pickup_actor_action(b, spot, 250);
            Actor_action *walk = walk_to(npc, pit->get_tile());
            // Without a route the blank is still placed, just with no walk before it, so the cycle
            // goes on.
            npc->replace_action(walk ? new Sequence_actor_action(walk, put) : put);
            state = 1;
            break;
        }
        case 1: {
            Game_object *pit = nullptr;
            Game_object *bel = beside_pit(bellows, bellows_shape, pit);
            if (!bel) {
                start_over();
                return;
            }
            Actor_action *walk = walk_to(npc, offset(bel->get_tile(), 3, 0));
            if (!walk)
                npc->replace_action(nullptr); // the list ends at once
            else {
                std::vector<Actor_action *> list{walk, new Face_pos_actor_action(bel, 250)};
                // Seven strokes, of which the first four also heat things up: the pit steps
                // through frames 1, 2, 3 and the blank through 1, 2, 3, 4. The last three strokes
                // only pump. State 5 counts down from these end values, so change both together.
                for (int pump = 1; pump <= 7; pump++) {
                    list.push_back(frame_of(43));
                    list.push_back(new Object_animate_actor_action(bel, 3, 1, 300));
                    list.push_back(frame_of(32));
                    switch (pump) {
                        case 1:
                            list.push_back(frame_of(1, pit));
                            list.push_back(frame_of(1, b));
                            break;
                        case 2:
                            list.push_back(frame_of(2, b));
                            break;
                        case 3:
                            list.push_back(frame_of(2, pit));
                            list.push_back(frame_of(3, b));
                            break;
                        case 4:
                            list.push_back(frame_of(3, pit));
                            list.push_back(frame_of(4, b));
                            break;
                        default:
                            break;
                    }
                }
                list.push_back(frame_of(0, bel));
                npc->replace_action(chain(list));
            }
            state = 2;
            break;
        }
        // Tongs are needed twice: in state 2 to bring the blank to the anvil, in state 8 to take
        // it to the trough. State 4 removes the first pair, so state 8 normally makes another.
        case 2:
        case 8:
            if (!tongs.get())
                tongs = make_object(tongs_shape, 0);
            ready_tool(npc, tongs.get());
            state = state == 2 ? 3 : 9;
            break;
        case 3: {
            Game_object *pit = nullptr;
            Game_object *anv = beside_pit(anvil, anvil_shape, pit);
            if (!anv) {
                start_over();
                return;
            }
            Tile_position anvil_side = offset(anv->get_tile(), 0, 1);
            Actor_action *first = walk_to(npc, pit->get_tile());
            // The second leg starts at the pit's tile, where the first one is headed, not where
            // the smith stands now.
            Actor_action *second = walk_from(npc, pit->get_tile(), anvil_side);
            Rectangle foot = anv->get_footprint();
            Tile_position spot = offset(
                Tile_position(foot.x, foot.y, anv->get_lift() + anv->get_info().get_3d_height()), 2,
                0);
            Actor_action *take = new Pickup_actor_action(b, 250);
            Actor_action *put = new Pickup_actor_action(b, spot, 250);
            if (first && second)
                npc->replace_action(new Sequence_actor_action(first, take, second, put));
            else {
                // No sequence has taken over these walks, so a leg that was planned alone must be
                // deleted here. The blank is then moved without walking.
                delete first;
                delete second;
                npc->replace_action(new Sequence_actor_action(take, put));
            }
            state = 4;
            break;
        }
        case 4:
            if (!hammer.get())
                hammer = make_object(hammer_shape, 0);
            npc->add_dirty_area();
            // Tongs go before the hammer is readied, since both use spot 8. Otherwise clear_spot
            // would move a party member's tongs into its pack instead of removing them.
            remove(tongs);
            ready_tool(npc, hammer.get());
            state = 5;
            break;
        case 5: {
            Game_object *pit = nullptr;
            Game_object *anv = beside_pit(anvil, anvil_shape, pit);
            if (!anv) {
                start_over();
                return;
            }
            unsigned char frames[Actor::max_attack_frames];
            int cnt = npc->get_attack_frames(hammer_shape, false, 0, frames);
            // The attack frames come as unsigned bytes while the action takes signed ones, hence
            // the copy of the first cnt entries.
            signed char swing[Actor::max_attack_frames];
            for (int i = 0; i < cnt; i++)
                swing[i] = static_cast<signed char>(frames[i]);
            std::vector<Actor_action *> list;
            // Each round of blows lowers both by one: the blank goes from 4 to 3, 2, 1 and the pit
            // from 3 to 2, 1, 0. The blank reaches 0 only in state 9.
            static const int blank_frames[3] = {3, 2, 1}, pit_frames[3] = {2, 1, 0};
            for (int i = 0; i < 3; i++) {
                list.push_back(new Frames_actor_action(swing, cnt, 200));
                list.push_back(frame_of(blank_frames[i], b));
                list.push_back(frame_of(pit_frames[i], pit));
            }
            npc->replace_action(chain(list));
            state = 6;
            break;
        }
        case 6: {
            // The hammer goes before the checks, so an early return does not leave it in the
            // smith's hands.
            put_tool_away(npc, hammer);
            Game_object *tr = closest(npc, trough_shape);
            trough = tr;
            if (!tr || !b) {
                start_over();
                return;
            }
            // A trough that is not at frame 0 needs no filling. State 7 sets frame 3 and each
            // cooling in state 9 lowers it by one, so one filling lasts for three blanks.
            if (tr->get_framenum() != 0) {
                state = 8;
                break;
            }
            npc->replace_action(walk_to(npc, offset(tr->get_tile(), 0, 2)));
            state = 7;
            break;
        }
        case 7: {
            Game_object *tr = closest(npc, trough_shape);
            trough = tr;
            if (!tr || !b) {
                start_over();
                return;
            }
            tr->change_frame(3);
            npc->change_frame(facing_frame(npc->get_direction(tr), 11));
            state = 8;
            break;
        }
        case 9: {
            Game_object *tr = closest(npc, trough_shape), *anv = closest(npc, anvil_shape);
            trough = tr;
            anvil = anv;
            if (!tr || !anv || !b) {
                start_over();
                return;
            }
            Tile_position anvil_side = offset(anv->get_tile(), 0, 1);
            Tile_position trough_side = offset(tr->get_tile(), 0, 2);
            Actor_action *first = walk_to(npc, anvil_side);
            Actor_action *second = walk_from(npc, anvil_side, trough_side);
            if (first && second) {
                // The new trough frame is worked out now, while the chain is being built, and
                // stops at 0: frame 3 becomes 2, frame 1 becomes 0.
                int water = tr->get_framenum() > 0 ? tr->get_framenum() - 1 : 0;
                npc->replace_action(
                    chain({first, new Pickup_actor_action(b, 250), second,
                           frame_of(facing_frame(npc->get_direction_to_tile(tr->get_tile()), 11),
                                    nullptr, 250),
                           frame_of(water, tr), frame_of(0, b)}));
            } else {
                delete first;
                delete second;
                // With either leg missing, the blank is picked up and set to frame 0 on the spot,
                // and the trough keeps its frame.
                npc->replace_action(
                    new Sequence_actor_action(new Pickup_actor_action(b, 250), frame_of(0, b)));
            }
            state = 10;
            break;
        }
        case 10:
            put_tool_away(npc, tongs);
            state = 0;
            break;
        default:
            state = 0;
            break;
    }
    // Reached by the cases that break; those that return have already started the timer with their
    // own delay.
    npc->start(250, 100);
}

// Pit and bellows are searched for afresh rather than taken from the handles. The blank stays in
// place, and only its frame goes back to 0.
void Forge_schedule::on_end(int) {
    remove(tongs);
    remove(hammer);
    if (Game_object *pit = closest(npc, firepit_shape); pit && pit->get_framenum() != 0)
        pit->change_frame(0);
    if (Game_object *bel = closest(npc, bellows_shape); bel && bel->get_framenum() != 0)
        bel->change_frame(0);
    if (Game_object *b = blank.get(); b && b->get_framenum() != 0)
        b->change_frame(0);
}
