// The game window's small services: characters, time stop, special light,
// pause and the fatal-error exit.
#include <cassert>
#include <cstdio>
#include <iostream>

#include "actors/actors.h"
#include "actors/actors_near.h"
#include "actors/party.h"
#include "audio/audio.h"
#include "base/random.h"
#include "cheats/cheat.h"
#include "config/configuration.h"
#include "effects/effects.h"
#include "engine/game.h"
#include "engine/gameclk.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "engine/tqueue.h"
#include "files/exceptions.h"
#include "gumps/gump_manager.h"
#include "map/gamemap.h"
#include "schedules/paths.h"
#include "video/imagewin.h"

// Looks after the actor table and the state around it: time stop, special light, pause, and what
// people nearby do about a theft. An actor's number is its index in the table, so a new one goes
// either right at the end or into an empty or unused slot. Time stop and light are stored as end
// times, in ticks and in game minutes, and are compared with the clock when asked about. A theft
// first looks for a witness, and its warning count then decides between a remark and the guards.
void Game_window::add_npc(Actor *npc, int num) {
    assert(num == npc->get_npc_num());
    assert(num <= static_cast<int>(npcs.size()));
    if (num == static_cast<int>(npcs.size())) {
        npcs.push_back(npc);
        return;
    }
    assert(!npcs[num] || npcs[num]->is_unused());
    // The old entry's actor is owned by the world, which deletes it.
    npcs[num] = npc;
}

// Stops at the first gap, so used entries behind it are not counted: used, used, unused, used
// gives 2.
int Game_window::count_leading_npcs() const {
    for (size_t i = 0; i < npcs.size(); i++)
        if (!npcs[i] || npcs[i]->is_unused())
            return static_cast<int>(i);
    return static_cast<int>(npcs.size());
}

// The list must have room for the main actor and the whole party, as no length is passed; callers
// use nine entries. Numbers without an actor are skipped, so the result can be smaller than the
// party's count.
int Game_window::get_party(Actor **list, bool avatar_too) const {
    int n = 0;
    if (avatar_too && main_actor)
        list[n++] = main_actor;
    for (int i = 0; party && i < party->get_count(); i++)
        if (Actor *npc = get_npc(party->get_member(i)))
            list[n++] = npc;
    return n;
}

void Game_window::add_nearby_npc(Npc_actor *npc) {
    // An actor already marked as nearby is not queued a second time.
    if (!npc->is_nearby())
        proximity->add(Ticks::now(), npc);
}

void Game_window::remove_nearby_npc(Npc_actor *npc) {
    if (npc->is_nearby() && proximity)
        proximity->remove(npc);
}

void Game_window::get_nearby_npcs(std::vector<Actor *> &list) const {
    proximity->get_all(list);
}

void Game_window::update_npc_schedules(int period, int backwards, bool repaint) {
    // Entry 0 is left out, and actors on the wait schedule keep it whatever the period.
    for (size_t i = 1; i < npcs.size(); i++) {
        Actor *npc = npcs[i];
        if (npc && npc->get_schedule_type() != Actor::wait_schedule)
            npc->apply_period_schedule(period, backwards, -1);
    }
    if (repaint)
        paint();
}

void Game_window::regenerate_npcs() {
    for (Actor *npc : npcs)
        if (npc)
            npc->regenerate();
}

bool Game_window::main_actor_frozen() const {
    return main_actor && main_actor->get_flag(Actor::dont_move_flag);
}

// A stop of -1 has no end and lasts until another call replaces it; 0 ends a stop at once. A timed
// one can only move the end later: with 5000 ms left, asking for 2000 changes nothing.
void Game_window::set_time_stopped(int ms) {
    if (ms == -1 || ms == 0) {
        time_stop_end = ms;
        return;
    }
    int32_t end = static_cast<int32_t>(Ticks::now() + static_cast<uint32_t>(ms));
    if (time_stop_end < end)
        time_stop_end = end;
}

int Game_window::time_stop_remaining() {
    if (time_stop_end == -1)
        return 3000;
    // The signed difference turns negative once the end has passed; the stop is then cleared, so
    // this query also changes state.
    int32_t left = time_stop_end - static_cast<int32_t>(Ticks::now());
    if (left > 0)
        return left;
    time_stop_end = 0;
    return 0;
}

void Game_window::add_special_light(int units) {
    if (special_light_end == 0) {
        special_light_end = clock->get_total_minutes();
        clock->reset_palette();
    }
    // Whole minutes only: 100 units add 5, and fewer than 20 add none. A light still burning is
    // extended from its present end, and a full-window paint() clears it once that has passed.
    special_light_end += units / 20;
}

void Game_window::pause() {
    // A second pause must not reach the time queue, which was already given the tick at which the
    // first began.
    if (!running)
        return;
    std::cout << "Game paused" << std::endl;
    std::string disable = "no";
    if (config)
        config->value("config/audio/disablepause", disable, "no");
    if (disable == "no")
        if (Audio *audio = Audio::get_ptr())
            audio->pause_all();
    running = false;
    time_queue->pause(Ticks::now());
}

void Game_window::resume() {
    std::cout << "Game resumed" << std::endl;
    if (Audio *audio = Audio::get_ptr())
        audio->resume_all();
    running = true;
    time_queue->end_pause(Ticks::now());
}

int Game_window::guard_shape(int tx, int ty) const {
    if (Quarn_Game != SECOND_GAME_PART)
        return 946;
    // Both bounds are inclusive: tile (2100, 1700) gives 259, (1000, 1700) gives 381, and a tile
    // in neither box 228.
    if (tx >= 2054 && tx <= 2589 && ty >= 1698 && ty <= 2386)
        return 259;
    if (tx >= 895 && tx <= 1172 && ty >= 1604 && ty <= 1959)
        return 381;
    return 228;
}

bool Game_window::activate_item(int shnum, int frnum, int qual) {
    Actor *list[9];
    const int n = get_party(list, true);
    // The main actor is searched first, then the party in order; only the first match is
    // activated.
    for (int i = 0; i < n; i++)
        if (Game_object *obj = list[i]->find_item(shnum, qual, frnum)) {
            obj->activate(1);
            return true;
        }
    return false;
}

namespace {
// The standing frame that faces each direction.
const int standing_frames[8] = {0, 0, 48, 48, 16, 16, 32, 32};
// How far a witness sees a theft.
constexpr int witness_range = 12;
} // namespace

Actor *Game_window::find_witness(Actor *&away) {
    away = nullptr;
    Actor *av = main_actor;
    if (!av || !av->in_world())
        return nullptr;
    const Tile_position at = av->get_tile();
    Actor_vector near;
    av->find_nearby_actors(near, c_any, witness_range);
    Actor *witness = nullptr;
    int witness_dist = 5000, away_dist = 5000;
    for (Actor *a : near) {
        // The low four bits of the frame hold the pose without the direction, so someone lying
        // down is passed over whichever way they face.
        if (a == av || a->is_monster() || a->get_flag(Actor::in_party) ||
            (a->get_framenum() & 0xf) == Actor::lying_frame || a->get_npc_num() >= num_story_npcs)
            continue;
        const Tile_position t = a->get_tile();
        const int dist = t.distance(at);
        const bool faces = [&] {
            // Adding 8 keeps the remainder from going negative. Up to two steps of eight either
            // way count as facing: direction 7 seen by someone facing 1 gives 6, which passes.
            const int turn = (a->get_direction(av) - a->get_facing_direction() + 8) % 8;
            return turn < 3 || turn > 5;
        }();
        // Each group keeps its own nearest distance, and the path search runs only for an actor
        // who would beat it.
        if (dist >= (faces ? witness_dist : away_dist) ||
            !Fast_pathfinder_client::is_reachable(t, at))
            continue;
        if (faces) {
            witness = a;
            witness_dist = dist;
        } else {
            away = a;
            away_dist = dist;
        }
    }
    return witness;
}

void Game_window::theft() {
    Actor *av = main_actor;
    if (!av || !av->in_world())
        return;
    // Warnings are counted per chunk; a theft in another chunk starts again from none.
    if (av->get_cx() != theft_cx || av->get_cy() != theft_cy) {
        theft_cx = static_cast<int16_t>(av->get_cx());
        theft_cy = static_cast<int16_t>(av->get_cy());
        theft_warnings = 0;
    }
    Actor *away = nullptr;
    Actor *witness = find_witness(away);
    if (witness) {
        witness->change_frame(standing_frames[witness->get_direction(av)]);
        theft_warnings++;
        // The limit is drawn anew at each theft. A draw of 0 makes it 2, so the first theft gets a
        // remark and the second brings the guards; a draw of 2 puts them off until the fourth.
        if (theft_warnings < random_below(3) + 2) {
            witness->say_from_range(1134, 1136);
        } else {
            if (gumps)
                gumps->close_all_gumps(false);
            call_guards(witness);
        }
    } else if (away && random_below(2) == 1) {
        away->say_from_range(1173, 1173);
    }
}

bool Game_window::locate_shape(int shnum, bool backwards) {
    char msg[40];
    std::snprintf(msg, sizeof(msg), "Searching for shape %d", shnum);
    if (effects)
        effects->center_text(msg);
    // Painted and shown before the search, so that the message is on screen while it runs.
    paint();
    if (window)
        window->show();
    const std::vector<Game_object *> &selected = cheat.get_selected();
    // The search starts from the first selected object. A find becomes that object below, so
    // repeating the call goes on from there; a failed search leaves the selection alone.
    Game_object *obj =
        map->locate_shape(shnum, backwards, selected.empty() ? nullptr : selected.front());
    if (!obj) {
        if (effects)
            effects->center_text("Not found");
        return false;
    }
    if (effects)
        effects->remove_all_text();
    cheat.clear_selection();
    cheat.add_to_selection(obj);
    Game_object *outer = obj->get_outermost();
    if (outer != obj)
        cheat.add_to_selection(outer);
    // An object inside a container is shown by centring on the outermost one, which is selected
    // too.
    center_view(outer->get_tile().get_packed());
    return true;
}

// Does not return: the message, cut to 511 characters, is written out before the exception unwinds
// to start-up.
void Game_window::abort(const std::string &msg) {
    std::string text = msg.size() > 511 ? msg.substr(0, 511) : msg;
    std::cerr << "Quarn (fatal): " << text << std::endl;
    // The window is deleted by start-up's teardown as the exception passes.
    throw quit_exception(-1);
}
