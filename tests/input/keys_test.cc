// The key binder: the binding-file grammar line by line, files and the
// default bindings of both game parts, and running bound actions.
#include "input/keys.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cheats/cheat.h"
#include "engine/gamewin.h"
#include "engine/mainloop.h"
#include "files/exceptions.h"
#include "files/utils.h"
#include "games/qmgame.h"
#include "games/tqgame.h"
#include "support/archive_builder.h"
#include "support/shape_files_builder.h"
#include "video/input.h"

namespace {

// A bar follows each element, the last one too: {"a", "b"} gives "a|b|" and an empty list gives
// "". One string comparison thus checks the number, the order and the text of the lines.
std::string joined(const std::vector<std::string> &v) {
    std::string s;
    for (const std::string &l : v)
        s += l + "|";
    return s;
}

// One line of a binding file with all it should leave behind in a fresh binder: the binding, the
// help lines in the form joined() gives them, and the exact text on stderr.
struct Parse_case {
    const char *line;
    // A modifier carries its left and right bits together: Shift is 0x3, Ctrl 0xc0 and Alt 0x300,
    // so CTRL-SHIFT is 0xc3 and all three make 0x3c3.
    uint32_t key, mod; // key 0: nothing bound
    const char *action;
    // Only the leading values are listed; the loop fills the list up to four with -1.
    std::vector<int> params;
    const char *key_help, *cheat_help, *errors;
};

TEST(Keybinder_grammar, LinesBindAsWritten) {
    // Modifiers may come in any order and case, and the key letter is folded to lower case for the
    // binding (S binds 115) while the help line keeps it as typed. Text after # replaces the
    // action's own help, and a bare # leaves it empty. A fifth parameter is dropped together with
    // the comment behind it, and a word that is no number counts as 0, so "2 abc" gives 2, 0, -1,
    // -1. An unknown single character costs two messages, an unknown longer name one.
    const Parse_case cases[] = {
        {"", 0, 0, nullptr, {}, "", "", ""},
        {"   # a comment", 0, 0, nullptr, {}, "", "", ""},
        {"CTRL-SHIFT-s QUIT", 115, 0xc3, "QUIT", {}, "Ctrl-Shift-s - Quit|", "", ""},
        {"shift-ctrl-S quit", 115, 0xc3, "QUIT", {}, "Ctrl-Shift-S - Quit|", "", ""},
        {"\tALT-x QUIT # Leave", 120, 0x300, "QUIT", {}, "Alt-x - Leave|", "", ""},
        {"kp_enter HELP", 271, 0, "HELP", {}, "kp_enter - List keys|", "", ""},
        {"ESC quit", 27, 0, "QUIT", {}, "ESC - Quit|", "", ""},
        {"! TEST", 33, 0, "TEST", {}, "", "", ""},
        {"z TEST", 122, 0, "TEST", {}, "", "", ""},
        {"A TEST", 97, 0, "TEST", {}, "", "", ""},
        {"ALT-CTRL-SHIFT-F1 REPAINT", 282, 0x3c3, "REPAINT", {}, "", "", ""},
        {"% QUIT",
         0,
         0,
         nullptr,
         {},
         "",
         "",
         "Keybinder: unsupported key: %\nKeybinder: parse error in line:  QUIT\n"},
        {"{ QUIT",
         0,
         0,
         nullptr,
         {},
         "",
         "",
         "Keybinder: unsupported key: {\nKeybinder: parse error in line:  QUIT\n"},
        {"ESCAPE QUIT", 0, 0, nullptr, {}, "", "", "Keybinder: unsupported key: ESCAPE\n"},
        {"CTRL-", 0, 0, nullptr, {}, "", "", "Keybinder: parse error in line: \n"},
        {"x NOSUCH 1", 0, 0, nullptr, {}, "", "", "Keybinder: unsupported action: NOSUCH\n"},
        {"x", 0, 0, nullptr, {}, "", "", "Keybinder: unsupported action: \n"},
        {"x USEITEM 1 2 3 4 5 # gone", 120, 0, "USEITEM", {1, 2, 3, 4}, "", "", ""},
        {"x STATS 2 abc", 120, 0, "STATS", {2, 0, -1, -1}, "x - Show stats|", "", ""},
        {"x STATS 1 #-", 120, 0, "STATS", {1, -1, -1, -1}, "", "", ""},
        {"x STATS #", 120, 0, "STATS", {}, "x - |", "", ""},
        {"x TEST #   My text  ", 120, 0, "TEST", {}, "x - My text  |", "", ""},
        {"CTRL-g TOGGLE_GOD_MODE",
         103,
         0xc0,
         "TOGGLE_GOD_MODE",
         {},
         "",
         "Ctrl-g - Toggle god mode|",
         ""},
    };
    for (const Parse_case &c : cases) {
        SCOPED_TRACE(c.line);
        Keybinder kb;
        // The capture starts before the parse, so a line expected to be silent is held to "" as
        // strictly as a bad one is to its message.
        testing::internal::CaptureStderr();
        kb.parse_line(c.line);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.errors);
        EXPECT_EQ(joined(kb.get_key_help()), c.key_help);
        EXPECT_EQ(joined(kb.get_cheat_help()), c.cheat_help);
        // Blank, comment and refused lines must leave no binding at all. The checks below are
        // skipped for them, as there is no action to compare.
        if (!c.key) {
            EXPECT_TRUE(kb.get_bindings().empty());
            continue;
        }
        ASSERT_EQ(kb.get_bindings().size(), 1u);
        const Bound_action *b = kb.find(c.key, c.mod);
        ASSERT_NE(b, nullptr);
        EXPECT_STREQ(b->action->name, c.action);
        std::vector<int> want = c.params;
        // Unset slots of a binding hold -1: {} is compared as four times -1, {1, 2, 3, 4} as it
        // stands.
        want.resize(4, -1);
        EXPECT_EQ(std::vector<int>(b->params, b->params + 4), want);
    }
}

TEST(Keybinder_grammar, LaterBindingWinsHelpLinesStay) {
    Keybinder kb;
    kb.parse_line("q QUIT");
    // Same key and same modifiers, so this replaces the action that find returns. The help list
    // only grows, which is why both lines are still there afterwards.
    kb.parse_line("q HELP");
    EXPECT_STREQ(kb.find('q', 0)->action->name, "HELP");
    EXPECT_EQ(joined(kb.get_key_help()), "q - Quit|q - List keys|");
}

TEST(Keybinder_grammar, BufferSkipsTextAfterLastLineFeed) {
    Keybinder kb;
    // parse_buffer takes only lines closed by a line feed, so "c TEST" is left out here, although
    // load_from_file does bind such a last line.
    const std::string text = "a TEST\r\nb TEST\nc TEST";
    kb.parse_buffer(text.data(), text.size());
    EXPECT_NE(kb.find('a', 0), nullptr); // the carriage return is white space
    EXPECT_NE(kb.find('b', 0), nullptr);
    EXPECT_EQ(kb.find('c', 0), nullptr);
}

TEST(Keybinder_grammar, DamagedBuffersNeverCrash) {
    Keybinder kb;
    std::string junk;
    // 37 has no common factor with 256, so 256 steps in a row yield each byte value once, zero and
    // line feed among them: 11, 48, 85 and so on. The 2048 bytes hold the full set eight times.
    for (int i = 0; i < 2048; i++)
        junk += static_cast<char>((i * 37 + 11) % 256);
    testing::internal::CaptureStderr();
    kb.parse_buffer(junk.data(), junk.size());
    testing::internal::GetCapturedStderr();
    // The explicit length of 10 carries the text past the embedded zero byte; built from the
    // literal alone, the string would end after "a TEST".
    const std::string nul("a TEST\0 b\n", 10);
    kb.parse_buffer(nul.data(), nul.size());
    EXPECT_NE(kb.find('a', 0), nullptr);
}

class Keybinder_files : public ::testing::Test {
protected:
    void write(const std::string &text) {
        // Binary mode writes the line feeds as given on each platform, which keeps the line
        // lengths exact for the length test.
        std::ofstream out(dir.file("keys.txt"), std::ios::binary);
        out << text;
    }
    Temp_dir dir;
};

TEST_F(Keybinder_files, LastLineWithoutLineFeedIsRead) {
    write("a TEST\nb TEST");
    Keybinder kb;
    // Bound ahead of the load, so that its absence afterwards shows that loading starts from an
    // empty table.
    kb.parse_line("z TEST");
    testing::internal::CaptureStdout();
    kb.load_from_file(dir.file("keys.txt"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Loading keybindings from file " + dir.file("keys.txt") + "\n");
    EXPECT_EQ(kb.find('z', 0), nullptr); // replaced, not added to
    EXPECT_NE(kb.find('a', 0), nullptr);
    EXPECT_NE(kb.find('b', 0), nullptr);
}

TEST_F(Keybinder_files, OverlongLineEndsTheReading) {
    // Without the line feed, 1021 characters make the longest line that is read and 1022 the
    // shortest that is refused.
    for (std::size_t len : {1021u, 1022u}) {
        SCOPED_TRACE(len);
        // "b TEST " has 7 characters, so the padding of 1014 or 1015 brings the line to exactly
        // len. Its neighbours show what a refusal costs: a stays bound, c is not reached.
        write("a TEST\nb TEST " + std::string(len - 7, 'x') + "\nc TEST\n");
        Keybinder kb;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        kb.load_from_file(dir.file("keys.txt"));
        // Both captures are closed before the loop's next turn, since googletest accepts one
        // capturer for a stream at a time.
        testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(kb.find('a', 0), nullptr);
        if (len == 1021) {
            EXPECT_EQ(err, "");
            EXPECT_NE(kb.find('c', 0), nullptr);
        } else {
            EXPECT_EQ(err, "Keybinder: parse error: line too long. Skipping rest of file.\n");
            EXPECT_EQ(kb.find('b', 0), nullptr);
            EXPECT_EQ(kb.find('c', 0), nullptr);
        }
    }
}

TEST_F(Keybinder_files, MissingFileThrows) {
    Keybinder kb;
    testing::internal::CaptureStdout();
    // EXPECT rather than ASSERT lets the test go on and end the capture even if nothing is thrown.
    EXPECT_THROW(kb.load_from_file(dir.file("none.txt")), file_open_exception);
    testing::internal::GetCapturedStdout();
}

class Keybinder_defaults : public ::testing::Test {
protected:
    void SetUp() override {
        write_menu_shapes(dir);
        add_path_key("<DATA>", QUARN_BUILD_DATA_DIR);
    }
    // The game part is a global that outlives the fixture, so it is set back for the tests that
    // follow.
    void TearDown() override { Quarn_Game = FIRST_GAME_PART; }
    Temp_dir dir;
};

TEST_F(Keybinder_defaults, EachGamePartHasItsOwn) {
    {
        TQ_Game g;
        // Which defaults load_defaults reads depends on the current game, so the game is set
        // first.
        Game::set_current(&g);
        Keybinder kb;
        testing::internal::CaptureStdout();
        kb.load_defaults();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Loading default keybindings\n");
        EXPECT_STREQ(kb.find(27, 0)->action->name, "CLOSE_OR_MENU");
        EXPECT_STREQ(kb.find('q', 0xc0)->action->name, "QUIT");
        // Alt-z is free in this game; the block below finds COMBAT_STATS on the same key.
        EXPECT_EQ(kb.find('z', 0x300), nullptr);
        EXPECT_FALSE(kb.get_key_help().empty());
        EXPECT_FALSE(kb.get_cheat_help().empty());
    }
    {
        QM_Game g;
        Game::set_current(&g);
        Keybinder kb;
        testing::internal::CaptureStdout();
        kb.load_defaults();
        testing::internal::GetCapturedStdout();
        EXPECT_STREQ(kb.find('z', 0x300)->action->name, "COMBAT_STATS");
    }
}

// Every default binding names a row of the table, with no message.
TEST_F(Keybinder_defaults, DefaultsParseCleanly) {
    QM_Game g;
    Game::set_current(&g);
    Keybinder kb;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    kb.load_defaults();
    testing::internal::GetCapturedStdout();
    // Unknown keys and actions are reported on stderr, as the grammar cases show, so an empty
    // capture means that no default line was refused.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The keys a player reaches for, as keyboards send them: "+" mostly comes
// as Shift and "=", the handheld's brightness buttons as the keypad's.
TEST_F(Keybinder_defaults, PlayersKeysAreBoundAsKeyboardsSendThem) {
    QM_Game g;
    Game::set_current(&g);
    Keybinder kb;
    testing::internal::CaptureStdout();
    kb.load_defaults();
    testing::internal::GetCapturedStdout();
    // '=' does different things with Shift (0x3) and with Shift and Alt (0x303), and one action
    // may sit on several keys: 273 and 264 both walk north.
    const struct {
        int key, mod;
        const char *action;
    } cases[] = {
        {'+', 0, "BRIGHTER"},   {'=', 0x3, "BRIGHTER"},     {270, 0, "BRIGHTER"},
        {'-', 0, "DARKER"},     {269, 0, "DARKER"},         {'=', 0x303, "RESOLUTION_INCREASE"},
        {'q', 0xc0, "QUIT"},    {'x', 0x300, "QUIT"},       {273, 0, "WALK_NORTH"},
        {274, 0, "WALK_SOUTH"}, {275, 0, "WALK_EAST"},      {276, 0, "WALK_WEST"},
        {264, 0, "WALK_NORTH"}, {257, 0, "WALK_SOUTH_WEST"}};
    for (const auto &c : cases) {
        const Bound_action *b = kb.find(c.key, c.mod);
        ASSERT_NE(b, nullptr) << c.key << "/" << c.mod;
        EXPECT_STREQ(b->action->name, c.action) << c.key << "/" << c.mod;
    }
}

// An action that records its runs.
std::vector<std::string> runs;
// Only the first parameter is kept, so a run reads like "PLAIN 1". The handlers and the tests
// share runs, so each test that looks at it clears it first.
void record(const int *p, const Key_action &row) {
    runs.push_back(std::string(row.name) + " " + std::to_string(p[0]));
}
void record_up(const int *, const Key_action &row) {
    runs.push_back(std::string(row.name) + " up");
}
// The one row here with a second handler, which is called when the key is released.
const Key_action plain{"PLAIN", record, record_up, "", true, false, 0, true};
// Differs from plain in the sixth field, which ties the row to enabled cheats.
const Key_action cheat_row{"CHEATY", record, nullptr, "", true, true, 0, true};
// The 2 in the seventh field limits the row to the second game part; the 0 of the other rows sets
// no limit.
const Key_action other_game{"OTHER", record, nullptr, "", true, false, 2, true};

TEST(Keybinder_events, ModifiersMustMatchAfterNormalising) {
    runs.clear();
    Keybinder kb;
    const int one = 1;
    kb.add_binding('x', 0x300, &plain, 1, &one);
    Input_event ev;
    ev.type = Input_event::key_down;
    ev.key = 'x';
    // The lock bits are ignored and one Alt stands for both: 0x3100 is matched as 0x300, the value
    // bound above.
    ev.mod = 0x100 | 0x1000 | 0x2000; // left Alt with Num Lock and Caps Lock
    EXPECT_TRUE(kb.handle_event(ev));
    // Shift is not ignored: 0x201 becomes 0x303, which has no binding, so the event is left to
    // others.
    ev.mod = 0x200 | 0x1; // right Alt and Shift
    EXPECT_FALSE(kb.handle_event(ev));
    ev.mod = 0x200;
    ev.type = Input_event::key_up;
    EXPECT_TRUE(kb.handle_event(ev));
    ev.type = Input_event::motion;
    EXPECT_FALSE(kb.handle_event(ev));
    // Of four events, only the matching press and release ran a handler.
    EXPECT_EQ(joined(runs), "PLAIN 1|PLAIN up|");
}

TEST(Keybinder_events, RowsNotAllowedNowAreIgnoredButHandled) {
    runs.clear();
    Keybinder kb;
    const bool was = cheat.enabled();
    cheat.set_enabled(false);
    // True although nothing runs: a row that is barred at the moment still uses up its key.
    EXPECT_TRUE(kb.run_action({&cheat_row, {-1, -1, -1, -1}}, true));
    Quarn_Game = FIRST_GAME_PART;
    EXPECT_TRUE(kb.run_action({&other_game, {-1, -1, -1, -1}}, true));
    EXPECT_TRUE(runs.empty());
    cheat.set_enabled(true);
    // The parameters 7 and 8 tell these runs from the barred ones above, which would have recorded
    // -1.
    kb.run_action({&cheat_row, {7, -1, -1, -1}}, true);
    Quarn_Game = SECOND_GAME_PART;
    kb.run_action({&other_game, {8, -1, -1, -1}}, true);
    Quarn_Game = FIRST_GAME_PART;
    cheat.set_enabled(was);
    EXPECT_EQ(joined(runs), "CHEATY 7|OTHER 8|");
}

// A key event read by the main loop reaches the binder of the game.
TEST(Keybinder_events, TheMainLoopHandsKeysToTheBinder) {
    runs.clear();
    Keybinder kb;
    kb.parse_buffer("x TEST\n", 7);
    const int two = 2;
    // Takes the place of the TEST binding parsed above, so the run can be seen in runs.
    kb.add_binding('x', 0, &plain, 1, &two);
    Keybinder *was = keybinder;
    // The main loop reaches the binder through this global. It must be set back before kb goes out
    // of scope, or it would point at a dead object.
    keybinder = &kb;
    Scripted_input in;
    set_input_source(&in);
    Input_event ev;
    ev.type = Input_event::key_down;
    ev.key = 'x';
    int quit = 0;
    handle_loop_event(ev, &quit);
    set_input_source(nullptr);
    keybinder = was;
    EXPECT_EQ(joined(runs), "PLAIN 2|");
}

TEST(Keybinder_table, NamesAreUniqueAndUpperCase) {
    std::set<std::string> seen;
    int n = 0;
    // The table has no stored length; a row with an empty name ends it.
    for (; key_actions[n].name[0]; n++) {
        const std::string name = key_actions[n].name;
        EXPECT_TRUE(seen.insert(name).second) << name;
        for (char c : name)
            EXPECT_FALSE(c >= 'a' && c <= 'z') << name;
        EXPECT_NE(key_actions[n].handler, nullptr) << name;
    }
    // A new row changes this count, and it has to go before TEST, which is held to the last place,
    // index 73.
    EXPECT_EQ(n, 74);
    EXPECT_STREQ(key_actions[73].name, "TEST");
}

} // namespace
