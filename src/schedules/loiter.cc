// Loitering, wandering, tools, children's games and dancing.
#include "schedules/loiter.h"
#include "base/random.h"

#include <cstdlib>
#include <memory>

#include "actors/actions.h"
#include "actors/actors.h"
#include "base/dir.h"
#include "engine/gamewin.h"
#include "map/gamemap.h"
#include "objects/chunks.h"
#include "objects/iregobj.h"
#include "pathfinder/zombie.h"
#include "schedules/paths.h"
#include "schedules/screen.h"

namespace {
// The signed distance from a to b along one axis, the short way round.
int axis_delta(int a, int b) {
    // Near the map's seam the plain difference would be almost the whole map. From 3 to
    // c_num_tiles - 2 the wrapped difference is c_num_tiles - 5, which becomes -5.
    int d = wrap_tile(b - a);
    return d >= c_num_tiles / 2 ? d - c_num_tiles : d;
}
} // namespace

Loiter_schedule::Loiter_schedule(Actor *n, int d) : Schedule(n), center(n->get_tile()), dist(d) {}

void Loiter_schedule::next_step() {
    if (random_below(3) == 0 && try_street_maintenance())
        return;
    loiter_step();
}

void Loiter_schedule::loiter_step() {
    // Each axis moves by -dist to dist - 1 from the centre, not from where the NPC stands, so it
    // does not drift away. Wrapping keeps the result on the map.
    const Tile_position dest(wrap_tile(center.tx + random_below(2 * dist) - dist),
                             wrap_tile(center.ty + random_below(2 * dist) - dist), center.tz);
    npc->walk_to_tile(dest, 2 * gwin->get_frame_delay(), random_below(2000), 3);
}

void Wander_schedule::next_step() {
    if (random_below(2) == 0 && try_street_maintenance())
        return;
    const Tile_position pos = npc->get_tile();
    // Unlike loitering, this goes on from the present offset, changing it by -32 to 31 per axis,
    // then limits it to dist. With dist 100, an offset of 90 plus 20 is cut to 100.
    int off[2] = {axis_delta(center.tx, pos.tx) + random_below(64) - 32,
                  axis_delta(center.ty, pos.ty) + random_below(64) - 32};
    for (int &o : off)
        o = o > dist ? dist : o < -dist ? -dist : o;
    const Tile_position goal(wrap_tile(center.tx + off[0]), wrap_tile(center.ty + off[1]), pos.tz);
    const Tile_position spot = Map_chunk::find_spot(goal, 4, npc->get_shapenum(), 0, 1);
    if (spot.tx != -1 &&
        npc->walk_path_to_tile(pos, spot, gwin->get_frame_delay(), random_below(2000), 0, 3))
        return;
    // No free spot or no path: wait a random time, after which the next step draws a new goal.
    npc->start(250, random_below(3000));
}

void Tool_schedule::next_step() {
    // A tool of the kind already in hand (one given before a save) is used
    // as it is, so each restart does not make another.
    if (!tool) {
        Game_object *hand = npc->get_readied(3);
        if (hand && hand->get_shapenum() == toolshape) {
            tool = hand;
            adopted = true;
        }
    }
    if (!tool) {
        std::unique_ptr<Ireg_game_object> made = gmap->create_ireg_object(toolshape, 0);
        // What the hands held goes: a party member's things into its pack.
        const bool keep = npc->get_flag(Actor::in_party);
        // Both hands are emptied before the new tool is added, and the old things are put away
        // only afterwards, so they cannot take the tool's place.
        Game_object *held[2] = {npc->get_readied(8), npc->get_readied(3)};
        for (Game_object *obj : held)
            if (obj) {
                if (keep)
                    npc->take_out(obj);
                else
                    obj->remove_this();
            }
        // Ownership is released only if the tool was accepted. Otherwise the unique_ptr frees it,
        // tool stays empty and a later step tries again.
        if (npc->add_readied(made.get(), 3, true))
            tool = made.release();
        Game_object *pack = npc->get_readied(1);
        for (Game_object *obj : held)
            if (obj && keep && !(pack && pack->add(obj, true)))
                npc->Container_game_object::add(obj, true); // loose, not in a hand
    }
    // A quarter of the steps go to loitering, the rest to swinging the tool.
    if (random_below(4) == 0) {
        Loiter_schedule::next_step();
        return;
    }
    if (random_below(10) == 0) {
        if (npc->get_schedule_type() == 8)
            npc->say_from_range(1090, 1092);
        else if (npc->get_schedule_type() == 6)
            npc->say_from_range(1087, 1089);
    }
    unsigned char swing[Actor::max_attack_frames];
    const int n = npc->get_attack_frames(toolshape, false, random_below(8), swing);
    signed char frames[Actor::max_attack_frames];
    for (int i = 0; i < n; i++)
        frames[i] = static_cast<signed char>(swing[i]);
    npc->replace_action(new Frames_actor_action(frames, n, 200));
    npc->start(250, 0);
}

void Tool_schedule::on_end(int) {
    // Only while the NPC still has it: a tool that someone took is theirs,
    // and one a party member held before is its own.
    Game_object *t = tool.get();
    if (t && t->get_owner() == npc && !(adopted && npc->get_flag(Actor::in_party)))
        t->remove_this();
    tool.reset();
}

// Takes names from the kids queue until one is still valid and within 15 tiles, dropping the
// others for good. The queue is refilled only when no such kid is left, and that step just
// loiters, so a chase starts on a later one. A kid without a route also leads to loitering.
void Kid_games_schedule::next_step() {
    const Tile_position pos = npc->get_tile();
    Actor *kid = nullptr;
    while (!kids.empty() && !kid) {
        Actor *k = kids.front().get();
        kids.pop_front();
        if (k && !k->is_pos_invalid() && k->get_tile().distance(pos) <= 15)
            kid = k;
    }
    if (kid) {
        Fast_pathfinder_client client(32, 1);
        if (Path_walking_actor_action *route =
                Path_walking_actor_action::plan_route(pos, kid->get_tile(), &client)) {
            npc->replace_action(route);
            npc->start(100, 250);
            return;
        }
    } else {
        Actor_vector near;
        npc->find_nearby_actors(near, c_any, 16);
        for (Actor *a : near)
            if (a->get_schedule_type() == 25)
                kids.emplace_back(a);
    }
    Loiter_schedule::next_step();
}

void Dance_schedule::next_step() {
    const Tile_position dest(wrap_tile(center.tx + random_below(2 * dist) - dist),
                             wrap_tile(center.ty + random_below(2 * dist) - dist), center.tz);
    const Tile_position pos = npc->get_tile();
    // The first argument is the y difference turned round, position minus destination, because y
    // grows downward; the second is destination minus position. Both go through axis_delta, so the
    // direction is right across the seam.
    const int d = direction4_from_delta(axis_delta(dest.ty, pos.ty), axis_delta(pos.tx, dest.tx));
    const int pose = npc->get_shapenum() == 846 ? 15 : 9;
    signed char frames[4];
    for (int i = 0; i < 4; i++)
        frames[i] = static_cast<signed char>(base_frame((d + 2 * i) % 8) + pose);
    auto line = std::make_unique<Zombie>();
    Actor_action *walk = nullptr;
    // The path is handed to the walking action only if it could be started; otherwise line frees
    // it and the dancer spins on the spot.
    if (line->start_path(pos, dest, nullptr))
        walk = new Path_walking_actor_action(line.release(), 3);
    Actor_action *spin = new Frames_actor_action(frames, 4, 100);
    npc->replace_action(walk ? new Sequence_actor_action(walk, spin) : spin);
    npc->start(gwin->get_frame_delay(), 500);
}
