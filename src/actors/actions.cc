/*
 * Carries out an actor's behaviour in small steps: next_step does a little work and answers the
 * milliseconds until the next call, or 0 when finished. Sequences and walks can hold further
 * actions and pass the step on to them. Scripts run by a step may give the actor another action
 * and delete the running one, so code around such calls compares the current action before and
 * after, and on a change leaves with 0 without touching its own members. A walk needs a planned
 * path before its first step.
 */
#include "actors/actions.h"

#include <cstdlib>

#include "actors/actors.h"
#include "base/dir.h"
#include "cheats/cheat.h"
#include "engine/gamewin.h"
#include "objects/chunks.h"
#include "pathfinder/astar.h"
#include "pathfinder/zombie.h"
#include "schedules/paths.h"
#include "schedules/schedule.h"
#include "shapes/shapeinf.h"
#include "usecode/ucmachine.h"

namespace {

// Standing frame of each of the eight directions.
const int standing_frames[8] = {0, 0, 48, 48, 16, 16, 32, 32};

// The counter never restarts during a run; unsigned so that it may wrap.
uint32_t last_serial = 0;

// A coordinate difference the short way round the world.
int short_delta(int d) {
    // The result runs from minus half the world to half less one; a difference of c_num_tiles - 1
    // becomes -1.
    d %= c_num_tiles;
    if (d > c_num_tiles / 2 - 1)
        d -= c_num_tiles;
    else if (d < -c_num_tiles / 2)
        d += c_num_tiles;
    return d;
}

// Four-way direction of a step between two tiles.
int direction4_between(const Tile_position &from, const Tile_position &to) {
    return direction4_from_delta(short_delta(from.ty - to.ty), short_delta(to.tx - from.tx));
}

} // namespace

// --- Base ---

Actor_action::Actor_action() : serial(static_cast<int32_t>(++last_serial)) {}

Actor_action *Actor_action::plan_walk_to(Actor *actor, const Tile_position &from,
                                         const Tile_position &to, int) {
    party_follows = false;
    auto line = std::make_unique<Zombie>();
    if (!line->start_path(from, to, nullptr))
        return nullptr;
    return new Path_walking_actor_action(line.release(), 3);
}

int Actor_action::run_step_checked(Actor_action *action, Actor *actor, bool &replaced) {
    Action_check check(actor);
    int delay = action->next_step(actor);
    replaced = !check.still_current();
    return replaced ? 0 : delay;
}

Actor_action *Actor_action::make_walk_sequence(Actor *actor, const Tile_position &dest,
                                               Actor_action *follow_up, bool from_off_screen) {
    Tile_position src = actor->get_tile();
    // A start of -1, -1 makes plan_walk_to search for a way in from off the screen instead of from
    // the actor's tile.
    if (from_off_screen)
        src.tx = src.ty = -1;
    if (src == dest)
        return follow_up;
    auto walk = std::make_unique<Path_walking_actor_action>(new Astar, 3);
    Actor_action *first = nullptr;
    // On success the planner answers the walk itself, so releasing it hands that same object to
    // the sequence. Without a way the actor is put there at once, and the sequence's second move
    // finds nothing to do.
    if (walk->Path_walking_actor_action::plan_walk_to(actor, src, dest, 0))
        first = walk.release();
    else
        first = new Move_actor_action(dest);
    auto *seq = new Sequence_actor_action(first, new Move_actor_action(dest), follow_up);
    seq->set_speed(0);
    return seq;
}

Action_check::Action_check(Actor *a)
    : actor(a), action(a->get_action()), serial(action ? action->get_serial() : 0) {}

// Comparing addresses alone is not enough, because a new action may be allocated where the old one
// lay; the serial tells them apart.
bool Action_check::still_current() const {
    Actor_action *now = actor->get_action();
    // Only the live current action is read: the remembered one may be gone.
    return now == action && (!now || now->get_serial() == serial);
}

// --- Single-purpose actions ---

int Move_actor_action::next_step(Actor *actor) {
    // A tx of -1 marks the move as made, so the call after the 100 ms wait ends the action
    // wherever the actor is by then.
    if (dest.tx < 0 || actor->get_tile() == dest)
        return 0;
    actor->move(dest.tx, dest.ty, dest.tz);
    if (actor == Game_singletons::gwin->get_main_actor())
        Game_singletons::gwin->center_view(dest.get_packed());
    dest.tx = -1;
    return 100;
}

int Activate_actor_action::next_step(Actor *) {
    if (Game_object *o = obj.get())
        o->activate(1);
    return 0;
}

int Usecode_actor_action::next_step(Actor *) {
    // The script may delete this action: nothing of it is read afterwards.
    Game_object *it = item.get();
    // An item deleted since the action was made cancels the call, while an action made without one
    // runs the script with null.
    if (Game_singletons::ucmachine && (it || !has_item))
        Game_singletons::ucmachine->call_usecode(fun, it, eventid);
    Game_singletons::gwin->set_all_dirty();
    return 0;
}

Frames_actor_action::Frames_actor_action(const signed char *f, int c, int spd, Game_object *o)
    : frames(new signed char[c > 0 ? c : 1]), cnt(c > 0 ? c : 0), speed(spd), obj(o),
      on_object(o != nullptr) {
    for (int i = 0; i < cnt; i++)
        frames[i] = f[i];
}

int Frames_actor_action::next_step(Actor *actor) {
    if (index >= cnt)
        return 0;
    int frame = frames[index++];
    if (frame >= 0) {
        if (!on_object)
            actor->change_frame(frame);
        else if (Game_object *o = obj.get())
            o->change_frame(frame);
    }
    // The last frame is held for speed ms too, and the end is answered one call later.
    return speed;
}

Sequence_actor_action::Sequence_actor_action(Actor_action *a0, Actor_action *a1, Actor_action *a2,
                                             Actor_action *a3)
    : actions{a0, a1, a2, a3, nullptr} {}

Sequence_actor_action::~Sequence_actor_action() {
    // The first null ends the list here and in next_step, so actions must be passed without gaps.
    // The fifth entry stays null to stop next_step.
    for (Actor_action *a : actions) {
        if (!a)
            break;
        delete a;
    }
}

int Sequence_actor_action::next_step(Actor *actor) {
    for (;;) {
        Actor_action *act = actions[index];
        if (!act)
            return 0;
        bool replaced;
        int delay = run_step_checked(act, actor, replaced);
        if (replaced)
            return 0;
        if (delay)
            return delay;
        // With speed 0 the loop goes straight on to the next action; otherwise the pause follows
        // the last one too.
        index++;
        if (speed)
            return speed;
    }
}

Object_animate_actor_action::Object_animate_actor_action(Game_object *o, int cy, int spd)
    : obj(o), nframes(o->frame_count()), cycles(cy), speed(spd) {}

int Object_animate_actor_action::next_step(Actor *) {
    Game_object *o = obj.get();
    // A shape without frames has nothing to cycle through.
    if (cycles <= 0 || nframes <= 0 || !o)
        return 0;
    int frame = (o->get_framenum() + 1) % nframes;
    // A cycle counts as done when the frames wrap to 0. Two cycles of 4 frames take 8 steps from
    // frame 0, but only 5 from frame 3.
    if (frame == 0)
        cycles--;
    o->change_frame(frame);
    return cycles > 0 ? speed : 0;
}

Pickup_actor_action::Pickup_actor_action(Game_object *o, int spd)
    : obj(o), pickup(1), speed(spd), objpos(o->get_outermost()->get_tile()) {}

Pickup_actor_action::Pickup_actor_action(Game_object *o, const Tile_position &opos, int spd)
    : obj(o), pickup(0), speed(spd), objpos(opos) {}

// Moves through cnt: 0 faces the place, 1 bows and handles the object, 2 ends. An object deleted
// between two calls ends the action early.
int Pickup_actor_action::next_step(Actor *actor) {
    Game_object *o = obj.get();
    if (!o)
        return 0;
    int frame;
    const int delay = speed;
    switch (cnt) {
        case 0:
            dir = actor->get_direction_to_tile(objpos);
            frame = standing_frames[dir];
            cnt = 1;
            break;
        case 1: {
            frame = standing_frames[dir] + 11;
            cnt = 2;
            // Ready scripts may run and replace this action.
            Action_check check(actor);
            if (pickup) {
                // The object may have been carried off since the action was made, so its place is
                // read again. Beyond 8 tiles it is left alone and the schedule is told, but the
                // actor still bows.
                Tile_position where = o->get_outermost()->get_tile();
                if (where.distance(actor->get_tile()) > 8) {
                    if (Schedule *sched = actor->get_schedule())
                        sched->on_object_removed(o);
                } else {
                    // The old place is marked for repaint before the object leaves it; putting
                    // down marks the new place after the move.
                    Game_singletons::gwin->add_dirty(o);
                    o->remove_this(true);
                    actor->add(o, true, false);
                }
            } else {
                o->remove_this(true);
                o->move(objpos.tx, objpos.ty, objpos.tz);
                Game_singletons::gwin->add_dirty(o);
            }
            if (!check.still_current())
                return 0;
            break;
        }
        default:
            return 0;
    }
    actor->change_frame(frame);
    return delay;
}

Face_pos_actor_action::Face_pos_actor_action(Game_object *o, int spd)
    : speed(spd), pos(o->get_outermost()->get_tile()) {}

int Face_pos_actor_action::next_step(Actor *actor) {
    int frame = standing_frames[actor->get_direction_to_tile(pos)];
    // A turn takes two calls: one changes the frame and waits, the next finds it right and ends.
    if (actor->get_framenum() == frame)
        return 0;
    actor->change_frame(frame);
    return speed;
}

// --- Walking a path ---

Path_walking_actor_action::Path_walking_actor_action(PathFinder *p, int maxblk)
    : path(p ? p : new Astar), max_blocked(static_cast<uint8_t>(maxblk)) {
    original_dir = direction4_between(path->start_tile, path->goal_tile);
}

Path_walking_actor_action::~Path_walking_actor_action() = default;

Path_walking_actor_action *Path_walking_actor_action::plan_route(const Tile_position &src,
                                                                 const Tile_position &dest,
                                                                 Pathfinder_client *client) {
    auto search = std::make_unique<Astar>();
    if (!search->start_path(src, dest, client))
        return nullptr;
    return new Path_walking_actor_action(search.release(), 3);
}

// An end with both coordinates -1 is searched with the offscreen client, with just one of them -1
// with the one-coordinate client, and two real tiles with the actor client and dist. State left
// from an earlier walk is cleared first, so an action can be planned again.
Actor_action *Path_walking_actor_action::plan_walk_to(Actor *actor, const Tile_position &from,
                                                      const Tile_position &to, int dist) {
    reached_end = false;
    blocked = 0;
    party_follows = false;
    from_offscreen = false;
    bool found;
    if (to.tx == -1 || to.ty == -1) {
        if (to.tx == -1 && to.ty == -1) {
            Offscreen_pathfinder_client cost(actor);
            found = path->start_path(from, to, &cost);
        } else {
            Onecoord_pathfinder_client cost(actor);
            found = path->start_path(from, to, &cost);
        }
    } else if (from.tx == -1 || from.ty == -1) {
        // Walking in from off the screen: search from the goal outward,
        // then walk the path backward.
        if (from.tx == -1 && from.ty == -1) {
            Offscreen_pathfinder_client cost(actor, actor->get_tile());
            found = path->start_path(to, from, &cost);
        } else {
            Onecoord_pathfinder_client cost(actor);
            found = path->start_path(to, from, &cost);
        }
        // The search ran outward from the real goal, so the path must be turned round before
        // walking. The mark makes the first step place the actor at the path's start, where it
        // does not stand yet.
        if (found) {
            from_offscreen = true;
            found = path->reverse_path();
        }
    } else {
        Actor_pathfinder_client cost(actor, dist);
        found = path->start_path(from, to, &cost);
    }
    if (!found)
        return nullptr;
    original_dir = direction4_from_delta(from.ty - to.ty, to.tx - from.tx);
    return this;
}

bool Path_walking_actor_action::get_dest(Tile_position &dest) const {
    dest = path->goal_tile;
    return true;
}

bool Path_walking_actor_action::is_smart_walk() const {
    return path && path->is_smart_path();
}

void Path_walking_actor_action::stop(Actor *actor) {
    if (Actor::info_of(actor->get_shapenum()).get_tfa(0) & 2)
        return; // no standard actor frames
    actor->change_frame(actor->get_walk_frames()->frames[original_dir / 2][0]);
}

// The order matters: an unfinished door passage comes first, then a blocked tile, and only then
// the next path tile, because asking for that one moves the path on.
int Path_walking_actor_action::next_step(Actor *actor) {
    if (subseq) {
        bool replaced;
        int delay = run_step_checked(subseq.get(), actor, replaced);
        if (replaced)
            return 0;
        if (delay)
            return delay;
        subseq.reset();
        // The outer walk reads the frame time at its next step and would end on 0, so the value
        // from before the door is put back.
        actor->set_frame_time(speed);
        return speed;
    }
    if (blocked) {
        // Try the blocked tile again.
        const int delay = speed;
        Action_check check(actor);
        bool stepped = actor->step(blocked_tile, blocked_frame);
        if (!check.still_current())
            return 0;
        if (stepped) {
            blocked = 0;
            actor->set_frame_time(delay);
            return delay;
        }
        int tries = blocked;
        blocked = static_cast<uint8_t>(tries + 1);
        // blocked starts at 1, so with max_blocked 3 the fourth failed retry gives up, with
        // reached_end still false.
        if (tries > max_blocked)
            return 0;
        // The longest wait grows with the tries: 1098 ms after the first failed retry, 1597 after
        // the second.
        return (tries + 1) * (std::rand() % 500) + 100;
    }
    speed = actor->get_frame_time();
    const int delay = speed;
    if (!delay)
        return 0; // the actor was stopped
    Tile_position tile;
    bool done = false;
    // A walk whose last tile was blocked and entered on a retry arrives here, as the block had
    // cleared reached_end.
    if (!path->next_tile(tile, done)) {
        reached_end = true;
        return 0;
    }
    if (done)
        reached_end = true;
    const Tile_position cur = actor->get_tile();
    const int dir = direction4_between(cur, tile);
    const int frame = actor->next_walk_frame(dir);
    if (from_offscreen) {
        from_offscreen = false;
        actor->move(tile.tx, tile.ty, tile.tz);
        return delay;
    }
    // The step may hatch eggs whose scripts delete this action.
    Action_check check(actor);
    const bool follows = party_follows;
    if (actor->step(tile, frame)) {
        if (!check.still_current())
            return 0;
        if (follows)
            actor->party_follow_step(dir);
        return done ? 0 : delay;
    }
    if (!check.still_current())
        return 0;
    reached_end = false;
    // Takes back the frame that next_walk_frame went on for the failed step.
    actor->back_walk_frame();
    if (cur.distance(tile) == 1 && !cheat.in_map_editor()) {
        Game_object *door = Map_chunk::find_door(tile);
        if (door && door->is_closed_door() && door->get_framenum() % 4 < 2) {
            bool opened = handle_door(actor, door);
            if (!check.still_current())
                return 0;
            if (opened)
                return delay;
        }
    }
    // A limit of 0, as Approach_actor_action sets it, ends the walk at the first block instead of
    // waiting.
    if (max_blocked == 0 || actor->is_dormant())
        return 0;
    // The path has already moved past this tile, so it is kept here for the retry.
    blocked = 1;
    blocked_tile = tile;
    blocked_frame = static_cast<uint8_t>(frame);
    return 100 + std::rand() % 500;
}

bool Path_walking_actor_action::handle_door(Actor *actor, Game_object *door) {
    const Tile_position at = actor->get_tile();
    const Rectangle foot = door->get_footprint();
    // The door's script opens it; a quality of 0 lets it open unlocked.
    Action_check check(actor);
    Object_handle<> live(door); // a script may take the door away
    int quality = door->get_raw_quality();
    door->set_raw_quality(0);
    door->activate(1);
    if (live)
        door->set_raw_quality(quality);
    // Either the walk may be gone and subseq must not be set, or the door is gone and cannot be
    // closed.
    if (!check.still_current() || !live)
        return false;
    int x, y, dir;
    // A footprint longer in y is crossed along x. With x 10, y 20, w 1, h 3 and the actor at x 9,
    // the far side is 11, 21, and dir 6 looks back at the door to close it.
    if (foot.w <= foot.h) {
        y = foot.y + foot.h / 2;
        if (at.tx <= foot.x) {
            x = foot.x + foot.w;
            dir = 6;
        } else {
            x = foot.x - 1;
            dir = 2;
        }
    } else {
        x = foot.x + foot.w / 2;
        if (at.ty <= foot.y) {
            y = foot.y + foot.h;
            dir = 0;
        } else {
            y = foot.y - 1;
            dir = 4;
        }
    }
    Tile_position past(x, y, at.tz);
    Tile_position spot = Map_chunk::find_spot(past, 1, actor->get_shapenum(), actor->get_framenum(),
                                              1, actor->get_direction_to_tile(past));
    if (spot.tx == -1)
        return false;
    const signed char s = static_cast<signed char>(standing_frames[dir]);
    const signed char swing[2] = {s, static_cast<signed char>(s + 3)};
    auto *close = new Sequence_actor_action(new Frames_actor_action(swing, 2, 200),
                                            new Activate_actor_action(door),
                                            new Frames_actor_action(&s, 1, 200));
    subseq.reset(make_walk_sequence(actor, spot, close, false));
    return true;
}

// --- Approaching a target ---

Approach_actor_action::Approach_actor_action(PathFinder *p, Game_object *d)
    : Path_walking_actor_action(p, 0), dest_obj(d), orig_dest_pos(d->get_tile()) {
    // The finder must come with its path started, since the steps left set the first check: 12
    // give step 6, 30 give step 9, and fewer than 6 put it out of reach.
    int left = path->steps_left();
    check_step = left < 6 ? 10000 : left < 19 ? left / 2 : 9;
}

int Approach_actor_action::next_step(Actor *actor) {
    int delay = Path_walking_actor_action::next_step(actor);
    if (!delay)
        return 0;
    if (++cur_step != check_step)
        return delay;
    Game_object *target = dest_obj.get();
    if (!target || target->get_tile().distance(orig_dest_pos) > 2)
        return 0; // the target moved or is gone: the caller plans anew
    int left = path->steps_left();
    // With 6 steps left at step 6, the next check comes at step 9. With 5 or fewer, cur_step runs
    // past check_step and the target is not checked again.
    if (left > 5)
        check_step += left / 2;
    return delay;
}

// --- A walk with two outcomes ---

If_else_path_actor_action::If_else_path_actor_action(Actor *actor, const Tile_position &dest,
                                                     Actor_action *s, Actor_action *f)
    : Path_walking_actor_action(new Astar, 6), success(s), failure(f) {
    // When no way is found, done holds back even the failure action until replace_failure_action
    // clears it.
    if (!Path_walking_actor_action::plan_walk_to(actor, actor->get_tile(), dest, 0))
        done = failed = true;
}

If_else_path_actor_action::~If_else_path_actor_action() = default;

void If_else_path_actor_action::replace_failure_action(Actor_action *f) {
    failure.reset(f);
    // failed stays set, so after a walk that could not be planned the next call goes straight to
    // the new action.
    done = false;
}

int If_else_path_actor_action::run_follow_up(Actor *actor, Actor_action *act) {
    if (!act) {
        done = true;
        return 0;
    }
    bool replaced;
    int delay = run_step_checked(act, actor, replaced);
    if (replaced)
        return 0;
    if (delay)
        return delay;
    done = true;
    return 0;
}

int If_else_path_actor_action::next_step(Actor *actor) {
    if (done)
        return 0;
    if (succeeded || failed)
        return run_follow_up(actor, succeeded ? success.get() : failure.get());
    Action_check check(actor);
    int delay = Path_walking_actor_action::next_step(actor);
    // The walk answers 0 for arrival, failure and replacement alike; replacement must be ruled out
    // before reached_end is read.
    if (!check.still_current())
        return 0;
    if (delay)
        return delay;
    Actor_action *act = reached_end ? success.get() : failure.get();
    if (!act) {
        done = true;
        return 0;
    }
    (reached_end ? succeeded : failed) = true;
    // The follow-up takes its first step in the call that ended the walk, so no pause falls
    // between them.
    return run_follow_up(actor, act);
}
