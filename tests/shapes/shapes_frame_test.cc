/*
 * Exercises Shape_frame on small hand-made data: encoding pixel blocks, reading frames from entry
 * bytes, painting, hit tests, reflection and moving the origin. An encoded frame is a list of scan
 * lines. Each starts with a 16-bit word, the pixel count times two with bit 0 set for run
 * encoding, then 16-bit x and y relative to the origin, then the pixels; a zero word ends the
 * list. Results are compared with literal values or by decoding frame and block alike. Colour 255
 * is a hole in a Block but an ordinary colour inside a scan line.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "files/databuf.h"
#include "shapes/shapes.h"
#include "support/shape_builder.h"
#include "video/ibuf8.h"

using Bytes = Shape_builder::Bytes;
using Block = Shape_builder::Block;

namespace {

Bytes encode(const Block &b) {
    int len = 0;
    // encode_rle() hands over the buffer and reports its length through len; the bytes are copied
    // out before the buffer is freed.
    std::unique_ptr<unsigned char[]> d =
        Shape_frame::encode_rle(b.pixels.data(), b.w, b.h, b.xoff, b.yoff, len);
    return Bytes(d.get(), d.get() + len);
}

// A block one pixel high, one column per listed colour; 255 makes a hole.
Block row(std::initializer_list<int> px, int xoff = 0, int yoff = 0) {
    Block b = Block::solid(static_cast<int>(px.size()), 1, 0, xoff, yoff);
    int i = 0;
    for (int c : px)
        b.pixels[i++] = static_cast<unsigned char>(c);
    return b;
}

// Reads frame n of an entry that sits at offset `at` of a larger block.
std::unique_ptr<Shape_frame> read_frame(const Bytes &entry, int n, int *count = nullptr,
                                        size_t at = 0) {
    // The filler in front makes a reader that ignores the entry's offset see 0xAB bytes instead of
    // the entry.
    Bytes all(at, 0xAB);
    all.insert(all.end(), entry.begin(), entry.end());
    BufferDataSource src(all.data(), static_cast<uint32_t>(all.size()));
    std::unique_ptr<Shape_frame> f(new Shape_frame());
    // The return value is the number of frames in the entry, whichever frame was asked for.
    int c = f->read(&src, static_cast<uint32_t>(at), static_cast<uint32_t>(entry.size()), n);
    if (count)
        *count = c;
    return f;
}

// Plain scan line bytes.
Bytes plain_line(int x, int y, const Bytes &px) {
    Bytes b(6 + px.size());
    // Bit 0 stays clear, which marks the line as plain. With 200 pixels the word is 400 = 0x190:
    // low byte 0x90 here, high byte 200 >> 7 = 1 in the next.
    b[0] = static_cast<unsigned char>(px.size() << 1);
    b[1] = static_cast<unsigned char>(px.size() >> 7);
    b[2] = static_cast<unsigned char>(x & 0xff);
    // Negative positions are stored in two's complement, low byte first: -1 becomes 0xFF 0xFF.
    b[3] = static_cast<unsigned char>((x >> 8) & 0xff);
    b[4] = static_cast<unsigned char>(y & 0xff);
    b[5] = static_cast<unsigned char>((y >> 8) & 0xff);
    std::copy(px.begin(), px.end(), b.begin() + 6);
    return b;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const Bytes &p : parts)
        b.insert(b.end(), p.begin(), p.end());
    return b;
}

// A line word of zero, which ends the list of scan lines.
const Bytes end_word = {0, 0};

} // namespace

TEST(ShapeFrameEncode, ExactBytes) {
    // All holes, so no line is written and the end word alone remains.
    Block blank = Block::solid(4, 2, 255);
    // A run byte holds count * 2 + 1 and so reaches at most 127 pixels. 300 splits into 127 + 127
    // + 46, the bytes 0xFF, 0xFF and 0x5D; the line word is 300 * 2 + 1 = 0x259.
    Block r300 = Block::solid(300, 1, 9);
    // A line without equal neighbours is stored plain; one repeat anywhere makes the whole line
    // run-encoded, with literals as count * 2. In the gap case the origin is column 1, so the
    // pixels in columns 0 and 3 become two lines at x = -1 and x = 2.
    struct Case {
        const char *what;
        Block block;
        Bytes expect;
    } cases[] = {
        {"200 of one colour",
         Block::solid(200, 1, 0x42),
         {0x91, 0x01, 0, 0, 0, 0, 0xFF, 0x42, 0x93, 0x42, 0, 0}},
        {"three different colours", row({1, 2, 3}), {0x06, 0, 0, 0, 0, 0, 1, 2, 3, 0, 0}},
        {"two equal then a third", row({5, 5, 6}), {0x07, 0, 0, 0, 0, 0, 0x05, 5, 0x02, 6, 0, 0}},
        {"literal then repeat", row({1, 2, 2}), {0x07, 0, 0, 0, 0, 0, 0x02, 1, 0x05, 2, 0, 0}},
        {"transparent gaps split lines",
         row({7, 255, 255, 8}, 1, 0),
         {0x02, 0, 0xFF, 0xFF, 0, 0, 7, 0x02, 0, 0x02, 0, 0, 0, 8, 0, 0}},
        {"only transparent pixels", blank, {0, 0}},
        {"origin below the row", row({3}, 0, 2), {0x02, 0, 0, 0, 0xFE, 0xFF, 3, 0, 0}},
        {"300 equal pixels", r300, {0x59, 0x02, 0, 0, 0, 0, 0xFF, 9, 0xFF, 9, 0x5D, 9, 0, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.expect, encode(c.block)) << c.what;
}

TEST(ShapeFrameEncode, DecodesBackToTheBlock) {
    // The loop below punches a hole wherever x * 3 + y divides by 5, in row 0 at x = 0, 5, 10 and
    // 15, so rows break into several lines at shifting places.
    Block holes = Block::pattern(17, 9, 4, 8, 1);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 17; ++x)
            if ((x * 3 + y) % 5 == 0)
                holes.at(x, y) = 255;
    // Row 0 is one run of 260 pixels, longer than a run byte can count. Row 1 is broken by a
    // single pixel after 130 equal ones, and row 2 starts with a hole.
    Block runs = Block::solid(260, 3, 12, 100, 1);
    runs.at(130, 1) = 13;
    runs.at(0, 2) = 255;
    // The origin is in the last column, so the lines start at x = -299 and need both bytes of the
    // position.
    Block wide = Block::pattern(300, 2, 299, 0, 2);
    const Block cases[] = {Block::pattern(1, 1), holes, runs, wide, Block::solid(5, 5, 255, 2, 2)};
    for (const Block &b : cases) {
        Shape_frame f(b.pixels.data(), b.w, b.h, b.xoff, b.yoff, true);
        EXPECT_TRUE(f.is_rle());
        EXPECT_EQ(b.w, f.get_width());
        EXPECT_EQ(b.h, f.get_height());
        EXPECT_TRUE(decode_frame(f) == decode_block(b)) << b.w << "x" << b.h;
        // What the encoder writes must also pass the check for valid scan lines.
        EXPECT_TRUE(Shape_frame::valid_rle(f.get_data(), f.get_size()));
    }
}

TEST(ShapeFrameRead, RleEntriesByFrameNumber) {
    const Bytes entry = Shape_builder()
                            .rle_frame(Block::solid(3, 2, 1, 1, 1))
                            .rle_frame(Block::pattern(5, 4, 0, 3))
                            .rle_frame(Block::solid(1, 1, 3))
                            .entry();
    // Each frame is read from the middle of a larger block, and the count must be 3 whichever
    // frame is asked for.
    for (int n = 0; n < 3; ++n) {
        int count = 0;
        auto f = read_frame(entry, n, &count, 200);
        EXPECT_EQ(3, count);
        ASSERT_FALSE(f->is_empty()) << n;
        EXPECT_TRUE(f->is_rle());
    }
    auto f1 = read_frame(entry, 1);
    EXPECT_TRUE(decode_frame(*f1) == decode_block(Block::pattern(5, 4, 0, 3)));
    // Past the count: the count, and no data.
    int count = 0;
    auto past = read_frame(entry, 3, &count);
    EXPECT_EQ(3, count);
    EXPECT_TRUE(past->is_empty());
    // A one-frame entry's frame runs to the end of the entry.
    const Bytes one = Shape_builder().rle_frame(Block::pattern(6, 6, 3, 3)).entry();
    auto only = read_frame(one, 0, &count);
    EXPECT_EQ(1, count);
    // The entry begins with 8 bytes, its length and one offset, and the frame with 8 bytes of
    // extents; neither counts as scan line data.
    EXPECT_EQ(one.size() - 8 - 8, only->get_size());
}

TEST(ShapeFrameRead, FlatTilesTakeTheFrameNumberModulo32) {
    // Three raw 8x8 tiles with no table in front. Each pixel holds its own position in the entry,
    // so the first pixel of tile t is t * 64.
    Bytes entry;
    for (int t = 0; t < 3; ++t)
        for (int i = 0; i < 64; ++i)
            entry.push_back(static_cast<unsigned char>(t * 64 + i));
    int count = 0;
    // 33 modulo 32 is 1, so this is tile 1 although the entry holds just three tiles.
    auto f = read_frame(entry, 33, &count, 10);
    EXPECT_EQ(3, count);
    ASSERT_FALSE(f->is_empty());
    EXPECT_FALSE(f->is_rle());
    EXPECT_EQ(64u, f->get_size());
    EXPECT_EQ(64, f->get_data()[0]); // tile 1
    EXPECT_EQ(8, f->get_width());
    EXPECT_EQ(8, f->get_height());
    // A flat tile lies wholly above and left of its origin, in columns -8 to -1. That is why
    // xright is -1: the width is 8 + (-1) + 1 = 8.
    EXPECT_EQ(8, f->get_xleft());
    EXPECT_EQ(-1, f->get_xright());
    // Tile 3 is not in the entry.
    EXPECT_TRUE(read_frame(entry, 3, &count)->is_empty());
    EXPECT_EQ(3, count);
}

// Damaged entries never read outside their bytes: they give no frame.
TEST(ShapeFrameRead, DamagedEntriesGiveNoFrame) {
    // Sound scan lines, 10 bytes with the end word, so in the cases that use them the offsets are
    // the one thing wrong.
    const Bytes good_lines = cat({plain_line(0, 0, {1, 2}), end_word});
    // In most cases a count promises more than is there: 0x08 announces 4 plain pixels and 2
    // follow, 0x15 announces 10 run-encoded ones and the literal run of 10 has 2. Runs of length
    // zero bring the line no nearer its end, so a reader that waits for the pixel count alone
    // would not finish by it. The offset cases have a 12-byte table, room for two offsets, and
    // point outside the entry or into the table.
    struct Case {
        const char *what;
        Bytes entry;
        int frame;
    } cases[] = {
      {"frame shorter than its header", Shape_builder::entry_of({{1, 0, 2, 0, 3}}), 0},
      {"plain line past the end",
       Shape_builder::entry_of(
           {Shape_builder::frame_record(1, 0, 0, 0, {0x04, 0, 0, 0, 0, 0, 1})}),
       0},
      {"pixels cut short",
       Shape_builder::entry_of(
           {Shape_builder::frame_record(1, 0, 0, 0, {0x08, 0, 0, 0, 0, 0, 1, 2})}),
       0},
      {"header cut short",
       Shape_builder::entry_of({Shape_builder::frame_record(1, 0, 0, 0, {0x08, 0, 0})}), 0},
      {"run past the end",
       Shape_builder::entry_of(
           {Shape_builder::frame_record(1, 0, 0, 0, {0x15, 0, 0, 0, 0, 0, 0x14, 1, 2})}),
       0},
      {"repeat colour missing",
       Shape_builder::entry_of(
           {Shape_builder::frame_record(1, 0, 0, 0, {0x05, 0, 0, 0, 0, 0, 0x05})}),
       0},
      {"zero-length runs forever",
       Shape_builder::entry_of(
           {Shape_builder::frame_record(1, 0, 0, 0, {0x05, 0, 0, 0, 0, 0, 0, 0, 0, 0})}),
       0},
      {"first offset past the entry", {12, 0, 0, 0, 200, 0, 0, 0, 0, 0, 0, 0}, 0},
      {"first offset below the table", {12, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0}, 0},
      {"second offset past the entry",
       cat({{30, 0, 0, 0, 12, 0, 0, 0, 99, 0, 0, 0},
            Shape_builder::frame_record(0, 0, 0, 0, good_lines)}),
       0},
      {"offset past the next one",
       cat({{30, 0, 0, 0, 12, 0, 0, 0, 31, 0, 0, 0},
            Shape_builder::frame_record(0, 0, 0, 0, good_lines)}),
       1},
      {"too many frames for a shape",
       [] {
         // The length field matches the 1100 bytes and the first offset lies inside them, so the
         // table size decides: (1040 - 4) / 4 = 259 frames.
         Bytes b(1100, 0);
         b[0] = 1100 & 0xff;
         b[1] = 1100 >> 8;
         b[4] = 1040 & 0xff;
         b[5] = 1040 >> 8;
         return b;
       }(),
       0},
  };
    for (const Case &c : cases) {
        auto f = read_frame(c.entry, c.frame);
        EXPECT_TRUE(f->is_empty()) << c.what;
    }
    // An entry claiming more bytes than the source holds.
    Bytes entry = Shape_builder().rle_frame(Block::solid(2, 2, 1)).entry();
    // The source ends one byte before the claimed length. The read reports 0 frames, unlike a
    // frame number past the end, which still gives the count.
    BufferDataSource src(entry.data(), static_cast<uint32_t>(entry.size()));
    Shape_frame f;
    EXPECT_EQ(0, f.read(&src, 0, static_cast<uint32_t>(entry.size()) + 1, 0));
    EXPECT_TRUE(f.is_empty());
}

TEST(ShapeFrameRead, ScanLinesWithoutAnEndWordStillEnd) {
    // The stored frame lacks its end word: the reader's two zero bytes end
    // it, and its length counts only the stored bytes.
    const Bytes lines = plain_line(-1, 0, {4, 5});
    // The extents are given as right, left, above, below: one pixel left of the origin and none to
    // the right make a frame 2 wide.
    const Bytes entry = Shape_builder::entry_of({Shape_builder::frame_record(0, 1, 0, 0, lines)});
    auto f = read_frame(entry, 0);
    ASSERT_FALSE(f->is_empty());
    EXPECT_EQ(lines.size(), f->get_size());
    // Decoded positions count from the upper left corner, not from the origin, so the pixel stored
    // at x = -1 is at (0, 0).
    Decoded_frame d = decode_frame(*f);
    EXPECT_EQ(4, d.at(0, 0));
    EXPECT_EQ(5, d.at(1, 0));
}

// A frame with nothing to draw is told apart from one that never decoded,
// and a flat tile is never taken for blank by the colours of its pixels.
TEST(ShapeFrameRead, BlankFramesHaveNoScanLines) {
    // The encoder drops every pixel of this block; the frame has been built and is not empty, but
    // it has no scan lines.
    const Block clear = Block::solid(3, 2, 255);
    struct Case {
        const char *what;
        std::unique_ptr<Shape_frame> frame;
        bool empty, blank;
    } cases[] = {
        {"never read", std::unique_ptr<Shape_frame>(new Shape_frame()), true, true},
        {"all transparent",
         std::unique_ptr<Shape_frame>(
             new Shape_frame(clear.pixels.data(), clear.w, clear.h, 1, 1, true)),
         false, true},
        {"stored without lines",
         read_frame(Shape_builder::entry_of({Shape_builder::frame_record(0, 0, 0, 0, {})}), 0),
         false, true},
        {"one pixel", read_frame(Shape_builder().rle_frame(Block::solid(1, 1, 0)).entry(), 0),
         false, false},
        {"black ground tile",
         std::unique_ptr<Shape_frame>(new Shape_frame(Bytes(64, 0).data(), 8, 8, 8, 8, false)),
         false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.empty, c.frame->is_empty()) << c.what;
        EXPECT_EQ(c.blank, c.frame->is_blank()) << c.what;
    }
}

TEST(ShapeFramePaint, VariantsOverABackground) {
    // Table t turns any background into 100 + t, so a painted pixel names the table that was used.
    std::vector<Xform_palette> xforms(11);
    for (int t = 0; t < 11; ++t)
        for (int d = 0; d < 256; ++d)
            xforms[t].colors[d] = static_cast<unsigned char>(100 + t);
    // A 4x2 frame: row 0 a plain line {1, 245, 255, 254}, row 1 an encoded
    // line: repeat 244 x 2, repeat 255 x 1, literal {3}.
    const Bytes lines = cat({plain_line(-1, -1, {1, 245, 255, 254}),
                             {0x09, 0, 0xFF, 0xFF, 0, 0, 0x05, 244, 0x03, 255, 0x02, 3},
                             end_word});
    const Bytes entry = Shape_builder::entry_of({Shape_builder::frame_record(2, 1, 1, 0, lines)});
    // Extents 2, 1, 1, 0 put the upper left pixel one column left of the origin and one row above
    // it.
    auto f = read_frame(entry, 0);
    ASSERT_FALSE(f->is_empty());

    // Paints on a fresh 6x4 buffer filled with 50 and returns all 24 pixels row by row, so stray
    // pixels outside the frame show up too.
    auto paint = [&](auto how) {
        Image_buffer8 b(6, 4, true);
        b.fill_all(50);
        how(b);
        std::vector<int> px;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
                px.push_back(b.get_pixel8(x, y));
        return px;
    };
    // Origin at (2, 2): rows 1 and 2, columns 1..4.
    std::vector<int> plain = paint([&](Image_buffer8 &b) { f->paint(&b, 2, 2); });
    // Frame pixel (c, r) lands at column c + 1 and row r + 1, index (r + 1) * 6 + c + 1. Later
    // variants overwrite the same eight cells.
    std::vector<int> expect(24, 50);
    const int rows[2][4] = {{1, 245, 255, 254}, {244, 244, 255, 3}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c)
            expect[(r + 1) * 6 + c + 1] = rows[r][c];
    // Plain painting copies the colours as they are, 244 to 255 included.
    EXPECT_EQ(expect, plain);

    std::vector<int> trans =
        paint([&](Image_buffer8 &b) { f->paint_rle_translucent(&b, 2, 2, xforms.data(), 11); });
    // 244..254 blend (table c - 244 of the background), 255 stays opaque.
    const int trows[2][4] = {{1, 101, 255, 110}, {100, 100, 255, 3}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c)
            expect[(r + 1) * 6 + c + 1] = trows[r][c];
    EXPECT_EQ(expect, trans);

    // Here the frame gives the shape alone: each pixel it covers, 255 among them, takes table 5 of
    // the background, whatever its colour.
    std::vector<int> xformed =
        paint([&](Image_buffer8 &b) { f->paint_rle_transformed(&b, 2, 2, xforms[5]); });
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c)
            expect[(r + 1) * 6 + c + 1] = 105;
    EXPECT_EQ(expect, xformed);

    // Clipped at the edges of the buffer: nothing outside, the rest as above.
    std::vector<int> clipped = paint([&](Image_buffer8 &b) {
        // The clip starts at column 2 and covers rows 0 and 1; its width reaches past the buffer.
        b.set_clip(2, 0, 100, 2);
        f->paint(&b, 2, 2);
    });
    // The clip takes away frame column 0 and the second row, so columns 2 to 4 of row 1 remain.
    std::vector<int> cexpect(24, 50);
    for (int c = 1; c < 4; ++c)
        cexpect[6 + c + 1] = rows[0][c];
    EXPECT_EQ(cexpect, clipped);
}

TEST(ShapeFramePaint, TranslucentPaintOfAFrameWithoutBlendedColoursIsOpaque) {
    std::vector<Xform_palette> xforms(11);
    for (auto &t : xforms)
        std::fill(std::begin(t.colors), std::end(t.colors), 99);
    // Runs of one colour and single pixels, all below the blended range,
    // then the same frame with one pixel of it.
    for (unsigned char odd : {243, 250}) {
        // The 255 is a hole, so with 243 as the last pixel no colour of the frame is in the range
        // 244-254. With 250 exactly one is.
        std::vector<unsigned char> px = {5, 5, 5, 5, 255, 7, 243, 8, 1, 2, 3, odd};
        Shape_frame f(px.data(), 4, 3, 3, 2, true);
        Image_buffer8 plain(8, 6, true), trans(8, 6, true);
        plain.fill_all(50);
        trans.fill_all(50);
        f.paint_rle(&plain, 4, 3);
        f.paint_rle_translucent(&trans, 4, 3, xforms.data(), 11);
        bool same = true;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                same = same && plain.get_pixel8(x, y) == trans.get_pixel8(x, y);
        // 243 is the last colour that is copied; 250 uses table 6 and must make the two buffers
        // differ.
        EXPECT_EQ(same, odd < 244) << int(odd);
        if (odd >= 244) {
            // The frame's origin is its last pixel, (3, 2), so painting at (4, 3) puts the odd
            // pixel there, and the tables turn it into 99.
            EXPECT_EQ(trans.get_pixel8(4, 3), 99);
        }
    }
}

TEST(ShapeFramePaint, OutlineDrawsTopBottomAndLineEnds) {
    // With the origin at (2, 3) and painting at (3, 4), the block covers columns 1 to 5 and rows 1
    // to 4 of the buffer.
    Block b = Block::solid(5, 4, 7, 2, 3);
    b.at(0, 1) = 255; // a notch on the left of row 1
    Shape_frame f(b.pixels.data(), b.w, b.h, b.xoff, b.yoff, true);
    Image_buffer8 buf(7, 6, true);
    buf.fill_all(0);
    f.paint_rle_outline(&buf, 3, 4, 9);
    // The first and last rows are drawn in full, the rows between at the two ends of their line.
    // The notch moves the left end of the second row one column in.
    const char *expect[6] = {".......", ".99999.", "..9..9.", ".9...9.", ".99999.", "......."};
    for (int y = 0; y < 6; ++y) {
        std::string r;
        // Any non-zero pixel counts as drawn, so the frame's own colour 7 showing inside the
        // outline would fail as well.
        for (int x = 0; x < 7; ++x)
            r += buf.get_pixel8(x, y) ? '9' : '.';
        EXPECT_EQ(expect[y], r) << y;
    }
}

TEST(ShapeFramePaint, FlatTileAsABlockAboveLeftOfTheOrigin) {
    Bytes tile(64);
    for (int i = 0; i < 64; ++i)
        tile[i] = static_cast<unsigned char>(i);
    Shape_frame f(tile.data(), 8, 8, 8, 8, false);
    Image_buffer8 buf(10, 10, true);
    buf.fill_all(200);
    // The tile ends one pixel before its origin: painted at (9, 9) it fills 1 to 8 both ways, with
    // pixel 0 at (1, 1) and 63 at (8, 8).
    f.paint(&buf, 9, 9);
    EXPECT_EQ(200, buf.get_pixel8(0, 0));
    EXPECT_EQ(0, buf.get_pixel8(1, 1));
    EXPECT_EQ(63, buf.get_pixel8(8, 8));
    EXPECT_EQ(200, buf.get_pixel8(9, 9));
    f.paint(nullptr, 0, 0); // no buffer, no drawing
}

TEST(ShapeFrameHit, RleLinesHaveOnePixelOfSlackOnTheirRowOnly) {
    Shape_frame f(Block::solid(4, 3, 1, 1, 1).pixels.data(), 4, 3, 1, 1, true);
    // Lines cover x -1..2 on rows -1..1.
    struct Case {
        // With lines from -1 to 2, x = -2 and x = 3 still hit while -3 and 4 miss. Rows have no
        // such slack: y = 2 and y = -2 miss right under and over the frame.
        int x, y;
        bool hit;
    } cases[] = {{-1, 0, true}, {-2, 0, true}, {3, 0, true},   {-3, 0, false}, {4, 1, false},
                 {0, -1, true}, {0, 2, false}, {0, -2, false}, {2, 1, true}};
    for (const Case &c : cases)
        EXPECT_EQ(c.hit, f.contains_point(c.x, c.y)) << c.x << "," << c.y;
}

TEST(ShapeFrameHit, FlatTileCoversAll64Pixels) {
    Shape_frame f(Bytes(64, 3).data(), 8, 8, 8, 8, false);
    // The range goes past the tile on all sides; unlike scan lines, a flat tile gives no extra
    // pixel at x = -9 or x = 0.
    for (int y = -10; y <= 2; ++y)
        for (int x = -10; x <= 2; ++x)
            EXPECT_EQ(x >= -8 && x <= -1 && y >= -8 && y <= -1, f.contains_point(x, y))
                << x << "," << y;
}

TEST(ShapeFrameReflect, SwapsTheAxesAndTwiceGivesTheImageBack) {
    Block tall = Block::pattern(10, 3, 2, 1, 3);
    tall.at(4, 1) = 255;
    // The origin is the last pixel of the block. Row 3 is five holes and then four pixels of
    // another colour, so the runs have to be regrouped when columns become rows.
    Block runs = Block::solid(9, 7, 20, 8, 6);
    for (int x = 0; x < 9; ++x)
        runs.at(x, 3) = static_cast<unsigned char>(x < 5 ? 255 : 21);
    for (const Block &b : {tall, runs, Block::pattern(1, 1)}) {
        Shape_frame f(b.pixels.data(), b.w, b.h, b.xoff, b.yoff, true);
        // reflect() returns a new frame that the caller owns and leaves f as it was.
        std::unique_ptr<Shape_frame> once(f.reflect());
        ASSERT_TRUE(once);
        EXPECT_EQ(b.h, once->get_width());
        EXPECT_EQ(b.w, once->get_height());
        // Swapping the axes about the origin turns the extent above into the one to the left, and
        // the right one into the one below.
        EXPECT_EQ(f.get_yabove(), once->get_xleft());
        EXPECT_EQ(f.get_xright(), once->get_ybelow());
        Decoded_frame d0 = decode_frame(f), d1 = decode_frame(*once);
        for (int y = 0; y < d0.h; ++y)
            for (int x = 0; x < d0.w; ++x)
                ASSERT_EQ(d0.at(x, y), d1.at(y, x));
        std::unique_ptr<Shape_frame> twice(once->reflect());
        EXPECT_TRUE(decode_frame(*twice) == d0);
    }
}

TEST(ShapeFrameReflect, KeepsOpaque255) {
    // Colour 255 inside a line is drawn like any other colour.
    const Bytes lines =
        cat({plain_line(0, 0, {255, 4, 255}), {0x07, 0, 0, 0, 1, 0, 0x05, 255, 0x02, 9}, end_word});
    // The lines are written by hand because the encoder would turn 255 into a hole. The second is
    // run-encoded: 0x05 repeats 255 twice and 0x02 is the single 9.
    const Bytes entry = Shape_builder::entry_of({Shape_builder::frame_record(2, 0, 0, 1, lines)});
    auto f = read_frame(entry, 0);
    ASSERT_FALSE(f->is_empty());
    std::unique_ptr<Shape_frame> once(f->reflect());
    std::unique_ptr<Shape_frame> twice(once->reflect());
    Decoded_frame d = decode_frame(*f);
    EXPECT_EQ(255, d.at(0, 0));
    // (0, 0) lies on the diagonal, so it keeps its place and has to keep its colour; a hole here
    // would mean 255 was taken for transparent.
    EXPECT_EQ(255, decode_frame(*once).at(0, 0));
    EXPECT_TRUE(decode_frame(*twice) == d);
}

TEST(ShapeFrameReflect, NothingToReflect) {
    Shape_frame empty;
    // Neither an empty frame nor a flat tile can be reflected; callers get null and have to check
    // for it.
    EXPECT_EQ(nullptr, empty.reflect());
    Shape_frame flat(Bytes(64, 1).data(), 8, 8, 8, 8, false);
    EXPECT_EQ(nullptr, flat.reflect());
}

TEST(ShapeFrameOffset, MovesTheOriginAndKeepsThePicture) {
    Block b = Block::pattern(6, 4, 1, 1);
    Shape_frame f(b.pixels.data(), b.w, b.h, b.xoff, b.yoff, true);
    // The arguments are the distances from the origin to the right and lower edges. With 0 and 0 a
    // frame of 6x4 has 5 columns to the left and 3 rows above.
    f.set_offset(0, 0); // origin at the lower right pixel
    EXPECT_EQ(5, f.get_xleft());
    EXPECT_EQ(0, f.get_xright());
    EXPECT_EQ(3, f.get_yabove());
    EXPECT_EQ(0, f.get_ybelow());
    // The expected picture is the same pixels with the origin at (5, 3), so the scan line
    // positions must have moved along with the extents.
    Block moved = b;
    moved.xoff = 5;
    moved.yoff = 3;
    EXPECT_TRUE(decode_frame(f) == decode_block(moved));
}
