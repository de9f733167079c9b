/*
 * Checks the fills, copies, moves and decoders of Image_buffer8 pixel by pixel, above all how they
 * cut their work to the clip rectangle. Guarded lays a buffer over a vector filled with a known
 * byte; a test draws once, compares the pixels with values worked out from their coordinates, then
 * asks guards_intact whether anything outside was written. Other tests use plain buffers made with
 * a true third argument, which have their own pixels. Drawing calls that take a size and a
 * position expect the size first, the reverse of set_clip.
 */
#include "video/ibuf8.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// A buffer drawing into memory with guard bytes all round, so that any
// write outside the buffer shows. Rows may be padded (line width > width).
class Guarded {
public:
    // Tests must not draw with this value, or a stray write of it would go unnoticed.
    static constexpr unsigned char guard = 0xEE;
    // Two rows and 32 bytes lie before the pixels and as much after them. For 8 x 6 with pad 2 the
    // line width is 10, the vector has 10 * 10 + 64 = 164 bytes and the first pixel is at 52.
    Guarded(int w, int h, int pad = 0, unsigned char fill = 0)
        : lw(w + pad), mem(static_cast<size_t>(lw) * (h + 4) + 64, guard), buf(w, h) {
        buf.set_bits(mem.data() + 32 + 2 * lw, lw);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                at(x, y) = fill;
    }
    // Detaches the vector's memory, so that buf is not destroyed while pointing at bytes it does
    // not own.
    ~Guarded() { buf.set_bits(nullptr, lw); }
    // Tests neither bounds nor clip; the caller keeps x and y inside the picture.
    unsigned char &at(int x, int y) { return buf.get_bits()[y * lw + x]; }
    // Every byte outside the w x h pixels is still the guard.
    bool guards_intact() const {
        const unsigned char *first = mem.data() + 32 + 2 * lw;
        for (size_t i = 0; i < mem.size(); ++i) {
            // Signed, because bytes before the first pixel give negative offsets; the test for >=
            // 0 must come first, as a negative remainder would pass the width test. With line
            // width 10 and width 8, offset 18 is column 8 of row 1: padding, which must still hold
            // the guard.
            const ptrdiff_t off = static_cast<ptrdiff_t>(i) - (first - mem.data());
            const bool inside =
                off >= 0 && off / lw < buf.get_height() && off % lw < buf.get_width();
            if (!inside && mem[i] != guard)
                return false;
        }
        return true;
    }
    // Must stay before mem and buf: members are initialised in this order, and the size of mem
    // uses lw.
    int lw;
    std::vector<unsigned char> mem;
    Image_buffer8 buf;
};

struct Rect {
    int x, y, w, h;
    // Right and bottom edges are exclusive, so a zero or negative size contains no pixel.
    bool contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

} // namespace

TEST(ImageBuffer8, ClipRectangleIsBoundedByTheBuffer) {
    // From 8, 6 a size of 10 x 10 keeps 10 - 8 = 2 columns and 8 - 6 = 2 rows. An origin past the
    // buffer is pulled back to its edge, and a negative width becomes 0 while the height stays. In
    // the last case the right edge is -2147483647 + 2147483647 = 0, so no column is left.
    struct Case {
        Rect asked, expect;
    } cases[] = {
        {{2, 3, 4, 5}, {2, 3, 4, 5}},   {{-5, -5, 100, 100}, {0, 0, 10, 8}},
        {{8, 6, 10, 10}, {8, 6, 2, 2}}, {{20, 20, 5, 5}, {10, 8, 0, 0}},
        {{3, 3, -4, 2}, {3, 3, 0, 2}},  {{-2147483647, 0, 2147483647, 8}, {0, 0, 0, 8}},
    };
    for (const Case &c : cases) {
        Image_buffer8 b(10, 8, true);
        b.set_clip(c.asked.x, c.asked.y, c.asked.w, c.asked.h);
        int x, y, w, h;
        b.get_clip(x, y, w, h);
        EXPECT_EQ(c.expect.x, x);
        EXPECT_EQ(c.expect.y, y);
        EXPECT_EQ(c.expect.w, w);
        EXPECT_EQ(c.expect.h, h);
        b.clear_clip();
        b.get_clip(x, y, w, h);
        EXPECT_TRUE(x == 0 && y == 0 && w == 10 && h == 8);
    }
}

// fill8 against a per-pixel model: exactly the pixels inside both the
// rectangle and the clip change, and nothing outside the buffer does.
TEST(ImageBuffer8, Fill8ChangesExactlyTheClippedRectangle) {
    // Columns 3 to 12 and rows 2 to 7. Of the rectangle at 12, 7 a single pixel remains.
    const Rect clip = {3, 2, 10, 6};
    const Rect cases[] = {
        {4, 3, 2, 2},         {0, 3, 5, 1},                 // x = clipx - 3, w = 5: two columns
        {-50, -50, 200, 200}, {12, 7, 5, 5}, {13, 2, 4, 4}, // wholly right of the clip
        {3, 8, 4, 4},         {5, 5, 0, 3},  {5, 5, -3, 3}, {5, 5, 3, -1},
    };
    for (const Rect &r : cases) {
        // With padding, a row step taken from the width instead of the line width would show.
        for (int pad : {0, 5}) {
            Guarded g(16, 10, pad);
            g.buf.set_clip(clip.x, clip.y, clip.w, clip.h);
            g.buf.fill8(7, r.w, r.h, r.x, r.y);
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 16; ++x) {
                    const bool in = r.contains(x, y) && clip.contains(x, y);
                    ASSERT_EQ(in ? 7 : 0, g.at(x, y)) << "rect " << r.x << "," << r.y << " " << r.w
                                                      << "x" << r.h << " at " << x << "," << y;
                }
            EXPECT_TRUE(g.guards_intact());
        }
    }
}

TEST(ImageBuffer8, FillLineTestsTheRowThenClipsTheSpan) {
    Guarded g(10, 6, 3);
    // Keeps columns 2 to 6 of rows 1 to 3.
    g.buf.set_clip(2, 1, 5, 3);
    g.buf.fill_line8(9, 20, -5, 0); // row above the clip
    g.buf.fill_line8(9, 20, -5, 4); // row below
    g.buf.fill_line8(9, 3, 0, 2);   // columns 2 only
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ((y == 2 && x == 2) ? 9 : 0, g.at(x, y));
    EXPECT_TRUE(g.guards_intact());
}

TEST(ImageBuffer8, Copy8SkipsTheSourceColumnsAndRowsCutAway) {
    std::vector<unsigned char> src(5 * 4);
    for (int i = 0; i < 20; ++i)
        src[i] = static_cast<unsigned char>(i + 1);
    Guarded g(8, 8, 2);
    // The block covers columns 0 to 4 and rows 1 to 4, so columns 2 to 4 of rows 2 to 4 remain.
    // Pixel 2, 2 comes from source index 1 * 5 + 2 = 7. The source must advance by its full 5
    // columns a row although 3 are copied.
    g.buf.set_clip(2, 2, 4, 4);
    g.buf.copy8(src.data(), 5, 4, 0, 1); // two columns and one row cut
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool in = x >= 2 && x < 5 && y >= 2 && y < 5;
            const int expect = in ? src[(y - 1) * 5 + (x - 0)] : 0;
            ASSERT_EQ(expect, g.at(x, y)) << x << "," << y;
        }
    EXPECT_TRUE(g.guards_intact());
}

TEST(ImageBuffer8, Copy8RefusesANullSource) {
    Image_buffer8 b(4, 4, true);
    b.fill_all(3);
    testing::internal::CaptureStderr();
    b.copy8(nullptr, 2, 2, 0, 0);
    EXPECT_EQ("WTF! src_pixels in Image_buffer8::copy8 was 0!\n",
              testing::internal::GetCapturedStderr());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(3, b.get_bits()[i]);
    // put_buffer copies another buffer's pixels the same way.
    Image_buffer8 no_pixels(2, 2);
    testing::internal::CaptureStderr();
    b.put_buffer(&no_pixels, 0, 0);
    EXPECT_EQ("WTF! src_pixels in Image_buffer8::copy8 was 0!\n",
              testing::internal::GetCapturedStderr());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(3, b.get_bits()[i]);
}

TEST(ImageBuffer8, CopyTransparentLeavesZeroesAndCopiesEverythingElse) {
    // 255 is included because rgba, tested below, gives a transparent pixel for it, while this
    // call copies it.
    const unsigned char src[6] = {0, 255, 1, 0, 128, 0};
    Image_buffer8 b(3, 2, true);
    b.fill_all(9);
    b.copy_transparent8(src, 3, 2, 0, 0);
    const unsigned char expect[6] = {9, 255, 1, 9, 128, 9};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(expect[i], b.get_bits()[i]);
}

TEST(ImageBuffer8, TranslucentOperationsBlendThroughTheirTables) {
    // One table for each index from 224 to 254. Table t adds 3 * t modulo 256, so a result tells
    // which table was applied to which colour.
    std::vector<Xform_palette> xforms(31);
    for (int t = 0; t < 31; ++t)
        for (int d = 0; d < 256; ++d)
            xforms[t].colors[d] = static_cast<unsigned char>((d + t * 3) & 0xff);
    Image_buffer8 b(4, 2, true);
    b.fill_all(10);
    const unsigned char line[4] = {230, 223, 255, 224};
    // An index from 224 to 254 selects table index - 224; 223 and 255 lie just outside and are
    // copied as they are.
    b.copy_line_translucent8(line, 4, 0, 0, 224, 254, xforms.data());
    EXPECT_EQ(10 + 6 * 3, b.get_pixel8(0, 0)); // table 6 of the pixel beneath
    EXPECT_EQ(223, b.get_pixel8(1, 0));
    EXPECT_EQ(255, b.get_pixel8(2, 0));
    EXPECT_EQ(10, b.get_pixel8(3, 0)); // table 0

    // The span from column -3 to 6 is cut to the four columns, and table 2 turns 10 into 16.
    b.fill_line_translucent8(0, 10, -3, 1, xforms[2]);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(16, b.get_pixel8(x, 1));
    // Leaves columns 1 and 2, so columns 0 and 3 keep their earlier results. 255 + 3 wraps round
    // to 2.
    b.set_clip(1, 0, 2, 2);
    b.fill_translucent8(0, 4, 4, 0, 0, xforms[1]);
    EXPECT_EQ(223 + 3, b.get_pixel8(1, 0));
    EXPECT_EQ(255 + 3 - 256, b.get_pixel8(2, 0));
    EXPECT_EQ(10 + 18, b.get_pixel8(0, 0));
    EXPECT_EQ(19, b.get_pixel8(1, 1));
    EXPECT_EQ(16, b.get_pixel8(3, 1));
}

TEST(ImageBuffer8, MoveBlockDoesNotSmearInEitherDirection) {
    // Source and destination share three rows. Moving down must copy the last row first, or row 1
    // would overwrite row 2 before it is read; moving up needs the opposite order.
    for (int dir : {1, -1}) {
        Image_buffer8 b(4, 6, true);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 4; ++x)
                b.get_bits()[y * 4 + x] = static_cast<unsigned char>(y * 10 + x);
        // Rows 1..4 move one row down (dir 1) or up (dir -1).
        b.move_block(0, 1, 4, 4, 0, 1 + dir);
        for (int r = 0; r < 4; ++r)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ((r + 1) * 10 + x, b.get_pixel8(x, r + 1 + dir));
    }
}

TEST(ImageBuffer8, MoveBlockStaysInsideTheBuffer) {
    struct Case {
        int sx, sy, w, h, dx, dy;
    } cases[] = {{0, 0, 8, 6, 3, 2},
                 {-4, -4, 20, 20, 0, 0},
                 {2, 2, 4, 4, -3, -3},
                 {0, 0, 4, 4, 100, 100},
                 {5, 3, 50, 50, 0, 0}};
    for (const Case &c : cases) {
        Guarded g(8, 6, 2, 1);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                g.at(x, y) = static_cast<unsigned char>(y * 8 + x);
        g.buf.move_block(c.sx, c.sy, c.w, c.h, c.dx, c.dy);
        EXPECT_TRUE(g.guards_intact());
    }
    // A source cut at the left moves its destination along: source column 0
    // (the third of the asked block) lands at column 3.
    Image_buffer8 b(4, 1, true);
    const unsigned char row[4] = {1, 2, 3, 4};
    b.copy8(row, 4, 1, 0, 0);
    // Columns -2 to 1 are to go to 1 to 4. The first two do not exist and the last target is
    // outside, so a single pixel is copied.
    b.move_block(-2, 0, 4, 1, 1, 0);
    const int expect[4] = {1, 2, 3, 1};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(expect[x], b.get_pixel8(x, 0));
}

TEST(ImageBuffer8, GetBlockKeepsTheCutOffPartsOfTheDestination) {
    Image_buffer8 src(6, 5, true);
    for (int i = 0; i < 30; ++i)
        src.get_bits()[i] = static_cast<unsigned char>(i);
    // The source's own clip limits what is read. Destination pixel 1, 1 gets 1 * 6 + 1 = 7; 200
    // cannot come from the source, whose values end at 29.
    src.set_clip(1, 1, 5, 4);
    Guarded dest(3, 3, 2, 200);
    src.get_block(&dest.buf, 0, 0); // cut one column and one row
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            const int expect = (x >= 1 && y >= 1) ? y * 6 + x : 200;
            EXPECT_EQ(expect, dest.at(x, y)) << x << "," << y;
        }
    EXPECT_TRUE(dest.guards_intact());
    src.get_block(&dest.buf, 10, 10); // wholly outside: nothing
    EXPECT_EQ(200, dest.at(0, 0));
}

TEST(ImageBuffer8, PutBufferWalksAPaddedSourceByItsLineWidth) {
    // The line width is 7, so the second row starts at offset 7. Stepping by the width would read
    // guard bytes from offset 3.
    Guarded src(3, 2, 4);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            src.at(x, y) = static_cast<unsigned char>(1 + y * 3 + x);
    Image_buffer8 dest(5, 4, true);
    dest.fill_all(0);
    dest.put_buffer(&src.buf, 1, 1);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(1 + y * 3 + x, dest.get_pixel8(x + 1, y + 1));
    EXPECT_EQ(0, dest.get_pixel8(4, 1));
}

TEST(ImageBuffer8, FillStaticWritesOnlyTheThreeColoursInsideTheWidth) {
    // A fixed seed repeats the sequence of rand, so the comparison of counts below does not change
    // from run to run.
    std::srand(5);
    Guarded g(10, 10, 3, 0);
    g.buf.fill_static(1, 2, 3);
    int seen[4] = {};
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const int c = g.at(x, y);
            ASSERT_TRUE(c >= 1 && c <= 3);
            ++seen[c];
        }
    EXPECT_EQ(100, seen[1] + seen[2] + seen[3]);
    EXPECT_GT(seen[1], seen[3]); // two chances in five against one
    // Padding bytes of each row are not part of the picture.
    EXPECT_TRUE(g.guards_intact());
}

TEST(ImageBuffer8, FillAllCoversTheWholeMemory) {
    Guarded g(4, 3, 2);
    g.buf.fill_all(5);
    // Padding is filled too, 3 rows of 6 bytes. guards_intact would report those bytes, so it is
    // not asked here.
    for (int i = 0; i < g.lw * 3; ++i)
        EXPECT_EQ(5, g.buf.get_bits()[i]);
}

namespace {
// Scan lines: a plain line of three pixels on row -1 and an encoded line on
// row 0 with a repeat run of 4 and a literal run of 2.
const unsigned char rle_lines[] = {0x06, 0x00, 0xFE, 0xFF, 0xFF, 0xFF, 11,   12, 13, // x -2, y -1
                                   0x0D, 0x00, 0xFD, 0xFF, 0x00, 0x00, 0x09, 20, 0x04,
                                   21,   22, // x -3, y 0
                                   0x00, 0x00};
} // namespace

// A line of rle_lines starts with a 16-bit word: the low bit marks encoded data, the rest is the
// length. Then come x and y relative to the origin. 0x06 is a plain line of 3, 0x0D an encoded one
// of 6. Run bytes work alike: 0x09 repeats 20 four times, 0x04 takes 2 literals. A zero word ends
// the data.
TEST(ImageBuffer8, PaintRleClipsEachLineAndConsumesInvisibleOnes) {
    struct Case {
        Rect clip;
        const char *row0; // pixels of buffer row 4 (origin row), '.' untouched
        const char *row_1;
    } cases[] = {
        {{0, 0, 10, 8}, "..PPPPQR..", "...ABC...."},
        {{0, 4, 10, 4}, "..PPPPQR..", ".........."}, // line on row 3 is above the clip
        {{4, 0, 3, 8}, "....PPQ...", "....BC...."},  // crossing the left edge
        {{0, 0, 10, 3}, "..........", ".........."},
    };
    for (const Case &c : cases) {
        Guarded g(10, 8, 2, 0);
        g.buf.set_clip(c.clip.x, c.clip.y, c.clip.w, c.clip.h);
        // Origin 5, 4 puts the plain line at columns 3 to 5 of row 3 and the encoded one at
        // columns 2 to 7 of row 4. A line outside the clip must still be read to its end, since
        // the next header follows directly.
        g.buf.paint_rle(5, 4, rle_lines);
        auto code = [](int v) -> char {
            switch (v) {
                case 0:
                    return '.';
                case 11:
                    return 'A';
                case 12:
                    return 'B';
                case 13:
                    return 'C';
                case 20:
                    return 'P';
                case 21:
                    return 'Q';
                case 22:
                    return 'R';
            }
            // Any other value, such as a guard byte, spoils the string instead of passing as
            // untouched.
            return '?';
        };
        std::string r0, r1;
        for (int x = 0; x < 10; ++x) {
            r0 += code(g.at(x, 4));
            r1 += code(g.at(x, 3));
        }
        EXPECT_EQ(c.row0, r0);
        EXPECT_EQ(c.row_1, r1);
        EXPECT_TRUE(g.guards_intact());
    }
}

TEST(ImageBuffer8, RgbaMapsTransparentTranslucentAndPaletteColours) {
    std::vector<unsigned char> pal(768);
    for (int i = 0; i < 768; ++i)
        pal[i] = static_cast<unsigned char>(i % 251);
    // Entries for indices 200 and 201, so pixel 201 uses entry 201 - 200 = 1. Red goes into the
    // low byte and alpha into the high one, which gives 0x04030201.
    Xform_palette xf[2] = {};
    xf[1].r = 1;
    xf[1].g = 2;
    xf[1].b = 3;
    xf[1].a = 4;
    Image_buffer8 b(3, 1, true);
    const unsigned char px[3] = {255, 201, 7};
    b.copy8(px, 3, 1, 0, 0);
    uint32_t *out = b.rgba(pal.data(), 255, 200, 201, xf);
    EXPECT_EQ(0u, out[0]);
    EXPECT_EQ(0x04030201u, out[1]);
    // Colour 7 starts at palette byte 3 * 7 = 21, and 0xff makes it opaque.
    EXPECT_EQ(0xff000000u | (23u << 16) | (22u << 8) | 21u, out[2]);
    // The array belongs to the caller.
    delete[] out;
}
