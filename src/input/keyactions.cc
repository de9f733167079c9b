// The key actions that binding files name, and the handlers that work on
// what the engine has so far; the others say what they wait for.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "actors/party.h"
#include "audio/audio.h"
#include "cheats/cheat.h"
#include "effects/effects.h"
#include "engine/game.h"
#include "engine/gamewin.h"
#include "engine/mainloop.h"
#include "engine/modal_loops.h"
#include "engine/startup.h"
#include "files/atomic_file.h"
#include "files/databuf.h"
#include "files/exceptions.h"
#include "files/utils.h"
#include "gumps/gump_manager.h"
#include "gumps/text_gump.h"
#include "input/keys.h"
#include "input/mouse.h"
#include "map/gamemap.h"
#include "map/mapexport.h"
#include "map/savegame.h"
#include "schedules/combat.h"
#include "usecode/ucmachine.h"
#include "version.h"
#include "video/imagewin.h"
#include "video/palette.h"

namespace {

using P = const int *;
using R = const Key_action &;

// An action whose subsystem is not in the engine yet says so.
// TODO(gumps): SAVE_RESTORE, GAME_MENU, OLD_FILE_GUMP, FACE_STATS and
// the menu of CLOSE_OR_MENU open gumps.
// TODO(cheats): SHAPE_BROWSER, MAP_TELEPORT, CHEAT_SCREEN and SOUND_TESTER
// run the cheat tools.
void waits(P, R row) {
    std::cerr << "Key action " << row.name << " is not available yet" << std::endl;
}

// Can be null before there is a game window, so the handlers test it.
Game_window *gwin() {
    return Game_window::get_instance();
}

// Without an effects manager the message is dropped silently.
void center_text(Game_window *gw, const char *msg) {
    if (gw->get_effects())
        gw->get_effects()->center_text(msg);
}

void act_quicksave(P, R) {
    Game_window *gw = gwin();
    if (!gw)
        return;
    // The game window writes the work directory as one step: a failed save
    // leaves the previous one whole.
    try {
        gw->write_game();
        center_text(gw, "Game saved");
    } catch (const quit_exception &) {
        // Caught ahead of the general handler, so a request to quit is passed on and not reported
        // as a failed save.
        throw;
    } catch (const quarn_exception &e) {
        std::cerr << "Quick save failed: " << e.what() << std::endl;
        center_text(gw, "Saving game failed!");
    }
}

// Every file that re-reading the game reads, put through its reader's own
// checks before the world is cleared: a work directory that cannot be read
// is refused and the game goes on as it is.
void check_gamedat() {
    std::size_t len;
    const char state_file[] = "<GAMEDAT>/gamewin.dat";
    if (game_path_exists(state_file)) {
        auto data = read_game_file(state_file, len, 4096);
        // A missing state file is accepted, but one that exists needs at least 10 bytes, and its
        // first two words, low byte first, must be tiles of the map. The bytes 0x34 0x02, for
        // example, give 0x0234, tile 564.
        if (len < 10 || (data[0] | (data[1] << 8)) >= c_num_tiles ||
            (data[2] | (data[3] << 8)) >= c_num_tiles)
            throw file_read_exception(state_file);
    }
    // In editing mode a missing or broken actor file starts the avatar alone,
    // and missing schedules are none.
    if (Game::is_editing())
        return;
    const char npc_file[] = "<GAMEDAT>/npc.dat";
    auto npcs = read_game_file(npc_file, len, Savegame::max_file_size);
    // The two counts at the head take 4 bytes and are read before any record.
    if (len < 4)
        throw file_read_exception(npc_file);
    BufferDataSource in(npcs.get(), static_cast<uint32_t>(len));
    const int first_group = static_cast<int>(in.read_u16le());
    // The two groups together, but at least 1, so the avatar's record is checked even when both
    // counts are 0.
    const int total = std::max(1, first_group + static_cast<int>(in.read_u16le()));
    int fix = 0;
    // The records are read one after another from the same source, so they must be checked in
    // order, and the first broken one ends the check.
    for (int i = 0; i < total; i++) {
        try {
            Actor::check_record(&in, i, fix);
        } catch (const quarn_exception &e) {
            // Wrapped again so that the log names the file and the record at fault, with index 0
            // as the avatar.
            throw file_read_exception(
                std::string(npc_file) + ": " +
                (i == 0 ? std::string("the avatar") : "NPC " + std::to_string(i)) + ": " +
                e.what());
        }
    }
    try {
        read_game_file("<GAMEDAT>/schedule.dat", len, Savegame::max_file_size);
    } catch (const quarn_exception &) {
        // If this copy cannot be read either, its exception leaves the function and the restore is
        // refused.
        read_game_file("<STATIC>/schedule.dat", len,
                       Savegame::max_file_size); // the reader's fallback
    }
    // Goes through every superchunk, so that one broken object file is found before the world is
    // cleared.
    if (Game_map *map = gwin()->get_map())
        for (int s = 0; s < c_num_superchunks; s++)
            map->check_ireg_file(s);
}

// The two steps fail differently. A failed check leaves the running game as it was and shows a
// message; a failure inside reload_game comes too late for that and goes to Game_window::abort.
// Anything reload_game reads should therefore be covered by check_gamedat as well.
void act_quickrestore(P, R) {
    Game_window *gw = gwin();
    if (!gw)
        return;
    try {
        check_gamedat();
    } catch (const quarn_exception &e) {
        std::cerr << "Quick restore: " << e.what() << std::endl;
        center_text(gw, "Restoring game failed!");
        return;
    }
    try {
        gw->reload_game();
    } catch (const quit_exception &) {
        throw;
    } catch (const quarn_exception &e) {
        // The world is gone by now: playing on in what was read would be
        // playing a broken game.
        Game_window::abort(std::string("Restoring game failed: ") + e.what());
    }
    center_text(gw, "Game restored");
    gw->paint();
}

void act_about(P, R) {
    Scroll_gump scroll;
    scroll.add_text((std::string("Quarn ") + quarn_version).c_str());
    scroll.add_text("Written by the Quarn developers.");
    scroll.add_text("Quarn is free software: you may use, share and change it under the terms of "
                    "its licence.");
    scroll.add_text("It is given without warranty of any kind.");
    scroll.add_text("https://quarn.example.org/");
    scroll.show_pages();
}

void act_help(P, R) {
    if (keybinder)
        keybinder->show_help();
}

void act_cheat_help(P, R) {
    if (keybinder)
        keybinder->show_cheat_help();
}

void act_repaint(P, R) {
    if (gwin())
        gwin()->paint();
}

void act_fullscreen(P, R) {
    Game_window *gw = gwin();
    if (!gw || !gw->get_win())
        return;
    gw->get_win()->toggle_fullscreen();
    gw->paint();
}

void act_brighter(P, R) {
    step_gamma(true);
}
void act_darker(P, R) {
    step_gamma(false);
}

void act_screenshot(P, R) {
    make_screenshot(false);
}
void act_resolution_up(P, R) {
    next_video_mode();
}
void act_resolution_down(P, R) {
    previous_video_mode();
}

// Run after actions that can open a window, use an item or pause the fight, since the cursor that
// fits may have changed while the mouse stood still.
void refresh_pointer() {
    if (Mouse_pointer *mp = Mouse_pointer::get_pointer())
        mp->pick_direction_cursor();
}

void act_close_gumps(P, R) {
    Game_window *gw = gwin();
    if (!gw || !gw->get_gump_man())
        return;
    gw->get_gump_man()->close_all_gumps(false);
    gw->paint();
}

// With a gump open this is the same as CLOSE_GUMPS; otherwise the row's own name is reported
// through waits.
void act_close_or_menu(P p, R row) {
    Game_window *gw = gwin();
    if (gw && gw->get_gump_man() && gw->get_gump_man()->any_gump_open(true))
        act_close_gumps(p, row);
    else
        waits(p, row);
}

// -1 plays the counter's track and moves it on, -2 steps back and plays,
// another value plays that track and sets the counter there.
int music_track = 0;
void act_play_music(P p, R) {
    int track;
    // The counter holds the track that -1 plays next. From 0, two presses of -1 play 0 and 1 and
    // leave it at 2; -2 then plays 1 and leaves it at 1, so another -1 plays track 1 again.
    if (p[0] == -1) {
        track = music_track++;
    } else if (p[0] == -2) {
        // There is no track before 0, so nothing is played and the counter stays.
        if (music_track < 1)
            return;
        track = --music_track;
    } else {
        track = music_track = p[0];
    }
    // The counter has moved by now even when there is no audio to play the track.
    if (Audio *audio = Audio::get_ptr())
        audio->start_music(track, false);
}

// Takes a click and tries the party's keys of the clicked thing's quality
// on it, the avatar's first; without a fitting key the pointer flashes.
void act_try_keys(P, R) {
    const int key_shape = 641;
    Game_window *gw = gwin();
    int x, y;
    // The coordinates are used only after a true result; without a click the action ends quietly.
    if (!gw || !wait_for_click(x, y, 2))
        return;
    Game_object *obj = nullptr;
    Gump_manager *gm = gw->get_gump_man();
    // A click on a gump is looked up in that gump alone: on an empty part of it obj stays null,
    // and the world behind is not searched.
    if (Gump *g = gm ? gm->find_gump_at(x, y, true) : nullptr)
        obj = g->find_object(x, y);
    else
        obj = gw->find_object(x, y);
    if (!obj)
        return;
    // The field itself, whether or not the shape has a quality.
    const int quality = obj->get_raw_quality();
    Actor *party[9];
    const int members = gw->get_party(party, true);
    for (int i = 0; i < members; i++) {
        // A fresh list for each member, so keys[0] below is the first fitting key of this member
        // and not of an earlier one.
        Object_vector keys;
        if (party[i]->get_objects(keys, key_shape, quality, c_any) == 0)
            continue;
        // The clicked thing stands in for the next item the key's script
        // asks the player to click.
        if (Game_singletons::ucmachine)
            Game_singletons::ucmachine->intercept_click_on_item(obj);
        // This runs the key's script, so the click has to be set up before it. Only one key is
        // tried: the first holder in party order ends the search.
        keys[0]->activate(Usecode_machine::double_click);
        return;
    }
    Mouse_pointer::flash(1);
}

// Party members by index: 0 the avatar, 1 to the party's count its members
// in roster order; null outside.
int party_count(Game_window *gw) {
    // The avatar is not counted: with two companions this is 2, and the valid indexes for
    // party_member run from 0 to 2.
    return gw->get_party_man() ? gw->get_party_man()->get_count() : 0;
}
Actor *party_member(Game_window *gw, int index) {
    if (index == 0)
        return gw->get_npc(0);
    if (index < 0 || index > party_count(gw))
        return nullptr;
    // The roster starts with the first companion, so index 1 is its entry 0.
    return gw->get_npc(gw->get_party_man()->get_member(index - 1));
}

// The two kinds of window keep separate places in the party, and both last from one key press to
// the next.
int last_stats_member = 0;
int last_inventory_member = 0;

// Without a member index: the first member whose window of that kind is
// not open gets it (true); when all are open the counter moves on to the
// next member (false).
bool open_first_closed(Game_window *gw, int &last, int (*shape_of)(Actor *)) {
    // Used without a test: the callers have to make sure that there is a gump manager.
    Gump_manager *gm = gw->get_gump_man();
    const int count = party_count(gw);
    for (int i = 0; i <= count; i++) {
        Actor *member = party_member(gw, i);
        // A member that cannot be found is passed over and does not count as closed.
        if (member && !gm->find_gump_by_shape(member, shape_of(member))) {
            gm->open_gump(member, shape_of(member));
            last = i;
            return true;
        }
    }
    // The avatar takes part in the round, hence the count plus 1: with two companions the place
    // goes 0, 1, 2 and back to 0. The caller then shows the window of the member it landed on.
    last = (last + 1) % (count + 1);
    return false;
}

// The same shape serves every member; the unused parameter is there so that the function fits
// shape_of. The 0 for a missing game is not reached from act_stats, which tests for the game
// first.
int stats_shape(Actor *) {
    Game *game = Game::get_current();
    return game ? game->get_shape_by_name("gumps/statsdisplay") : 0;
}
int inventory_shape(Actor *member) {
    return member->inventory_gump_shape();
}

void act_stats(P p, R) {
    Game_window *gw = gwin();
    if (!gw || !gw->get_gump_man() || !Game::get_current())
        return;
    if (p[0] == -1) {
        // True means that a window was just opened, so nothing more is to be done.
        if (open_first_closed(gw, last_stats_member, stats_shape))
            return;
    } else {
        // An index outside the party falls back to the avatar: with two companions a parameter of
        // 5 shows the avatar's statistics. act_inventory ignores such an index instead.
        last_stats_member = p[0] < 0 || p[0] > party_count(gw) ? 0 : p[0];
    }
    if (Actor *member = party_member(gw, last_stats_member))
        gw->get_gump_man()->open_gump(member, stats_shape(member));
    refresh_pointer();
}

void act_inventory(P p, R) {
    Game_window *gw = gwin();
    if (!gw || !gw->get_gump_man())
        return;
    // The same round as in act_stats, but with a place of its own, so leafing through the packs
    // does not move the statistics on.
    if (p[0] == -1) {
        if (open_first_closed(gw, last_inventory_member, inventory_shape))
            return;
    } else {
        // Tested before the place is stored, so a bad index in a binding leaves the remembered
        // member alone.
        if (p[0] < 0 || p[0] > party_count(gw))
            return;
        last_inventory_member = p[0];
    }
    if (Actor *member = party_member(gw, last_inventory_member))
        member->show_inventory();
    refresh_pointer();
}

// The avatar's combat statistics, one window shape for each party size.
void act_combat_stats(P, R) {
    Game_window *gw = gwin();
    Game *game = Game::get_current();
    Actor *av = gw ? gw->get_npc(0) : nullptr;
    if (!av || !game || !gw->get_gump_man())
        return;
    // The shapes have to follow one another in order of party size: the avatar alone uses the
    // named one, and with three companions it is the third after it.
    gw->get_gump_man()->open_gump(av, game->get_shape_by_name("gumps/cstats/1") + party_count(gw));
}

// After a sequence the world comes back: a black screen, daylight, the
// world painted and faded in.
void back_to_world(Game_window *gw) {
    // The order matters: the palette changes while the screen is black, then the world is painted,
    // and only then faded in. Without a palette the world is simply painted.
    gw->clear_screen(true);
    Game_palette *pal = gw->get_pal();
    if (pal)
        pal->select(0);
    gw->paint();
    if (pal)
        pal->fade(50, 1, 0);
}

// A parameter of 1 plays the ending that was not won; none or any other
// value the won one.
void act_show_endgame(P p, R) {
    Game *game = Game::get_current();
    Game_window *gw = gwin();
    if (!game || !gw)
        return;
    // A missing parameter arrives as -1, which is not 1 and so plays the won ending.
    game->play_endgame(p[0] != 1);
    back_to_world(gw);
}

void act_show_alternate_intro(P, R) {
    Game *game = Game::get_current();
    Game_window *gw = gwin();
    if (!game || !gw)
        return;
    game->set_alternate_intro(true);
    game->play_intro();
    // Reset at once, so that the next call of play_intro shows the ordinary one.
    game->set_alternate_intro(false);
    back_to_world(gw);
}

void act_quit(P, R) {
    loop_actions().confirm_quit();
}

void act_target(P, R) {
    loop_actions().target_and_use();
}

// The walk target: 50 pixels from the window's centre on each named axis.
// A binding without a first parameter walks at 166 ms a step, one with 0 or
// more at 50 ms.
void walk(P p, int dx, int dy) {
    Game_window *gw = gwin();
    if (!gw)
        return;
    // In a window of 320 by 240, walking north-east aims at 210, 70: the centre 160, 120 moved by
    // 50 on each axis.
    loop_actions().start_actor(gw->get_width() / 2 + dx * 50, gw->get_height() / 2 + dy * 50,
                               p[0] < 0 ? 166 : 50);
}

// Screen rows grow downward, so north is -1 and south 1, while west is -1 and east 1; the diagonal
// handlers combine the two.
void act_walk_west(P p, R) {
    walk(p, -1, 0);
}
void act_walk_east(P p, R) {
    walk(p, 1, 0);
}
void act_walk_north(P p, R) {
    walk(p, 0, -1);
}
void act_walk_south(P p, R) {
    walk(p, 0, 1);
}
void act_walk_ne(P p, R) {
    walk(p, 1, -1);
}
void act_walk_se(P p, R) {
    walk(p, 1, 1);
}
void act_walk_nw(P p, R) {
    walk(p, -1, -1);
}
void act_walk_sw(P p, R) {
    walk(p, -1, 1);
}
// The walk rows of the table name this as their second handler, which the other rows leave null.
void act_stop_walk(P, R) {
    loop_actions().stop_avatar();
}

void scroll(void (Game_window::*step)()) {
    Game_window *gw = gwin();
    if (!gw)
        return;
    // One key press makes sixteen single steps; the member pointer lets the four directions share
    // the loop.
    for (int i = 0; i < 16; i++)
        (gw->*step)();
}

void act_scroll_left(P, R) {
    scroll(&Game_window::shift_view_left);
}
void act_scroll_right(P, R) {
    scroll(&Game_window::shift_view_right);
}
void act_scroll_up(P, R) {
    scroll(&Game_window::shift_view_up);
}
void act_scroll_down(P, R) {
    scroll(&Game_window::shift_view_down);
}

void act_center(P, R) {
    Game_window *gw = gwin();
    // The view goes to the actor the camera follows; without one it stays where it is.
    if (!gw || !gw->get_camera_actor())
        return;
    gw->center_view(gw->get_camera_actor()->get_tile().get_packed());
    gw->paint();
}

// A mode row: without a parameter the cheat object's toggle (with its
// message), with one the flag is set to it silently.
void mode_row(P p, void (Cheat_tools::*flip)(), void (Cheat_tools::*set)(bool)) {
    // A binding with a parameter gives the same result at every press: 0 turns the mode off and
    // any other value except -1 turns it on.
    if (p[0] == -1)
        (cheat.*flip)();
    else
        (cheat.*set)(p[0] != 0);
}

void act_god_mode(P p, R) {
    mode_row(p, &Cheat_tools::flip_god_mode, &Cheat_tools::set_god_mode);
}
void act_infravision(P p, R) {
    mode_row(p, &Cheat_tools::flip_infravision, &Cheat_tools::set_infravision);
}
void act_map_editor(P p, R) {
    mode_row(p, &Cheat_tools::flip_map_editor, &Cheat_tools::set_map_editor);
}
void act_hack_mover(P p, R) {
    mode_row(p, &Cheat_tools::flip_hack_mover, &Cheat_tools::set_hack_mover);
}
void act_wizard_mode(P p, R) {
    mode_row(p, &Cheat_tools::flip_archwizard_mode, &Cheat_tools::set_wizard_mode);
}
void act_pickpocket(P p, R) {
    mode_row(p, &Cheat_tools::flip_pickpocket, &Cheat_tools::set_pickpocket);
}
void act_npc_numbers(P p, R) {
    mode_row(p, &Cheat_tools::flip_npc_numbers, &Cheat_tools::set_npc_numbers);
}
void act_grab_actor(P p, R) {
    mode_row(p, &Cheat_tools::flip_grab_actor, &Cheat_tools::set_grab_actor);
}

// Shows how many of the asked objects went into the avatar's pack.
// The first matching item the party carries, the avatar's first, is used;
// -1 for the frame or quality is any.
void act_use_item(P p, R) {
    if (Game_window *gw = gwin()) {
        // In a binding -1 stands for a missing value, so it is turned into c_any for the search.
        // The shape in the first parameter has no such default and has to be given.
        gw->activate_item(p[0], p[1] == -1 ? c_any : p[1], p[2] == -1 ? c_any : p[2]);
        refresh_pointer();
    }
}

void act_use_food(P, R) {
    Game_window *gw = gwin();
    if (!gw)
        return;
    // The second shape, with frame 20, is tried only in the second part and only when no item of
    // the first shape was used.
    if (!gw->activate_item(377) && Quarn_Game == SECOND_GAME_PART)
        gw->activate_item(616, 20);
    refresh_pointer();
}

void act_create_item(P p, R) {
    // Without a shape number the cheat object creates the shape it has at hand, and the other
    // parameters are not looked at.
    if (p[0] == -1) {
        cheat.spawn_browsed_shape();
        return;
    }
    Game_window *gw = gwin();
    Actor *av = gw ? gw->get_main_actor() : nullptr;
    if (!av)
        return;
    // Missing values become frame 0, a count of one and any quality.
    const int frame = p[1] == -1 ? 0 : p[1];
    const int wanted = p[2] == -1 ? 1 : p[2];
    const int quality = p[3] == -1 ? c_any : p[3];
    // add_quantity returns how many found no room. With 10 wanted and 3 returned, 7 were made and
    // the message reads "7 of 10 objects created".
    const int made = wanted - av->add_quantity(wanted, p[0], quality, frame);
    std::string msg;
    if (made <= 0)
        msg = "No object created";
    else if (made == 1 && wanted == 1)
        msg = "Object created";
    else if (made == wanted)
        msg = std::to_string(made) + " objects created";
    else
        msg = std::to_string(made) + " of " + std::to_string(wanted) + " objects created";
    if (gw->get_effects())
        gw->get_effects()->center_text(msg.c_str());
}

void act_skiplift(P p, R) {
    // Without a parameter the skip lift goes down from where it is; with one it is set to that
    // value.
    if (p[0] == -1)
        cheat.lower_skip_lift();
    else
        cheat.set_skip_lift(p[0]);
}

void act_level_up(P p, R) {
    // A missing parameter means one level. With 0 the loop does not run and nothing changes.
    const int n = p[0] == -1 ? 1 : p[0];
    for (int i = 0; i < n; i++)
        cheat.level_up_party();
}

void act_move_selected(P p, R) {
    // The three values go on as they are: a missing one is not replaced by a default here and
    // arrives as -1, so a binding should give all three.
    cheat.move_selection(p[0], p[1], p[2]);
}

void act_delete_object(P, R) {
    cheat.delete_object_at_pointer();
}
void act_cursor_teleport(P, R) {
    cheat.teleport_to_pointer();
}
void act_toggle_combat(P, R) {
    if (Game_window *gw = gwin()) {
        gw->toggle_combat();
        gw->paint();
    }
}
void act_pause_combat(P, R) {
    // A static call on the combat schedule, so no game window is needed for it.
    Combat_schedule::pause_or_resume();
    refresh_pointer();
}
void act_delete_selected(P, R) {
    cheat.delete_selection();
}
void act_toggle_eggs(P, R) {
    cheat.flip_eggs_display();
}
void act_change_gender(P, R) {
    cheat.flip_avatar_gender();
}
void act_next_period(P, R) {
    cheat.advance_time_period();
}
void act_party_heal(P, R) {
    cheat.restore_party();
}
void act_cut(P, R) {
    // Cut and copy share one call and differ only in the flag: false for a cut, true for a copy.
    cheat.clip_selection(false);
}
void act_copy(P, R) {
    cheat.clip_selection(true);
}
void act_paste(P, R) {
    cheat.paste_clipboard();
}
void act_naked(P, R) {
    cheat.flip_naked();
}
void act_tovrin(P, R) {
    cheat.flip_tovrin_mode();
}
void act_change_skin(P, R) {
    cheat.cycle_skin();
}

// Gives the TEST row a handler, so that it can be bound to a key without any effect.
void nothing(P, R) {}

} // namespace

void Loop_actions::target_and_use() {
    int x, y;
    // The click is treated as a double click at that point, which uses the thing there. If no
    // click is given, nothing is used and the pointer stays as it is.
    if (wait_for_click(x, y, 2)) {
        double_clicked_at(x, y);
        refresh_pointer();
    }
}

void Loop_actions::show_button_help() {
    // Shown in this order. The repeated heading opens each of the three groups, and the text that
    // ends a group carries a newline of its own. The table is fixed text and does not follow
    // changes made in key bindings.
    static const char *const texts[] = {
        "BUTTON SHORTCUTS\n",
        "Joystick -> Move the cursor or party, depending on control mode.",
        "A -> Right click.",
        "B -> Left click.",
        "X -> Toggle combat.",
        "Y -> Show inventory.",
        "CLICK -> Show Button Configuration.",
        "SELECT -> Change control mode from mouse cursor to direct party movement.",
        "START -> Game menu.\n",
        "R + Joystick - Move the cursor or party faster.",
        "BUTTON SHORTCUTS\n",
        "R + X - Show map.",
        "R + Y - Show spellbook.",
        "R + SELECT - Show face stats.",
        "R + START - Show stats.\n",
        "L + Joystick - Move the cursor or party slower.",
        "L + A - Use keys.",
        "L + B - Use picklocks.",
        "L + X - Eat food.",
        "L + Y - Display gold.",
        "L + START - Save game menu.",
        "L + VOL+ - Screen brighter.",
        "L + VOL- - Screen darker.\n",
        "BUTTON SHORTCUTS\n",
        "L + R + CLICK - Quit game.",
        "L + R + VOL- - Quick save.",
        "L + R + VOL+ - Quick restore."};
    Scroll_gump scroll;
    for (const char *t : texts)
        scroll.add_text(t);
    scroll.show_pages();
}

bool Loop_actions::confirm_quit() {
    Game_window *gw = gwin();
    Gump_manager *gm = gw ? gw->get_gump_man() : nullptr;
    // The answer comes as a number, and anything but 0 counts as agreement to quit.
    if (gm)
        return gm->confirm_quit() != 0;
    // No game yet to ask over: the request stands.
    quit_code = 1;
    return true;
}

// Each row ties the name used in binding files to its handler, an optional second handler and a
// description. Several names may share one handler, as those on waits do. The row with the empty
// name and null handlers marks the end, so new rows belong before it. Handlers read their
// parameters by position, with -1 for a missing one.
const Key_action key_actions[] = {
    {"QUIT", act_quit, nullptr, "Quit", true, false, 0, true},
    {"SAVE_RESTORE", waits, nullptr, "Save/restore", true, false, 0, true},
    {"QUICKSAVE", act_quicksave, nullptr, "Quick-save", true, false, 0, false},
    {"QUICKRESTORE", act_quickrestore, nullptr, "Quick-restore", true, false, 0, true},
    {"ABOUT", act_about, nullptr, "About Quarn", true, false, 0, false},
    {"HELP", act_help, nullptr, "List keys", true, false, 0, false},
    {"CLOSE_GUMPS", act_close_gumps, nullptr, "Close gumps", false, false, 0, false},
    {"CLOSE_OR_MENU", act_close_or_menu, nullptr, "Game menu", true, false, 0, true},
    {"SCREENSHOT", act_screenshot, nullptr, "Take screenshot", true, false, 0, true},
    {"GAME_MENU", waits, nullptr, "Game Menu", true, false, 0, true},
    {"OLD_FILE_GUMP", waits, nullptr, "Save/restore", true, false, 0, true},
    {"REPAINT", act_repaint, nullptr, "Repaint screen", false, false, 0, true},
    {"RESOLUTION_INCREASE", act_resolution_up, nullptr, "Increase resolution", true, true, 0, true},
    {"RESOLUTION_DECREASE", act_resolution_down, nullptr, "Decrease resolution", true, true, 0,
     true},
    {"BRIGHTER", act_brighter, nullptr, "Increase brightness", true, false, 0, true},
    {"DARKER", act_darker, nullptr, "Decrease brightness", true, false, 0, true},
    {"TOGGLE_FULLSCREEN", act_fullscreen, nullptr, "Toggle fullscreen", true, false, 0, true},
    {"USEITEM", act_use_item, nullptr, "Use item", false, false, 0, false},
    {"USEFOOD", act_use_food, nullptr, "Use food", false, false, 0, false},
    {"TOGGLE_COMBAT", act_toggle_combat, nullptr, "Toggle combat", true, false, 0, false},
    {"PAUSE_COMBAT", act_pause_combat, nullptr, "Pause combat", true, false, 0, false},
    {"TARGET_MODE", act_target, nullptr, "Target mode", true, false, 0, false},
    {"INVENTORY", act_inventory, nullptr, "Show inventory", true, false, 0, false},
    {"TRY_KEYS", act_try_keys, nullptr, "Try keys", true, false, 0, false},
    {"STATS", act_stats, nullptr, "Show stats", true, false, 0, false},
    {"COMBAT_STATS", act_combat_stats, nullptr, "Show combat stats", true, false, 2, false},
    {"FACE_STATS", waits, nullptr, "Change Face Stats State", true, false, 0, false},
    {"SHOW_QM_INTRO", act_show_alternate_intro, nullptr, "Show Alternate QM intro", true, true, 2,
     false},
    {"SHOW_ENDGAME", act_show_endgame, nullptr, "Show endgame", true, true, 0, false},
    {"SCROLL_LEFT", act_scroll_left, nullptr, "Scroll left", true, true, 0, false},
    {"SCROLL_RIGHT", act_scroll_right, nullptr, "Scroll right", true, true, 0, false},
    {"SCROLL_UP", act_scroll_up, nullptr, "Scroll up", true, true, 0, false},
    {"SCROLL_DOWN", act_scroll_down, nullptr, "Scroll down", true, true, 0, false},
    {"WALK_WEST", act_walk_west, act_stop_walk, "Walk west", true, false, 0, false},
    {"WALK_EAST", act_walk_east, act_stop_walk, "Walk east", true, false, 0, false},
    {"WALK_NORTH", act_walk_north, act_stop_walk, "Walk north", true, false, 0, false},
    {"WALK_SOUTH", act_walk_south, act_stop_walk, "Walk south", true, false, 0, false},
    {"WALK_NORTH_EAST", act_walk_ne, act_stop_walk, "Walk north-east", true, false, 0, false},
    {"WALK_SOUTH_EAST", act_walk_se, act_stop_walk, "Walk south-east", true, false, 0, false},
    {"WALK_NORTH_WEST", act_walk_nw, act_stop_walk, "Walk north-west", true, false, 0, false},
    {"WALK_SOUTH_WEST", act_walk_sw, act_stop_walk, "Walk south-west", true, false, 0, false},
    {"CENTER_SCREEN", act_center, nullptr, "Center screen", true, true, 0, false},
    {"SHAPE_BROWSER", waits, nullptr, "Shape browser", true, true, 0, false},
    {"CREATE_ITEM", act_create_item, nullptr, "Create last shape", true, true, 0, false},
    {"DELETE_OBJECT", act_delete_object, nullptr, "Delete object", true, true, 0, false},
    {"DELETE_SELECTED", act_delete_selected, nullptr, "Delete selected", true, true, 0, true},
    {"MOVE_SELECTED", act_move_selected, nullptr, "Move selected", true, true, 0, true},
    {"TOGGLE_EGGS", act_toggle_eggs, nullptr, "Toggle egg display", true, true, 0, false},
    {"TOGGLE_GOD_MODE", act_god_mode, nullptr, "Toggle god mode", true, true, 0, false},
    {"CHANGE_GENDER", act_change_gender, nullptr, "Change gender", true, true, 0, false},
    {"CHEAT_HELP", act_cheat_help, nullptr, "List cheat keys", true, true, 0, false},
    {"TOGGLE_INFRAVISION", act_infravision, nullptr, "Toggle infravision", true, true, 0, false},
    {"SKIPLIFT_DECREMENT", act_skiplift, nullptr, "Decrement skiplift", true, true, 0, false},
    {"TOGGLE_MAP_EDITOR", act_map_editor, nullptr, "Toggle map-editor mode", true, true, 0, true},
    {"TOGGLE_HACK_MOVER", act_hack_mover, nullptr, "Toggle hack-mover mode", true, true, 0, false},
    {"MAP_TELEPORT", waits, nullptr, "Map teleport", true, true, 0, false},
    {"CURSOR_TELEPORT", act_cursor_teleport, nullptr, "Teleport to cursor", true, true, 0, false},
    {"NEXT_TIME_PERIOD", act_next_period, nullptr, "Next time period", true, true, 0, false},
    {"TOGGLE_WIZARD_MODE", act_wizard_mode, nullptr, "Toggle archwizard mode", true, true, 0,
     false},
    {"PARTY_HEAL", act_party_heal, nullptr, "Heal party", true, true, 0, false},
    {"PARTY_INCREASE_LEVEL", act_level_up, nullptr, "Level-up party", true, true, 0, false},
    {"CHEAT_SCREEN", waits, nullptr, "Cheat Screen", true, true, 0, true},
    {"PICK_POCKET", act_pickpocket, nullptr, "Toggle Pick Pocket", true, true, 0, false},
    {"NPC_NUMBERS", act_npc_numbers, nullptr, "Toggle NPC Numbers", true, true, 0, false},
    {"GRAB_ACTOR", act_grab_actor, nullptr, "Grab NPC for Cheat Screen", true, true, 0, false},
    {"CUT", act_cut, nullptr, "Cut Selected Objects", true, false, 0, true},
    {"COPY", act_copy, nullptr, "Copy Selected Objects", true, false, 0, true},
    {"PASTE", act_paste, nullptr, "Paste Selected Objects", true, false, 0, true},
    {"PLAY_MUSIC", act_play_music, nullptr, "Play song", false, true, 0, false},
    {"TOGGLE_NAKED", act_naked, nullptr, "Toggle naked mode", true, true, 2, false},
    {"TOGGLE_TOVRIN", act_tovrin, nullptr, "Toggle Tovrin mode", true, true, 2, false},
    {"CHANGE_SKIN", act_change_skin, nullptr, "Change skin colour", true, true, 0, false},
    {"SOUND_TESTER", waits, nullptr, "Sound tester", false, true, 0, false},
    {"TEST", nothing, nullptr, "Test", false, false, 0, false},
    {"", nullptr, nullptr, "", false, false, 0, false}};
