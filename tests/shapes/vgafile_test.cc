/*
 * Tests shape lookup through Vga_file: a main file, an optional patch file laid over it, and
 * frames found by shape and frame number. A test writes small archives into the fixture's
 * temporary directory, opens them, and compares what comes back. Solid frames get distinct
 * colours, so one pixel tells which file, shape and frame was read. Damaged input is made by
 * building a good file and then changing single bytes of it. Messages on stderr and stdout are
 * captured around the calls that may print them, and some are compared word for word.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "files/exceptions.h"
#include "files/utils.h"
#include "shapes/vgafile.h"
#include "support/shape_builder.h"

using Bytes = Shape_builder::Bytes;
using Block = Shape_builder::Block;

namespace {

// Shape n of an archive: `frames` solid 2x2 frames of colour base + frame.
Bytes solid_shape(int base, int frames = 1) {
    Shape_builder b;
    for (int f = 0; f < frames; ++f)
        b.rle_frame(Block::solid(2, 2, static_cast<unsigned char>(base + f)));
    return b.entry();
}

// Gives -1 for a missing frame, a value no pixel byte can have, so a failed lookup shows up as a
// mismatch and not as a crash. One pixel is enough because the frames passed here are solid.
int colour(Shape_frame *f) {
    if (!f)
        return -1;
    return decode_frame(*f).at(0, 0);
}

// GoogleTest makes a new fixture for each test, so each has its own directory and file names such
// as main.vga can be reused. The directory outlives the Vga_file objects, which are locals of the
// test body.
class VgaFileTest : public testing::Test {
protected:
    std::string path(const char *name) { return dir.file(name); }
    Temp_dir dir;
};

} // namespace

TEST_F(VgaFileTest, FramesComeFromTheMainFileOnDemand) {
    // Shape 0 has colours 10, 11 and 12, slot 1 has no bytes at all, and shape 2 has the single
    // colour 20.
    Shape_builder::write_flex(path("main.vga"), {solid_shape(10, 3), {}, solid_shape(20)});
    Vga_file vga(path("main.vga").c_str());
    EXPECT_TRUE(vga.is_flex());
    EXPECT_EQ(3, vga.get_num_shapes());
    EXPECT_EQ(11, colour(vga.get_shape(0, 1)));
    EXPECT_EQ(vga.get_shape(0, 1), vga.get_shape(0, 1)); // cached
    EXPECT_EQ(3, vga.get_num_frames(0));
    EXPECT_EQ(nullptr, vga.get_shape(1, 0)); // empty slot
    EXPECT_EQ(0, vga.get_num_frames(1));
    EXPECT_EQ(20, colour(vga.get_shape(2, 0)));
    // Numbers outside the table give nothing.
    for (auto sf : {std::pair<int, int>{-1, 0}, {3, 0}, {0, -1}, {0, 64}, {0, 127}})
        EXPECT_EQ(nullptr, vga.get_shape(sf.first, sf.second));
    // Frame 2 has not been asked for by number before this, so finding it shows that the extracted
    // shape holds more than the frames already looked up.
    Shape *s = vga.extract_shape(0);
    ASSERT_NE(nullptr, s);
    EXPECT_NE(nullptr, s->get_frame(2));
}

TEST_F(VgaFileTest, PatchEntriesOverrideTheMainOnes) {
    // The main file has shapes 0 to 5 in colours 0, 10, up to 50, while the patch has eight slots
    // with only 5 and 7 filled. The count is therefore the larger of the two, 8, and not the sum.
    std::vector<Bytes> main_shapes, patch_shapes(8);
    for (int i = 0; i < 6; ++i)
        main_shapes.push_back(solid_shape(10 * i, 2));
    patch_shapes[5] = solid_shape(200, 2);
    patch_shapes[7] = solid_shape(210);
    Shape_builder::write_flex(path("main.vga"), main_shapes);
    Shape_builder::write_flex(path("patch.vga"), patch_shapes);
    Vga_file vga(path("main.vga").c_str(), -1, path("patch.vga").c_str());
    EXPECT_EQ(8, vga.get_num_shapes());
    EXPECT_EQ(200, colour(vga.get_shape(5, 0)));
    EXPECT_EQ(201, colour(vga.get_shape(5, 1)));
    EXPECT_EQ(40, colour(vga.get_shape(4, 0)));  // empty patch slot: main file
    EXPECT_EQ(210, colour(vga.get_shape(7, 0))); // beyond the main file's count
    // The capture starts just before the lookup, so the comparison can demand this one message and
    // nothing else. Slot 6 exists in the patch's table but is empty, and the main file ends at 5.
    testing::internal::CaptureStderr();
    EXPECT_EQ(nullptr, vga.get_shape(6, 0)); // in neither
    EXPECT_EQ("Shape num out of range: 6\n", testing::internal::GetCapturedStderr());
}

TEST_F(VgaFileTest, PatchSlotWithZeroOffsetFallsBack) {
    Shape_builder::write_flex(path("main.vga"), {solid_shape(1), solid_shape(2)});
    Shape_builder::write_flex(path("patch.vga"), {solid_shape(100), solid_shape(101)});
    // Zero the offset of the patch's slot 1, keeping its length.
    Bytes patch = Shape_builder::read_file(path("patch.vga"));
    // Index records are 8 bytes, offset then length, after a 128-byte header. Slot 1 starts at 128
    // + 8 = 136, so bytes 136 to 139 are its offset and its length from 140 on stays nonzero. The
    // lookup must then take colour 2 from the main file, while slot 0 still gives the patch's 100.
    for (int i = 0; i < 4; ++i)
        patch[128 + 8 + i] = 0;
    Shape_builder::write_file(path("patch.vga"), patch);
    Vga_file vga(path("main.vga").c_str(), -1, path("patch.vga").c_str());
    EXPECT_EQ(100, colour(vga.get_shape(0, 0)));
    EXPECT_EQ(2, colour(vga.get_shape(1, 0)));
}

TEST_F(VgaFileTest, ReflectionsLiveAtNPlus32) {
    // The frames are 3 to 10 pixels wide and 2 high, never square, so a reflection that failed to
    // swap width and height would be noticed.
    Shape_builder b;
    for (int f = 0; f < 8; ++f)
        b.rle_frame(Block::pattern(3 + f, 2, 1, 1, f));
    Shape_builder::write_flex(path("main.vga"), {b.entry()});
    Vga_file vga(path("main.vga").c_str());
    // 34 is 32 + 2, the reflection of frame 2. That frame is 5 by 2, so the result must be 2 by 5.
    Shape_frame *r = vga.get_shape(0, 34);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(2, r->get_width());
    EXPECT_EQ(5, r->get_height());
    Decoded_frame f2 = decode_frame(*vga.get_shape(0, 2)), d = decode_frame(*r);
    // A reflection swaps the axes: the pixel at (x, y) of the frame is found at (y, x) of the
    // result.
    for (int y = 0; y < f2.h; ++y)
        for (int x = 0; x < f2.w; ++x)
            EXPECT_EQ(f2.at(x, y), d.at(y, x));
    EXPECT_EQ(r, vga.get_shape(0, 34)); // stored
    // Frame 9 is neither a frame nor a reflection, even though the table has
    // grown past it; nothing is stored for it.
    testing::internal::CaptureStderr();
    EXPECT_EQ(nullptr, vga.get_shape(0, 9));
    EXPECT_EQ(nullptr, vga.get_shape(0, 40)); // reflection of a missing frame
    testing::internal::GetCapturedStderr();
    // The reflection stored at 34 must not count as a frame of the shape.
    EXPECT_EQ(8, vga.get_num_frames(0));
    // Reflecting the reflection gives frame 2 back.
    std::unique_ptr<Shape_frame> back(r->reflect());
    EXPECT_TRUE(decode_frame(*back) == f2);
}

TEST_F(VgaFileTest, FrameNineOfAnEightFrameShapeIsRefused) {
    Shape_builder b;
    for (int f = 0; f < 8; ++f)
        b.rle_frame(Block::solid(1, 1, static_cast<unsigned char>(f)));
    Shape_builder::write_flex(path("main.vga"), {b.entry()});
    Vga_file vga(path("main.vga").c_str());
    // Unlike the reflection test, nothing has been stored past frame 7 here, so the table still
    // has its first size and the refusal comes with this message.
    testing::internal::CaptureStderr();
    EXPECT_EQ(nullptr, vga.get_shape(0, 9));
    EXPECT_EQ("Shape::store_frame:  framenum >= frames_size\n",
              testing::internal::GetCapturedStderr());
    // The refused number must leave the shape usable, up to its last real frame.
    EXPECT_EQ(7, colour(vga.get_shape(0, 7)));
}

TEST_F(VgaFileTest, FlatShapesRepeatEvery32Frames) {
    // A flat entry is raw 64-byte tiles with no frame table, here one of colour 30 and one of
    // colour 31.
    Bytes tiles;
    for (int t = 0; t < 2; ++t)
        tiles.insert(tiles.end(), 64, static_cast<unsigned char>(30 + t));
    Shape_builder::write_flex(path("main.vga"), {tiles});
    Vga_file vga(path("main.vga").c_str());
    // For flat shapes 33 means 33 % 32 = 1, the very same frame object as number 1, and not a
    // reflection as it would be for an RLE shape.
    Shape_frame *f = vga.get_shape(0, 33);
    ASSERT_NE(nullptr, f);
    EXPECT_FALSE(f->is_rle());
    EXPECT_EQ(31, f->get_data()[0]);
    EXPECT_EQ(f, vga.get_shape(0, 1));
    EXPECT_EQ(nullptr, vga.get_shape(0, 2));
}

TEST_F(VgaFileTest, OneShapeFileIsReadWholeAtOpen) {
    // The entry is written bare, with no Flex header or index, so the file is the shape and its
    // number can only be 0.
    Shape_builder::write_file(path("pointer.shp"), solid_shape(50, 3));
    Vga_file vga(path("pointer.shp").c_str());
    EXPECT_FALSE(vga.is_flex());
    EXPECT_EQ(1, vga.get_num_shapes());
    EXPECT_EQ(52, colour(vga.get_shape(0, 2)));
    EXPECT_NE(nullptr, vga.get_shape(0, 33)); // reflection of frame 1
    EXPECT_EQ(nullptr, vga.get_shape(0, 3));
    EXPECT_EQ(nullptr, vga.new_shape(1)); // cannot grow
}

TEST_F(VgaFileTest, AFlexPatchDoesNotMakeAPlainMainFileAFlex) {
    Shape_builder::write_file(path("main.shp"), solid_shape(50, 2));
    Shape_builder::write_flex(path("patch.vga"), {solid_shape(100), solid_shape(101)});
    // Keeps what opening this mixed pair prints out of the test log; the text itself is not
    // checked here.
    testing::internal::CaptureStdout();
    Vga_file vga(path("main.shp").c_str(), -1, path("patch.vga").c_str());
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(vga.is_flex());
    EXPECT_EQ(1, vga.get_num_shapes());
    EXPECT_EQ(51, colour(vga.get_shape(0, 1)));

    // With no main file the patch serves alone.
    Vga_file only((path("missing.vga")).c_str(), -1, path("patch.vga").c_str());
    EXPECT_TRUE(only.is_flex());
    EXPECT_EQ(101, colour(only.get_shape(1, 0)));

    // Nor does a plain patch turn a Flex main file into a one-shape file: the
    // patch is set aside and the main file's index is used as it is.
    Shape_builder::write_flex(path("main.vga"),
                              {solid_shape(10), solid_shape(20), solid_shape(30)});
    Shape_builder::write_file(path("patch.shp"), solid_shape(90));
    testing::internal::CaptureStdout();
    Vga_file flex(path("main.vga").c_str(), -1, path("patch.shp").c_str());
    // The notice about the unused patch goes to stdout. Only its presence is checked, so its
    // wording may change.
    EXPECT_NE("", testing::internal::GetCapturedStdout());
    EXPECT_TRUE(flex.is_flex());
    EXPECT_EQ(3, flex.get_num_shapes());
    // Shape 0 is the one the plain patch could have replaced, so 10 and not 90 shows that the
    // patch is ignored.
    EXPECT_EQ(10, colour(flex.get_shape(0, 0)));
    EXPECT_EQ(30, colour(flex.get_shape(2, 0)));
}

TEST_F(VgaFileTest, OpeningErrors) {
    try {
        // Both files are missing, and the error must name the main one.
        Vga_file vga(path("none.vga").c_str(), -1, path("nopatch.vga").c_str());
        FAIL() << "opened a missing file";
    } catch (const file_open_exception &e) {
        EXPECT_EQ("Error opening file " + path("none.vga"), e.what());
    }
    // Damaged archives: a Flex whose index runs past its end, and a plain
    // file whose length word is wrong.
    Shape_builder::write_flex(path("main.vga"), {solid_shape(1), solid_shape(2)});
    Bytes flex = Shape_builder::read_file(path("main.vga"));
    // Byte 84 is the low byte of the entry count. It goes from 2 to 255, so the index alone would
    // need 128 + 255 * 8 = 2168 bytes, far more than the file has.
    flex[84] = 0xFF;
    Shape_builder::write_file(path("bad.vga"), flex);
    // The length word says 200, but the file is 6 bytes long.
    Shape_builder::write_file(path("bad.shp"), {200, 0, 0, 0, 1, 2});
    for (const char *name : {"bad.vga", "bad.shp"}) {
        // Built empty and loaded afterwards, so that the object still exists after the throw and
        // can be asked for its state. A throwing constructor would leave nothing to query.
        Vga_file vga;
        EXPECT_THROW(vga.load(path(name).c_str()), quarn_exception) << name;
        EXPECT_EQ(0, vga.get_num_shapes());
        EXPECT_EQ(nullptr, vga.get_shape(0, 0));
    }
}

TEST_F(VgaFileTest, DamagedEntriesGiveNoFrame) {
    Bytes damaged = solid_shape(1);
    damaged[damaged.size() - 10] = 0x7E; // the last scan line now runs past the end
    Shape_builder::write_flex(path("main.vga"), {damaged, solid_shape(2)});
    // The last slot's length reaches past the end of the file.
    Bytes flex = Shape_builder::read_file(path("main.vga"));
    // Slot 1's record starts at 136 and its length at 140, so the low byte now claims at least 240
    // bytes.
    flex[128 + 8 + 4] = 0xF0;
    Shape_builder::write_file(path("main.vga"), flex);
    // Capturing begins before the file is opened, so a message is caught whether it comes at
    // opening or at a lookup.
    testing::internal::CaptureStderr();
    Vga_file vga(path("main.vga").c_str());
    // The second round repeats the same failing lookups, which must fail again without a second
    // message. Number 32 asks for the reflection of the damaged frame 0.
    for (int again = 0; again < 2; ++again) {
        EXPECT_EQ(nullptr, vga.get_shape(0, 0));
        EXPECT_EQ(nullptr, vga.get_shape(0, 32));
        EXPECT_EQ(nullptr, vga.get_shape(1, 0));
    }
    // Each is told once, by file and shape.
    const std::string err = testing::internal::GetCapturedStderr();
    for (const std::string &told :
         {"Shape file " + path("main.vga") +
              " is damaged: shape 1 reaches past its end and is not shown\n",
          "Shape file " + path("main.vga") + ": frame 0 of shape 0 is damaged and not shown\n"}) {
        // If the text is missing, at is npos and at + 1 wraps to 0, so the second search also
        // finds nothing and only the first check fails.
        const size_t at = err.find(told);
        EXPECT_NE(at, std::string::npos) << err;
        EXPECT_EQ(err.find(told, at + 1), std::string::npos) << err;
    }
}

TEST_F(VgaFileTest, NewShapeGrowsAFlexTable) {
    Shape_builder::write_flex(path("main.vga"), {solid_shape(1), solid_shape(2)});
    Vga_file vga(path("main.vga").c_str());
    Shape_frame *kept = vga.get_shape(0, 0);
    // Shape 4 is two past the end of a two-shape table, so the table grows to 5 and slot 3 is
    // merely made room for.
    Shape *s = vga.new_shape(4);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(5, vga.get_num_shapes());
    EXPECT_EQ(0, s->get_num_frames());
    EXPECT_EQ(kept, vga.get_shape(0, 0)); // moved over, not reread
    // Asking for a number already in use gives an empty shape in its place, so kept is not used
    // after this.
    Shape *again = vga.new_shape(0);
    EXPECT_EQ(0, again->get_num_frames());
    EXPECT_EQ(nullptr, vga.new_shape(2048));
    EXPECT_EQ(nullptr, vga.new_shape(-1));
}

TEST_F(VgaFileTest, WorldShapesOpenThroughPathKeys) {
    ASSERT_EQ(0, make_game_dir(path("static")));
    ASSERT_EQ(0, make_game_dir(path("patch")));
    Shape_builder::write_flex(path("static/shapes.vga"), {solid_shape(1), solid_shape(2)});
    Shape_builder::write_flex(path("patch/shapes.vga"), {{}, solid_shape(102), solid_shape(103)});
    add_path_key("<STATIC>", path("static"));
    // Path keys are shared by the whole process. A patch key left by another test would change the
    // first count below.
    clear_path_key("<PATCH>");
    Shapes_vga_file shapes;
    shapes.init();
    EXPECT_EQ(2, shapes.get_num_shapes());
    EXPECT_EQ(2, shapes.get_info_table().size());
    EXPECT_EQ(2, colour(shapes.get_shape(1, 0)));
    add_path_key("<PATCH>", path("patch"));
    // The same object is opened again, now with a patch. Shape 1 was already fetched as colour 2,
    // so getting 102 shows that nothing of the first opening is kept.
    shapes.init();
    EXPECT_EQ(3, shapes.get_num_shapes());
    EXPECT_EQ(3, shapes.get_info_table().size());
    EXPECT_EQ(102, colour(shapes.get_shape(1, 0)));
    EXPECT_EQ(1, colour(shapes.get_shape(0, 0)));
    // Failed EXPECT checks do not leave the test, so the keys are cleared even then and do not
    // point later tests at a deleted directory.
    clear_path_key("<PATCH>");
    clear_path_key("<STATIC>");
}

// A frame count is a byte: a ground shape of 256 or more tiles is still a
// shape with frames, not an empty one.
TEST_F(VgaFileTest, FlatShapesOfManyTilesKeepTheirFrames) {
    // Cut to a byte, 256 and 512 tiles would give 0 frames and 300 would give 44. The count must
    // stop at 255 instead.
    for (int tiles : {255, 256, 300, 512}) {
        SCOPED_TRACE(tiles);
        Bytes entry;
        for (int t = 0; t < tiles; ++t)
            entry.insert(entry.end(), 64, static_cast<unsigned char>(t));
        Shape_builder::write_flex(path("flat.vga"), {entry});
        Vga_file vga(path("flat.vga").c_str());
        EXPECT_EQ(255, vga.get_num_frames(0));
        // Frame 40 wraps to tile 8, and since tile t is filled with the value t, the first byte
        // names the tile.
        for (int f : {0, 5, 31, 40}) {
            Shape_frame *fr = vga.get_shape(0, f);
            ASSERT_NE(nullptr, fr) << f;
            EXPECT_EQ(f % 32, fr->get_data()[0]);
        }
    }
}
