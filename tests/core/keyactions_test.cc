// Key actions run through the binder on a small world: the view keys, the
// cheat switches, and the keys whose subsystems are still missing.
#include <gtest/gtest.h>

#include <string>

#include "cheats/cheat.h"
#include "gamemap.h"
#include "gamewin.h"
#include "keys.h"
#include "support/world/world_fixture.h"
#include "ticks.h"
#include "video/input.h"

namespace {

// The cheat settings are global, so the enabled state is saved and put back, and the two modes are
// switched off after each test.
class Key_actions : public ::testing::Test {
protected:
    void SetUp() override {
        Ticks::use_virtual(1000);
        w.build(320, 200);
        gw = w.gwin();
        mark_superchunks_read(gw->get_map());
        was_enabled = cheat.enabled();
    }
    void TearDown() override {
        cheat.set_enabled(was_enabled);
        cheat.set_god_mode(false);
        cheat.set_map_editor(false);
        Ticks::use_real();
    }
    // Parses one binding into a fresh binder and sends it a key press. The key number has to match
    // the key named in the line. A bound key counts as handled even when its action then does
    // nothing, as happens with cheats off.
    void press(const std::string &line, int key, int mod) {
        Keybinder kb;
        kb.parse_line(line);
        Input_event ev;
        ev.type = Input_event::key_down;
        ev.key = key;
        ev.mod = mod;
        EXPECT_TRUE(kb.handle_event(ev));
    }
    World_fixture w;
    Game_window *gw = nullptr;
    bool was_enabled = false;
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
        // Read anew for each case, since the view stays where the previous case left it.
        const int tx = gw->get_scrolltx(), ty = gw->get_scrollty();
        cheat.set_enabled(false);
        press(c.line, c.key, mod_alt);
        EXPECT_EQ(gw->get_scrolltx(), tx);
        cheat.set_enabled(true);
        press(c.line, c.key, mod_alt);
        // Adding the world's width before the modulo keeps the sum from going negative: 0 - 16 +
        // 3072 = 3056.
        EXPECT_EQ(gw->get_scrolltx(), (tx + c.dx + c_num_tiles) % c_num_tiles);
        EXPECT_EQ(gw->get_scrollty(), (ty + c.dy + c_num_tiles) % c_num_tiles);
    }
}

TEST_F(Key_actions, CheatSwitchesFlip) {
    cheat.set_enabled(true);
    press("CTRL-g TOGGLE_GOD_MODE", 'g', mod_ctrl);
    EXPECT_TRUE(cheat.in_god_mode());
    // The same key has to undo its own effect, so the second press starts from the state the first
    // one left.
    press("CTRL-g TOGGLE_GOD_MODE", 'g', mod_ctrl);
    EXPECT_FALSE(cheat.in_god_mode());
    press("CTRL-m TOGGLE_MAP_EDITOR", 'm', mod_ctrl);
    EXPECT_TRUE(cheat.in_map_editor());
}

TEST_F(Key_actions, MissingSubsystemsAreNamedNotFaked) {
    // The notice goes to stderr, and press() still expects the key to be handled.
    testing::internal::CaptureStderr();
    press("F1 GAME_MENU", 282, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Key action GAME_MENU is not available yet\n");
}

} // namespace
