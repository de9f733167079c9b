#include "video/palette.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/ticks.h"
#include "files/exceptions.h"
#include "files/flex.h"
#include "files/j4file.h"
#include "files/utils.h"
#include "support/archive_builder.h"
#include "video/imagewin.h"
#include "video/video_fakes.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Pal = std::array<unsigned char, 768>;

// Palette number n: colour i has components (i + n) % 64, (2i + n) % 64, n.
Bytes numbered_palette(int n) {
    // The blue component alone tells palettes 0 to 63 apart, so a test can recognise which entry
    // was loaded. The remainder by 64 keeps each component within the default maximum of 63.
    Bytes p(768);
    for (int i = 0; i < 256; i++) {
        p[3 * i] = static_cast<unsigned char>((i + n) % 64);
        p[3 * i + 1] = static_cast<unsigned char>((2 * i + n) % 64);
        p[3 * i + 2] = static_cast<unsigned char>(n % 64);
    }
    return p;
}

// Arrays compare with ==, which raw pointers would not do by content. The source must have at
// least 768 readable bytes.
Pal as_pal(const unsigned char *p) {
    Pal out;
    std::copy(p, p + 768, out.begin());
    return out;
}
Pal as_pal(const Bytes &b) {
    return as_pal(b.data());
}

// The number of entries is fixed when the writer is made, and end_object marks the end of each
// one. An empty entry is thus written as an end with no bytes before it.
void write_flex(const std::string &path, const std::vector<Bytes> &entries) {
    std::ofstream out(path, std::ios::binary);
    Flex_writer writer(out, "palettes", static_cast<int>(entries.size()));
    for (const Bytes &e : entries) {
        out.write(reinterpret_cast<const char *>(e.data()), static_cast<std::streamsize>(e.size()));
        writer.end_object();
    }
    ASSERT_TRUE(writer.close());
}

// What the window was asked to show, in order.
struct Event {
    Pal colours;
    int maxval;
    int brightness;
    uint32_t time;
};
// Null means no recording. It is global because the window has no other link to the fixture that
// owns the log.
std::vector<Event> *events = nullptr;

class Recording_window : public Image_window8 {
public:
    Recording_window() : Image_window8(160, 128) {}
    void set_palette(const unsigned char *rgbs, int maxval, int brightness) override {
        // Logged before the call is passed on, so the time is when the palette was sent, not when
        // the upload finished. The bytes are copied, since the caller may reuse its array for the
        // next step.
        if (events)
            events->push_back({as_pal(rgbs), maxval, brightness, Ticks::now()});
        Image_window8::set_palette(rgbs, maxval, brightness);
    }
};

class PaletteTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Time moves only when the code waits or a test advances it, which makes exact comparisons
        // of ticks possible.
        Ticks::use_virtual(5000);
        static_dir = dir + "/static";
        patch_dir = dir + "/patch";
        ASSERT_EQ(mkdir(static_dir.c_str(), 0755), 0);
        ASSERT_EQ(mkdir(patch_dir.c_str(), 0755), 0);
        add_path_key("<STATIC>", static_dir.c_str());
        std::vector<Bytes> pals;
        // Ten entries cover the numbers used with this archive, including palette 8, which flash
        // needs.
        for (int n = 0; n < 10; n++)
            pals.push_back(numbered_palette(n));
        write_flex(static_dir + "/palettes.flx", pals);
        // The file manager is shared between tests, and each test has its own directory, so it
        // starts afresh here.
        J4FileManager::get_ptr()->reset();
        window.reset(new Recording_window);
        // The palette keeps using this window, so the window is made first and, in TearDown,
        // destroyed last.
        pal.reset(new Game_palette(window.get()));
        // Set last, so nothing sent during construction ends up in the log.
        events = &log;
    }
    void TearDown() override {
        // Recording stops before anything is destroyed. A later test never writes into this
        // fixture's log.
        events = nullptr;
        pal.reset();
        window.reset();
        Ticks::use_real();
        J4FileManager::get_ptr()->reset();
        clear_path_key("<PATCH>");
    }
    // Not part of SetUp, because most tests rely on there being no patch directory.
    void use_patch() { add_path_key("<PATCH>", patch_dir.c_str()); }

    const std::vector<Event> &palettes_sent() const { return log; }
    int shows() const { return static_cast<int>(video.updates.size()); }
    void clear_log() {
        log.clear();
        video.updates.clear();
    }

    Fake_video_system video;
    Temp_dir tmp;
    const std::string dir = tmp.path();
    std::string static_dir, patch_dir;
    std::unique_ptr<Recording_window> window;
    std::unique_ptr<Game_palette> pal;
    std::vector<Event> log;
};

TEST_F(PaletteTest, StartsEmpty) {
    EXPECT_EQ(pal->get_brightness(), 100);
    EXPECT_EQ(pal->get_max_val(), 63);
    // -1 stands for no palette chosen yet.
    EXPECT_EQ(pal->get_palette_index(), -1);
    EXPECT_FALSE(pal->is_faded_out());
    EXPECT_TRUE(pal->get_fades_enabled());
    EXPECT_EQ(as_pal(pal->get_pal1()), Pal{});
}

TEST_F(PaletteTest, LoadSingleAndDoublePalettes) {
    Bytes dbl(1536);
    for (size_t k = 0; k < dbl.size(); k++)
        dbl[k] = static_cast<unsigned char>(k % 60);
    // A double entry interleaves two palettes. Even bytes go to the first and odd ones to the
    // second, so 10 and 30 belong to one and 20 and 40 to the other. Byte 1535 is the last of the
    // second.
    dbl[0] = 10, dbl[1] = 20, dbl[2] = 30, dbl[3] = 40;
    // Longer entries use their first 1536 bytes.
    Bytes longer = dbl;
    // The extra 464 bytes are 63, a value the first 1536 never reach, so any use of them would
    // show.
    longer.resize(2000, 63);
    write_flex(static_dir + "/pals.flx", {numbered_palette(3), dbl, longer});

    pal->load("<STATIC>/pals.flx", 1);
    EXPECT_EQ(pal->get_pal1()[0], 10);
    EXPECT_EQ(pal->get_pal1()[1], 30);
    EXPECT_EQ(pal->get_pal2()[0], 20);
    EXPECT_EQ(pal->get_pal2()[1], 40);
    EXPECT_EQ(pal->get_pal2()[767], dbl[1535]);
    pal->load("<STATIC>/pals.flx", 2);
    EXPECT_EQ(pal->get_pal1()[0], 10);
    EXPECT_EQ(pal->get_pal2()[767], dbl[1535]);

    // A single entry must also clear the second palette. Otherwise a fade out would end in the one
    // left over from the double entry instead of black.
    pal->load("<STATIC>/pals.flx", 0);
    EXPECT_EQ(as_pal(pal->get_pal1()), as_pal(numbered_palette(3)));
    EXPECT_EQ(as_pal(pal->get_pal2()), Pal{});
    // Loading shows nothing and picks no number.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(pal->get_palette_index(), -1);
}

TEST_F(PaletteTest, LoadRemapsColours) {
    Bytes remap(256);
    for (int i = 0; i < 256; i++)
        remap[i] = static_cast<unsigned char>(255 - i);
    // Colour i of the result is the loaded colour remap[i], so colour 0 gets loaded colour 5. Two
    // entries may name the same source, which means the copy cannot be made in place by swapping.
    remap[0] = 5, remap[1] = 5, remap[2] = 7;
    const Bytes short_remap{9, 8};
    write_flex(static_dir + "/xforms.flx", {remap, short_remap});
    const Bytes loaded = numbered_palette(4);
    auto colour = [&](int i) { return Bytes(loaded.begin() + 3 * i, loaded.begin() + 3 * i + 3); };
    auto got = [&](int i) { return Bytes(pal->get_pal1() + 3 * i, pal->get_pal1() + 3 * i + 3); };

    pal->load("<STATIC>/palettes.flx", 4, "<STATIC>/xforms.flx", 0);
    EXPECT_EQ(got(0), colour(5));
    EXPECT_EQ(got(1), colour(5));
    EXPECT_EQ(got(2), colour(7));
    EXPECT_EQ(got(200), colour(55));
    EXPECT_EQ(as_pal(pal->get_pal2()), Pal{});

    // A short table remaps what it covers and leaves the rest in place.
    pal->load("<STATIC>/palettes.flx", 4, "<STATIC>/xforms.flx", 1);
    // The palette is loaded anew before remapping. Colour 2 is therefore the loaded one, not the
    // result of the previous table.
    EXPECT_EQ(got(0), colour(9));
    EXPECT_EQ(got(1), colour(8));
    EXPECT_EQ(got(2), colour(2));
    EXPECT_EQ(got(255), colour(255));

    // A negative remap index means none.
    pal->load("<STATIC>/palettes.flx", 4, "<STATIC>/xforms.flx", -1);
    EXPECT_EQ(as_pal(pal->get_pal1()), as_pal(loaded));
}

TEST_F(PaletteTest, LoadRefusesOddLengths) {
    // Valid lengths are exactly 768, or 1536 and more. These values sit just beside both limits,
    // along with an empty entry.
    write_flex(static_dir + "/odd.flx",
               {Bytes(), Bytes(100, 1), Bytes(767, 1), Bytes(769, 1), Bytes(1535, 1)});
    pal->load("<STATIC>/palettes.flx", 2);
    const Pal before = as_pal(pal->get_pal1());
    for (int index = 0; index < 5; index++) {
        SCOPED_TRACE(index);
        EXPECT_THROW(pal->load("<STATIC>/odd.flx", index), quarn_exception);
        // The length is checked before anything is copied, so a refused entry leaves the old
        // palette in place.
        EXPECT_EQ(as_pal(pal->get_pal1()), before);
    }
    // A missing entry or file is the archive's error.
    EXPECT_THROW(pal->load("<STATIC>/odd.flx", 5), quarn_exception);
    EXPECT_THROW(pal->load("<STATIC>/missing.flx", 0), quarn_exception);
}

TEST_F(PaletteTest, PatchOverridesStatic) {
    // A patch entry is used only if the key, the file and a non-empty entry are all there. Failing
    // any of these, the static entry is used without an error. Palettes 40 and 41 occur only in
    // patches, so the source is easy to tell.
    struct Case {
        const char *name;
        bool key;
        std::vector<Bytes> patch; // empty: no patch file
        int expect;               // palette number seen for entry 1
    } cases[] = {
        {"patch entry wins", true, {numbered_palette(40), numbered_palette(41)}, 41},
        {"patch without the entry", true, {numbered_palette(40)}, 1},
        {"empty patch entry", true, {numbered_palette(40), Bytes()}, 1},
        {"no patch file", true, {}, 1},
        {"no patch key", false, {numbered_palette(40), numbered_palette(41)}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears away the previous row's file, which would otherwise turn "no patch file" into a
        // patched case.
        std::remove((patch_dir + "/palettes.flx").c_str());
        if (!c.patch.empty())
            write_flex(patch_dir + "/palettes.flx", c.patch);
        clear_path_key("<PATCH>");
        if (c.key)
            use_patch();
        // The files and the key have just changed under the same names, so the manager must not go
        // on using what it had open.
        J4FileManager::get_ptr()->reset();
        pal->load("<STATIC>/palettes.flx", 1);
        EXPECT_EQ(as_pal(pal->get_pal1()), as_pal(numbered_palette(c.expect)));
    }
}

TEST_F(PaletteTest, SelectLoadsAndApplies) {
    // -1 keeps the current value of either argument. With no palette chosen yet there is nothing
    // to send.
    pal->select(-1, -1, true);
    EXPECT_TRUE(log.empty());

    pal->select(3, -1, true);
    ASSERT_EQ(palettes_sent().size(), 1u);
    EXPECT_EQ(palettes_sent()[0].colours, as_pal(numbered_palette(3)));
    EXPECT_EQ(palettes_sent()[0].maxval, 63);
    EXPECT_EQ(palettes_sent()[0].brightness, 100);
    EXPECT_EQ(shows(), 1);

    // The same choice again does nothing; a new brightness reloads.
    pal->select(3, 100, true);
    // 100 is the brightness already in force, so giving it openly counts as no change.
    EXPECT_EQ(palettes_sent().size(), 1u);
    // The last argument only decides about showing the picture. The palette is sent either way,
    // which is why the number of shows stays at 1.
    pal->select(3, 80, false);
    ASSERT_EQ(palettes_sent().size(), 2u);
    EXPECT_EQ(palettes_sent()[1].brightness, 80);
    EXPECT_EQ(shows(), 1);
    EXPECT_EQ(pal->get_palette_index(), 3);
}

TEST_F(PaletteTest, SelectWhileFadedOutWaitsForTheFadeIn) {
    pal->select(2, -1, false);
    // The second argument is the direction, 0 for out and 1 for in. The -1 keeps the palette
    // chosen before.
    pal->fade(1, 0, -1);
    EXPECT_TRUE(pal->is_faded_out());
    clear_log();
    // While faded out, the choice is only remembered. Sending it would light up a screen that is
    // meant to be dark.
    pal->select(5, -1, true);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(pal->get_palette_index(), 5);
    pal->fade(4, 1, -1);
    EXPECT_FALSE(pal->is_faded_out());
    ASSERT_FALSE(palettes_sent().empty());
    EXPECT_EQ(palettes_sent().back().colours, as_pal(numbered_palette(5)));
}

TEST_F(PaletteTest, FadeOutOneStepSendsBothEnds) {
    pal->load("<STATIC>/palettes.flx", 6);
    pal->fade_out(1);
    const auto sent = palettes_sent();
    // A fade of n steps sends n + 1 palettes, as both the start and the end are included.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].colours, as_pal(numbered_palette(6)));
    EXPECT_EQ(sent[1].colours, Pal{});
}

TEST_F(PaletteTest, FadeInStepsAndPace) {
    pal->load("<STATIC>/palettes.flx", 9);
    const Pal target = as_pal(numbered_palette(9));
    const uint32_t start = Ticks::now();
    pal->fade_in(20);
    const auto sent = palettes_sent();
    ASSERT_EQ(sent.size(), 21u);
    EXPECT_EQ(sent[0].colours, Pal{});
    Pal half;
    // Step 10 of 20 is half the target, truncated: a component of 63 gives 31.
    for (int k = 0; k < 768; k++)
        half[k] = static_cast<unsigned char>(target[k] / 2);
    EXPECT_EQ(sent[10].colours, half);
    EXPECT_EQ(sent[20].colours, target);
    // One step every 20 ms, each on time and so shown.
    for (size_t i = 0; i < sent.size(); i++)
        EXPECT_EQ(sent[i].time, start + 20 * i);
    EXPECT_EQ(shows(), 21);
    // The fade also waits after its last palette, so 21 palettes take 21 periods of 20 ms and not
    // 20.
    EXPECT_EQ(Ticks::now(), start + 21 * 20);
}

TEST_F(PaletteTest, FadeOutToASecondPalette) {
    Bytes dbl(1536);
    for (int k = 0; k < 768; k++) {
        // The first palette is 60 everywhere and the second 20. Over four steps each one changes
        // the value by -40 / 4 = -10. With the second palette empty the same fade would end in
        // black.
        dbl[2 * k] = 60;
        dbl[2 * k + 1] = 20;
    }
    write_flex(static_dir + "/double.flx", {dbl});
    pal->load("<STATIC>/double.flx", 0);
    pal->fade_out(4);
    const auto sent = palettes_sent();
    ASSERT_EQ(sent.size(), 5u);
    const int expect[] = {60, 50, 40, 30, 20};
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(sent[i].colours[0], expect[i]) << "step " << i;
}

TEST_F(PaletteTest, LateStepsAreSentButNotShown) {
    pal->load("<STATIC>/palettes.flx", 9);
    // A display so slow that every upload takes 30 ms.
    struct Slow : Recording_window {
        // The clock moves on after the palette is logged, by more than the 20 ms a step may take.
        // Each step is therefore finished late, and the fade catches up by leaving out shows, not
        // palettes.
        void set_palette(const unsigned char *rgbs, int maxval, int brightness) override {
            Recording_window::set_palette(rgbs, maxval, brightness);
            Ticks::advance(30);
        }
    };
    Slow slow;
    Game_palette p(&slow);
    p.load("<STATIC>/palettes.flx", 9);
    p.fade_out(3);
    // Skipping a palette could leave the display between two colours, so all four are sent even
    // when late.
    EXPECT_EQ(palettes_sent().size(), 4u);
    // Only the last step, which is always shown.
    EXPECT_EQ(shows(), 1);
}

TEST_F(PaletteTest, FadesWithoutSteps) {
    struct Case {
        const char *name;
        bool enabled;
        int steps;
        bool in;
        size_t sent;
    } cases[] = {
        {"disabled out", false, 30, false, 1}, {"disabled in", false, 30, true, 1},
        {"zero steps out", true, 0, false, 1}, {"zero steps in", true, 0, true, 1},
        {"negative steps", true, -3, true, 0}, {"disabled, negative steps", false, -3, false, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clear_log();
        pal->set_fades_enabled(c.enabled);
        pal->load("<STATIC>/palettes.flx", 7);
        const uint32_t before = Ticks::now();
        if (c.in)
            pal->fade_in(c.steps);
        else
            pal->fade_out(c.steps);
        ASSERT_EQ(palettes_sent().size(), c.sent);
        // Without steps there is no waiting, so the clock must not have moved.
        EXPECT_EQ(Ticks::now(), before);
        if (c.sent) {
            // The end of a fade in is the loaded palette. The end of a fade out is the second one,
            // which is black after a single entry is loaded.
            EXPECT_EQ(palettes_sent()[0].colours, c.in ? as_pal(numbered_palette(7)) : Pal{});
            EXPECT_EQ(shows(), 1);
        }
    }
}

TEST_F(PaletteTest, FlashShowsPaletteEightThenTheCurrent) {
    // A current palette is needed for flash to return to.
    pal->select(2, -1, false);
    clear_log();
    int notified = 0;
    pal->set_flash_notify([&] { notified++; });
    const uint32_t start = Ticks::now();
    pal->flash();
    const auto sent = palettes_sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].colours, as_pal(numbered_palette(8)));
    EXPECT_EQ(sent[1].colours, as_pal(numbered_palette(2)));
    // Palette 8 stays up for 100 ms. Nothing is waited for after the return to palette 2, so the
    // total is also 100.
    EXPECT_EQ(sent[1].time - sent[0].time, 100u);
    EXPECT_EQ(Ticks::now(), start + 100);
    // The flash does not count as a choice, so callers still see palette 2 as the current one.
    EXPECT_EQ(pal->get_palette_index(), 2);
    EXPECT_EQ(notified, 1);
}

TEST_F(PaletteTest, MaximumBelowOneIsRaised) {
    // The maximum is a divisor when colours are scaled for the window, so it may not be 0.
    pal->set_max_val(0);
    EXPECT_EQ(pal->get_max_val(), 1);
    pal->set_color(0, 1, 0, 0);
    pal->apply(false);
    EXPECT_EQ(palettes_sent().back().maxval, 1);
    // With a maximum of 1, a component of 1 is full brightness.
    EXPECT_EQ(window->get_colours()[0], 255);
    pal->set_max_val(255);
    EXPECT_EQ(pal->get_max_val(), 255);
}

TEST_F(PaletteTest, PaletteGrid) {
    // Sixteen rows of sixteen cells, each 8 by 8 pixels. Row 5, column 3 is colour 83 and covers x
    // 24 to 31 and y 40 to 47. Two opposite corners are read, which catches cells of a wrong size
    // or place.
    pal->show_palette_grid();
    Image_buffer8 *buf = window->get_ib8();
    for (int r = 0; r < 16; r += 5)
        for (int c = 0; c < 16; c += 3) {
            EXPECT_EQ(buf->get_pixel8(8 * c, 8 * r), c + 16 * r);
            EXPECT_EQ(buf->get_pixel8(8 * c + 7, 8 * r + 7), c + 16 * r);
        }
}

// The arithmetic needs neither archives nor a window.
TEST(PaletteArithmetic, NearestColour) {
    Game_palette p;
    for (int i = 0; i < 256; i++)
        p.set_color(i, 63, 63, 63);
    // Colours 10 and 11 are equal, and the search must keep the lower number. Red 23 is 3 away
    // from them but 1 away from colour 12.
    p.set_color(10, 20, 20, 20);
    p.set_color(11, 20, 20, 20);
    p.set_color(12, 22, 20, 20);
    p.set_color(230, 0, 0, 0); // exact, but a cycling colour
    EXPECT_EQ(p.nearest_color(20, 20, 20), 10);
    EXPECT_EQ(p.nearest_color(23, 20, 20), 12);
    // Colour 230 matches exactly but lies at or above 224, so the search passes over it and
    // settles for the darkest of the rest.
    EXPECT_EQ(p.nearest_color(0, 0, 0), 10);
    EXPECT_EQ(p.nearest_color(63, 63, 63), 0);
    for (int r = 0; r < 64; r += 9)
        EXPECT_LT(p.nearest_color(r, 0, 63), 224);
}

TEST(PaletteArithmetic, BlendTables) {
    Game_palette p;
    for (int i = 0; i < 256; i++)
        p.set_color(i, i % 64, (i / 64) * 16, (i * 7) % 64);
    unsigned char table[256];
    // Alpha 0 keeps every colour (or its first twin below 224).
    p.build_blend_table(63, 0, 0, 0, table);
    for (int i = 0; i < 256; i++) {
        const int expect = p.nearest_color(p.get_red(i), p.get_green(i), p.get_blue(i));
        EXPECT_EQ(table[i], expect) << i;
        if (i < 224) {
            EXPECT_EQ(table[i], i);
        }
    }
    // Alpha 255 sends everything to the colour nearest the target.
    p.build_blend_table(10, 32, 14, 255, table);
    // Nothing of the old colour remains at alpha 255, so one search result fills the table.
    for (int i = 0; i < 256; i++)
        EXPECT_EQ(table[i], p.nearest_color(10, 32, 14));
    // Half way: each product is truncated on its own.
    p.build_blend_table(63, 63, 63, 128, table);
    const int i = 5; // components 5, 0, 35
    // Red is 63 * 128 / 255 = 31 plus 127 * 5 / 255 = 2, so 33. Adding first and dividing once
    // would give 34 and could select another colour.
    EXPECT_EQ(table[i], p.nearest_color(63 * 128 / 255 + 127 * 5 / 255, 63 * 128 / 255,
                                        63 * 128 / 255 + 127 * 35 / 255));
}

// The tables' quick search answers as the plain one does, over palettes of
// ties, gaps, components above 63 and one colour everywhere.
TEST(PaletteArithmetic, BlendTablesMatchThePlainSearch) {
    using Fill = int (*)(int i, int c);
    // Each fill stresses another part of the quick search: spread-out values, groups of four equal
    // colours, only three different greens, a single colour, and components up to 255.
    const struct {
        const char *name;
        Fill fill;
    } palettes[] = {
        {"spread", [](int i, int c) { return (i * (7 + 2 * c) + 11 * c) % 64; }},
        {"twins", [](int i, int c) { return (i / 4 * (3 + c)) % 64; }},
        {"few greens", [](int i, int c) { return c == 1 ? (i % 3) * 30 : (i * 5 + c) % 64; }},
        {"one colour", [](int, int c) { return 20 + c; }},
        {"bright", [](int i, int c) { return (i * 37 + 91 * c) % 256; }},
    };
    // The last two blend to components outside a byte.
    const int targets[][4] = {{36, 10, 48, 128},   {63, 52, 12, 64}, {0, 0, 0, 255},
                              {63, 63, 63, 1},     {25, 10, 2, 200}, {255, 0, 255, 128},
                              {10, -20, 600, 128}, {40, 20, 10, 300}};
    for (const auto &pal : palettes) {
        Game_palette p;
        for (int i = 0; i < 256; i++)
            p.set_color(i, pal.fill(i, 0), pal.fill(i, 1), pal.fill(i, 2));
        for (const auto &t : targets) {
            unsigned char table[256];
            p.build_blend_table(t[0], t[1], t[2], t[3], table);
            // The weight of the old colour. With alpha 300 it is -45, so the old colour is
            // subtracted instead of added.
            const int rest = 255 - t[3];
            for (int i = 0; i < 256; i++) {
                // Repeats the table's arithmetic for one colour, including the cast of red to a
                // byte and the separate truncation of each product, then asks the plain search.
                const int expect = p.nearest_color(static_cast<unsigned char>(t[0]) * t[3] / 255 +
                                                       rest * p.get_red(i) / 255,
                                                   t[1] * t[3] / 255 + rest * p.get_green(i) / 255,
                                                   t[2] * t[3] / 255 + rest * p.get_blue(i) / 255);
                // Equal distances must also give the same number, so the quick search has to keep
                // the first of several twins.
                ASSERT_EQ(table[i], expect) << pal.name << " alpha " << t[3] << " colour " << i;
            }
        }
    }
}

TEST(PaletteArithmetic, FadeStepTruncatesTowardZero) {
    unsigned char to[768], from[768], out[768];
    for (int k = 0; k < 768; k++) {
        to[k] = static_cast<unsigned char>(k % 2 ? 7 : 0);
        from[k] = static_cast<unsigned char>(k % 2 ? 0 : 7);
    }
    // The arguments are target, start, step and number of steps, then the result. Each component
    // is from + (to - from) * step / steps, and its rounding differs between rising and falling
    // values.
    Game_palette::fade_step(to, from, 1, 2, out);
    EXPECT_EQ(out[1], 3); // 0 + 7 / 2
    EXPECT_EQ(out[0], 4); // 7 + (-7) / 2, truncated toward zero
    // With zero steps the target is copied as it stands, which avoids a division by zero.
    Game_palette::fade_step(to, from, 0, 0, out);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 7);
}

TEST(PaletteArithmetic, PaletteDataClearsTheSecondTable) {
    Game_palette p;
    unsigned char data[768];
    for (int k = 0; k < 768; k++)
        data[k] = static_cast<unsigned char>(k % 64);
    p.set_palette_data(data);
    EXPECT_EQ(as_pal(p.get_pal1()), as_pal(data));
    EXPECT_EQ(as_pal(p.get_pal2()), Pal{});
    // Colour 300 would begin at byte 900 of a 768-byte table, so the number is checked before
    // anything is written.
    p.set_color(300, 1, 1, 1); // out of range: ignored
    p.set_color(-1, 1, 1, 1);
    EXPECT_EQ(as_pal(p.get_pal1()), as_pal(data));
}

} // namespace
