// The handheld's devices on a machine that has none, and on plain files
// standing in for them.
#include "handheld/gp2x.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "audio/output_volume.h"
#include "handheld/launcher.h"
#include "support/archive_builder.h"

namespace {

// Runs the handheld code against files in a temporary directory: a test writes raw events or a
// calibration there, opens the device and compares the samples read back. An event is 16 bytes,
// with pressure, x and y as little-endian 16-bit values and zeros after them. Device paths and
// touchscreen state are shared by the whole process, so the fixture redirects and resets them
// around each test. The launcher tests also check what a failed start leaves behind.
Byte_vector event(int pressure, int x, int y) {
    Byte_vector b;
    put_u16le(b, pressure);
    put_u16le(b, x);
    put_u16le(b, y);
    b.resize(16, 0);
    return b;
}

class Handheld : public ::testing::Test {
protected:
    // None of these files exists yet, so a device counts as missing until the test writes its
    // file.
    void SetUp() override {
        saved = handheld_paths();
        handheld_paths().touchscreen = dir.file("touchscreen");
        handheld_paths().calibration = dir.file("pointercal");
        handheld_paths().mixer = dir.file("mixer");
        handheld_paths().mmuhack = dir.file("mmuhack");
        touchscreen_reset();
    }
    // The reset drops a calibration loaded from a file, which would otherwise carry over into the
    // next test.
    void TearDown() override {
        touchscreen_close();
        gp2x_hw_close();
        touchscreen_reset();
        handheld_paths() = saved;
    }
    // The device's bytes: whole events, then `extra` bytes of a cut-off one.
    void events(const std::vector<Byte_vector> &list, size_t extra = 0) {
        Byte_vector all;
        for (const Byte_vector &e : list)
            all.insert(all.end(), e.begin(), e.end());
        all.resize(all.size() + extra, 1);
        write_bytes_file(dir.file("touchscreen"), all);
    }
    Temp_dir dir;
    Handheld_paths saved;
};

TEST(TouchscreenCalibration, BuiltInAndFromFile) {
    Touchscreen_calibration builtin;
    int32_t x = 0, y = 0;
    calibrate_touchscreen(builtin, 3700, 3840, x, y);
    EXPECT_EQ(x, 327); // the caller clamps to 319
    EXPECT_EQ(y, 0);

    Touchscreen_calibration cal;
    ASSERT_TRUE(parse_touchscreen_calibration(" 1 0 0 0 1 0 1\n", cal));
    calibrate_touchscreen(cal, 1234, 567, x, y);
    EXPECT_EQ(x, 1234);
    EXPECT_EQ(y, 567);
    // The numbers are two rows of three and a common divisor: x = (2 * 100 + 0 * 100 + 10) / 2 =
    // 105 and y = (0 * 100 + 3 * 100 - 30) / 2 = 135.
    ASSERT_TRUE(parse_touchscreen_calibration("2 0 10 0 3 -30 2", cal));
    calibrate_touchscreen(cal, 100, 100, x, y);
    EXPECT_EQ(x, 105);
    EXPECT_EQ(y, 135);
}

TEST(TouchscreenCalibration, IncompleteFilesKeepTheCalibration) {
    // In turn: nothing, a missing divisor, a divisor of zero, a word among the numbers, and a
    // number too large for 32 bits. A failed parse must leave the caller's values untouched, not
    // half replaced.
    for (const char *text :
         {"", "1 0 0 0 1 0", "1 0 0 0 1 0 0", "1 0 zero 0 1 0 1", "99999999999 0 0 0 1 0 1"}) {
        Touchscreen_calibration cal;
        EXPECT_FALSE(parse_touchscreen_calibration(text, cal)) << text;
        EXPECT_EQ(cal.a, 6203) << text;
        EXPECT_EQ(cal.s, 65536) << text;
    }
}

TEST_F(Handheld, NoTouchscreenGivesTheNeutralSample) {
    EXPECT_FALSE(touchscreen_open());
    for (int i = 0; i < 2; ++i) {
        // Reading after a failed open still gives a usable sample, never null.
        const Touchscreen_sample *s = touchscreen_read();
        EXPECT_EQ(s->x, 100);
        EXPECT_EQ(s->y, 100);
        EXPECT_EQ(s->pressed, 0);
    }
}

TEST_F(Handheld, SamplesAndTheCalibrationFileReadOnceAfterAPenUp) {
    write_text_file(dir.file("pointercal"), "1 0 0 0 1 0 1");
    // The first event repeats the raw point of the calibration test, so 327 shows the built-in
    // values at work. The pressure of 5 in the third must come out as a plain 1.
    events({event(1, 3700, 3840), event(0, 50, 60), event(5, 70, 80)}, 8);
    ASSERT_TRUE(touchscreen_open());
    const Touchscreen_sample *s = touchscreen_read();
    // Pen down first: the built-in calibration.
    EXPECT_EQ(s->x, 327);
    EXPECT_EQ(s->y, 0);
    EXPECT_EQ(s->pressed, 1);
    s = touchscreen_read();
    EXPECT_EQ(s->x, 50); // pen up: the file is read now
    EXPECT_EQ(s->y, 60);
    EXPECT_EQ(s->pressed, 0);
    // A file written later is not seen.
    write_text_file(dir.file("pointercal"), "2 0 0 0 2 0 1");
    s = touchscreen_read();
    // The doubling file would have given 140 here.
    EXPECT_EQ(s->x, 70);
    EXPECT_EQ(s->pressed, 1);
    // A short read (8 bytes) and then none: the last event stands.
    for (int i = 0; i < 2; ++i) {
        s = touchscreen_read();
        EXPECT_EQ(s->x, 70);
        EXPECT_EQ(s->y, 80);
        EXPECT_EQ(s->pressed, 1);
    }
}

TEST_F(Handheld, VolumeValueAndTheDesktopVolume) {
    // Each percentage is scaled to 80, so 100 becomes 0x50 and 50 becomes 0x28. The first argument
    // goes into the high byte and the second into the low one, as 0 and 100 show.
    EXPECT_EQ(gp2x_volume_value(100, 100), 0x5050);
    EXPECT_EQ(gp2x_volume_value(50, 50), 0x2828);
    EXPECT_EQ(gp2x_volume_value(0, 100), 0x0050);
    // No touchscreen device: the machine's mixer is left alone and the
    // mixer library's volume is set instead.
    write_text_file(dir.file("mixer"), "");
    gp2x_hw_open(1000, 16, 11025, 16, 1, 60, 1);
    gp2x_set_volume(30, 40);
    EXPECT_EQ(mixer_output_volume(), 40);
    gp2x_set_volume(100, 100);
    EXPECT_EQ(mixer_output_volume(), 100);
}

TEST_F(Handheld, MemoryPatch) {
    EXPECT_EQ(patch_mmu(), 1); // no device: reported as failed, nothing run
    // An empty file is enough, as only the presence of the device decides the result here.
    write_text_file(dir.file("mmuhack"), "");
    EXPECT_EQ(patch_mmu(), 0);
}

TEST(Launcher, MissingLauncherLeavesTheProcessAndItsDirectory) {
    char before[4096], after[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    const Launcher_paths saved = launcher_paths();
    launcher_paths().directory = "/";
    launcher_paths().program = "/nonexistent/gp2xmenu";
    EXPECT_FALSE(replace_with_launcher());
    // Restored before the next assertion, which could leave the test early.
    launcher_paths() = saved;
    ASSERT_NE(getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(before, after);
}

TEST(Launcher, EngineFilesAreMarkedCloseOnExec) {
    Temp_dir dir;
    write_text_file(dir.file("f"), "x");
    std::FILE *f = std::fopen(dir.file("f").c_str(), "r");
    ASSERT_NE(f, nullptr);
    const int fd = fileno(f);
    // Clears the flag first, so that finding it set afterwards can only be the work of the call
    // below.
    ASSERT_EQ(fcntl(fd, F_SETFD, 0), 0);
    close_engine_files_on_exec();
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_EQ(fcntl(0, F_GETFD) & FD_CLOEXEC, 0); // the standard ones stay
    std::fclose(f);
}

} // namespace
