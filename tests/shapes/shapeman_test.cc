/*
 * Checks what Shape_manager offers its callers once small made-up archives are loaded: frames,
 * translucency, blend tables, fonts, shape information and paperdoll support. Tests adjust the
 * fixture's file builder, then call load(), which writes the files, gives a Setup to a new manager
 * and runs load_all(). Later changes to the builder reach the manager when a test writes them out
 * and calls reload_file(). The config pointer, paint buffer, path keys and J4FileManager are
 * global, so SetUp and TearDown reset them, and tests that rebuild the fixture for each case call
 * both by hand.
 */
#include "shapes/shapeman.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "config/configuration.h"
#include "files/exceptions.h"
#include "files/j4file.h"
#include "files/utils.h"
#include "shapes/font.h"
#include "shapes/shapeid.h"
#include "shapes/shapeinf.h"
#include "support/archive_builder.h"
#include "support/shape_builder.h"
#include "support/shape_files_builder.h"
#include "video/ibuf8.h"
#include "video/palette.h"

namespace {

const int kBg = 5;            // background colour of paint tests
// Blend results come from the first 224 colours, so a blended pixel cannot be mistaken for a
// copied 250.
const int kTranslucent = 250; // inside the translucent range 244-254

Shape_files_builder::Bytes solid_entry(int w, int h, int color) {
    Shape_builder b;
    b.rle_frame(Shape_builder::Block::solid(w, h, static_cast<unsigned char>(color)));
    return b.entry();
}

// The colour of the first 224 nearest to (r, g, b); the lower index wins.
int nearest(const Shape_files_builder::Bytes &pal, int r, int g, int b) {
    // For components up to 255 the squared distance is at most 3 * 255 * 255 = 195075, below the
    // starting best_dist, so entry 0 replaces the -1.
    int best = -1;
    long best_dist = 0xfffffff;
    // Entries from 224 up cannot win, so no expected blend result is itself in the translucent
    // range.
    for (int i = 0; i < 224; i++) {
        long dr = r - pal[3 * i], dg = g - pal[3 * i + 1], db = b - pal[3 * i + 2];
        long d = dr * dr + dg * dg + db * db;
        if (d < best_dist) {
            best_dist = d;
            best = i;
        }
    }
    return best;
}

class ShapeManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        J4FileManager::get_ptr()->reset();
        config = nullptr;
        // World shape 2 is translucent by its information, 3 is not; 989 and
        // 1036 are translucent, 721 and 1025 are not.
        files.info()
            .tfa(2, 0, 0, 0x80)
            .tfa(3, 0, 0, 0)
            .tfa(721, 0, 0, 0)
            .tfa(989, 0, 0, 0x80)
            .tfa(1025, 0, 0, 0)
            .tfa(1036, 0, 0, 0x80);
        // The same solid colour goes into world shapes 2 and 3 and sprite 2, so a difference in
        // how they paint comes from the information or the file number, not from the pixels.
        files.shape(0, 2, solid_entry(2, 2, kTranslucent));
        files.shape(0, 3, solid_entry(2, 2, kTranslucent));
        files.shape(3, 2, solid_entry(2, 2, kTranslucent));
    }
    void TearDown() override {
        // The manager goes first, so that none is alive while the archives are reset and the path
        // keys removed.
        sm.reset();
        // Tests point this global at an Image_buffer8 on their own stack, which is gone by now;
        // the next test must not inherit the pointer.
        shape_paint_buffer = nullptr;
        J4FileManager::get_ptr()->reset();
        for (const char *key : {"<STATIC>", "<DATA>", "<QUILLOMAR_STATIC>", "<PATCH>"})
            clear_path_key(key);
    }

    // The builder has to be complete before this call, since it is written out first and
    // load_all() reads the result. An exception from load_all() passes to the test with sm already
    // set, so TearDown still destroys the manager.
    void load(int game_type = Shape_manager::FIRST_PART, bool with_qm = true,
              const Temp_dir *where = nullptr) {
        std::string game_flx = files.write((where ? where : &dir)->path(), with_qm);
        sm = std::make_unique<Shape_manager>();
        Shape_manager::Setup setup;
        setup.game_type = game_type;
        setup.game_flx = game_flx;
        // Loading fills this palette through the pointer. It is declared before sm in the fixture
        // and so outlives the manager.
        setup.palette = &palette;
        // Throwing leaves load_all() at once and gives EXPECT_THROW something to catch. The
        // message is saved first so that a test can compare it afterwards.
        setup.fatal = [this](const char *msg) {
            fatal_message = msg;
            throw quit_exception(-1);
        };
        sm->set_setup(setup);
        sm->load_all();
    }

    Temp_dir dir;
    Shape_files_builder files;
    Game_palette palette;
    std::unique_ptr<Shape_manager> sm;
    std::string fatal_message;
};

TEST_F(ShapeManagerTest, ShapeIdsReachEveryFileByNumber) {
    load();
    for (int file = 0; file < Shape_files_builder::num_files; file++) {
        ShapeID id(1, 0, file);
        Shape_frame *frame = id.fetch_frame();
        ASSERT_NE(frame, nullptr) << file;
        // Shape 1 of file n is n + 1 pixels wide and has n + 1 frames, for file 4 five and five,
        // so an id that reached another file would fail both checks.
        EXPECT_EQ(frame->get_width(), file + 1) << file;
        EXPECT_EQ(id.frame_count(), file + 1) << file;
    }
}

TEST_F(ShapeManagerTest, WrongShapeFilesGiveNoFrame) {
    load();
    // An unknown file number is reported on stderr and answered with null and 0, not with an
    // exception.
    for (int file : {9, 100, -1}) {
        ShapeID id(1, 0, file);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(id.fetch_frame(), nullptr) << file;
        EXPECT_EQ(id.frame_count(), 0) << file;
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("Error! Wrong ShapeFile!"),
                  std::string::npos);
    }
    // A negative frame or shape in an existing file gives the same null and 0.
    EXPECT_EQ(ShapeID(1, -1, 0).fetch_frame(), nullptr); // no frame
    EXPECT_EQ(ShapeID(-5, 0, 0).fetch_frame(), nullptr);
    EXPECT_EQ(ShapeID(-5, 0, 0).frame_count(), 0);
}

TEST_F(ShapeManagerTest, ShapeIdTranslucency) {
    load();
    struct Case {
        int shape, file, preset, result;
    } cases[] = {
        {2, 0, ShapeID::opaque, ShapeID::translucent}, // by its information
        {3, 0, ShapeID::translucent, ShapeID::opaque},
        {3, 0, ShapeID::owner_translucent, ShapeID::owner_translucent},
        {1, 3, ShapeID::opaque, ShapeID::translucent}, // sprites always
        {1, 3, ShapeID::owner_translucent, ShapeID::translucent},
        {1, 1, ShapeID::translucent, ShapeID::opaque},
    };
    // The preset goes in before the fetch and the settled flag is read after it. For world shape
    // 3, owner_translucent survives while translucent gives way to the information and ends
    // opaque; for the sprite both presets tried end translucent.
    for (const Case &c : cases) {
        ShapeID id(c.shape, 0, c.file);
        id.set_translucent(c.preset);
        ASSERT_NE(id.fetch_frame(), nullptr);
        EXPECT_EQ(id.get_has_trans(), c.result) << c.shape << "/" << c.file;
    }
    // The flag follows a change of shape, file or preset, and stays with a
    // new frame of the same shape.
    ShapeID id(2, 0, 0);
    id.fetch_frame();
    id.set_frame(0);
    id.fetch_frame();
    EXPECT_EQ(id.get_has_trans(), ShapeID::translucent);
    id.set_shape(3, 0);
    id.fetch_frame();
    EXPECT_EQ(id.get_has_trans(), ShapeID::opaque);
    // Shape 3 is opaque by its information, so the change to the sprites file alone must turn the
    // flag.
    id.set_file(3);
    id.fetch_frame();
    EXPECT_EQ(id.get_has_trans(), ShapeID::translucent);
    id.set_file(0);
    id.set_translucent(ShapeID::owner_translucent);
    id.fetch_frame();
    EXPECT_EQ(id.get_has_trans(), ShapeID::owner_translucent);
    // Shape and file stay the same here, so a flag kept from the last fetch would still read
    // owner_translucent.
    id.set_translucent(ShapeID::translucent);
    id.fetch_frame();
    EXPECT_EQ(id.get_has_trans(), ShapeID::opaque);
}

TEST_F(ShapeManagerTest, PaintShapeBlendsTranslucentFrames) {
    load();
    Image_buffer8 buf(16, 16, true);
    shape_paint_buffer = &buf;
    // Table 250 - 244 = 6, looked up at background colour 5, gives the pixel expected where a
    // frame blends.
    const int blended = sm->get_xform(kTranslucent - 244).colors[kBg];
    struct Case {
        int shape, file, pixel;
    } cases[] = {
        {2, 0, blended},      // translucent world shape
        {3, 0, kTranslucent}, // opaque world shape of the same colour
        {2, 3, blended},      // a sprite, whatever its information says
    };
    for (const Case &c : cases) {
        buf.fill_all(kBg);
        // The 2x2 frame starts at (4, 4), so (3, 4), just left of it, must keep the background.
        ShapeID(c.shape, 0, c.file).paint_shape(4, 4);
        EXPECT_EQ(buf.get_pixel8(4, 4), c.pixel) << c.shape << "/" << c.file;
        EXPECT_EQ(buf.get_pixel8(3, 4), kBg);
    }
}

TEST_F(ShapeManagerTest, BorrowedInformationOfShapes1024To1035) {
    load();
    Shapes_vga_file &shapes = sm->get_shapes();
    struct Case {
        int shape, source;
    } cases[] = {{1025, 989}, {1035, 989}, {1024, 721}, {1034, 721}, {1036, 1036}, {1023, 1023}};
    for (const Case &c : cases) {
        // Addresses are compared, so an equal copy would not pass. From 1024 to 1035 odd shapes
        // share the record of 989 and even ones that of 721; the neighbours 1023 and 1036 keep
        // their own.
        EXPECT_EQ(&sm->get_info(c.shape), &shapes.get_info(c.source)) << c.shape;
        EXPECT_EQ(&ShapeID(c.shape, 0).get_info(), &shapes.get_info(c.source)) << c.shape;
    }
    // SetUp stored 1025 itself as not translucent and 989 as translucent, so true has to come from
    // the borrowed record.
    EXPECT_TRUE(sm->get_info(1025).is_translucent());
    // A number past the table throws instead of giving some default record.
    EXPECT_THROW(sm->get_info(5000), autoarray<Shape_info>::range_error);
}

TEST_F(ShapeManagerTest, SpecialPixelsAreTheNearestMarkerColours) {
    load();
    // Marker 0 is expected at colour 1, so a table left at zeros would fail for every index.
    for (int i = 0; i < Shape_manager::num_special_pixels; i++)
        EXPECT_EQ(sm->get_special_pixel(i), i + 1) << i;
}

TEST_F(ShapeManagerTest, TablesAreBuiltFromTheGamePalette) {
    load();
    const Shape_files_builder::Bytes pal = Shape_files_builder::palette0();
    const Xform_palette &t4 = sm->get_xform(4);
    EXPECT_EQ(t4.r, 255);
    EXPECT_EQ(t4.g, 208);
    EXPECT_EQ(t4.b, 48);
    EXPECT_EQ(t4.a, 64);
    for (int i = 0; i < Shape_manager::num_xforms; i++) {
        const Xform_palette &t = sm->get_xform(i);
        // The table's colour has 8-bit components; shifting by 2 brings them to 0-63, so table 4
        // blends with (63, 52, 12). The alpha keeps its 8 bits.
        const int r6 = t.r >> 2, g6 = t.g >> 2, b6 = t.b >> 2, a = t.a;
        // Each term is divided and truncated by itself. Red of table 4 gives 64 * 63 / 255 = 15,
        // and a palette value of 10 adds 191 * 10 / 255 = 7, together 22; one division of the
        // whole sum would give 23 and could pick another colour.
        for (int c = 0; c < 256; c++) {
            int want = nearest(pal, a * r6 / 255 + (255 - a) * pal[3 * c] / 255,
                               a * g6 / 255 + (255 - a) * pal[3 * c + 1] / 255,
                               a * b6 / 255 + (255 - a) * pal[3 * c + 2] / 255);
            ASSERT_EQ(t.colors[c], want) << "table " << i << " colour " << c;
        }
    }
    EXPECT_EQ(&sm->get_invis_xform(), &sm->get_xform(10));
    // The game palette now holds palette 0.
    EXPECT_EQ(palette.get_red(5), pal[15]);
    // Three bytes per colour: 3 * 200 + 2 = 602 is the blue of colour 200, as 15 is the red of
    // colour 5.
    EXPECT_EQ(palette.get_blue(200), pal[602]);
}

TEST_F(ShapeManagerTest, TablesFromXformTblGoInReverseOrder) {
    // Object k is filled with 100 + k, so a table's contents tell which object it came from: 100
    // belongs in table 10, 110 in table 0.
    std::vector<Shape_files_builder::Bytes> objects;
    for (int k = 0; k < 11; k++)
        objects.push_back(Shape_files_builder::Bytes(256, static_cast<unsigned char>(100 + k)));
    objects[3] = Shape_files_builder::Bytes(10, 0xAA); // short: copied as far as it goes
    files.xform_table(objects);
    load();
    for (int k = 0; k < 11; k++) {
        if (k == 3)
            continue;
        const Xform_palette &t = sm->get_xform(10 - k);
        EXPECT_EQ(t.colors[0], 100 + k) << k;
        EXPECT_EQ(t.colors[255], 100 + k) << k;
    }
    const Xform_palette &t7 = sm->get_xform(7);
    // The ten bytes of object 3 fill entries 0 to 9 of table 10 - 3 = 7; the rest stays 0 and is
    // not filled with computed blends.
    EXPECT_EQ(t7.colors[9], 0xAA);
    EXPECT_EQ(t7.colors[10], 0);
    // The blend colours are the built-in ones all the same.
    EXPECT_EQ(sm->get_xform(10).a, 82);
}

TEST_F(ShapeManagerTest, EmptyXformTblObjectStopsLoading) {
    std::vector<Shape_files_builder::Bytes> objects(11, Shape_files_builder::Bytes(256, 1));
    // A short object is accepted, as the test before this one shows, but one without any bytes
    // makes load_all() throw.
    objects[4].clear();
    files.xform_table(objects);
    EXPECT_THROW(load(), file_read_exception);
}

TEST_F(ShapeManagerTest, PatchFontsFileServesEveryFont) {
    Temp_dir patch;
    write_flex_file(patch.file("fonts.vga"), std::vector<Shape_files_builder::Bytes>(
                                                 11, Shape_files_builder::font_entry(9)));
    // The key has to be set before load(), which then takes the fonts from here and not from the
    // builder's own files.
    add_path_key("<PATCH>", patch.path());
    load();
    // One value per font number, added to the width of each character. Characters of this font are
    // 9 + 2 = 11 wide, so font 0 gives 9 and font 2 gives 11.
    const int hlead[11] = {-2, -1, 0, -1, 0, 0, -1, -2, -1, -1, 0};
    for (int i = 0; i < 11; i++)
        EXPECT_EQ(sm->get_text_width(i, "a"), 11 + hlead[i]) << i;
}

TEST_F(ShapeManagerTest, SecondPartFilesInTheFirstPart) {
    struct Case {
        const char *name;
        int game_type;
        bool with_qm;
        int cleared; // file made empty, -1 none
        const char *out;
        const char *err;
        bool enabled;
    } cases[] = {
        {"present", Shape_manager::FIRST_PART, true, -1,
         "Support for QM Paperdolls and Multiracial Avatars in TQ is enabled.", "", true},
        {"missing", Shape_manager::FIRST_PART, false, -1, "",
         "Couldn't open QM 'paperdol.vga', 'gumps.vga' or 'shapes.vga'.\n"
         "Support for QM Paperdolls and Multiracial Avatars in TQ is disabled.\n",
         false},
        {"one without shapes", Shape_manager::FIRST_PART, true, 7,
         "Bad QM 'paperdol.vga', 'gumps.vga' or 'shapes.vga'.\n"
         "Support for QM Paperdolls and Multiracial Avatars in TQ is disabled.\n",
         "", false},
        {"present, a game of its own", Shape_manager::OTHER_GAME, true, -1,
         "Support for QM Paperdolls and Multiracial Avatars in TQ is enabled.", "", true},
        // Nothing to say when a game of its own finds none.
        {"missing, a game of its own", Shape_manager::OTHER_GAME, false, -1, "", "", false},
    };
    for (const Case &c : cases) {
        // Order matters: the old manager goes, the builder is replaced, and SetUp() then puts its
        // standard entries into the new one. Otherwise a file cleared for one case would stay
        // cleared in the next.
        TearDown();
        files = Shape_files_builder();
        SetUp();
        if (c.cleared >= 0)
            files.clear(c.cleared);
        // A directory per case keeps QM files written for an earlier case from turning up in a
        // "missing" one.
        Temp_dir fresh;
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        load(c.game_type, c.with_qm, &fresh);
        std::string err = ::testing::internal::GetCapturedStderr();
        std::string out = ::testing::internal::GetCapturedStdout();
        // Searching for an empty string succeeds at position 0, so the two checks after this block
        // cannot fail for a silent case; here the absence of any paperdoll message is checked
        // instead.
        if (!*c.out && !*c.err) {
            EXPECT_EQ(out.find("Paperdolls"), std::string::npos) << c.name << ": " << out;
            EXPECT_EQ(err.find("Paperdolls"), std::string::npos) << c.name << ": " << err;
        }
        EXPECT_NE(out.find(c.out), std::string::npos) << c.name << ": " << out;
        EXPECT_NE(err.find(c.err), std::string::npos) << c.name << ": " << err;
        EXPECT_EQ(sm->can_use_paperdolls(), c.enabled) << c.name;
        EXPECT_EQ(sm->have_qm_shapes(), c.enabled) << c.name;
        EXPECT_EQ(sm->get_paperdolls_in_use(), c.enabled) << c.name;
        // Loading went on either way.
        EXPECT_NE(ShapeID(1, 0, 4).fetch_frame(), nullptr) << c.name;
        EXPECT_NE(sm->get_font(0), nullptr) << c.name;
    }
}

TEST_F(ShapeManagerTest, SecondPartReadsItsOwnPaperdolls) {
    files.static_paperdolls(true);
    load(Shape_manager::SECOND_PART);
    EXPECT_NE(ShapeID(1, 0, 2).fetch_frame(), nullptr);
    EXPECT_TRUE(sm->get_paperdolls_in_use());
    // The borrowed files are not opened in the second part.
    EXPECT_EQ(ShapeID(1, 0, 7).fetch_frame(), nullptr);
    EXPECT_EQ(ShapeID(1, 0, 8).frame_count(), 0);
}

TEST_F(ShapeManagerTest, SecondPartStopsWithoutPaperdolls) {
    // With file 2 emptied, load_all() calls the fatal handler of the fixture, whose quit_exception
    // ends the load.
    files.static_paperdolls(true).clear(2);
    EXPECT_THROW(load(Shape_manager::SECOND_PART), quit_exception);
    EXPECT_EQ(fatal_message, "Can't open 'paperdol.vga' file.");
}

TEST_F(ShapeManagerTest, MissingArchivesStopLoading) {
    for (const char *name : {"shapes.vga", "gumps.vga", "sprites.vga", "faces.vga", "quarn.flx",
                             "game.flx", "palettes.flx"}) {
        TearDown();
        files = Shape_files_builder();
        SetUp();
        // One archive is left out at a time, so each has to stop the load by itself.
        files.omit(name);
        Temp_dir fresh;
        EXPECT_THROW(load(Shape_manager::FIRST_PART, true, &fresh), file_open_exception) << name;
    }
}

TEST_F(ShapeManagerTest, PaperdollSettingMustBeExactlyYes) {
    struct Case {
        const char *stored; // null: not set
        bool enabled;
    } cases[] = {{nullptr, true}, {"yes", true}, {"Yes", false}, {"no", false}};
    const std::string key = "config/gameplay/tq_paperdolls";
    for (const Case &c : cases) {
        Configuration cfg;
        cfg.read_config_file(dir.file("quarn.cfg"));
        if (c.stored)
            cfg.set(key, c.stored, false);
        // The setting is asked of a bare manager, without set_setup() or load_all(), so config
        // must point at cfg before the manager is built. The inner block ends the manager before
        // cfg goes away.
        config = &cfg;
        {
            Shape_manager m;
            EXPECT_EQ(m.are_paperdolls_enabled(), c.enabled) << (c.stored ? c.stored : "unset");
        }
        std::string now;
        cfg.value(key, now);
        // An unset key ends up stored as "yes". Other values keep their spelling: "Yes" stays
        // "Yes" although it counts as off.
        EXPECT_EQ(now, c.stored ? c.stored : "yes"); // written back as read
        config = nullptr;
    }
}

TEST_F(ShapeManagerTest, ReloadingWorldShapesReadsTheirInformationAgain) {
    load();
    EXPECT_FALSE(sm->get_info(5).is_translucent());
    files.info().tfa(5, 0, 0, 0x80);
    files.info().write(dir.path() + "/static");
    sm->reload_file(0);
    EXPECT_TRUE(sm->get_info(5).is_translucent());
    // The builder still holds the records from SetUp, so shape 2 has to come through the reload as
    // it was.
    EXPECT_TRUE(sm->get_info(2).is_translucent());

    ::testing::internal::CaptureStderr();
    sm->reload_file(7);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Type not supported:  7"),
              std::string::npos);
}

TEST_F(ShapeManagerTest, ReloadingFontsReadsTheNewFile) {
    load();
    EXPECT_EQ(sm->get_text_width(2, "ab"), 8);
    files.font(2, Shape_files_builder::font_entry(9));
    files.write(dir.path());
    // These numbers are not the file numbers of a ShapeID: 2 reloads the fonts, while file 2 of a
    // ShapeID is the paperdolls.
    sm->reload_file(2);
    // Two characters of 9 + 2 = 11 pixels; the old font had 4 each.
    EXPECT_EQ(sm->get_text_width(2, "ab"), 22);
}

TEST_F(ShapeManagerTest, NumberedFonts) {
    load();
    const int hlead[11] = {-2, -1, 0, -1, 0, 0, -1, -2, -1, -1, 0};
    for (int i = 0; i < 11; i++) {
        // Characters of font i are i + 2 wide plus hlead: font 7 gives 7 + 2 - 2 = 7, so 14 for
        // two.
        EXPECT_EQ(sm->get_text_width(i, "ab"), 2 * (i + 2 + hlead[i])) << i;
        EXPECT_EQ(sm->get_text_width_len(i, "abab", 1), i + 2 + hlead[i]) << i;
        EXPECT_EQ(sm->get_text_height(i), 5) << i;
        EXPECT_EQ(sm->get_text_baseline(i), 4) << i;
        // Fonts 8 to 10 can be measured by number, yet get_font() gives null for them.
        EXPECT_EQ(sm->get_font(i) != nullptr, i < 8) << i;
    }
    Image_buffer8 buf(64, 16, true);
    buf.fill_all(kBg);
    shape_paint_buffer = &buf;
    for (int bad : {-1, 11, 1000}) {
        EXPECT_EQ(sm->get_text_width(bad, "ab"), 0);
        EXPECT_EQ(sm->get_text_height(bad), 0);
        EXPECT_EQ(sm->paint_text(bad, "ab", 0, 0), 0);
        EXPECT_EQ(sm->paint_text_box(bad, "ab", 0, 0, 50, 10), 0);
        EXPECT_EQ(sm->get_font(bad), nullptr);
    }
    EXPECT_EQ(buf.get_pixel8(1, 2), kBg);
    EXPECT_EQ(sm->paint_text(2, "ab", 0, 0), 8);
    EXPECT_EQ(buf.get_pixel8(1, 2), 7);
    // One character advances by 4, to x = 24. A second one would colour (25, 2), as the first word
    // coloured (1, 2), so that pixel shows the length was kept.
    EXPECT_EQ(sm->paint_text_len(2, "ab", 1, 20, 0), 4);
    EXPECT_EQ(buf.get_pixel8(25, 2), kBg);
}

TEST_F(ShapeManagerTest, TextBoxShading) {
    load();
    Image_buffer8 buf(32, 32, true);
    shape_paint_buffer = &buf;
    // Shadings 0 to 10 name a blend table; anything outside leaves the background alone.
    for (int shading : {-1, 11, -7, 3, 10}) {
        buf.fill_all(kBg);
        // The text is empty, so the pixels show the shading alone. The box covers 4 to 13 both
        // ways, which makes (13, 13) its last pixel and (14, 14) the first one outside.
        EXPECT_EQ(sm->paint_text_box(2, "", 4, 4, 10, 10, 0, false, shading), 5);
        bool shaded = shading >= 0 && shading <= 10;
        int inside = shaded ? sm->get_xform(shading).colors[kBg] : kBg;
        EXPECT_EQ(buf.get_pixel8(4, 4), inside) << shading;
        EXPECT_EQ(buf.get_pixel8(13, 13), inside) << shading;
        EXPECT_EQ(buf.get_pixel8(14, 14), kBg) << shading;
        EXPECT_EQ(buf.get_pixel8(3, 4), kBg) << shading;
    }
    shape_paint_buffer = nullptr;
}

} // namespace
