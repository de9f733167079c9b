// Screenshots, video-mode steps and gamma steps over a real video window
// under SDL's dummy driver.
#include "mapexport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "cheats/cheat.h"
#include "config/configuration.h"
#include "gamewin.h"
#include "singles.h"
#include "startup.h"
#include "support/archive_builder.h"
#include "ticks.h"
#include "video/imagewin.h"
#include "video/media.h"

namespace {

// Each test works inside its own temporary directory, because screenshots go to the current
// directory under fixed names.
class Screen_tools : public ::testing::Test {
protected:
    void SetUp() override {
        Ticks::use_virtual(1000);
        std::string error;
        ASSERT_TRUE(media_init(error)) << error;
        ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        conf = std::make_unique<Configuration>();
        // The window is made after the global configuration pointer is set and goes before it is
        // cleared, so that the configuration is there for the window's whole life.
        config = conf.get();
        gwin = std::make_unique<Game_window>(320, 200, 1, 0);
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the window goes while the media library is still up, and the
        // global pointer is cleared before its object is freed.
        gwin.reset();
        config = nullptr;
        conf.reset();
        cheat.set_enabled(false);
        // Gamma is static and would otherwise carry over into later tests.
        Image_window8::set_gamma(1.0f, 1.0f, 1.0f);
        // Back to the old directory before dir, a member, is destroyed.
        EXPECT_EQ(chdir(cwd), 0);
        media_quit();
        Ticks::use_real();
    }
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
    // A gap is filled before the end of the row is used: with 0, 1, 3 and 4 present the next
    // picture is number 2, not 5.
    const struct {
        std::vector<int> present;
        int expected;
    } cases[] = {{{}, 0}, {{0, 1, 2, 3, 4}, 5}, {{0, 1, 3, 4}, 2}};
    for (const auto &c : cases) {
        // Emptied for each case, as the pictures of the case before would count as taken numbers.
        for (const std::string &f : dir_entries(dir.path()))
            unlink(dir.file(f).c_str());
        for (int n : c.present)
            write_text_file(dir.file(shot(n)), "keep");
        EXPECT_TRUE(make_screenshot(true));
        const Byte_vector pcx = read_bytes_file(dir.file(shot(c.expected)));
        // A PCX header is 128 bytes long, so anything larger holds picture data as well.
        ASSERT_GT(pcx.size(), 128u);
        EXPECT_EQ(pcx[0], 10); // a PCX picture
        for (int n : c.present)
            EXPECT_EQ(read_bytes_file(dir.file(shot(n))), Byte_vector({'k', 'e', 'e', 'p'})) << n;
    }
}

TEST_F(Screen_tools, AnUnreadableScreenshotIsKeptAndTheNextNumberTaken) {
    write_text_file(dir.file(shot(0)), "keep");
    // With no permissions left, an ordinary user cannot open the file, yet its number has to count
    // as taken. The permissions come back below so that the contents can be compared.
    chmod(dir.file(shot(0)).c_str(), 0);
    EXPECT_TRUE(make_screenshot(true));
    chmod(dir.file(shot(0)).c_str(), 0644);
    EXPECT_EQ(read_bytes_file(dir.file(shot(0))), Byte_vector({'k', 'e', 'e', 'p'}));
    EXPECT_TRUE(file_exists(dir.file(shot(1))));
}

TEST_F(Screen_tools, WithEveryNumberTakenNothingIsWritten) {
    // Three digits allow the numbers 0 to 999. The count of 1000 afterwards shows that no file
    // with a fourth digit was added.
    for (int n = 0; n < 1000; ++n)
        write_text_file(dir.file(shot(n)), "");
    EXPECT_FALSE(make_screenshot(false));
    EXPECT_EQ(dir_entries(dir.path()).size(), 1000u);
}

TEST_F(Screen_tools, VideoModesStepOnlyWithCheatsAndWrapRound) {
    // Mode 8 is the last in the table. Without cheats the step leaves it alone; with them it goes
    // on to 0 and back from 0 to 8.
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
    set_video_mode(9); // outside the table
    EXPECT_EQ(current_video_mode, 8);
}

TEST_F(Screen_tools, GammaStepsKeepEachChannelAndAreWrittenWithFourDigits) {
    Image_window8::set_gamma(1.0f, 1.2f, 0.8f);
    // A step is 0.05 on each channel, so two steps take 1.2 to 1.3 and 0.8 to 0.9 without
    // levelling the channels. One step down then gives 1.05 for red.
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

} // namespace

namespace {

TEST(Map_export, NeedsAGamePartSwitchAndOtherwiseDoesNothingWithoutTheOption) {
    // The options are global, so they are reset before the test and again after it.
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
