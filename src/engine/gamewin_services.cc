// The game window's small services: characters, time stop, special light,
// pause and the fatal-error exit.
#include <cassert>
#include <iostream>

#include "actors/actors.h"
#include "actors/actors_near.h"
#include "actors/party.h"
#include "audio/audio.h"
#include "config/configuration.h"
#include "engine/game.h"
#include "engine/gameclk.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "engine/tqueue.h"
#include "files/exceptions.h"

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

int Game_window::count_leading_npcs() const {
    for (size_t i = 0; i < npcs.size(); i++)
        if (!npcs[i] || npcs[i]->is_unused())
            return static_cast<int>(i);
    return static_cast<int>(npcs.size());
}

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
    special_light_end += units / 20;
}

void Game_window::pause() {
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
    if (tx >= 2054 && tx <= 2589 && ty >= 1698 && ty <= 2386)
        return 259;
    if (tx >= 895 && tx <= 1172 && ty >= 1604 && ty <= 1959)
        return 381;
    return 228;
}

void Game_window::abort(const std::string &msg) {
    std::string text = msg.size() > 511 ? msg.substr(0, 511) : msg;
    std::cerr << "Quarn (fatal): " << text << std::endl;
    // The window is deleted by start-up's teardown as the exception passes.
    throw quit_exception(-1);
}
