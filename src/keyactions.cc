// The key actions that binding files name, and the handlers that work on
// what the engine has so far; the others say what they wait for.
#include <iostream>

#include "actors.h"
#include "cheats/cheat.h"
#include "effects.h"
#include "files/exceptions.h"
#include "gamewin.h"
#include "keys.h"
#include "mainloop.h"
#include "modal_loops.h"
#include "video/imagewin.h"

namespace {

using P = const int *;
using R = const Key_action &;

// An action whose subsystem is not in the engine yet.
void waits(P, R row) {
    // The row brings its own name, so this single handler can serve any number of table rows. It
    // writes one line to the error stream and changes nothing in the game.
    std::cerr << "Key action " << row.name << " is not available yet" << std::endl;
}

// Looked up afresh at each call and possibly null, so a handler tests the result before using it.
Game_window *gwin() {
    return Game_window::get_instance();
}

void act_quicksave(P, R) {
    Game_window *gw = gwin();
    if (!gw)
        return;
    // The save and its message share the try block: when write_game throws a quarn_exception, the
    // first message is skipped and the failure text is shown instead. Exceptions of other types
    // pass on to the caller. Without an effects object the save still happens, but its outcome is
    // not shown.
    try {
        gw->write_game();
        if (gw->get_effects())
            gw->get_effects()->center_text("Game saved");
    } catch (const quarn_exception &) {
        if (gw->get_effects())
            gw->get_effects()->center_text("Saving game failed!");
    }
}

void act_quickrestore(P, R) {
    Game_window *gw = gwin();
    if (!gw)
        return;
    try {
        // The reload comes before the message and the paint, which must show the restored world.
        // When it throws, both are skipped and the failure text takes their place. The pointer gw
        // is used again afterwards, so reload_game has to keep the same window object alive.
        gw->reload_game();
        if (gw->get_effects())
            gw->get_effects()->center_text("Game restored");
        gw->paint();
    } catch (const quarn_exception &) {
        if (gw->get_effects())
            gw->get_effects()->center_text("Restoring game failed!");
    }
}

void act_help(P, R) {
    // The binder is null before a game's files are loaded; a help key handled that early does
    // nothing.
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
    // The game window and the image window it draws into are tested separately, because the first
    // can be there without the second. Painting follows the toggle so that the picture is drawn
    // again in the new mode.
    if (!gw || !gw->get_win())
        return;
    gw->get_win()->toggle_fullscreen();
    gw->paint();
}

// Moves the three colour channels by the same amount, so differences between them are kept as far
// as set_gamma accepts the values. From 1.0, 1.2 and 1.0 a delta of 0.05 asks for 1.05, 1.25 and
// 1.05.
void change_gamma(float delta) {
    float r, g, b;
    Image_window8::get_gamma(r, g, b);
    Image_window8::set_gamma(r + delta, g + delta, b + delta);
    // Read back so that the line printed below tells what is really set, even if set_gamma
    // adjusted the sum. It reports the red channel alone.
    Image_window8::get_gamma(r, g, b);
    std::cout << "Gamma set to " << r << std::endl;
}

void act_brighter(P, R) {
    // The same step as act_darker with the opposite sign, so one press of each leads back to the
    // start, apart from rounding and any limit in set_gamma.
    change_gamma(0.05f);
}
void act_darker(P, R) {
    change_gamma(-0.05f);
}

void act_target(P, R) {
    int x, y;
    // x and y have no value until wait_for_click fills them, so they may be read only when it
    // returns true. The click is then handled like a double click at that place, through the
    // loop's own action.
    if (wait_for_click(x, y, 2))
        loop_actions().double_clicked_at(x, y);
}

// The walk target: 50 pixels from the window's centre on each named axis.
void walk(int dx, int dy) {
    Game_window *gw = gwin();
    if (!gw)
        return;
    // Each of dx and dy is -1, 0 or 1. In a 320 x 200 window walk(1, -1) aims at (160 + 50, 100 -
    // 50) = (210, 50). A diagonal target moves on both axes and so lies about 71 pixels from the
    // centre, not 50.
    loop_actions().start_actor(gw->get_width() / 2 + dx * 50, gw->get_height() / 2 + dy * 50);
}

// The signs in these eight handlers follow window coordinates: x grows to the east and y grows to
// the south, so north is -1.
void act_walk_west(P, R) {
    walk(-1, 0);
}
void act_walk_east(P, R) {
    walk(1, 0);
}
void act_walk_north(P, R) {
    walk(0, -1);
}
void act_walk_south(P, R) {
    walk(0, 1);
}
void act_walk_ne(P, R) {
    walk(1, -1);
}
void act_walk_se(P, R) {
    walk(1, 1);
}
void act_walk_nw(P, R) {
    walk(-1, -1);
}
void act_walk_sw(P, R) {
    walk(-1, 1);
}
// Stands as the second handler in the eight walking rows of the table and ends what walk started.
// A new walking row needs it too, or nothing here would stop the avatar.
void act_stop_walk(P, R) {
    loop_actions().stop_avatar();
}

// Takes the shift as a member pointer, so the four directions share one null test and one loop. An
// action makes 16 single steps, not one large jump; any painting is left to the step function.
void scroll(void (Game_window::*step)()) {
    Game_window *gw = gwin();
    if (!gw)
        return;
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
    // The view can be centred only on an actor that exists, so without a camera actor the action
    // leaves the view where it is.
    if (!gw || !gw->get_camera_actor())
        return;
    gw->center_view(gw->get_camera_actor()->get_tile().get_packed());
    gw->paint();
}

void act_map_editor(P, R) {
    cheat.flip_map_editor();
}

void act_god_mode(P, R) {
    // The cheat object has a setter and no toggle is used here, so the new state is the opposite
    // of the one just read.
    cheat.set_god_mode(!cheat.in_god_mode());
}

// Gives the TEST row a handler that can be called like the others but, unlike waits, prints no
// message.
void nothing(P, R) {}

} // namespace

// Rows are filled by position, so the values must keep the field order of Key_action: name,
// handler, second handler or null, text, then the flags and numbers. The last row is the only one
// whose first handler is null; new rows go before it, and an action without working code gets
// waits, not null.
const Key_action key_actions[] = {
    {"QUIT", waits, nullptr, "Quit", true, false, 0, true},
    {"SAVE_RESTORE", waits, nullptr, "Save/restore", true, false, 0, true},
    {"QUICKSAVE", act_quicksave, nullptr, "Quick-save", true, false, 0, false},
    {"QUICKRESTORE", act_quickrestore, nullptr, "Quick-restore", true, false, 0, true},
    {"ABOUT", waits, nullptr, "About Quarn", true, false, 0, false},
    {"HELP", act_help, nullptr, "List keys", true, false, 0, false},
    {"CLOSE_GUMPS", waits, nullptr, "Close gumps", false, false, 0, false},
    {"CLOSE_OR_MENU", waits, nullptr, "Game menu", true, false, 0, true},
    {"SCREENSHOT", waits, nullptr, "Take screenshot", true, false, 0, true},
    {"GAME_MENU", waits, nullptr, "Game Menu", true, false, 0, true},
    {"OLD_FILE_GUMP", waits, nullptr, "Save/restore", true, false, 0, true},
    {"REPAINT", act_repaint, nullptr, "Repaint screen", false, false, 0, true},
    {"RESOLUTION_INCREASE", waits, nullptr, "Increase resolution", true, true, 0, true},
    {"RESOLUTION_DECREASE", waits, nullptr, "Decrease resolution", true, true, 0, true},
    {"BRIGHTER", act_brighter, nullptr, "Increase brightness", true, false, 0, true},
    {"DARKER", act_darker, nullptr, "Decrease brightness", true, false, 0, true},
    {"TOGGLE_FULLSCREEN", act_fullscreen, nullptr, "Toggle fullscreen", true, false, 0, true},
    {"USEITEM", waits, nullptr, "Use item", false, false, 0, false},
    {"USEFOOD", waits, nullptr, "Use food", false, false, 0, false},
    {"TOGGLE_COMBAT", waits, nullptr, "Toggle combat", true, false, 0, false},
    {"PAUSE_COMBAT", waits, nullptr, "Pause combat", true, false, 0, false},
    {"TARGET_MODE", act_target, nullptr, "Target mode", true, false, 0, false},
    {"INVENTORY", waits, nullptr, "Show inventory", true, false, 0, false},
    {"TRY_KEYS", waits, nullptr, "Try keys", true, false, 0, false},
    {"STATS", waits, nullptr, "Show stats", true, false, 0, false},
    {"COMBAT_STATS", waits, nullptr, "Show combat stats", true, false, 2, false},
    {"FACE_STATS", waits, nullptr, "Change Face Stats State", true, false, 0, false},
    {"SHOW_QM_INTRO", waits, nullptr, "Show Alternate QM intro", true, true, 2, false},
    {"SHOW_ENDGAME", waits, nullptr, "Show endgame", true, true, 0, false},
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
    {"CREATE_ITEM", waits, nullptr, "Create last shape", true, true, 0, false},
    {"DELETE_OBJECT", waits, nullptr, "Delete object", true, true, 0, false},
    {"DELETE_SELECTED", waits, nullptr, "Delete selected", true, true, 0, true},
    {"MOVE_SELECTED", waits, nullptr, "Move selected", true, true, 0, true},
    {"TOGGLE_EGGS", waits, nullptr, "Toggle egg display", true, true, 0, false},
    {"TOGGLE_GOD_MODE", act_god_mode, nullptr, "Toggle god mode", true, true, 0, false},
    {"CHANGE_GENDER", waits, nullptr, "Change gender", true, true, 0, false},
    {"CHEAT_HELP", act_cheat_help, nullptr, "List cheat keys", true, true, 0, false},
    {"TOGGLE_INFRAVISION", waits, nullptr, "Toggle infravision", true, true, 0, false},
    {"SKIPLIFT_DECREMENT", waits, nullptr, "Decrement skiplift", true, true, 0, false},
    {"TOGGLE_MAP_EDITOR", act_map_editor, nullptr, "Toggle map-editor mode", true, true, 0, true},
    {"TOGGLE_HACK_MOVER", waits, nullptr, "Toggle hack-mover mode", true, true, 0, false},
    {"MAP_TELEPORT", waits, nullptr, "Map teleport", true, true, 0, false},
    {"CURSOR_TELEPORT", waits, nullptr, "Teleport to cursor", true, true, 0, false},
    {"NEXT_TIME_PERIOD", waits, nullptr, "Next time period", true, true, 0, false},
    {"TOGGLE_WIZARD_MODE", waits, nullptr, "Toggle archwizard mode", true, true, 0, false},
    {"PARTY_HEAL", waits, nullptr, "Heal party", true, true, 0, false},
    {"PARTY_INCREASE_LEVEL", waits, nullptr, "Level-up party", true, true, 0, false},
    {"CHEAT_SCREEN", waits, nullptr, "Cheat Screen", true, true, 0, true},
    {"PICK_POCKET", waits, nullptr, "Toggle Pick Pocket", true, true, 0, false},
    {"NPC_NUMBERS", waits, nullptr, "Toggle NPC Numbers", true, true, 0, false},
    {"GRAB_ACTOR", waits, nullptr, "Grab NPC for Cheat Screen", true, true, 0, false},
    {"CUT", waits, nullptr, "Cut Selected Objects", true, false, 0, true},
    {"COPY", waits, nullptr, "Copy Selected Objects", true, false, 0, true},
    {"PASTE", waits, nullptr, "Paste Selected Objects", true, false, 0, true},
    {"PLAY_MUSIC", waits, nullptr, "Play song", false, true, 0, false},
    {"TOGGLE_NAKED", waits, nullptr, "Toggle naked mode", true, true, 2, false},
    {"TOGGLE_TOVRIN", waits, nullptr, "Toggle Tovrin mode", true, true, 2, false},
    {"CHANGE_SKIN", waits, nullptr, "Change skin colour", true, true, 0, false},
    {"SOUND_TESTER", waits, nullptr, "Sound tester", false, true, 0, false},
    {"TEST", nothing, nullptr, "Test", false, false, 0, false},
    {"", nullptr, nullptr, "", false, false, 0, false}};
