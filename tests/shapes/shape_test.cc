/*
 * Checks reading, writing and editing of shapes, the tables of frames. Entries are built as bytes,
 * read through read_shape(), and written back by write_stream() and write_sink(), whose results
 * must agree with each other and with the entry. The remaining tests cover the order and ownership
 * of the frame table, and input that loading or writing must refuse.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>

#include "files/databuf.h"
#include "files/exceptions.h"
#include "shapes/shapes.h"
#include "support/shape_builder.h"

using Bytes = Shape_builder::Bytes;
using Block = Shape_builder::Block;

namespace {

Bytes write_stream(const Shape &s) {
    std::ostringstream out(std::ios::binary);
    s.write(out);
    const std::string str = out.str();
    return Bytes(str.begin(), str.end());
}

Bytes write_sink(const Shape &s) {
    // The buffer has exactly the size the shape announces, and the position check shows that the
    // writer filled it: get_size() and write_to_datasource() have to agree.
    Bytes b(s.get_size());
    BufferDataSource sink(b.data(), static_cast<uint32_t>(b.size()));
    s.write_to_datasource(&sink);
    EXPECT_EQ(b.size(), sink.position());
    return b;
}

std::unique_ptr<Shape_file> read_shape(const Bytes &entry) {
    // The source lives only as long as this call, so the shape must have its frames in memory when
    // the constructor returns.
    BufferDataSource src(entry.data(), static_cast<uint32_t>(entry.size()));
    return std::unique_ptr<Shape_file>(new Shape_file(&src));
}

} // namespace

TEST(Shape, WriteToSinkLaysOutOffsetsAndLength) {
    // Two frames of 10 and 20 data bytes.
    const Bytes l10 = {0x04, 0, 0, 0, 0, 0, 1, 2, 0, 0};
    const Bytes l20 = {0x1C, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0};
    const Bytes entry = Shape_builder::entry_of({Shape_builder::frame_record(1, 0, 0, 0, l10),
                                                 Shape_builder::frame_record(13, 0, 0, 0, l20)});
    auto shape = read_shape(entry);
    ASSERT_EQ(2, shape->get_num_frames());
    EXPECT_EQ(10u, shape->get_frame(0)->get_size());
    EXPECT_EQ(20u, shape->get_frame(1)->get_size());
    // The length and two offsets take 4 + 2 * 4 = 12 bytes, and each frame has an 8-byte header
    // before its data: 12 + 18 + 28 = 58. The first frame therefore starts at 12 and the second at
    // 12 + 18 = 30.
    EXPECT_EQ(58, shape->get_size());
    const Bytes out = write_sink(*shape);
    const Bytes head = {58, 0, 0, 0, 12, 0, 0, 0, 30, 0, 0, 0};
    EXPECT_EQ(head, Bytes(out.begin(), out.begin() + 12));
    // Read back and written again, the bytes stay the same: no growth.
    EXPECT_EQ(entry, out);
    EXPECT_EQ(entry, write_sink(*read_shape(out)));
    EXPECT_EQ(entry, write_stream(*read_shape(out)));
}

TEST(Shape, StreamRoundTripsOfEncodedAndFlatShapes) {
    // The three frames cover mixed pixels, long rows of one colour, and a block that is
    // transparent throughout.
    const Bytes rle = Shape_builder()
                          .rle_frame(Block::pattern(7, 5, 3, 4))
                          .rle_frame(Block::solid(130, 2, 8, 0, 1))
                          .rle_frame(Block::solid(3, 3, 255))
                          .entry();
    auto shape = read_shape(rle);
    ASSERT_EQ(3, shape->get_num_frames());
    EXPECT_TRUE(decode_frame(*shape->get_frame(0)) == decode_block(Block::pattern(7, 5, 3, 4)));
    EXPECT_EQ(rle, write_stream(*shape));
    EXPECT_EQ(rle, write_sink(*shape));

    // A flat shape is its tiles back to back.
    Shape flat;
    Bytes t0(64, 1), t1(64, 2);
    flat.add_frame(std::make_unique<Shape_frame>(t0.data(), 8, 8, 8, 8, false), 0);
    flat.add_frame(std::make_unique<Shape_frame>(t1.data(), 8, 8, 8, 8, false), 1);
    Bytes both(t0.size() + t1.size());
    // The inner copy returns the position after the first tile, which is where the outer one puts
    // the second.
    std::copy(t1.begin(), t1.end(), std::copy(t0.begin(), t0.end(), both.begin()));
    EXPECT_EQ(both, write_stream(flat));
}

TEST(Shape, WriteBeginsAtTheStreamsPosition) {
    const Bytes rle = Shape_builder().rle_frame(Block::pattern(4, 4, 1, 1)).entry();
    auto shape = read_shape(rle);
    std::ostringstream out(std::ios::binary);
    // Offsets count from the start of the entry, not of the stream. Taking the stream's position
    // for them would make each 6 too large here.
    out << "prefix";
    shape->write(out);
    EXPECT_EQ("prefix" + std::string(rle.begin(), rle.end()), out.str());
}

TEST(Shape, LoadRejectsAnEntryLongerThanItsSource) {
    Bytes entry = Shape_builder().rle_frame(Block::solid(2, 2, 1)).entry();
    // Claims one byte more than the source has, the smallest excess there is. The entry is small
    // enough for its length to fit in this low byte.
    entry[0] = static_cast<unsigned char>(entry.size() + 1);
    BufferDataSource src(entry.data(), static_cast<uint32_t>(entry.size()));
    Shape s;
    EXPECT_THROW(s.load(&src), quarn_exception);
    // Two bytes cannot even hold the 4-byte length. The same shape is used for both loads and must
    // still have no frames at the end.
    Bytes tiny = {1, 0};
    BufferDataSource src2(tiny.data(), 2);
    EXPECT_THROW(s.load(&src2), quarn_exception);
    EXPECT_EQ(0, s.get_num_frames());
}

TEST(Shape, StoreFrameRefusesNumbersBeyondTheTable) {
    // Two slots, so 0 and 1 are valid and 2 is the first number beyond. A refusal is a null result
    // and a message on the error stream, not an exception.
    Shape s(2);
    testing::internal::CaptureStderr();
    EXPECT_EQ(nullptr, s.store_frame(std::make_unique<Shape_frame>(), 2));
    EXPECT_EQ("Shape::store_frame:  framenum >= frames_size\n",
              testing::internal::GetCapturedStderr());
    auto owned = std::make_unique<Shape_frame>();
    // Taken before the move, which leaves the unique_ptr empty; the shape must keep this very
    // frame and not a copy.
    Shape_frame *f = owned.get();
    EXPECT_EQ(f, s.store_frame(std::move(owned), 1));
    EXPECT_EQ(f, s.get_frame(1));
}

TEST(Shape, EditingKeepsTheTableInOrder) {
    auto solid = [](int c) {
        Block b = Block::solid(1, 1, static_cast<unsigned char>(c));
        return std::make_unique<Shape_frame>(b.pixels.data(), 1, 1, 0, 0, true);
    };
    // A 1 x 1 frame has its only pixel at byte 6, behind three 2-byte words, so that byte
    // identifies the frame.
    auto colour = [](Shape &s, int n) { return s.get_frame(n)->get_data()[6]; };
    Shape s;
    s.add_frame(solid(1), 0);
    s.add_frame(solid(3), 1);
    // Inserting at 1 moves the frame already there up by one: 1, 3 becomes 1, 2, 3. set_frame()
    // replaces without moving anything, giving 1, 9, 3, and del_frame(0) closes the gap to 9, 3.
    s.add_frame(solid(2), 1);
    ASSERT_EQ(3, s.get_num_frames());
    EXPECT_EQ(1, colour(s, 0));
    EXPECT_EQ(2, colour(s, 1));
    EXPECT_EQ(3, colour(s, 2));
    s.set_frame(solid(9), 1);
    EXPECT_EQ(9, colour(s, 1));
    s.del_frame(0);
    EXPECT_EQ(2, s.get_num_frames());
    EXPECT_EQ(9, colour(s, 0));
    EXPECT_EQ(3, colour(s, 1));
    EXPECT_EQ(nullptr, s.get_frame(2));
    // Growing adds slots behind the frames and leaves those in place; shrinking to 1 drops the
    // frame with colour 3.
    s.enlarge(6);
    EXPECT_EQ(6, s.get_frames_size());
    EXPECT_EQ(3, colour(s, 1));
    s.resize(1);
    EXPECT_EQ(1, s.get_num_frames());
    EXPECT_EQ(nullptr, s.get_frame(1));

    Shape other;
    // take() moves the frames over and leaves the source with none, so no frame has two owners.
    other.take(&s);
    EXPECT_EQ(1, other.get_num_frames());
    EXPECT_EQ(9, colour(other, 0));
    EXPECT_EQ(0, s.get_num_frames());
    EXPECT_EQ(nullptr, s.get_frame(0));
}

// A shape read from a damaged entry lacks the frames that did not decode;
// both writers give them back as empty frames, in every build.
TEST(Shape, FramesThatDidNotDecodeAreWrittenEmpty) {
    const Bytes good = {0x04, 0, 0, 0, 0, 0, 1, 2, 0, 0};
    const Bytes bad = {0x7F, 0, 0, 0, 0, 0, 1}; // a line longer than the frame
    const Bytes entry = Shape_builder::entry_of({Shape_builder::frame_record(1, 0, 0, 0, good),
                                                 Shape_builder::frame_record(1, 0, 0, 0, bad),
                                                 Shape_builder::frame_record(1, 0, 0, 0, good)});
    auto shape = read_shape(entry);
    ASSERT_EQ(3, shape->get_num_frames());
    ASSERT_EQ(nullptr, shape->get_frame(1));
    const Bytes written = write_stream(*shape);
    // The empty frame in the middle keeps the third at number 2. Leaving it out would renumber
    // every frame after it.
    EXPECT_EQ(write_sink(*shape), written);
    auto back = read_shape(written);
    ASSERT_EQ(3, back->get_num_frames());
    ASSERT_NE(nullptr, back->get_frame(1));
    EXPECT_TRUE(back->get_frame(1)->is_blank());
    EXPECT_EQ(good, Bytes(back->get_frame(2)->get_data(),
                          back->get_frame(2)->get_data() + back->get_frame(2)->get_size()));
}

TEST(Shape, WriteRefusesShapesItCannotLayOut) {
    Shape none;
    std::ostringstream out(std::ios::binary);
    // With no frames there is nothing to tell the flat layout from the encoded one.
    EXPECT_THROW(none.write(out), quarn_exception);
    Shape mixed;
    Bytes t0(64, 1);
    mixed.add_frame(std::make_unique<Shape_frame>(t0.data(), 8, 8, 8, 8, false), 0);
    mixed.add_frame(std::make_unique<Shape_frame>(t0.data(), 8, 8, 4, 4, true), 1);
    EXPECT_THROW(mixed.write(out), quarn_exception);
    // The same stream served both attempts, so position 0 shows that each was refused before its
    // first byte went out.
    EXPECT_EQ(0, out.tellp()); // nothing written
}
