// Walking the avatar toward the pointer or along a searched path, and the
// party's moves: teleporting it, switching it into and out of combat, and
// the guards that come for the avatar.
#include <iostream>

#include "actors/actions.h"
#include "actors/actors.h"
#include "actors/monsters.h"
#include "actors/party.h"
#include "base/dir.h"
#include "engine/gamewin.h"
#include "engine/mainloop.h"
#include "gumps/gump_manager.h"
#include "map/gamemap.h"
#include "objects/barge.h"
#include "objects/chunks.h"
#include "schedules/combat.h"
#include "shapes/shapeinf.h"
#include "usecode/ucmachine.h"
#include "video/input.h"

namespace {

// Turns pointer positions into tiles and sends the avatar, his party or the moving barge there.
// Directions count clockwise in eighths from 0, straight up, and these tables give each one's tile
// step. start_actor takes one short step at a time through walk_toward_point, while path_avatar_to
// searches a whole path; both first ask avatar_held and convert points with tile_at. Companions
// are brought along by make_party_follow. attack_avatar and call_guards both get their guards from
// spawn_guard.
const int dir_dx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
const int dir_dy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

// The avatar cannot be moved by the player.
bool avatar_held(Game_window *gw, Actor *av) {
    // A missing avatar counts as held, so callers may use the pointer once this returns false.
    if (!av || av->get_flag(Actor::asleep) || av->get_flag(Actor::paralyzed) ||
        av->get_schedule_type() == Actor::sleep_schedule || gw->main_actor_frozen())
        return true;
    Gump_manager *gm = gw->get_gump_man();
    return gm && gm->any_gump_open() && !gm->gumps_dont_pause_game();
}

// The tile under a screen point at the avatar's lift.
Tile_position tile_at(Game_window *gw, int x, int y, int lift) {
    // Undoes the shift of height on the screen, four pixels left and up per lift: lift 5 adds 20
    // pixels before the division.
    return Tile_position(wrap_tile(gw->get_scrolltx() + (x + 4 * lift) / c_tilesize),
                         wrap_tile(gw->get_scrollty() + (y + 4 * lift) / c_tilesize), lift);
}

} // namespace

// The main loop's default actions reach the game window here.
void Loop_actions::start_actor(int x, int y, int speed) {
    if (Game_window *gw = Game_window::get_instance())
        gw->start_actor(x, y, speed);
}

void Loop_actions::stop_avatar() {
    if (Game_window *gw = Game_window::get_instance())
        gw->stop_avatar();
}

void Loop_actions::path_avatar_to(int x, int y, int speed) {
    if (Game_window *gw = Game_window::get_instance())
        gw->path_avatar_to(x, y, speed);
}

void Game_window::make_party_follow() {
    if (main_actor)
        Actor::make_party_follow(main_actor);
}

void Game_window::start_actor(int x, int y, int speed) {
    Actor *av = main_actor;
    if (avatar_held(this, av))
        return;
    if (moving_barge) {
        const Tile_position clicked = tile_at(this, x, y, av->get_lift());
        const Tile_position at = moving_barge->get_tile();
        const Tile_position centre = moving_barge->get_centre();
        // The barge's tile and its centre differ, so the click's distance from the centre is added
        // to the tile: centre 105, tile 108 and a click at 115 give 118.
        Tile_position dest = at.moved(clicked.tx - centre.tx, clicked.ty - centre.ty);
        moving_barge->travel_to_tile(dest, speed / 2);
        return;
    }
    // Combat keeps its schedule; whatever else the avatar was doing gives way to the player's
    // walk.
    const int type = av->get_schedule_type();
    if (type != Actor::follow_avatar_schedule && type != Actor::combat_schedule)
        av->set_schedule_type(Actor::follow_avatar_schedule);
    walk_toward_point(x, y, speed);
}

void Game_window::walk_toward_point(int x, int y, int speed) {
    Actor *av = main_actor;
    if (!av || !av->in_world())
        return;
    int ax, ay;
    get_shape_location(av, ax, ay);
    const int height = Actor::info_of(av->get_shapenum()).get_3d_height();
    const Tile_position at = av->get_tile();
    bool blocked[8];
    for (int d = 0; d < 8; d++) {
        // A fresh copy for each direction, since is_blocked can change the tile's height.
        Tile_position t = at.moved(dir_dx[d], dir_dy[d]);
        blocked[d] = Map_chunk::is_blocked(t, height, static_cast<int>(av->get_type_flags()), 1);
    }
    // The first argument counts upward while screen y grows downward, hence ay - y.
    const int toward = direction_from_delta(ay - y, x - ax);
    // Tries straight on, then one eighth to either side; a turn of 7 is one back, so toward 0
    // tries 0, 1 and 7. All three blocked leaves -1.
    int dir = -1;
    for (int turn : {0, 1, 7})
        if (!blocked[(toward + turn) & 7]) {
            dir = (toward + turn) & 7;
            break;
        }
    if (dir < 0) {
        Tile_position ahead = at.moved(dir_dx[toward], dir_dy[toward]);
        // An obstacle is looked up only while the avatar's frame time is 0; if it moves aside, the
        // walk goes on as wished.
        Game_object *in_way =
            av->get_frame_time() == 0 ? Game_object::find_blocking(ahead) : nullptr;
        if (in_way && in_way != av && in_way->move_aside(av, toward)) {
            dir = toward;
        } else {
            stop_avatar();
            if (at.tz % 5 != 0) {
                // Fall to whatever lies below.
                Tile_position below = at;
                if (!Map_chunk::is_blocked(below, 1, 0x20, 100) && below.tz < at.tz)
                    av->move(below.tx, below.ty, below.tz);
            }
            return;
        }
    }
    const int step = step_tile_delta * c_tilesize;
    ax += dir_dx[dir] * step;
    ay += dir_dy[dir] * step;
    // ax and ay already carry the avatar's lift, so tile_at with the same lift lands
    // step_tile_delta tiles on in direction dir.
    av->walk_to_tile(tile_at(this, ax, ay, at.tz), speed, 0, 3);
    if (walk_in_formation && av->get_action())
        av->get_action()->set_party_follows(true);
    else
        make_party_follow();
}

void Game_window::stop_avatar() {
    if (moving_barge) {
        moving_barge->stop();
        return;
    }
    if (main_actor)
        main_actor->stop();
    // While an open gump pauses the game the party is not set walking.
    if (!gumps || !gumps->any_gump_open() || gumps->gumps_dont_pause_game())
        make_party_follow();
}

void Game_window::path_avatar_to(int x, int y, int speed) {
    Actor *av = main_actor;
    // avatar_held comes first: it rules out the null av that in_world would be called on.
    if (avatar_held(this, av) || moving_barge || !av->in_world())
        return;
    const Tile_position dest = tile_at(this, x, y, av->get_lift());
    if (av->walk_path_to_tile(av->get_tile(), dest, speed, 0, 0, 3))
        make_party_follow();
    else
        std::cout << "Couldn't find path for Avatar." << std::endl;
}

void Game_window::teleport_party(const Tile_position &t, bool skip_eggs) {
    Actor *av = main_actor;
    if (!av)
        return;
    // Kept for try_eggs_around, which is given both ends of the jump after the avatar has moved.
    const Tile_position old = av->get_tile();
    av->replace_action(nullptr);
    moving_barge = nullptr;
    av->move(t.tx, t.ty, t.tz);
    // Reads the map around the destination before find_spot looks for room there.
    center_view(t.get_packed());
    for (int i = 0; party && i < party->get_count(); i++) {
        Actor *npc = get_npc(party->get_member(i));
        if (!npc || npc->get_flag(Actor::dead) || npc->get_schedule_type() == Actor::wait_schedule)
            continue;
        npc->replace_action(nullptr);
        Tile_position spot =
            Map_chunk::find_spot(t, 8, npc->get_shapenum(), npc->get_framenum(), 1);
        // A column of -1 means no room: the companion stays where it was.
        if (spot.tx != -1)
            npc->move(spot.tx, spot.ty, spot.tz);
    }
    make_party_follow();
    if (!skip_eggs)
        Map_chunk::try_eggs_around(av, t.tx, t.ty, t.tz, old.tx, old.ty);
    // A warp to where the pointer stands: its motion picks the pointer's
    // shape over the new view.
    int px, py;
    input_source().get_mouse(px, py);
    input_source().warp_mouse(px, py);
}

void Game_window::toggle_combat() {
    in_combat = !in_combat;
    const int type = in_combat ? Actor::combat_schedule : Actor::follow_avatar_schedule;
    for (int i = 0; party && i < party->get_count(); i++) {
        Actor *npc = get_npc(party->get_member(i));
        if (!npc)
            continue;
        // Waiting and loitering companions keep their schedule both on entering and on leaving
        // combat.
        const int now = npc->get_schedule_type();
        if (now != type && now != Actor::wait_schedule && now != Actor::loiter_schedule)
            npc->set_schedule_type(type);
    }
    if (main_actor && main_actor->get_schedule_type() != type)
        main_actor->set_schedule_type(type);
    if (in_combat) {
        set_moving_barge(nullptr);
        Actor *all[9];
        const int n = get_party(all, true);
        for (int i = 0; i < n; i++) {
            if (all[i]->get_attack_mode() == 7 && !all[i]->get_attack_mode_chosen())
                all[i]->set_attack_mode(0);
            // Drops targets within the party, or companions would go on fighting each other.
            Game_object *target = all[i]->get_target();
            if (target && target->get_flag(Actor::in_party))
                all[i]->set_target(nullptr);
        }
    }
    if (!in_combat)
        Combat_schedule::resume();
}

// Needs a main actor, which both callers check. The guard starts 128 tiles off on both axes, and
// the caller decides where it goes.
Monster_actor *Game_window::spawn_guard() {
    Actor *av = main_actor;
    const Tile_position at = av->get_tile();
    const int shape = guard_shape(at.tx, at.ty);
    Monster_actor *guard = Monster_actor::spawn(shape, at.moved(128, 128), -1, 0, true, true);
    add_nearby_npc(guard);
    return guard;
}

void Game_window::attack_avatar(int guards) {
    Actor *av = main_actor;
    if (!av || !av->in_world())
        return;
    // The same lookup spawn_guard makes, so the shape fits the spot search and picks out guards
    // already nearby.
    const int shape = guard_shape(av->get_tile().tx, av->get_tile().ty);
    for (int i = 0; i < guards; i++) {
        Monster_actor *guard = spawn_guard();
        guard->set_target(av, true);
        Tile_position spot = Map_chunk::find_spot(av->get_tile(), 2, shape, 0, 1);
        if (spot.tx != -1)
            guard->walk_path_to_tile(Tile_position(-1, -1, -1), spot, 250, 0, 0, 3);
    }
    // Beside the new guards, those near the avatar turn on him if they have the guards' shape or
    // are no monsters; party members are left out.
    Actor_vector near;
    av->find_nearby_actors(near, -359, 20);
    for (Actor *a : near)
        if ((a->get_shapenum() == shape || !a->is_monster()) && !a->get_flag(Actor::in_party) &&
            a != av)
            a->set_target(av, true);
}

// One guard comes, and only if somebody saw: a null witness is searched for first.
void Game_window::call_guards(Actor *witness) {
    Actor *av = main_actor;
    if (!av || !av->in_world())
        return;
    Actor *away = nullptr;
    if (!witness)
        witness = find_witness(away);
    // Nobody saw it: nobody calls.
    if (!witness)
        return;
    witness->say_from_range(1132, 1133);
    Monster_actor *guard = spawn_guard();
    Tile_position spot =
        Map_chunk::find_spot(av->get_tile(), 5, guard->get_shapenum(), guard->get_framenum(), 1);
    if (spot.tx == -1)
        return;
    // Facing the avatar from the spot, raising an arm, then the arrest
    // script.
    const Tile_position at = av->get_tile();
    // Two neighbouring directions share a frame: direction 4 gives 16, then 19.
    const int facing[8] = {0, 0, 48, 48, 16, 16, 32, 32};
    const int dir = direction_from_delta(spot.ty - at.ty, at.tx - spot.tx);
    const signed char frames[2] = {static_cast<signed char>(facing[dir]),
                                   static_cast<signed char>(facing[dir] + 3)};
    auto *seq = new Sequence_actor_action(
        new Frames_actor_action(frames, 2, 200),
        new Usecode_actor_action(0x625, guard, Usecode_machine::double_click));
    Actor_action *walk = Actor_action::make_walk_sequence(guard, spot, seq, true);
    guard->replace_action(walk);
    guard->start(250, 0);
}
