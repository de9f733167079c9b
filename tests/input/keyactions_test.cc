// Key actions run through the binder on a small world: the view keys, the
// cheat switches, and the keys whose subsystems are still missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "actors/party.h"
#include "cheats/cheat.h"
#include "effects/effects.h"
#include "engine/gamewin.h"
#include "engine/mainloop.h"
#include "engine/startup.h"
#include "engine/ticks.h"
#include "files/atomic_file.h"
#include "files/databuf.h"
#include "files/utils.h"
#include "games/tqgame.h"
#include "gumps/gump_manager.h"
#include "input/keys.h"
#include "map/gamemap.h"
#include "objects/iregobj.h"
#include "shapes/shapeinf.h"
#include "support/archive_builder.h"
#include "support/captured_output.h"
#include "support/dialog_answers.h"
#include "support/shape_files_builder.h"
#include "support/world/usecode_recorder.h"
#include "support/world/world_fixture.h"
#include "video/input.h"

namespace {

struct Test_actor : Actor {
    using Actor::Actor;
    void handle_event(uint32_t, intptr_t) override {}
};

// Runs one key binding at a time against a 320 x 200 world on a virtual clock. The cheat switches
// live in a global object, so the fixture puts back or clears what its tests change. No avatar
// exists until a test calls make_avatar().
class Key_actions : public ::testing::Test {
protected:
    void SetUp() override {
        Ticks::use_virtual(1000);
        w.build(320, 200);
        gw = w.gwin();
        mark_superchunks_read(gw->get_map());
        // Remembered because the cheat object outlives the fixture; TearDown() puts the value
        // back.
        was_enabled = cheat.enabled();
    }
    void TearDown() override {
        cheat.set_enabled(was_enabled);
        cheat.set_god_mode(false);
        cheat.set_map_editor(false);
        cheat.clear_selection();
        cheat.clear_clipboard();
        // The window must let go of the avatar before the fixture frees it. Tests that never
        // called make_avatar() have nothing to undo here.
        if (avatar) {
            gw->set_main_actor(nullptr);
            avatar->remove_this(true);
        }
        // A file fault armed with fail_file_op() must not carry over into the next test.
        clear_file_faults();
        Ticks::use_real();
    }
    // Each call parses the line into a fresh binder, so just that one binding exists and no state
    // carries over between presses except in the game's own objects. The event must count as
    // handled even where the action is refused, as with cheats off or a subsystem that is not
    // there.
    void press(const std::string &line, int key, int mod) {
        Keybinder kb;
        kb.parse_line(line);
        Input_event ev;
        ev.type = Input_event::key_down;
        ev.key = key;
        ev.mod = mod;
        EXPECT_TRUE(kb.handle_event(ev));
    }
    // The center text shown last, empty when none.
    std::string shown() {
        const Text_effect *t = gw->get_effects()->get_texts();
        return t ? t->get_msg() : "";
    }
    // The fixture keeps ownership and the caller borrows the pointer. The starting tile (10, 10,
    // 0) is what the teleport test compares against.
    Actor *make_avatar() {
        avatar = std::make_unique<Test_actor>("Avatar", 721, 0);
        avatar->move(10, 10, 0);
        gw->set_main_actor(avatar.get());
        return avatar.get();
    }
    World_fixture w;
    Game_window *gw = nullptr;
    bool was_enabled = false;
    std::unique_ptr<Test_actor> avatar;
};

TEST_F(Key_actions, ScrollKeysShiftSixteenTilesWithCheatsOnly) {
    struct {
        const char *line;
        int key, dx, dy;
    } cases[] = {{"ALT-LEFT SCROLL_LEFT", 276, -16, 0},
                 {"ALT-RIGHT SCROLL_RIGHT", 275, 16, 0},
                 {"ALT-UP SCROLL_UP", 273, 0, -16},
                 {"ALT-DOWN SCROLL_DOWN", 274, 0, 16}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        // Read anew in each round, because the earlier rows have already moved the view.
        const int tx = gw->get_scrolltx(), ty = gw->get_scrollty();
        cheat.set_enabled(false);
        press(c.line, c.key, mod_alt);
        EXPECT_EQ(gw->get_scrolltx(), tx);
        cheat.set_enabled(true);
        press(c.line, c.key, mod_alt);
        // The world wraps round, and adding c_num_tiles before the modulo keeps the sum from going
        // negative: from tile 0, a shift of -16 must end at c_num_tiles - 16.
        EXPECT_EQ(gw->get_scrolltx(), (tx + c.dx + c_num_tiles) % c_num_tiles);
        EXPECT_EQ(gw->get_scrollty(), (ty + c.dy + c_num_tiles) % c_num_tiles);
    }
}

TEST_F(Key_actions, CheatSwitchesFlip) {
    cheat.set_enabled(true);
    press("CTRL-g TOGGLE_GOD_MODE", 'g', mod_ctrl);
    EXPECT_TRUE(cheat.in_god_mode());
    press("CTRL-g TOGGLE_GOD_MODE", 'g', mod_ctrl);
    EXPECT_FALSE(cheat.in_god_mode());
    press("CTRL-m TOGGLE_MAP_EDITOR", 'm', mod_ctrl);
    EXPECT_TRUE(cheat.in_map_editor());
}

// The action still counts as handled, since press() expects that; all it does is name itself on
// stderr.
TEST_F(Key_actions, MissingSubsystemsAreNamedNotFaked) {
    testing::internal::CaptureStderr();
    press("F1 GAME_MENU", 282, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Key action GAME_MENU is not available yet\n");
}

TEST_F(Key_actions, ModeRowsWithAParameterSetTheFlagSilently) {
    cheat.set_enabled(true);
    Actor *av = make_avatar();
    // Any mode other than 0 would do: the plain toggle resets the mode to 0, so a 3 that survives
    // shows that the reset was skipped.
    av->set_attack_mode(3);
    press("g TOGGLE_GOD_MODE 1", 'g', 0);
    EXPECT_TRUE(cheat.in_god_mode());
    EXPECT_EQ(av->get_attack_mode(), 3); // the toggle's reset did not run
    EXPECT_EQ(shown(), "");
    press("g TOGGLE_GOD_MODE 0", 'g', 0);
    EXPECT_FALSE(cheat.in_god_mode());
    // The flag was cleared just above, so the toggle turns it on. Without a parameter the action
    // also resets the attack mode and shows its message.
    press("g TOGGLE_GOD_MODE", 'g', 0);
    EXPECT_TRUE(cheat.in_god_mode());
    EXPECT_EQ(av->get_attack_mode(), 0);
    EXPECT_EQ(shown(), "God Mode Enabled");
}

TEST_F(Key_actions, CheatRowsDoNothingWithoutCheats) {
    cheat.set_enabled(false);
    // Each row is tried bare and with 1, so both the toggle and the direct setting are covered. If
    // the direct setting got through, the second press would leave the flag on for the checks
    // below.
    for (const char *row : {"TOGGLE_GOD_MODE", "TOGGLE_HACK_MOVER", "NPC_NUMBERS", "PICK_POCKET"}) {
        press(std::string("h ") + row, 'h', 0);
        press(std::string("j ") + row + " 1", 'j', 0);
    }
    EXPECT_FALSE(cheat.in_god_mode());
    EXPECT_FALSE(cheat.in_hack_mover());
    EXPECT_FALSE(cheat.shows_npc_numbers());
    EXPECT_FALSE(cheat.in_pickpocket());
}

TEST_F(Key_actions, LevelUpRunsTheBoundNumberOfTimes) {
    cheat.set_enabled(true);
    Actor *av = make_avatar();
    // A count of 0 means no run at all, not the default of one.
    press("l PARTY_INCREASE_LEVEL 0", 'l', 0);
    EXPECT_EQ(av->get_property(Actor::exp), 0);
    press("l PARTY_INCREASE_LEVEL 3", 'l', 0);
    EXPECT_EQ(av->get_property(Actor::exp), 400); // 100, 200, 400
    // Experience doubles with each level from 100 at level 2, so level 10 stands at 100 * 2^8 =
    // 25600. At that level the key may change nothing and only shows the message.
    av->set_property(Actor::exp, 25600);          // level 10
    press("l PARTY_INCREASE_LEVEL", 'l', 0);
    EXPECT_EQ(av->get_property(Actor::exp), 25600);
    EXPECT_EQ(shown(), "Maximum level reached");
}

TEST_F(Key_actions, CreateItemSaysWhatWasCreated) {
    cheat.set_enabled(true);
    Actor *av = make_avatar();
    press("c CREATE_ITEM 500", 'c', 0);
    Object_vector made;
    EXPECT_EQ(av->get_objects(made, 500, c_any, c_any), 1);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->get_framenum(), 0);
    EXPECT_EQ(shown(), "Object created");
    // The parameters are shape, frame and count: two objects of shape 500 in frame 1.
    press("c CREATE_ITEM 500 1 2", 'c', 0);
    made.clear();
    // How many the avatar could take decides the expected text: with both taken it is \"2 objects
    // created\", with one it is \"1 of 2 objects created\".
    const int n = av->get_objects(made, 500, c_any, 1);
    EXPECT_EQ(shown(), n == 2 ? "2 objects created" : std::to_string(n) + " of 2 objects created");
    gw->set_main_actor(nullptr);
    press("c CREATE_ITEM 500", 'c', 0); // nobody to give it to
    // Without a main actor no new message appears, so the text of the previous press is still
    // there. Dropping two characters removes the leading digit and its space.
    EXPECT_EQ(shown().substr(2), n == 2 ? "objects created" : "of 2 objects created");
    gw->set_main_actor(av);
}

// Parameters are offsets in x, y and lift. With none given, (20, 20, 2) becomes (19, 19, 1). Then
// 2, 0 and -5 give x = 21, y = 19 and a lift of 1 - 5 = -4, which is held at 0.
TEST_F(Key_actions, MoveSelectedDefaultsToMinusOneEach) {
    cheat.set_enabled(true);
    auto *obj = new Ireg_game_object(300, 0, 0, 0);
    obj->move(20, 20, 2);
    cheat.add_to_selection(obj);
    press("m MOVE_SELECTED", 'm', 0);
    EXPECT_EQ(obj->get_tile(), Tile_position(19, 19, 1));
    press("m MOVE_SELECTED 2 0 -5", 'm', 0); // the lift stops at 0
    EXPECT_EQ(obj->get_tile(), Tile_position(21, 19, 0));
}

TEST_F(Key_actions, CopyPastesNewObjectsAndCutTakesTheSelectionAway) {
    cheat.set_enabled(true);
    cheat.set_map_editor(true); // drops need no avatar then
    gw->set_scroll_corner(0, 0);
    auto *obj = new Ireg_game_object(300, 0, 0, 0);
    obj->move(20, 20, 0);
    cheat.add_to_selection(obj);
    press("c COPY", 'c', 0);
    EXPECT_EQ(cheat.clipboard_size(), 1u);
    EXPECT_TRUE(obj->in_world());
    // Pasting twice shows that a paste does not use up the clipboard. Each paste makes a new
    // object and leaves it as the whole selection.
    for (int i = 0; i < 2; i++) {
        cheat.paste_clipboard_at(200 + 16 * i, 100); // tiles 24 and 26 of row 12
        ASSERT_EQ(cheat.get_selected().size(), 1u);
        Game_object *made = cheat.get_selected()[0];
        EXPECT_NE(made, obj);
        EXPECT_EQ(made->get_shapenum(), 300);
        EXPECT_EQ(made->get_tile(), Tile_position(24 + 2 * i, 12, 0));
    }
    // The last pasted object is still selected, so the selection is reset to have the cut act on
    // the original.
    cheat.clear_selection();
    cheat.add_to_selection(obj);
    press("x CUT", 'x', 0);
    EXPECT_FALSE(obj->in_world());
    EXPECT_TRUE(cheat.get_selected().empty());
    // The count stays at one: a cut does not add to what the copy had left there.
    EXPECT_EQ(cheat.clipboard_size(), 1u);
}

// The target tile is the scroll corner plus the pointer's tile, wrapped at the world's edge. With
// 3072 tiles across, 3060 + 200 / 8 = 3085 wraps to 13, and 96 / 8 gives row 12.
TEST_F(Key_actions, CursorTeleportMovesTheAvatarToThePointersTile) {
    Actor *av = make_avatar();
    gw->set_scroll_corner(3060, 0); // the view straddles the world's seam
    Scripted_input in;
    Input_event motion;
    motion.type = Input_event::motion;
    // Multiplied by pointer_scale() so that the event stands for pixel 200 of the game's own view,
    // whatever the scale is.
    motion.x = 200 * pointer_scale(); // tile 25 of the view: 3085, past the seam
    motion.y = 96 * pointer_scale();
    in.push(motion);
    Input_event ev;
    set_input_source(&in);
    // Polling takes the motion out of the queue, so the pointer is already in place when the key
    // asks for it.
    in.poll(ev);
    cheat.set_enabled(false);
    press("ALT-t CURSOR_TELEPORT", 't', mod_alt);
    EXPECT_EQ(av->get_tile(), Tile_position(10, 10, 0));
    cheat.set_enabled(true);
    press("ALT-t CURSOR_TELEPORT", 't', mod_alt);
    // The scripted input is local to this test, so the global source is dropped before it goes out
    // of scope.
    set_input_source(nullptr);
    EXPECT_EQ(av->get_tile(), Tile_position(13, 12, 0));
    EXPECT_EQ(shown(), "Teleport!!!");
}

// Points <GAMEDAT> at a temporary directory, so that saves and restores work on files the tests
// can read, damage and delete. The path key is set after the base set-up and cleared before the
// base tear-down.
class Quick_save : public Key_actions {
protected:
    void SetUp() override {
        Key_actions::SetUp();
        add_path_key("<GAMEDAT>", dir.path());
    }
    void TearDown() override {
        clear_path_key("<GAMEDAT>");
        Key_actions::TearDown();
    }
    // Yields an empty vector when the file cannot be opened, so a test that compares contents
    // should first make sure there are some.
    std::vector<unsigned char> bytes(const std::string &name) {
        std::ifstream in(dir.file(name), std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
    }
    Temp_dir dir;
};

TEST_F(Quick_save, AFailedQuickSaveLeavesThePreviousOneWhole) {
    make_avatar();
    gw->set_scroll_corner(64, 128);
    press("s QUICKSAVE", 's', 0);
    EXPECT_EQ(shown(), "Game saved");
    const auto state = bytes("gamewin.dat"), npcs = bytes("npc.dat");
    // Two missing files would compare as equal later on, so the first save must really have
    // written something.
    ASSERT_FALSE(npcs.empty());
    // The view and the avatar are changed so that a second save would write different bytes;
    // otherwise unchanged files would prove nothing.
    gw->set_scroll_corner(1, 1);
    avatar->move(30, 30, 0);
    // The second rename fails, when one new file is already in place. Both files can only match
    // the old save if that first replacement is undone as well.
    fail_file_op(File_op::rename, 2); // the first file is replaced already
    press("s QUICKSAVE", 's', 0);
    EXPECT_EQ(shown(), "Saving game failed!");
    EXPECT_EQ(bytes("gamewin.dat"), state);
    EXPECT_EQ(bytes("npc.dat"), npcs);
}

TEST_F(Quick_save, AnUnreadableWorkDirectoryIsRefusedBeforeTheWorldGoes) {
    Actor *av = make_avatar();
    // Both files exist, but hold only a few bytes of text, so the refusal has to come from reading
    // them and not from their absence.
    std::ofstream(dir.file("gamewin.dat"), std::ios::binary) << "short";
    std::ofstream(dir.file("npc.dat"), std::ios::binary) << "npcs";
    press("r QUICKRESTORE", 'r', 0);
    EXPECT_EQ(shown(), "Restoring game failed!");
    EXPECT_EQ(gw->get_main_actor(), av); // nothing was cleared
}

// Whatever file of the work directory re-reading would fail on, the quick
// restore refuses it before the world is cleared and the game goes on.
TEST_F(Quick_save, EveryFileTheRestoreReadsIsCheckedFirst) {
    Actor *av = make_avatar();
    press("s QUICKSAVE", 's', 0);
    ASSERT_EQ(shown(), "Game saved");
    // A real record of the avatar is the building block for the damaged files below, so each case
    // is wrong in just one respect.
    std::ostringstream record;
    {
        // The inner scope ends the writer before the string is read.
        StreamDataSource out(&record);
        Actor::save_record(av, &out);
    }
    // Builds an npc.dat: two counts, each a low byte followed by a zero high byte, and then the
    // records. Counts of 1 and 2 give the bytes 1 0 2 0 and promise three records, so a file with
    // two is one short. The initializer list keeps the zero bytes, where a C string would end at
    // the first.
    auto npc_file = [](int first, int more, const std::string &records) {
        std::string b = {static_cast<char>(first), 0, static_cast<char>(more), 0};
        return b + records;
    };
    const std::string whole = record.str();
    struct Case {
        const char *what;
        std::string npcs;    // npc.dat
        bool drop_schedules; // no schedule.dat here, none in the static data
    } cases[] = {
        {"the avatar's record cut short", npc_file(1, 0, whole.substr(0, 60)), false},
        {"an NPC the counts promise is missing", npc_file(1, 2, whole + whole), false},
        {"no schedules anywhere", npc_file(1, 0, whole), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh save replaces what the previous case damaged, so each round starts from a
        // complete directory and spoils only its own file.
        press("s QUICKSAVE", 's', 0);
        ASSERT_EQ(shown(), "Game saved");
        std::ofstream(dir.file("npc.dat"), std::ios::binary) << c.npcs;
        if (c.drop_schedules)
            std::remove(dir.file("schedule.dat").c_str());
        Captured_output quiet;
        press("r QUICKRESTORE", 'r', 0);
        EXPECT_EQ(shown(), "Restoring game failed!");
        // The same avatar, still in the world, shows that the restore was refused before anything
        // was cleared.
        EXPECT_EQ(gw->get_main_actor(), av);
        EXPECT_TRUE(av->in_world());
    }
}

} // namespace

namespace {

// What the walk keys ask of the loop.
struct Walk_recorder : Loop_actions {
    struct Walk {
        int x, y, speed;
    };
    std::vector<Walk> walks;
    int stops = 0;
    void start_actor(int x, int y, int speed) override { walks.push_back({x, y, speed}); }
    void stop_avatar() override { stops++; }
};

TEST_F(Key_actions, WalkKeysAimFiftyPixelsFromTheCentreAtTheBindingsRate) {
    Walk_recorder rec;
    set_loop_actions(&rec);
    const int cx = gw->get_width() / 2, cy = gw->get_height() / 2;
    // The offsets are from the view's centre: at 320 x 200, WALK_WEST aims at (110, 100). The last
    // number is the expected speed: 166 with no parameter or a negative one, 50 with 0 or 3.
    const struct {
        const char *line;
        int dx, dy, speed;
    } cases[] = {{"k WALK_WEST", -50, 0, 166},         {"k WALK_EAST", 50, 0, 166},
                 {"k WALK_NORTH", 0, -50, 166},        {"k WALK_SOUTH", 0, 50, 166},
                 {"k WALK_NORTH_EAST", 50, -50, 166},  {"k WALK_SOUTH_EAST", 50, 50, 166},
                 {"k WALK_NORTH_WEST", -50, -50, 166}, {"k WALK_SOUTH_WEST", -50, 50, 166},
                 {"k WALK_NORTH 0", 0, -50, 50},       {"k WALK_NORTH 3", 0, -50, 50},
                 {"k WALK_NORTH -2", 0, -50, 166}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        rec.walks.clear();
        rec.stops = 0;
        // One binder takes both events here, unlike in press(), because the release of the key has
        // to be matched to the binding whose press started the walk.
        Keybinder kb;
        kb.parse_line(c.line);
        Input_event ev;
        ev.type = Input_event::key_down;
        ev.key = 'k';
        kb.handle_event(ev);
        ASSERT_EQ(rec.walks.size(), 1u);
        EXPECT_EQ(rec.walks[0].x, cx + c.dx);
        EXPECT_EQ(rec.walks[0].y, cy + c.dy);
        EXPECT_EQ(rec.walks[0].speed, c.speed);
        ev.type = Input_event::key_up;
        kb.handle_event(ev);
        EXPECT_EQ(rec.stops, 1);
    }
    // The recorder is local to the test, so the global hook must not keep pointing at it.
    set_loop_actions(nullptr);
}

// The quit keys ask the yes/no box; only yes quits.
TEST_F(Key_actions, QuitAsksWhetherToQuit) {
    for (bool yes : {false, true}) {
        Dialog_answers dialogs;
        // The answer is captured by value, as the box asks for it later, while the key press is
        // being handled.
        dialogs.answer = [yes] { return Dialog_answers::yes_no(yes); };
        // A global, cleared in each round so that a 1 can only come from this press, and once more
        // at the end for the tests that follow.
        quit_code = 0;
        press("CTRL-q QUIT", 'q', mod_lctrl);
        EXPECT_EQ(quit_code, yes ? 1 : 0);
        EXPECT_EQ(dialogs.questions, 1);
    }
    quit_code = 0;
}

} // namespace

namespace {

// Escape closes the open gumps first; with none open it asks for the game
// menu, which is still missing.
TEST_F(Key_actions, EscapeClosesTheGumpsBeforeTheMenu) {
    Gump_manager *gm = gw->get_gump_man();
    gm->append_gump(new Gump(nullptr, 0, 0, 0)); // the manager's from now on
    // The capture spans both presses, so finding the message just once proves that the press which
    // closed the gump did not ask for the menu too.
    testing::internal::CaptureStderr();
    press("ESC CLOSE_OR_MENU", 27, 0);
    EXPECT_FALSE(gm->any_gump_open());
    press("ESC CLOSE_OR_MENU", 27, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Key action CLOSE_OR_MENU is not available yet\n");
}

} // namespace

namespace {

enum {
    door_shape = 270,
    key_shape = 641
};

// Sets up a door with quality 5 in plain view and an avatar to carry keys. Clicks come from a
// scripted input source, since TRY_KEYS asks the player to point at something.
class Try_keys : public ::testing::Test {
protected:
    void SetUp() override {
        Ticks::use_virtual(1000);
        w.shape(door_shape).rle = {World_fixture::box(8, 8, 7)};
        w.shape(door_shape).ztiles = 1;
        w.shape(key_shape).rle = {World_fixture::box(2, 2, 3)};
        w.shape(key_shape).shape_class = Shape_info::hp_class; // keys have a quality
        w.build(320, 200);
        gw = w.gwin();
        mark_superchunks_read(gw->get_map());
        gw->set_scroll_corner(0, 0);
        set_input_source(&in);
        avatar.move(20, 20, 0);
        gw->set_main_actor(&avatar);
        door = new Ireg_game_object(door_shape, 0, 0, 0, 0);
        door->set_raw_quality(5); // a door's shape has no quality class
        door->move(10, 10, 0);    // on screen at (80, 80) to (87, 87)
    }
    void TearDown() override {
        set_input_source(nullptr);
        gw->set_main_actor(nullptr);
        // The avatar is a member of the fixture, so it is taken out of the world here, before its
        // own destructor runs.
        avatar.remove_this(true);
        Ticks::use_real();
    }
    // The click is queued before the key is pressed, because the action reads it while it runs.
    // Pixel (84, 84) lies inside the door's box of 80 to 87.
    void click_door_with_keys() {
        Input_event ev;
        ev.type = Input_event::button_up;
        ev.button = 1;
        ev.x = ev.y = 84;
        in.events.push_back(ev);
        Keybinder kb;
        kb.parse_line("k TRY_KEYS");
        Input_event k;
        k.type = Input_event::key_down;
        k.key = 'k';
        kb.handle_event(k);
    }
    World_fixture w;
    Game_window *gw = nullptr;
    Scripted_input in;
    Test_actor avatar{"Avatar", 721, 0};
    Game_object *door = nullptr;
};

// Only a key of the clicked thing's quality is used on it.
TEST_F(Try_keys, OnlyAFittingKeyIsUsed) {
    Usecode_recorder uc;
    auto *wrong = new Ireg_game_object(key_shape, 0, 0, 0, 0);
    // The door has quality 5, so this key does not fit and no usecode may run.
    wrong->set_quality(4);
    ASSERT_TRUE(avatar.add(wrong, true));
    click_door_with_keys();
    EXPECT_TRUE(uc.calls.empty());
    auto *right = new Ireg_game_object(key_shape, 0, 0, 0, 0);
    right->set_quality(5);
    ASSERT_TRUE(avatar.add(right, true));
    // Both keys are carried now, so the recorded item shows that the choice goes by quality and
    // not by which key was added first.
    click_door_with_keys();
    ASSERT_EQ(uc.calls.size(), 1u);
    EXPECT_EQ(uc.calls[0].id, key_shape);
    EXPECT_EQ(uc.calls[0].item, right);
    EXPECT_EQ(uc.calls[0].event, 1);
}

// Using by shape: -1 takes any frame; food falls back on the second part's
// kind only there.
TEST_F(Try_keys, UseItemAndFoodTakeWhatThePartyCarries) {
    Usecode_recorder uc;
    auto *apple = new Ireg_game_object(616, 20, 0, 0, 0);
    ASSERT_TRUE(avatar.add(apple, true));
    auto press = [](const char *line, int key) {
        Keybinder kb;
        kb.parse_line(line);
        Input_event k;
        k.type = Input_event::key_down;
        k.key = key;
        kb.handle_event(k);
    };
    press("f USEFOOD", 'f');
    EXPECT_TRUE(uc.calls.empty()); // the first part has no second kind
    // The game part is a global that TearDown() does not reset, so the test sets it back itself
    // further down.
    Quarn_Game = SECOND_GAME_PART;
    press("f USEFOOD", 'f');
    ASSERT_EQ(uc.calls.size(), 1u);
    EXPECT_EQ(uc.calls[0].item, apple);
    Quarn_Game = FIRST_GAME_PART;
    uc.calls.clear();
    // The apple has frame 20, so only a frame of -1 can match it here; asking for frame 3 below
    // finds nothing and the number of calls stays at one.
    press("u USEITEM 616 -1 -1", 'u');
    ASSERT_EQ(uc.calls.size(), 1u);
    EXPECT_EQ(uc.calls[0].id, 616);
    press("u USEITEM 616 3", 'u'); // no such frame carried
    EXPECT_EQ(uc.calls.size(), 1u);
}

} // namespace

namespace {

// The stats and inventory keys over a party of the avatar and three.
class Party_windows : public ::testing::Test {
protected:
    void SetUp() override {
        Ticks::use_virtual(1000);
        write_menu_shapes(dir);
        w.build(320, 200);
        gw = w.gwin();
        mark_superchunks_read(gw->get_map());
        game = std::make_unique<TQ_Game>();
        Game::set_current(game.get());
        // The avatar is NPC 0 and the three others join in the order of their numbers. That order
        // is the one the stats key steps through and the one its index counts in.
        gw->add_npc(&avatar, 0);
        gw->set_main_actor(&avatar);
        for (int i = 1; i <= 3; i++) {
            people.push_back(std::make_unique<Npc_actor>("", 721, i));
            gw->add_npc(people.back().get(), i);
            gw->get_party_man()->join(people.back().get());
        }
    }
    void TearDown() override {
        // The gumps go first, while the actors they show still exist. The NPC list is then emptied
        // because it holds plain pointers to actors owned by this fixture.
        gw->get_gump_man()->close_all_gumps(true);
        gw->set_main_actor(nullptr);
        gw->get_npcs().clear();
        game.reset();
        clear_path_key("<STATIC>");
        Ticks::use_real();
    }
    void press(const std::string &line) {
        Keybinder kb;
        kb.parse_line(line);
        Input_event ev;
        ev.type = Input_event::key_down;
        ev.key = 'z';
        kb.handle_event(ev);
    }
    // The topmost gump's object, null when none is open.
    Game_object *top() {
        const std::vector<Gump *> &open = gw->get_gump_man()->get_open_gumps();
        return open.empty() ? nullptr : open.back()->get_owner();
    }
    size_t open_count() { return gw->get_gump_man()->get_open_gumps().size(); }
    Temp_dir dir;
    World_fixture w;
    Game_window *gw = nullptr;
    std::unique_ptr<Game> game;
    Test_actor avatar{"Avatar", 721, 0};
    std::vector<std::unique_ptr<Npc_actor>> people;
};

TEST_F(Party_windows, StatsOpenOneByOneThenCycle) {
    // The avatar comes first, followed by the members in the order they joined.
    Game_object *order[4] = {&avatar, people[0].get(), people[1].get(), people[2].get()};
    for (int i = 0; i < 4; i++) {
        press("z STATS");
        EXPECT_EQ(open_count(), static_cast<size_t>(i + 1));
        EXPECT_EQ(top(), order[i]);
    }
    // The last member's window is on top at this point, so the first press wraps round to the
    // avatar. The fifth press, i = 4, wraps again: 4 % 4 = 0.
    for (int i = 0; i < 5; i++) {
        press("z STATS"); // all open: the next member's is raised
        EXPECT_EQ(open_count(), 4u);
        EXPECT_EQ(top(), order[i % 4]) << i;
    }
}

// The index counts the avatar as 0, so 3 is people[2]. An index past the end falls back on the
// avatar for the stats, but opens nothing for the inventory.
TEST_F(Party_windows, AMemberByIndex) {
    press("z STATS 3"); // the last member
    EXPECT_EQ(top(), people[2].get());
    press("z STATS 9"); // beyond: the avatar
    EXPECT_EQ(top(), &avatar);
    gw->get_gump_man()->close_all_gumps(true);
    press("z INVENTORY 9"); // beyond: nothing
    EXPECT_EQ(open_count(), 0u);
    press("z INVENTORY 3");
    EXPECT_EQ(top(), people[2].get());
    // A stats window would have the same owner, so the gump's shape is what tells that the
    // inventory was opened.
    EXPECT_EQ(gw->get_gump_man()->get_open_gumps().back()->get_shapenum(),
              people[2]->inventory_gump_shape());
}

} // namespace

namespace {

// A first-part game that records the sequences it is asked to play.
struct Recording_game : TQ_Game {
    std::vector<std::string> played;
    void play_endgame(bool success) override { played.push_back(success ? "won" : "lost"); }
    // Notes the flag as it stands while the intro plays, since it is cleared again by the time the
    // key press returns.
    void play_intro() override {
        played.push_back(get_alternate_intro() ? "alternate intro" : "intro");
    }
};

class Sequences : public ::testing::Test {
protected:
    void SetUp() override {
        Ticks::use_virtual(1000);
        write_menu_shapes(dir);
        w.build(320, 200);
        gw = w.gwin();
        mark_superchunks_read(gw->get_map());
        game = std::make_unique<Recording_game>();
        Game::set_current(game.get());
        was_enabled = cheat.enabled();
        cheat.set_enabled(true);
    }
    void TearDown() override {
        cheat.set_enabled(was_enabled);
        // One of the tests switches to the second part, and this global would otherwise stay that
        // way for later tests.
        Quarn_Game = FIRST_GAME_PART;
        game.reset();
        clear_path_key("<STATIC>");
        Ticks::use_real();
    }
    void press(const std::string &line) {
        Keybinder kb;
        kb.parse_line(line);
        Input_event ev;
        ev.type = Input_event::key_down;
        ev.key = 'e';
        kb.handle_event(ev);
    }
    Temp_dir dir;
    World_fixture w;
    Game_window *gw = nullptr;
    std::unique_ptr<Recording_game> game;
    bool was_enabled = false;
};

// The ending not won only with 1.
TEST_F(Sequences, TheEndgameKeyPlaysTheEndingItNames) {
    const struct {
        const char *line;
        const char *played;
    } cases[] = {{"e SHOW_ENDGAME", "won"},
                 {"e SHOW_ENDGAME 0", "won"},
                 {"e SHOW_ENDGAME 1", "lost"},
                 {"e SHOW_ENDGAME 2", "won"}};
    for (const auto &c : cases) {
        game->played.clear();
        press(c.line);
        // Comparing the whole list also checks that exactly one ending was played.
        EXPECT_EQ(game->played, std::vector<std::string>{c.played}) << c.line;
    }
}

// The alternate intro plays in the second part only, with the flag set
// for it alone.
TEST_F(Sequences, TheAlternateIntroOnlyInTheSecondPart) {
    // The game is still in its first part, so the key must play nothing, even with cheats on.
    press("e SHOW_QM_INTRO");
    EXPECT_TRUE(game->played.empty());
    Quarn_Game = SECOND_GAME_PART;
    press("e SHOW_QM_INTRO");
    EXPECT_EQ(game->played, std::vector<std::string>{"alternate intro"});
    EXPECT_FALSE(game->get_alternate_intro());
}

} // namespace
