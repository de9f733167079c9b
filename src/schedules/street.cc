// Street maintenance: an NPC that loiters, paces or patrols now and then
// goes to work a lamp, a sign or the like nearby, then takes up the
// schedule of the period again.
#include <iostream>

#include "actors/actions.h"
#include "actors/actors.h"
#include "engine/game.h"
#include "engine/gameclk.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "pathfinder/astar.h"
#include "schedules/basic.h"
#include "schedules/paths.h"
#include "schedules/screen.h"

namespace {
// A search to an unreachable object fills the whole area around it before
// it gives up: the searches of one attempt are capped in nodes, and an
// attempt gives up after a few failures.
constexpr int street_node_budget = 200;
constexpr int street_max_failures = 3;

bool is_lamp_post_shape(int shnum) {
    return shnum == 290 || shnum == 291;
}
} // namespace

// Returns true only when the NPC has been given the maintenance schedule in place of this one, so
// the caller must return at once without a further step.
bool Schedule::try_street_maintenance() {
    const uint32_t now = Ticks::now();
    if (street_maintenance_time != 0 && tick_before(now, street_maintenance_time))
        return false;
    if (!npc || npc->get_npc_num() <= 0 || npc == gwin->get_camera_actor())
        return false;
    // Set before the tests below, so an attempt that ends early also has to wait. Failures count
    // from the next attempt on: after three in the first, the second sets a wait of 30000 + 5000 *
    // 3 = 45000.
    street_maintenance_time = now + 30000 + 5000 * street_maintenance_failures;
    static const int day_shapes[] = {290, 291, 526};
    static const int night_first[] = {322, 372, 889};
    static const int night_second[] = {290, 291, 889};
    const int hour = gclock ? gclock->get_hour() : 0;
    const int *shapes;
    bool night;
    // Hours 9 to 17 count as day and 18 to 5 as night; from 6 to 8 nothing is done.
    if (hour >= 9 && hour <= 17) {
        shapes = day_shapes;
        night = false;
    } else if (hour >= 18 || hour <= 5) {
        shapes = Quarn_Game == SECOND_GAME_PART ? night_second : night_first;
        night = true;
    } else {
        return false;
    }
    Rectangle area = screen_tiles(gwin);
    area.enlarge(area.w / 4);
    const Tile_position pos = npc->get_tile();
    // Only NPCs in or near the view go to work; the margin is a quarter of the view's width in
    // tiles.
    if (!in_wrapped_rect(area, pos))
        return false;
    Actor_pathfinder_client client(npc, 1);
    // Counts over all three shapes of this attempt, while street_maintenance_failures adds up over
    // attempts until a path is found.
    int failed_here = 0;
    for (int i = 0; i < 3; i++) {
        Object_vector found;
        npc->find_nearby(found, shapes[i], 20, 0);
        for (Game_object *obj : found) {
            // In the second game part a lamp post is wanted only in frames 0 to 3 by day and only
            // in frames above 3 at night.
            if (Quarn_Game == SECOND_GAME_PART && is_lamp_post_shape(obj->get_shapenum()) &&
                (obj->get_framenum() > 3) != night)
                continue;
            const Tile_position goal = obj->get_tile();
            int count = 0;
            // The capped search goes first because the budget is not passed to plan_route; the
            // real route is planned only to a goal the capped search has reached.
            bool reachable = astar_search(pos, goal, &client, count, street_node_budget) != nullptr;
            std::unique_ptr<Path_walking_actor_action> path;
            if (reachable)
                path.reset(Path_walking_actor_action::plan_route(pos, goal, &client));
            if (!path) {
                street_maintenance_failures++;
                if (++failed_here >= street_max_failures)
                    return false;
                continue;
            }
            street_maintenance_failures = 0;
            Actor *n = npc;
            // Ends and (after the caller's step) deletes this schedule.
            n->set_schedule_type(
                street_maintenance_type,
                std::make_unique<Street_maintenance_schedule>(n, std::move(path), obj));
            return true;
        }
    }
    return false;
}

// Shape and frame are kept so that next_step can tell whether the target was changed during the
// walk.
Street_maintenance_schedule::Street_maintenance_schedule(
    Actor *n, std::unique_ptr<Path_walking_actor_action> p, Game_object *t)
    : Schedule(n), target(t), target_shape(t ? t->get_shapenum() : 0),
      target_frame(t ? t->get_framenum() : 0), path(std::move(p)) {}

// Defined here, where the path's type is complete, as unique_ptr needs it to delete the path.
Street_maintenance_schedule::~Street_maintenance_schedule() = default;

// The first call starts the walk, the next does the work if the target is still as it was, and the
// one after that ends the schedule.
void Street_maintenance_schedule::next_step() {
    Actor *n = npc;
    if (path) {
        std::cout << n->get_name() << " walking for street maintenance" << std::endl;
        // The action passes to the NPC and path becomes null, so the next call goes on to the
        // target.
        n->replace_action(path.release());
        n->start(250, 0);
        return;
    }
    Game_object *obj = target.get();
    // The NPC must stand exactly one tile from the target. A walk that ended elsewhere, or a
    // target that is gone or altered, ends the schedule without any work.
    if (!obj || n->get_tile().distance(obj->get_tile()) != 1 ||
        obj->get_shapenum() != target_shape || obj->get_framenum() != target_frame) {
        std::cout << n->get_name() << " done with street maintenance" << std::endl;
        // A period lasts three hours: hour 14 falls in period 4.
        const int period = gclock ? gclock->get_hour() / 3 : 0;
        n->apply_period_schedule(period, 7, 0);
        // No entry for the period: back to the interrupted schedule.
        if (n->get_schedule() == this)
            n->set_schedule_type(prev_type >= 0 ? int(prev_type) : int(Actor::stand_schedule));
        return;
    }
    std::cout << n->get_name() << " about to perform street maintenance" << std::endl;
    const signed char f = static_cast<signed char>(base_frame(n->get_direction(obj)));
    const signed char reach[2] = {f, static_cast<signed char>(f + 3)};
    // The NPC turns to the target and reaches out, the target is activated, and then the NPC goes
    // back to its standing frame.
    n->replace_action(new Sequence_actor_action(new Frames_actor_action(reach, 2, 200),
                                                new Activate_actor_action(obj),
                                                new Frames_actor_action(&f, 1, 200)));
    n->start(250, 0);
    const int shnum = obj->get_shapenum();
    if (shnum == 322 || shnum == 372)
        n->say_from_range(1137, 1139);
    else if (is_lamp_post_shape(shnum))
        n->say_from_range(Quarn_Game == SECOND_GAME_PART && obj->get_framenum() > 3 ? 1137 : 1140,
                          Quarn_Game == SECOND_GAME_PART && obj->get_framenum() > 3 ? 1139 : 1142);
    else if (shnum == 526)
        n->say_from_range(1127, 1127);
    else if (shnum == 889)
        n->say_from_range(1123, 1126);
    // None of the shapes searched for is 0, so the comparison above fails on the next call and the
    // work is done only once.
    target_shape = 0;
}
