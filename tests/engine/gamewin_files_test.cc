/*
 * Checks how the game window saves and restores its state, starts or continues a game, shows the
 * loading picture, sets up a world and makes thumbnails. The fixture points <GAMEDAT> at a
 * temporary directory, so files written by the window can be read back as raw bytes and files
 * planted there are what it loads. State tests either go through write and read or pass handmade
 * bytes to read_state. Path keys, file faults and virtual time outlast a test, so TearDown resets
 * them, while tests that add <STATIC> or <PATCH> clear those keys themselves.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <sstream>

#include "actors/actors.h"
#include "engine/gameclk.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "engine/tqueue.h"
#include "files/atomic_file.h"
#include "files/databuf.h"
#include "files/exceptions.h"
#include "files/utils.h"
#include "map/gamemap.h"
#include "objects/chunks.h"
#include "objects/egg.h"
#include "objects/objlist.h"
#include "shapes/shapes.h"
#include "support/archive_builder.h"
#include "support/world/usecode_recorder.h"
#include "support/world/world_builder.h"
#include "support/world/world_fixture.h"
#include "video/ibuf8.h"

namespace {

enum {
    egg_shape = 275
};

// An initial game of two named files: an identity and a stand-in npc.dat.
void write_initial_game(const Temp_dir &stat) {
    // Each entry is a name padded with zeros to 13 bytes, followed by the contents: "identity"
    // takes 8 bytes and leaves 5 zeros. A name longer than 13 characters would be copied past the
    // end of the buffer.
    auto named = [](const std::string &name, const std::string &bytes) {
        Byte_vector b(13, 0);
        std::copy(name.begin(), name.end(), b.begin());
        b.insert(b.end(), bytes.begin(), bytes.end());
        return b;
    };
    write_flex_file(stat.file("initgame.dat"),
                    {named("identity", "QUARN\x1a"), named("npc.dat", "npcs")});
}

class State_file : public ::testing::Test {
protected:
    void SetUp() override {
        // Starting above zero lets a recorded loading screen tick be told from 0, the value when
        // no screen is up.
        Ticks::use_virtual(500);
        w.shape(egg_shape).shape_class = 7;
        w.build(320, 200);
        gw = w.gwin();
        add_path_key("<GAMEDAT>", dir.path());
    }
    void TearDown() override {
        clear_path_key("<GAMEDAT>");
        // A fault that was armed but not used up would otherwise strike a later test's files.
        clear_file_faults();
        Ticks::use_real();
    }
    // A missing file gives an empty vector, not an error.
    std::vector<unsigned char> file_bytes() {
        std::ifstream in(dir.file("gamewin.dat"), std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
    }
    void put_file(const std::string &name, const std::vector<unsigned char> &bytes) {
        std::ofstream out(dir.file(name), std::ios::binary);
        out.write(reinterpret_cast<const char *>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    // Builds the shortest accepted record, ten bytes: view corner x and y, day, hour and minute,
    // each as two bytes with the low one first. A corner of 3072 becomes 00 0c. Day, hour and
    // minute fill only their low byte, so they must stay below 256.
    static std::vector<unsigned char> state(int tx, int ty, int d, int h, int m) {
        return {static_cast<unsigned char>(tx & 0xff), static_cast<unsigned char>(tx >> 8),
                static_cast<unsigned char>(ty & 0xff), static_cast<unsigned char>(ty >> 8),
                static_cast<unsigned char>(d),         0,
                static_cast<unsigned char>(h),         0,
                static_cast<unsigned char>(m),         0};
    }
    // A map of plain ground to paint, with the fixture's work directory.
    void lay_world() {
        World_builder().write(game.path());
        // The key is set again after the builder has run, so that saves land in dir, where
        // file_bytes looks.
        add_path_key("<GAMEDAT>", dir.path());
        gw->get_map()->init();
        mark_superchunks_read(gw->get_map());
    }
    // Declared ahead of the world, so the directories are removed only after it is gone.
    Temp_dir dir, game;
    World_fixture w;
    Game_window *gw = nullptr;
};

TEST_F(State_file, WriteAndReadBack) {
    gw->set_scroll_corner(1024, 2176);
    gw->get_clock()->set_time(12, 21, 45);
    gw->set_special_light_end(777);
    gw->set_armageddon(true);
    gw->write();
    std::vector<unsigned char> bytes = file_bytes();
    // The 23 bytes are 10 for corner and clock, 4 for the special light, 4 for the music track, 4
    // for the repeat flag and 1 for armageddon. The size must be asserted first because the slice
    // below reaches offset 22.
    ASSERT_EQ(bytes.size(), 23u);
    // No music player: track -1, repeat 0.
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 14, bytes.begin() + 22),
              std::vector<unsigned char>({0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0}));
    // Every value is changed before reading, so a field that read skipped would show up.
    gw->set_scroll_corner(0, 0);
    gw->get_clock()->set_time(0, 6, 0);
    gw->set_special_light_end(0);
    gw->set_armageddon(false);
    gw->read();
    EXPECT_EQ(gw->get_scrolltx(), 1024);
    EXPECT_EQ(gw->get_scrollty(), 2176);
    EXPECT_EQ(gw->get_clock()->get_day(), 12);
    EXPECT_EQ(gw->get_clock()->get_hour(), 21);
    EXPECT_EQ(gw->get_clock()->get_minute(), 45);
    EXPECT_EQ(gw->get_special_light_end(), 777);
    EXPECT_TRUE(gw->get_armageddon());
    EXPECT_EQ(gw->get_saved_music_track(), -1);
    EXPECT_FALSE(gw->get_saved_music_repeat());
    EXPECT_TRUE(gw->get_clock()->in_queue());
}

TEST_F(State_file, ShorterOlderForms) {
    struct Case {
        size_t len;
        bool light, stop, armageddon;
    };
    std::vector<unsigned char> full = state(10, 20, 1, 2, 3);
    // These bytes follow the first ten: light end 5 at offset 10, track 7 at 14, repeat at 18 and
    // armageddon at 22.
    const unsigned char rest[] = {5, 0, 0, 0, 7, 0, 0, 0, 0, 1, 0, 0, 1};
    full.insert(full.end(), std::begin(rest), std::end(rest));
    // The lengths sit on both sides of the field edges. 13 bytes cut the light field short, so it
    // reads as 0; 14 complete it; 21 cut the repeat field short, so the music counts as absent and
    // the stop flag is set; 22 complete the music and 23 add armageddon.
    const Case cases[] = {
        {10, false, false, false}, {13, false, false, false}, {14, true, true, false},
        {21, true, true, false},   {22, true, false, false},  {23, true, false, true},
    };
    for (const auto &c : cases) {
        // Both start with values that no row expects, so a field missing from the record has to be
        // reset and not merely left alone.
        gw->set_armageddon(true);
        gw->set_special_light_end(-5);
        gw->read_state(full.data(), c.len, "gamewin.dat");
        EXPECT_EQ(gw->get_scrolltx(), 10) << c.len;
        EXPECT_EQ(gw->get_clock()->get_minute(), 3) << c.len;
        EXPECT_EQ(gw->get_special_light_end(), c.light ? 5 : 0) << c.len;
        EXPECT_EQ(gw->get_armageddon(), c.armageddon) << c.len;
        // The stop column counts only from 14 bytes up; the shorter rows do not check it.
        if (c.len >= 14) {
            EXPECT_EQ(gw->get_saved_music_stop(), c.stop) << c.len;
        }
        if (c.len >= 22) {
            EXPECT_EQ(gw->get_saved_music_track(), 7);
            EXPECT_TRUE(gw->get_saved_music_repeat()); // 00 01 00 00 counts
        }
    }
    // A last byte of 2 is not armageddon.
    full[22] = 2;
    gw->read_state(full.data(), full.size(), "gamewin.dat");
    EXPECT_FALSE(gw->get_armageddon());
}

TEST_F(State_file, TooShortOrOutOfRange) {
    std::vector<unsigned char> s = state(10, 20, 1, 2, 3);
    // Nine bytes are one short of the smallest record. The same bytes are then refused when they
    // come from a file.
    EXPECT_THROW(gw->read_state(s.data(), 9, "g"), file_read_exception);
    put_file("gamewin.dat", std::vector<unsigned char>(s.begin(), s.begin() + 9));
    EXPECT_THROW(gw->read(), file_read_exception);
    // The clock's fields are brought into range, with a message.
    std::vector<unsigned char> late = state(10, 20, 1, 24, 75);
    testing::internal::CaptureStderr();
    gw->read_state(late.data(), late.size(), "g");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(gw->get_clock()->get_hour(), 23);
    EXPECT_EQ(gw->get_clock()->get_minute(), 59);
    EXPECT_NE(err.find("hour 24"), std::string::npos);
    // A view outside the world changes nothing.
    gw->set_scroll_corner(5, 5);
    std::vector<unsigned char> far = state(3072, 20, 1, 2, 3);
    EXPECT_THROW(gw->read_state(far.data(), far.size(), "g"), quarn_exception);
    EXPECT_EQ(gw->get_scrolltx(), 5);
    // Still 23 from the previous record and not 2 from this one, so the view is checked before the
    // clock is touched.
    EXPECT_EQ(gw->get_clock()->get_hour(), 23);
}

TEST_F(State_file, MissingFileChangesNothing) {
    gw->set_scroll_corner(33, 44);
    // A missing file is no error: the view and the time stay as they were, but the clock is still
    // queued.
    gw->read();
    EXPECT_EQ(gw->get_scrolltx(), 33);
    EXPECT_EQ(gw->get_clock()->get_hour(), 6);
    EXPECT_TRUE(gw->get_clock()->in_queue());
    // Queued once only.
    gw->read();
    EXPECT_EQ(gw->get_clock()->get_queue_count(), 1);
}

TEST_F(State_file, FailedWriteKeepsTheOldFile) {
    gw->set_scroll_corner(1, 2);
    gw->write();
    std::vector<unsigned char> before = file_bytes();
    gw->set_scroll_corner(3, 4);
    // Armed only after the first save has succeeded, so the fault hits the second one.
    fail_file_op(File_op::write, 1);
    EXPECT_THROW(gw->write(), file_write_exception);
    // The old bytes survive in full, so a failed save must not have truncated the file in place.
    EXPECT_EQ(file_bytes(), before);
}

TEST_F(State_file, ContinueNeedsNpcsAndAnIdentity) {
    EXPECT_FALSE(gw->init_gamedat(false)); // no npc.dat
    put_file("npc.dat", {0});
    EXPECT_FALSE(gw->init_gamedat(false)); // npc.dat but no identity
    // This further file does not make up for the missing identity either.
    put_file("j4nbuf.dat", {0});
    EXPECT_FALSE(gw->init_gamedat(false));
}

TEST_F(State_file, NewGameFromTheInitialGameThenContinue) {
    Temp_dir stat;
    add_path_key("<STATIC>", stat.path());
    write_initial_game(stat);
    testing::internal::CaptureStdout();
    // True asks for a new game, which unpacks the entries of initgame.dat into <GAMEDAT>. False,
    // further down, continues from whatever is already there.
    EXPECT_TRUE(gw->init_gamedat(true));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Creating 'gamedat' files."), std::string::npos);
    EXPECT_TRUE(game_path_exists("<GAMEDAT>/npc.dat"));
    EXPECT_TRUE(game_path_exists("<GAMEDAT>/newgame.ver"));
    testing::internal::CaptureStdout();
    EXPECT_TRUE(gw->init_gamedat(false));
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Gamedat identity QUARN"), std::string::npos);
    // Overwrites the unpacked identity, so only the name differs from the continue that has just
    // worked.
    put_file("identity", {'O', 'T', 'H', 'E', 'R', '\n'});
    testing::internal::CaptureStdout();
    EXPECT_FALSE(gw->init_gamedat(false)); // another game's work directory
    // The text is not needed, but the capture has to be ended.
    testing::internal::GetCapturedStdout();
    clear_path_key("<STATIC>");
}

TEST_F(State_file, LoadingScreenShowsOnce) {
    gw->show_loading_screen();
    int tick = gw->get_load_screen_tick();
    EXPECT_NE(tick, 0);
    Ticks::advance(100);
    // A second call while the screen is up leaves the tick alone, even though 100 ms have passed.
    gw->show_loading_screen();
    EXPECT_EQ(gw->get_load_screen_tick(), tick);
    // 100 ms is enough for a step, and the tick moves to the current time. The next step is
    // measured from there.
    gw->animate_loading_screen();
    EXPECT_EQ(gw->get_load_screen_tick(), tick + 100);
    Ticks::advance(75);
    gw->animate_loading_screen(); // 75 ms is not enough
    EXPECT_EQ(gw->get_load_screen_tick(), tick + 100);
}

// Start-up shows the loading picture while the new game unpacks and again
// while it loads: the second showing brings back the first picture.
TEST_F(State_file, LoadingPictureComesBackForItsSecondShowing) {
    Temp_dir stat;
    add_path_key("<STATIC>", stat.path());
    write_initial_game(stat);
    Image_buffer8 *ib = gw->get_win_ib8();
    // Copies the whole window row by row, so that two showings can be compared pixel for pixel.
    auto picture = [ib] {
        std::vector<unsigned char> px;
        for (int y = 0; y < ib->get_height(); ++y)
            for (int x = 0; x < ib->get_width(); ++x)
                px.push_back(ib->get_pixel8(x, y));
        return px;
    };
    testing::internal::CaptureStdout();
    EXPECT_TRUE(gw->init_gamedat(true));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(gw->get_load_screen_tick(), 0); // the unpacking took it down
    const std::vector<unsigned char> first = picture();
    // The set is sorted, so its first and last elements are the lowest and highest colours used.
    const std::set<int> colours(first.begin(), first.end());
    EXPECT_GT(colours.size(), 60u);
    // The first part's colours, or every other game's.
    const bool first_part = *colours.begin() >= 128;
    EXPECT_GE(*colours.begin(), first_part ? 128 : 16);
    EXPECT_LE(*colours.rbegin(), first_part ? 207 : 111);
    // Colour 0 lies outside both ranges, so a match afterwards proves the picture was drawn again
    // and not just left standing.
    ib->fill_all(0);
    gw->show_loading_screen();
    EXPECT_NE(gw->get_load_screen_tick(), 0);
    EXPECT_EQ(picture(), first);
    clear_path_key("<STATIC>");
}

// The noise covers its rectangle with the given colours; its blobs spill
// up to 9 pixels beyond it but never past the clip rectangle, and one seed
// of the C library's generator gives one picture.
TEST_F(State_file, NoiseFillsItsAreaAndKeepsToTheClip) {
    Image_buffer8 *ib = gw->get_win_ib8();
    auto snapshot = [ib] {
        std::vector<unsigned char> px;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                px.push_back(ib->get_pixel8(x, y));
        return px;
    };
    struct Case {
        int x, y, w, h;
        bool clipped;
    };
    // The same seed draws the same noise.
    auto draw = [&](const Case &c) {
        // The background colour 5 lies below the noise colours 16 to 111, so a pixel that is still
        // 5 was not painted.
        ib->fill_all(5);
        if (c.clipped)
            ib->set_clip(80, 50, 50, 40);
        // Seeding again before each drawing is what makes the repeat comparable, since the noise
        // uses up numbers from the shared generator.
        std::srand(11);
        gw->fill_noise(c.w, c.h, c.x, c.y, 16, 111);
        // Lifted again so that the clip does not carry over into the next case.
        ib->clear_clip();
    };
    // The third rectangle runs off the right and bottom edges, with only 20 by 10 of its pixels in
    // the window. The last one repeats the first under a clip that lies wholly inside it.
    for (const Case &c : {Case{60, 40, 100, 80, false}, Case{0, 0, 320, 200, false},
                          Case{300, 190, 40, 30, false}, Case{60, 40, 100, 80, true}}) {
        draw(c);
        const std::vector<unsigned char> first = snapshot();
        std::set<int> colours(first.begin(), first.end());
        EXPECT_GT(colours.size(), 60u); // noise, not a plain fill
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                const int px = first[y * 320 + x];
                const bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
                // For the rectangle at 60, 40 of size 100 by 80 this takes in x from 51 to 168 and
                // y from 31 to 128.
                const bool near =
                    x >= c.x - 9 && x < c.x + c.w + 9 && y >= c.y - 9 && y < c.y + c.h + 9;
                // The clip set in draw covers x from 80 to 129 and y from 50 to 89.
                const bool in_clip = !c.clipped || (x >= 80 && x < 130 && y >= 50 && y < 90);
                // Three zones are told apart: inside the rectangle and clip each pixel must be
                // noise, beyond the margin or the clip it must be background, and in the margin
                // between it may be either.
                if (inside && in_clip) {
                    ASSERT_TRUE(px >= 16 && px <= 111) << x << "," << y;
                } else if (!near || !in_clip) {
                    ASSERT_EQ(px, 5) << x << "," << y;
                } else {
                    ASSERT_TRUE(px == 5 || (px >= 16 && px <= 111)) << x << "," << y;
                }
            }
        draw(c);
        EXPECT_EQ(snapshot(), first);
    }
    EXPECT_TRUE(gw->get_painted());
}

TEST_F(State_file, WriteGameReplacesTheStateFile) {
    lay_world();
    gw->set_scroll_corner(64, 128);
    gw->write_game();
    EXPECT_EQ(file_bytes().size(), 23u);
    // The first byte is the low byte of the corner's x, 64.
    EXPECT_EQ(file_bytes()[0], 64);
    std::vector<unsigned char> before = file_bytes();
    gw->set_scroll_corner(1, 1);
    // The fault comes at the rename, after the first save is in place. write_game has to throw,
    // and the state file must still hold the corner 64, 128.
    fail_file_op(File_op::rename, 1);
    EXPECT_THROW(gw->write_game(), file_write_exception);
    EXPECT_EQ(file_bytes(), before);
}

TEST_F(State_file, WriteGameWritesTheSaveInformation) {
    lay_world();
    gw->write_game();
    EXPECT_TRUE(game_path_exists("<GAMEDAT>/saveinfo.dat"));
}

// The script file's patch goes to the script machine when there is one.
TEST_F(State_file, TheScriptPatchIsHandedOver) {
    Temp_dir patch;
    gw->read_usecode_patch(); // no machine, no patch: nothing
    // Constructing the recorder is enough for the window to find it; nothing here passes it on.
    Usecode_recorder machine;
    gw->read_usecode_patch(); // no patch directory
    add_path_key("<PATCH>", patch.path());
    gw->read_usecode_patch(); // no script file in it
    EXPECT_TRUE(machine.scripts.empty());
    write_bytes_file(patch.file("usecode"), {1, 2, 3});
    gw->read_usecode_patch();
    ASSERT_EQ(machine.scripts.size(), 1u);
    EXPECT_EQ(machine.scripts[0].bytes, (std::vector<unsigned char>{1, 2, 3}));
    // The flag marks the bytes as a patch.
    EXPECT_TRUE(machine.scripts[0].patch);
    clear_path_key("<PATCH>");
}

// Setting a game up hatches the eggs under the avatar as if it had just
// stepped there.
TEST_F(State_file, SetUpHatchesTheEggsUnderTheAvatar) {
    World_builder world;
    // A footpad egg of a sound at tile (3, 3) of chunk (5, 5), where the
    // avatar stands.
    world.set_ireg(0, World_builder::egg(5, 5, 3, 3, egg_shape, 0, 0, 3 | (4 << 4), 100, 0, 0));
    world.write(game.path());
    // This actor only supplies the record for npc.dat. The main actor checked later is the one
    // setup_game makes from that file.
    Main_actor av("Avatar", 721, 0, 1024);
    std::ostringstream npcs;
    {
        StreamDataSource out(&npcs);
        out.write_u16le(1);
        out.write_u16le(0);
        // Tile 5 * 16 + 3 = 83 on both axes, the same spot as the egg at tile 3 of chunk 5.
        const Tile_position at(5 * 16 + 3, 5 * 16 + 3, 0);
        Actor::save_record(&av, &out, &at);
    }
    write_text_file(game.file("gamedat/npc.dat"), npcs.str());
    write_bytes_file(game.file("gamedat/schedule.dat"), {1, 0, 0, 0, 0, 0});
    testing::internal::CaptureStdout();
    gw->setup_game();
    testing::internal::GetCapturedStdout();
    ASSERT_NE(gw->get_main_actor(), nullptr);
    Egg_object *egg = nullptr;
    {
        Object_iterator next(gw->get_map()->get_chunk(5, 5)->get_objects());
        // Keeps the last egg found, which is enough as the world was given only one.
        while (Game_object *obj = next.get_next())
            if (obj->as_egg())
                egg = obj->as_egg();
    }
    ASSERT_NE(egg, nullptr);
    EXPECT_TRUE(egg->is_hatched());
    // Takes down what setup_game built before the fixture's own teardown runs.
    gw->clear_world();
}

TEST_F(State_file, ThumbnailIsOneFrameFromTheCorner) {
    // The pixels run row by row, 96 to a row, so index 95 is the end of the top row.
    std::vector<unsigned char> pixels(96 * 60, 17);
    pixels[95] = 42; // top right
    std::unique_ptr<Shape_file> shape = Game_window::thumbnail_shape(pixels.data());
    ASSERT_EQ(shape->get_num_frames(), 1);
    Shape_frame *f = shape->get_frame(0);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->is_rle());
    // The extents leave out the origin pixel: 0 + 95 + 1 gives the width of 96 and 0 + 59 + 1 the
    // height of 60. With nothing to the left or above, painting at 0, 0 fills the buffer from its
    // corner.
    EXPECT_EQ(f->get_xleft(), 0);
    EXPECT_EQ(f->get_xright(), 95);
    EXPECT_EQ(f->get_yabove(), 0);
    EXPECT_EQ(f->get_ybelow(), 59);
    Image_buffer8 ib(96, 60, true);
    // Cleared to a colour the thumbnail does not use, so the values read below must come from
    // painting.
    ib.fill_all(0);
    f->paint_rle(&ib, 0, 0);
    EXPECT_EQ(ib.get_pixel8(95, 0), 42);
    EXPECT_EQ(ib.get_pixel8(0, 59), 17);
    // Without a display there is no thumbnail.
    mark_superchunks_read(gw->get_map());
    EXPECT_EQ(gw->create_mini_screenshot(), nullptr);
}

TEST_F(State_file, FramesPerSecond) {
    // Zero frames per second gives a fixed delay of 200 instead of a division by zero. For 3 the
    // delay is 1000 / 3, cut to 333.
    gw->set_frame_delay_from_fps(0);
    EXPECT_EQ(gw->get_frame_delay(), 200);
    gw->set_frame_delay_from_fps(3);
    EXPECT_EQ(gw->get_frame_delay(), 333);
}

} // namespace
