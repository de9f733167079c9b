// The game-type object: its name tables as each game part registers them,
// its menu area, the identity table, the factory and the timed wait.
#include "engine/game.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/gamewin.h"
#include "engine/mainloop.h"
#include "engine/ticks.h"
#include "files/exceptions.h"
#include "files/utils.h"
#include "games/devgame.h"
#include "games/qmgame.h"
#include "games/tqgame.h"
#include "support/archive_builder.h"
#include "support/shape_builder.h"
#include "video/input.h"

namespace {

// Gives each test a temporary static directory with the two shape archives the game constructors
// open, and a 320 by 200 window. Tests construct their own Game objects after SetUp, because the
// constructors look the files up through the path keys set there.
class Game_type_test : public ::testing::Test {
protected:
    void SetUp() override {
        make_dir(dir.file("static"));
        // Menu shapes: 20 small shapes of two frames each.
        std::vector<Shape_builder::Bytes> shapes;
        for (int i = 0; i < 20; ++i)
            shapes.push_back(Shape_builder()
                                 .rle_frame(Shape_builder::Block::solid(4, 3, 7))
                                 .rle_frame(Shape_builder::Block::solid(4, 5, 8))
                                 .entry());
        Shape_builder::write_flex(dir.file("static/mainshp.flx"), shapes);
        // TQ_Game's constructor throws without this archive, so it must exist even for tests that
        // never look at its shapes.
        Shape_builder::write_flex(dir.file("static/endshape.flx"), {shapes[0]});
        add_path_key("<STATIC>", dir.file("static"));
        // Only the key is set; the data directory itself is not made, and a test that writes into
        // it has to make it first.
        add_path_key("<DATA>", dir.file("data"));
        Game::set_editing(false);
    }
    // These settings are global to the process, so they are put back here, where they are reset
    // even when a test stops early at a failed ASSERT.
    void TearDown() override {
        Game::set_editing(false);
        Quarn_Game = FIRST_GAME_PART;
        addon_present = false;
        Ticks::use_real();
        Game::set_wait_input(nullptr);
    }
    Temp_dir dir;
    // Declared after the directory, so it is destroyed before the directory is.
    Game_window gwin{320, 200};
};

// A null file means the resource must carry no string, only a number. In the other case the string
// is checked for null before strcmp, so a name that was not found fails the test and does not
// crash it.
bool same_resource(const Game_resource &r, const char *file, int num) {
    if (!file)
        return r.str == nullptr && r.num == num;
    return r.str && std::strcmp(r.str, file) == 0 && r.num == num;
}

TEST_F(Game_type_test, FirstPartTables) {
    TQ_Game g;
    EXPECT_EQ(g.get_shape_by_name("gumps/check"), 2);
    EXPECT_EQ(g.get_shape_by_name("gumps/statsdisplay"), 47);
    // Two names of different shape files may share a number.
    EXPECT_EQ(g.get_shape_by_name("sprites/map"), 22);
    EXPECT_EQ(g.get_shape_by_name("gumps/chest"), 22);
    EXPECT_EQ(g.get_shape_by_name("sprites/cheatmap"), 12);
    // An unknown shape name gives 0, not an error.
    EXPECT_EQ(g.get_shape_by_name("gumps/no such"), 0);
    // The number in a palette name is not always the entry number: here 9 leads to entry 10, while
    // 8 leads to entry 8.
    EXPECT_TRUE(same_resource(g.get_resource("palettes/9"), "<STATIC>/palettes.flx", 10));
    EXPECT_TRUE(same_resource(g.get_resource("palettes/8"), "<STATIC>/palettes.flx", 8));
    // From 12 on the first part's palettes come from another file and count from 0 again: 17 - 12
    // gives entry 5.
    EXPECT_TRUE(same_resource(g.get_resource("palettes/12"), "<STATIC>/intropal.dat", 0));
    EXPECT_TRUE(same_resource(g.get_resource("palettes/17"), "<STATIC>/intropal.dat", 5));
    // A count is a resource without a string, its value held in the number. 18 covers palettes/0
    // to palettes/17.
    EXPECT_TRUE(same_resource(g.get_resource("palettes/count"), nullptr, 18));
    EXPECT_TRUE(same_resource(g.get_resource("xforms/19"), "<STATIC>/xform.tbl", 19));
    EXPECT_TRUE(same_resource(g.get_resource("config/defaultkeys"), "<DATA>/quarn_tq.flx", 13));
    EXPECT_TRUE(same_resource(g.get_resource("files/gameflx"), "<DATA>/quarn_tq.flx", 0));
    EXPECT_TRUE(same_resource(g.get_resource("files/shapes/7"), "<DATA>/quarn.flx", 0));
    EXPECT_TRUE(same_resource(g.get_resource("no/such"), nullptr, 0));
    EXPECT_EQ(g.start_view_tile_x(), 1024);
    EXPECT_EQ(g.start_view_tile_y(), 2176);
}

TEST_F(Game_type_test, SecondPartTablesAndTheNamedGame) {
    QM_Game q;
    DEV_Game d;
    // Both types must answer alike, and they are asked through the base class, as the engine would
    // hold them.
    for (Game *g : {static_cast<Game *>(&q), static_cast<Game *>(&d)}) {
        EXPECT_EQ(g->get_shape_by_name("gumps/check"), 2);
        // 0 is also the answer for an unknown name, so the first part's cheat map number must not
        // show up here.
        EXPECT_EQ(g->get_shape_by_name("sprites/cheatmap"), 0);
        EXPECT_EQ(g->get_shape_by_name("gumps/tooth"), 57);
        EXPECT_TRUE(same_resource(g->get_resource("palettes/count"), nullptr, 15));
        EXPECT_TRUE(same_resource(g->get_resource("palettes/12"), "<STATIC>/palettes.flx", 12));
        // The last of the 15 palettes, numbered 0 to 14, lies in the menu shape archive.
        EXPECT_TRUE(same_resource(g->get_resource("palettes/14"), "<STATIC>/mainshp.flx", 26));
        // A null string with 0 is also what an unknown name returns, so a caller sees no xforms
        // either way.
        EXPECT_TRUE(same_resource(g->get_resource("xforms/count"), nullptr, 0));
        EXPECT_TRUE(same_resource(g->get_resource("config/defaultkeys"), "<DATA>/quarn_qm.flx", 1));
        EXPECT_EQ(g->start_view_tile_x(), 400);
        EXPECT_EQ(g->start_view_tile_y(), 2480);
    }
}

TEST_F(Game_type_test, LaterRegistrationReplacesAndNamesAreCopied) {
    QM_Game g;
    std::string name = "palettes/";
    name += "3";
    // The file name is a temporary that dies at the end of this statement and the key's buffer is
    // overwritten on the next line, so the lookup works only if the table copied both strings.
    g.add_resource(name.c_str(), (std::string("<STATIC>/") + "other.flx").c_str(), 7);
    name = "changed";
    EXPECT_TRUE(same_resource(g.get_resource("palettes/3"), "<STATIC>/other.flx", 7));
    g.add_shape("gumps/check", 99);
    EXPECT_EQ(g.get_shape_by_name("gumps/check"), 99);
}

TEST_F(Game_type_test, MenuArea) {
    {
        QM_Game g;
        EXPECT_EQ(g.get_topx(), 0);
        EXPECT_EQ(g.get_topy(), 0);
        EXPECT_EQ(g.get_centerx(), 160);
        EXPECT_EQ(g.get_centery(), 100);
        ASSERT_NE(g.get_menu_shapes(), nullptr);
        EXPECT_FALSE(g.get_alternate_intro());
    }
    // The next game takes its area from this larger window. The 320 by 200 menu area is centred
    // with integer division: (401 - 320) / 2 is 40 and (301 - 200) / 2 is 50, while the centre is
    // 401 / 2 = 200 and 301 / 2 = 150.
    Game_window big(401, 301);
    QM_Game g;
    EXPECT_EQ(g.get_topx(), 40);
    EXPECT_EQ(g.get_topy(), 50);
    EXPECT_EQ(g.get_centerx(), 200);
    EXPECT_EQ(g.get_centery(), 150);
}

TEST_F(Game_type_test, MissingFiles) {
    std::remove(dir.file("static/mainshp.flx").c_str());
    EXPECT_THROW(QM_Game(), file_exception);
    // Map editing goes on without the menu shapes.
    Game::set_editing(true);
    QM_Game g;
    EXPECT_EQ(g.get_menu_shapes(), nullptr);
    Game::set_editing(false);
    // The menu archive is put back, with no entries, so that endshape.flx is the one file missing
    // when TQ_Game is constructed.
    Shape_builder::write_flex(dir.file("static/mainshp.flx"), {});
    std::remove(dir.file("static/endshape.flx").c_str());
    EXPECT_THROW(TQ_Game(), file_exception);
}

// Rows that are not known expect 9 and true, the values both outputs start with, which shows that
// a failed lookup leaves them untouched. The match is exact: the leading space of " KALDRI7" and
// the capitals count, and a null identity is simply unknown.
TEST(Game_identity, Table) {
    struct Case {
        const char *identity;
        bool known;
        int type;
        bool addon;
    } cases[] = {{" KALDRI7", true, 1, false},  {"BRENMOOR", true, 1, true},
                 {"QUILLOMAR", true, 2, false}, {"THORNVALE", true, 2, true},
                 {"KALDRI7", false, 9, true},   {"quillomar", false, 9, true},
                 {"", false, 9, true},          {nullptr, false, 9, true}};
    for (const Case &c : cases) {
        int type = 9;
        bool addon = true;
        EXPECT_EQ(Game::type_for_identity(c.identity, type, addon), c.known)
            << (c.identity ? c.identity : "null");
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(addon, c.addon);
    }
}

TEST_F(Game_type_test, CreatingANamedGame) {
    add_path_key("<MINE_STATIC>", dir.file("static"));
    add_path_key("<MINE_GAMEDAT>", dir.file("gamedat"));
    add_path_key("<MINE_SAVEGAME>", dir.file("saves"));
    // With no patch key for this game, the <PATCH> left from before must be removed, not kept;
    // otherwise the old directory would still be in force.
    clear_path_key("<MINE_PATCH>");
    add_path_key("<PATCH>", "/old/patch");
    testing::internal::CaptureStdout();
    // The title in capitals picks the <MINE_...> keys, whose paths become the plain ones printed
    // below.
    std::unique_ptr<Game> g = Game::create_game(NAMED_GAME, "mine");
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(g, nullptr);
    EXPECT_NE(dynamic_cast<DEV_Game *>(g.get()), nullptr);
    EXPECT_EQ(Game::get_current(), g.get());
    EXPECT_EQ(Quarn_Game, NAMED_GAME);
    EXPECT_EQ(Game::get_game_title(), "mine");
    EXPECT_TRUE(file_exists(dir.file("saves"))); // made when missing
    EXPECT_FALSE(is_path_key_defined("<PATCH>"));
    EXPECT_EQ(out, "Starting 'mine' game\nGame path settings:\nStatic  : " + dir.file("static") +
                       "\nGamedat : " + dir.file("gamedat") + "\nSavegame: " + dir.file("saves") +
                       "\nPatch   : none\n");
    // Destroying the game must also clear the current-game pointer, or get_current would return a
    // dangling one.
    g.reset();
    EXPECT_EQ(Game::get_current(), nullptr);
}

// A named game's own list of container gumps, and lines that cannot be
// taken for one.
TEST_F(Game_type_test, ANamedGameReadsItsContainerGumps) {
    QM_Game g;
    g.read_container_gumps(); // no file: no list
    EXPECT_EQ(g.get_container_gump(156), -1);
    // Covers what the reader has to skip or accept: a comment line, a comment after an entry, an
    // empty line, leading blanks and a tab as separator.
    write_text_file(dir.file("static/containers.txt"),
                    "# demo\n156 gumps/chest  # wooden\n\n  157\tgumps/barrel\n");
    g.read_container_gumps();
    EXPECT_EQ(g.get_container_gump(156), g.get_shape_by_name("gumps/chest"));
    EXPECT_EQ(g.get_container_gump(157), g.get_shape_by_name("gumps/barrel"));
    EXPECT_EQ(g.get_container_gump(158), -1);
    // In order: no name, a word too many, a number with a letter in it, a negative one, one too
    // large, an unknown gump, and a name from outside "gumps/".
    for (const char *bad :
         {"156\n", "156 gumps/chest extra\n", "x56 gumps/chest\n", "-1 gumps/chest\n",
          "70000 gumps/chest\n", "156 gumps/nothing\n", "156 sprites/map\n"}) {
        write_text_file(dir.file("static/containers.txt"), std::string("# ok\n") + bad);
        try {
            g.read_container_gumps();
            ADD_FAILURE() << bad;
        } catch (const quarn_exception &e) {
            EXPECT_NE(std::string(e.what()).find("containers.txt line 2: "), std::string::npos)
                << e.what();
        }
    }
}

// Each part needs a file of the game and the engine's own archive. At first each has just one of
// the two, the first part its game file and the second its archive, so both must be refused, and
// the path is printed only for what was not found.
TEST_F(Game_type_test, InstallChecks) {
    add_path_key("<TARQUEL_STATIC>", dir.file("static"));
    add_path_key("<QUILLOMAR_STATIC>", dir.file("static"));
    make_dir(dir.file("data"));
    write_text_file(dir.file("static/endgame.dat"), "x");
    write_text_file(dir.file("data/quarn_qm.flx"), "x");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(TQ_Game::is_installed());
    EXPECT_FALSE(QM_Game::is_installed());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Tarquel   : found\nquarn_tq.flx : not found (" + dir.file("data") +
                       "/quarn_tq.flx)\nQuillomar : not found (" + dir.file("static") +
                       "/qmspeech.spc)\nquarn_qm.flx : found\n");
    write_text_file(dir.file("data/quarn_tq.flx"), "x");
    // Captured only to keep the report out of the test's output.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(TQ_Game::is_installed());
    testing::internal::GetCapturedStdout();
}

// Without colours a wait of up to 100 ms is one slice and a longer one is cut into slices of 50,
// as 1000 / 50 = 20. With 4 colours 20 ms is still one slice, but 21 becomes two of 10, the odd
// millisecond being lost. A wait of 0 still gives one slice of 1 ms, so neither result is ever
// zero in these rows.
TEST(Game_wait, Slices) {
    struct Case {
        int ms, colours, slices, slice_ms;
    } cases[] = {{0, 0, 1, 1},   {100, 0, 1, 100}, {101, 0, 2, 50}, {1000, 0, 20, 50},
                 {20, 4, 1, 20}, {21, 4, 2, 10},   {0, 4, 1, 1}};
    for (const Case &c : cases) {
        int slices = 0, slice_ms = 0;
        Game::wait_delay_slices(c.ms, c.colours, slices, slice_ms);
        EXPECT_EQ(slices, c.slices) << c.ms << " " << c.colours;
        EXPECT_EQ(slice_ms, c.slice_ms) << c.ms << " " << c.colours;
    }
}

TEST(Game_wait, WaitsOnTheClockAndBreaksOnInput) {
    // On the virtual clock the wait moves the time itself, so the result is exact and no real time
    // is spent.
    Ticks::use_virtual(1000);
    EXPECT_EQ(Game::wait_delay(101), 0);
    EXPECT_EQ(Ticks::now(), 1100u); // two slices of 50
    static int passes = 0;
    // The initialiser of a static runs only once, so the count is set again here for when the test
    // is repeated in one process. Being static also lets the lambda use it without a capture.
    passes = 0;
    Game::set_wait_input([] { return ++passes == 3 ? 2 : 0; });
    EXPECT_EQ(Game::wait_delay(1000), 2);
    EXPECT_EQ(passes, 3);
    // These tests have no fixture to tidy up, so each restores the hook and the clock itself.
    Game::set_wait_input(nullptr);
    Ticks::use_real();
}

// A termination signal ends a wait at once, as a key would, so start-up's
// screens and the sequences never hold the program.
TEST(Game_wait, ATerminationRequestEndsIt) {
    Ticks::use_virtual(1000);
    // The hook reports nothing, so only the termination flag can end this wait. The clock must
    // still read 1000 afterwards: the flag is seen before the first slice passes.
    Game::set_wait_input([] { return 0; });
    termination_requested = 1;
    EXPECT_EQ(Game::wait_delay(1000), 1);
    EXPECT_EQ(Ticks::now(), 1000u);
    // Left set, this global flag would end every later wait at once.
    termination_requested = 0;
    Game::set_wait_input(nullptr);
    Ticks::use_real();
}

// A wait takes the player's input at every slice: a skip, a break, or
// nothing that ends it.
TEST(Game_wait, KeysClicksAndButtonsEndAWait) {
    Ticks::use_virtual(1000);
    // Builds one event; the button field carries mouse buttons as well as the codes of the game
    // controller.
    auto ev = [](Input_event::Type type, int key = 0, int mod = 0, int button = 0) {
        Input_event e;
        e.type = type;
        e.key = key;
        e.mod = mod;
        e.button = button;
        return e;
    };
    struct Case {
        const char *what;
        Input_event event;
        int result;
    };
    // A result of 0 lets the wait run on, while 1 and 2 end it, 2 being the answer for Return,
    // keypad Enter and button B. A mouse click counts on its release, not on its press.
    const Case cases[] = {
        {"Return", ev(Input_event::key_down, key_return), 2},
        {"keypad Enter", ev(Input_event::key_down, key_kp_enter), 2},
        {"another key", ev(Input_event::key_down, 'a'), 1},
        {"s alone", ev(Input_event::key_down, 's'), 0},
        {"a modifier key", ev(Input_event::key_down, key_first_modifier + 4), 0},
        {"ALT-CTRL-s, a screenshot", ev(Input_event::key_down, 's', mod_alt | mod_ctrl), 0},
        {"a key let go", ev(Input_event::key_up, 'a'), 0},
        {"a mouse press", ev(Input_event::button_down, 0, 0, 1), 0},
        {"a mouse release", ev(Input_event::button_up, 0, 0, 1), 1},
        {"button B", ev(Input_event::joy_down, 0, 0, hb_b), 2},
        {"button A", ev(Input_event::joy_down, 0, 0, hb_a), 1},
        {"a motion", ev(Input_event::motion), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Scripted_input in;
        // No wait hook is set here, so wait_delay reads this source. It is a local object, hence
        // the reset to null before the loop body ends.
        set_input_source(&in);
        in.events.push_back(c.event);
        const uint32_t start = Ticks::now();
        EXPECT_EQ(Game::wait_delay(200), c.result);
        // An ending event stops the wait before any time passes; otherwise the full 200 ms must go
        // by.
        EXPECT_EQ(Ticks::now() - start, c.result ? 0u : 200u);
        EXPECT_TRUE(in.events.empty()); // every event is taken
        set_input_source(nullptr);
    }
    Ticks::use_real();
}

TEST(Game_presets, AvatarName) {
    Game::set_avatar_name("A name far longer than sixteen");
    // The name is cut to its first 16 characters.
    EXPECT_STREQ(Game::get_avatar_name(), "A name far longe");
    // Set to true first, to show that clearing the name also resets this flag.
    Game::set_new_game_from_static(true);
    Game::clear_avatar_name();
    EXPECT_EQ(Game::get_avatar_name(), nullptr);
    EXPECT_FALSE(Game::get_new_game_from_static());
    Game::set_avatar_skin(2);
    Game::clear_avatar_skin();
    // -1 stands for no skin chosen.
    EXPECT_EQ(Game::get_avatar_skin(), -1);
}

} // namespace
