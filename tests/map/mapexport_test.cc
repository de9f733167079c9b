// Screenshots, video-mode steps and gamma steps over a real video window
// under SDL's dummy driver.
#include "map/mapexport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cheats/cheat.h"
#include "config/configuration.h"
#include "effects/effects.h"
#include "engine/gamewin.h"
#include "engine/modal_loops.h"
#include "engine/singles.h"
#include "engine/startup.h"
#include "engine/ticks.h"
#include "files/utils.h"
#include "input/keys.h"
#include "map/gamemap.h"
#include "shapes/shapeman.h"
#include "support/archive_builder.h"
#include "support/path_keys.h"
#include "support/world/demo_world.h"
#include "video/ibuf8.h"
#include "video/imagewin.h"
#include "video/input.h"
#include "video/media.h"
#include "video/palette.h"

namespace {

// Gives each test a game window and configuration of its own, with a temporary directory as the
// working directory. Configuration, cheats, gamma and the clock are global, so TearDown puts them
// back for the tests that follow.
class Screen_tools : public ::testing::Test {
protected:
    void SetUp() override {
        Ticks::use_virtual(1000);
        std::string error;
        ASSERT_TRUE(media_init(error)) << error;
        // The old directory has to be saved before the change, because screenshots are written
        // under relative names and TearDown must find its way back.
        ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        conf = std::make_unique<Configuration>();
        config = conf.get();
        gwin = std::make_unique<Game_window>(320, 200, 1, 0);
    }
    void TearDown() override {
        // The window goes first, while the configuration and the media layer it was made with
        // still exist. The global config pointer is cleared before its object is freed, so it is
        // not left dangling.
        gwin.reset();
        config = nullptr;
        conf.reset();
        cheat.set_enabled(false);
        Image_window8::set_gamma(1.0f, 1.0f, 1.0f);
        EXPECT_EQ(chdir(cwd), 0);
        media_quit();
        Ticks::use_real();
    }
    // Gives the file name for screenshot n, such as quarn007.pcx for 7. Numbers up to 999 keep the
    // name at twelve characters, which fits the buffer.
    static std::string shot(int n) {
        char name[16];
        std::snprintf(name, sizeof(name), "quarn%03d.pcx", n);
        return name;
    }

    char cwd[4096];
    Temp_dir dir;
    std::unique_ptr<Configuration> conf;
    std::unique_ptr<Game_window> gwin;
};

TEST_F(Screen_tools, ScreenshotsTakeTheFirstFreeNumberAndNeverWriteOverAFile) {
    // An empty directory gives 0, a full run from 0 to 4 gives 5, and a gap at 2 is filled before
    // going past 4.
    const struct {
        std::vector<int> present;
        int expected;
    } cases[] = {{{}, 0}, {{0, 1, 2, 3, 4}, 5}, {{0, 1, 3, 4}, 2}};
    for (const auto &c : cases) {
        // Files left by the previous case would count as taken and shift the expected number.
        for (const std::string &f : dir_entries(dir.path()))
            unlink(dir.file(f).c_str());
        for (int n : c.present)
            write_text_file(dir.file(shot(n)), "keep");
        EXPECT_TRUE(make_screenshot(true));
        const Byte_vector pcx = read_bytes_file(dir.file(shot(c.expected)));
        // A PCX header is 128 bytes long, so anything above that means picture data follows.
        ASSERT_GT(pcx.size(), 128u);
        EXPECT_EQ(pcx[0], 10); // a PCX picture
        for (int n : c.present)
            EXPECT_EQ(read_bytes_file(dir.file(shot(n))), Byte_vector({'k', 'e', 'e', 'p'})) << n;
    }
}

TEST_F(Screen_tools, AnUnreadableScreenshotIsKeptAndTheNextNumberTaken) {
    write_text_file(dir.file(shot(0)), "keep");
    // With no permissions the file may fail to open for reading, which must not be mistaken for a
    // free number.
    chmod(dir.file(shot(0)).c_str(), 0);
    EXPECT_TRUE(make_screenshot(true));
    // The test itself needs to read the file again.
    chmod(dir.file(shot(0)).c_str(), 0644);
    EXPECT_EQ(read_bytes_file(dir.file(shot(0))), Byte_vector({'k', 'e', 'e', 'p'}));
    EXPECT_TRUE(file_exists(dir.file(shot(1))));
}

TEST_F(Screen_tools, WithEveryNumberTakenNothingIsWritten) {
    // Numbers 000 to 999 are all used, and even an empty file counts as taken. The count of
    // exactly 1000 afterwards shows that no further name was invented.
    for (int n = 0; n < 1000; ++n)
        write_text_file(dir.file(shot(n)), "");
    EXPECT_FALSE(make_screenshot(false));
    EXPECT_EQ(dir_entries(dir.path()).size(), 1000u);
}

TEST_F(Screen_tools, VideoModesStepOnlyWithCheatsAndWrapRound) {
    // Mode 8 is the last of the table, so one step forward must wrap to 0 once cheats are on. The
    // first step, with cheats off, leaves it alone.
    current_video_mode = 8;
    next_video_mode();
    EXPECT_EQ(current_video_mode, 8);
    cheat.set_enabled(true);
    next_video_mode();
    EXPECT_EQ(current_video_mode, 0);
    EXPECT_EQ(gwin->get_win()->get_width(), 320);
    EXPECT_EQ(gwin->get_win()->get_height(), 200);
    previous_video_mode();
    EXPECT_EQ(current_video_mode, 8);
    EXPECT_EQ(gwin->get_win()->get_width(), 800);
    // A number out of range is ignored and does not wrap: the mode stays 8.
    set_video_mode(9); // outside the table
    EXPECT_EQ(current_video_mode, 8);
}

TEST_F(Screen_tools, GammaStepsKeepEachChannelAndAreWrittenWithFourDigits) {
    // Three different values show that a step adds to each channel separately. One step is 0.05,
    // so two steps take 1.0, 1.2 and 0.8 to 1.1, 1.3 and 0.9.
    Image_window8::set_gamma(1.0f, 1.2f, 0.8f);
    step_gamma(true);
    step_gamma(true);
    std::string r, g, b;
    config->value("config/video/gamma/red", r, "");
    config->value("config/video/gamma/green", g, "");
    config->value("config/video/gamma/blue", b, "");
    EXPECT_EQ(r, "1.1000");
    EXPECT_EQ(g, "1.3000");
    EXPECT_EQ(b, "0.9000");
    step_gamma(false);
    config->value("config/video/gamma/red", r, "");
    EXPECT_EQ(r, "1.0500");
}

// The brightness, screenshot and resolution keys run the steps above;
// a gamma step shows at once, the palette being sent again.
TEST_F(Screen_tools, TheScreenKeysStepGammaScreenshotAndVideoMode) {
    // Binds one key through a fresh Keybinder, so no other binding can answer, and sends it a
    // key-down event that must be handled.
    auto press = [](const char *line, int key, int mod) {
        Keybinder kb;
        kb.parse_line(line);
        Input_event ev;
        ev.type = Input_event::key_down;
        ev.key = key;
        ev.mod = mod;
        EXPECT_TRUE(kb.handle_event(ev)) << line;
    };
    Game_palette *pal = gwin->get_pal();
    // A mid grey leaves room for the colour to become both brighter and darker.
    pal->set_color(5, 32, 32, 32);
    pal->apply(false);
    // Colours take three bytes each, so index 15 is the first component of colour 5.
    const unsigned char before = gwin->get_win()->get_colours()[15];
    press("+ BRIGHTER", '+', 0);
    const unsigned char brighter = gwin->get_win()->get_colours()[15];
    EXPECT_GT(brighter, before);
    std::string r;
    config->value("config/video/gamma/red", r, "");
    EXPECT_EQ(r, "1.0500");
    press("- DARKER", '-', 0);
    EXPECT_LT(gwin->get_win()->get_colours()[15], brighter);
    config->value("config/video/gamma/red", r, "");
    EXPECT_EQ(r, "1.0000");

    press("ALT-s SCREENSHOT", 's', mod_lalt);
    EXPECT_TRUE(file_exists(dir.file(shot(0))));

    cheat.set_enabled(true);
    current_video_mode = 0;
    press("ALT-+ RESOLUTION_INCREASE", '+', mod_lalt);
    EXPECT_EQ(current_video_mode, 1);
    press("ALT-- RESOLUTION_DECREASE", '-', mod_lalt);
    // Two steps down from mode 1 pass through 0 and wrap to 8.
    press("ALT-- RESOLUTION_DECREASE", '-', mod_lalt);
    EXPECT_EQ(current_video_mode, 8);
}

// While a click is awaited, Alt-Ctrl-s takes a screenshot without a word
// and the wait goes on to the click.
TEST_F(Screen_tools, AScreenshotWhileAClickIsAwaited) {
    Scripted_input in;
    set_input_source(&in);
    // The script holds the screenshot key first and the click second, so the wait can succeed only
    // by carrying on after the screenshot.
    Input_event ev;
    ev.type = Input_event::key_down;
    ev.key = 's';
    ev.mod = mod_lalt | mod_lctrl;
    in.events.push_back(ev);
    ev = Input_event();
    ev.type = Input_event::button_up;
    ev.button = 1;
    ev.x = 30;
    ev.y = 40;
    in.events.push_back(ev);
    int x = 0, y = 0;
    EXPECT_TRUE(wait_for_click(x, y, 1000));
    // The source is a local object, so the global pointer must be dropped before the test returns.
    set_input_source(nullptr);
    EXPECT_EQ(x, 30);
    EXPECT_TRUE(file_exists(dir.file(shot(0))));
    EXPECT_EQ(gwin->get_effects()->get_texts(), nullptr);
}

} // namespace

namespace {

TEST(Map_export, NeedsAGamePartSwitchAndOtherwiseDoesNothingWithoutTheOption) {
    // The switches are global, so they are reset before the test to get the defaults and after it
    // so that the level set here does not leak.
    reset_command_line_state();
    EXPECT_EQ(export_world_map(), 0); // no --buildmap
    buildmap_level = 2;
    testing::internal::CaptureStderr();
    EXPECT_EQ(export_world_map(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "You have to specify --tq or --qm when using --buildmap\n");
    reset_command_line_state();
}

} // namespace

namespace {

// The pixels of an 8-bit PCX picture.
std::vector<unsigned char> decode_pcx(const Byte_vector &pcx, int &w, int &h) {
    // Width and height come from inclusive corner coordinates stored low byte first: a right edge
    // of 0xff 0x07 is 2047, and with a left edge of 0 the width is 2047 - 0 + 1 = 2048.
    w = (pcx[8] | (pcx[9] << 8)) - (pcx[4] | (pcx[5] << 8)) + 1;
    h = (pcx[10] | (pcx[11] << 8)) - (pcx[6] | (pcx[7] << 8)) + 1;
    // Bytes per stored line, which can exceed the width when lines are padded.
    const int line = pcx[66] | (pcx[67] << 8);
    std::vector<unsigned char> px(static_cast<size_t>(w) * h);
    size_t at = 128;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < line;) {
            int count = 1;
            // The checked access throws on a file that ends too early, where plain indexing would
            // read past the data.
            unsigned char v = pcx.at(at++);
            // Two set top bits mark a run, with its length in the low six bits and its colour in
            // the next byte: 0xc5 0x20 is five pixels of colour 0x20. Other bytes are a single
            // pixel.
            if ((v & 0xc0) == 0xc0) {
                count = v & 0x3f;
                v = pcx.at(at++);
            }
            // Padding beyond the width is counted but not stored. A run is taken to end with its
            // line; what goes past the line is not carried into the next row.
            for (; count > 0; --count, ++x)
                if (x < w)
                    px[static_cast<size_t>(y) * w + x] = v;
        }
    return px;
}

// Runs the whole engine as the map export would be started from the command line. The pictures
// land in the temporary directory because it is the working directory during the run.
class Map_export_run : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        make_dir(dir.file("gamedat"));
        // The game data comes from the demo directory, while gamedat points into the temporary
        // directory, which keeps each run's game state apart.
        write_text_file(dir.file("quarn.cfg"),
                        "<config><disk><data_path>" + std::string(QUARN_BUILD_DATA_DIR) +
                            "</data_path><game><tarquel><path>" + QUARN_DEMO_DIR +
                            "</path><gamedat_path>" + dir.file("gamedat") +
                            "</gamedat_path></tarquel></game></disk></config>\n");
    }
    void TearDown() override {
        reset_command_line_state();
        EXPECT_EQ(chdir(cwd), 0);
    }
    // Performs one export and returns the engine's exit status, with its error output in err.
    int run(std::string &err) {
        // The reset has to come before the switches are set, or it would wipe them.
        reset_command_line_state();
        play_first_part = true;
        buildmap_level = 0;
        config_file_name = dir.file("quarn.cfg");
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int status = run_engine("quarn");
        // The text is not needed, but the capture must be ended for later output to appear again.
        testing::internal::GetCapturedStdout();
        err = testing::internal::GetCapturedStderr();
        return status;
    }
    Kept_path_keys kept_keys;
    char cwd[4096];
    Temp_dir dir;
};

TEST_F(Map_export_run, WritesEveryPictureAsTheWorldPaintsThatArea) {
    std::string err;
    ASSERT_EQ(run(err), 0) << err;
    // The 12 * 12 pictures are named by two hexadecimal digits, x and then y: x = 11, y = 10 gives
    // j4mapba.pcx.
    for (int x = 0; x < 12; ++x)
        for (int y = 0; y < 12; ++y) {
            char name[16];
            std::snprintf(name, sizeof(name), "j4map%x%x.pcx", x, y);
            ASSERT_TRUE(file_exists(dir.file(name))) << name;
        }
    // The picture with the island's north-west part, against a paint of the
    // same tiles by the game window.
    int w = 0, h = 0;
    const std::vector<unsigned char> picture =
        decode_pcx(read_bytes_file(dir.file("j4map19.pcx")), w, h);
    ASSERT_EQ(w, 2048);
    ASSERT_EQ(h, 2048);
    Ticks::use_virtual(1000);
    // The repaint below loads the world without run_engine, so it needs the paths set by hand to
    // the same data the export used.
    add_path_key("<STATIC>", std::string(QUARN_DEMO_DIR) + "/static");
    add_path_key("<GAMEDAT>", dir.file("gamedat"));
    clear_path_key("<PATCH>");
    {
        // The shapes must be loaded before the window paints. The block ends the lives of both
        // objects, window first, before the path keys are cleared.
        Shape_manager sman;
        sman.get_shapes().init();
        sman.get_shapes().read_shape_data(true, false);
        Game_window gwin(2048, 2048);
        gwin.get_map()->init();
        // Picture 19 has x = 1 and y = 9, so its first tile is (256, 2304). It spans 256 tiles at
        // 8 pixels each, which gives the 2048 pixels.
        gwin.paint_map_at_tile(0, 0, 2048, 2048, 256, 9 * 256, 16);
        Image_buffer8 *ib = gwin.get_win_ib8();
        // Differences are counted over some four million pixels and checked once, which avoids a
        // message for each bad pixel. The leaf-coloured count guards against two pictures that
        // agree because both lack the scenery.
        int differ = 0, trees = 0;
        for (int y = 0; y < 2048; ++y)
            for (int x = 0; x < 2048; ++x) {
                const unsigned char p = ib->get_pixel8(x, y);
                differ += p != picture[static_cast<size_t>(y) * 2048 + x];
                trees += p == Demo_world::ramp(Demo_world::hue_leaf, 6);
            }
        EXPECT_EQ(differ, 0);
        EXPECT_GT(trees, 1000); // the woods are there, not only ground
    }
    clear_path_key("<STATIC>");
    clear_path_key("<GAMEDAT>");
    Ticks::use_real();
}

TEST_F(Map_export_run, APictureThatCannotBeWrittenIsNamedAndEndsTheRunWithAnError) {
    // A directory under the picture's name makes creating the file fail, whatever permissions the
    // user has.
    make_dir(dir.file("j4map00.pcx")); // in the way of the first picture
    std::string err;
    EXPECT_EQ(run(err), 2);
    EXPECT_NE(err.find("Could not write j4map00.pcx: "), std::string::npos) << err;
    // The missing second picture shows that the export stopped at the failure and did not go on to
    // the rest.
    EXPECT_FALSE(file_exists(dir.file("j4map01.pcx")));
}

} // namespace
