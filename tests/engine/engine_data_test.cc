// The engine's own archives as the build packs them: their checksums are
// the constants start-up compares, and the entries the engine reads by
// number are there in the form their readers expect.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "files/databuf.h"
#include "files/flex.h"
#include "files/utils.h"
#include "quarn_flx_crc.h"
#include "shapes/font.h"
#include "shapes/shapes.h"

namespace {

// The directory is compiled in by the build, so the tests read the archives just built there.
const std::string kData = QUARN_BUILD_DATA_DIR;

// Opens the archive anew on each call and returns a copy of the entry, so the result outlives both
// the Flex and the buffer it handed out.
std::string entry(const std::string &archive, int n) {
    Flex flex(kData + "/" + archive);
    std::size_t len = 0;
    std::unique_ptr<unsigned char[]> bytes(flex.retrieve(n, len));
    // The length is passed because an entry is binary: without it the string would stop at the
    // first zero byte.
    return std::string(reinterpret_cast<char *>(bytes.get()), len);
}

// The bytes and the source over them die on return, so this relies on the Shape_file constructor
// having read what later frame calls need.
std::unique_ptr<Shape_file> shape(const std::string &archive, int n) {
    const std::string bytes = entry(archive, n);
    BufferDataSource src(bytes.data(), bytes.size());
    return std::make_unique<Shape_file>(&src);
}

TEST(EngineData, ChecksumConstantsMatchTheBuiltArchives) {
    EXPECT_EQ(compute_file_crc32(kData + "/quarn.flx"), QUARN_FLX_CRC);
    EXPECT_EQ(compute_file_crc32(kData + "/quarn_tq.flx"), QUARN_TQ_FLX_CRC);
    EXPECT_EQ(compute_file_crc32(kData + "/quarn_qm.flx"), QUARN_QM_FLX_CRC);
}

TEST(EngineData, MenuEntriesHaveANormalAndAHighlightedFrame) {
    // Entry numbers run from 0 to 36; a changed count hints that the numbers below may have
    // shifted.
    EXPECT_EQ(Flex(kData + "/quarn.flx").object_count(), 37u);
    for (int n : {0, 1, 6, 7, 10, 11, 12, 13, 14, 15, 17, 18, 20, 22, 23}) {
        auto s = shape("quarn.flx", n);
        // An ASSERT, since frames 0 and 1 are dereferenced next.
        ASSERT_EQ(s->get_num_frames(), 2) << "entry " << n;
        EXPECT_GT(s->get_frame(1)->get_width(), 8) << "entry " << n;
        // The normal frame is only its text: it must show some.
        Shape_frame *normal = s->get_frame(0);
        int drawn = 0;
        // contains_point takes coordinates relative to the frame's origin, so the offsets are
        // subtracted: with an xleft of 3, column 0 is asked for as -3. Each hit adds one to the
        // count.
        for (int y = 0; y < normal->get_height(); ++y)
            for (int x = 0; x < normal->get_width(); ++x)
                drawn += normal->contains_point(x - normal->get_xleft(), y - normal->get_yabove());
        EXPECT_GT(drawn, 20) << "entry " << n;
    }
    for (int n : {4, 24, 31, 32, 33, 34, 35})
        EXPECT_EQ(shape("quarn.flx", n)->get_num_frames(), 1) << "entry " << n;
    EXPECT_EQ(shape("quarn.flx", 4)->get_frame(0)->get_width(), 320);
    EXPECT_EQ(entry("quarn.flx", 5).size(), 768u); // one palette
}

TEST(EngineData, FontAndPointer) {
    const std::string bytes = entry("quarn.flx", 9);
    Font font;
    font.load_from_bytes(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), 1, 1);
    ASSERT_FALSE(font.is_empty());
    ASSERT_NE(font.get_glyph('A'), nullptr);
    EXPECT_EQ(font.get_glyph('A')->get_width(), 3);
    EXPECT_EQ(font.get_text_width("AB"), 8);

    auto pointer = shape("quarn.flx", 16);
    ASSERT_GE(pointer->get_num_frames(), 1);
    // The hand's hot spot is its tip, the top-left pixel.
    EXPECT_EQ(pointer->get_frame(0)->get_xleft(), 0);
    EXPECT_EQ(pointer->get_frame(0)->get_yabove(), 0);
    EXPECT_TRUE(pointer->get_frame(0)->contains_point(0, 0));
}

TEST(EngineData, DefaultKeyBindingsAreTextEndingInALineFeed) {
    // The two archives keep their key bindings under different numbers, the same ones the game
    // types register as "config/defaultkeys".
    for (const auto &[archive, n] : {std::pair<std::string, int>{"quarn_tq.flx", 13},
                                     std::pair<std::string, int>{"quarn_qm.flx", 1}}) {
        const std::string keys = entry(archive, n);
        // Must stop the test here, as back() on an empty string is undefined.
        ASSERT_FALSE(keys.empty()) << archive;
        EXPECT_EQ(keys.back(), '\n') << archive; // the last line counts only with its line feed
        EXPECT_NE(keys.find("CLOSE_OR_MENU"), std::string::npos) << archive;
    }
    // COMBAT_STATS is bound in the second part's list and must be absent from the first part's.
    EXPECT_NE(entry("quarn_qm.flx", 1).find("COMBAT_STATS"), std::string::npos);
    EXPECT_EQ(entry("quarn_tq.flx", 13).find("COMBAT_STATS"), std::string::npos);
}

TEST(EngineData, PortraitsOfTheFirstPart) {
    EXPECT_EQ(shape("quarn_tq.flx", 22)->get_num_frames(), 6);
    // Entry 12 is the number the first part registers for "sprites/cheatmap".
    EXPECT_EQ(shape("quarn_tq.flx", 12)->get_num_frames(), 2); // cheat map, frame 1 shown
    EXPECT_EQ(shape("quarn_qm.flx", 0)->get_num_frames(), 2);
}

} // namespace
