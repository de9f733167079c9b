// PCX output: header, run-length code, planes and the palette trailer.
#include "video/pcx.h"

#include <gtest/gtest.h>

#include <vector>

#include "video/video_fakes.h"

namespace {

using Bytes = std::vector<Uint8>;

// The input is packed with w bytes to a row, while the surface steps by its pitch, which SDL may
// round up, so each pixel is placed by both strides. The vector must hold at least w * h entries,
// and the caller frees the surface.
SDL_Surface *surface8(int w, int h, const Bytes &pixels) {
    SDL_Surface *s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 8, 0, 0, 0, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            static_cast<Uint8 *>(s->pixels)[y * s->pitch + x] = pixels[y * w + x];
    return s;
}

// Writes the surface into a sink; the stream is closed by the writer.
bool write(SDL_Surface *s, Memory_sink &sink) {
    return save_screenshot_pcx(s, sink.open(), true);
}

// Low byte first, as the header stores it: 319 is the bytes 0x3f, 0x01, and 0x3f | (1 << 8) gives
// 319 again. Both at and at + 1 must lie inside the vector.
unsigned u16(const Bytes &b, size_t at) {
    return b[at] | (b[at + 1] << 8);
}

// Cuts off the 128-byte header and the last trailer bytes. An 8-bit picture passes 769, one marker
// byte plus 256 * 3 palette bytes; a true colour picture has no trailer and passes 0. The file
// must be at least 128 + trailer long, or the two iterators would cross.
Bytes image_part(const Bytes &file, size_t trailer) {
    return Bytes(file.begin() + 128, file.end() - trailer);
}

} // namespace

TEST(Pcx, RowsAreRunLengthCoded) {
    struct Case {
        const char *what;
        Bytes row;
        // A count byte is 0xc0 plus the run length, so one run holds at most 63 pixels. A single
        // value of 0xc0 or more would read as a count and is therefore written as a run of one,
        // while 0xbf still stands alone. 320 fives are 5 * 63 + 5, hence five pairs 0xff, 5 and a
        // last 0xc5, 5. Rows of odd width get no padding byte.
        Bytes code;
    } cases[] = {
        {"two equal bytes", {7, 7}, {0xc2, 7}},
        {"a lone 0xC0", {0xc0}, {0xc1, 0xc0}},
        {"a lone 0xBF", {0xbf}, {0xbf}},
        {"a lone 0xFF", {0xff}, {0xc1, 0xff}},
        {"mixed", {1, 2, 2, 0xc5, 3}, {1, 0xc2, 2, 0xc1, 0xc5, 3}},
        {"row of 320 fives", Bytes(320, 5), {0xff, 5, 0xff, 5, 0xff, 5, 0xff, 5, 0xff, 5, 0xc5, 5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SDL_Surface *s = surface8(static_cast<int>(c.row.size()), 1, c.row);
        Memory_sink sink;
        ASSERT_TRUE(write(s, sink));
        SDL_FreeSurface(s);
        EXPECT_EQ(image_part(sink.bytes, 769), c.code);
    }
}

// The six equal pixels would fit one run, 0xc6, 9, but the coder has to start afresh at the second
// row, giving two runs of three.
TEST(Pcx, RunsNeverCrossARow) {
    SDL_Surface *s = surface8(3, 2, {9, 9, 9, 9, 9, 9});
    Memory_sink sink;
    ASSERT_TRUE(write(s, sink));
    SDL_FreeSurface(s);
    EXPECT_EQ(image_part(sink.bytes, 769), (Bytes{0xc3, 9, 0xc3, 9}));
}

TEST(Pcx, EightBitHeaderAndPalette) {
    SDL_Surface *s = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 200, 8, 0, 0, 0, 0);
    SDL_Color cols[256];
    // The three channels follow different formulas, so swapped channels or shifted entries show
    // up: entry 1 is 1, 254, 0x54.
    for (int i = 0; i < 256; ++i)
        cols[i] = {Uint8(i), Uint8(255 - i), Uint8(i ^ 0x55), 0};
    SDL_SetColors(s, cols, 0, 256);
    SDL_FillRect(s, nullptr, 0);
    Memory_sink sink;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(write(s, sink));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Taking screenshot...Done!\n");
    EXPECT_EQ(sink.closes, 1);

    const Bytes &b = sink.bytes;
    ASSERT_GT(b.size(), 128u + 769u);
    EXPECT_EQ(b[0], 10);
    EXPECT_EQ(b[1], 5);
    EXPECT_EQ(b[2], 1);
    EXPECT_EQ(b[3], 8);
    EXPECT_EQ(u16(b, 4), 0u);
    EXPECT_EQ(u16(b, 6), 0u);
    // The header holds the last column and row, not the size, so 320 by 200 gives 319 and 199.
    EXPECT_EQ(u16(b, 8), 319u);
    EXPECT_EQ(u16(b, 10), 199u);
    EXPECT_EQ(u16(b, 12), 300u);
    EXPECT_EQ(u16(b, 14), 300u);
    for (int i = 16; i < 65; ++i)
        EXPECT_EQ(b[i], 0) << i;
    // One plane of 320 bytes per row; the true colour test expects three planes here.
    EXPECT_EQ(b[65], 1);
    EXPECT_EQ(u16(b, 66), 320u);
    EXPECT_EQ(u16(b, 68), 1u);
    for (int i = 70; i < 128; ++i)
        EXPECT_EQ(b[i], 0) << i;
    // 200 rows of 320 zeros: five runs of 63 and one of 5 each.
    EXPECT_EQ(b.size(), 128u + 200u * 12u + 769u);
    // The trailer is found from the end of the file because the length of the coded rows depends
    // on the picture.
    const size_t pal = b.size() - 769;
    EXPECT_EQ(b[pal], 12);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(b[pal + 1 + 3 * i], cols[i].r);
        EXPECT_EQ(b[pal + 2 + 3 * i], cols[i].g);
        EXPECT_EQ(b[pal + 3 + 3 * i], cols[i].b);
    }
    SDL_FreeSurface(s);
}

TEST(Pcx, ShortPaletteIsPaddedTo256Colours) {
    SDL_Surface *s = surface8(2, 1, {1, 2});
    SDL_Color cols[4] = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}, {10, 11, 12, 0}};
    SDL_SetColors(s, cols, 0, 4);
    SDL_Palette *pal = s->format->palette;
    const int saved = pal->ncolors;
    // The surface keeps its full palette storage; only the count the writer sees is lowered to 4.
    // The old count is put back before SDL frees the surface.
    pal->ncolors = 4;
    Memory_sink sink;
    ASSERT_TRUE(write(s, sink));
    pal->ncolors = saved;
    SDL_FreeSurface(s);
    const Bytes &b = sink.bytes;
    // Pixels 1 and 2 are one literal byte each, and the trailer keeps its full 769 bytes although
    // only four colours exist.
    ASSERT_EQ(b.size(), 128u + 2u + 769u);
    const size_t at = b.size() - 769;
    EXPECT_EQ(b[at], 12);
    EXPECT_EQ(Bytes(b.begin() + at + 1, b.begin() + at + 13),
              (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    for (size_t i = at + 13; i < b.size(); ++i)
        EXPECT_EQ(b[i], 0) << i;
}

TEST(Pcx, TrueColourPicturesHaveThreePlanes) {
    // Already in the writer's layout, and in a layout that is converted first.
    struct Case {
        int bpp;
        Uint32 r, g, b;
    } cases[] = {
        {24, 0xff0000, 0xff00, 0xff}, {32, 0xff0000, 0xff00, 0xff}, {32, 0xff, 0xff00, 0xff0000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bpp);
        SDL_Surface *s = SDL_CreateRGBSurface(SDL_SWSURFACE, 3, 1, c.bpp, c.r, c.g, c.b, 0);
        for (int x = 0; x < 3; ++x) {
            // Pixel 0 is pure red, pixel 1 pure green and pixel 2 pure blue, so each plane has its
            // single 0xff at a different place and a mixed-up plane order cannot pass.
            SDL_Rect px = {Sint16(x), 0, 1, 1};
            SDL_FillRect(
                s, &px,
                SDL_MapRGB(s->format, x == 0 ? 255 : 0, x == 1 ? 255 : 0, x == 2 ? 255 : 0));
        }
        Memory_sink sink;
        ASSERT_TRUE(write(s, sink));
        SDL_FreeSurface(s);
        const Bytes &b = sink.bytes;
        ASSERT_GE(b.size(), 128u);
        EXPECT_EQ(b[65], 3);
        EXPECT_EQ(u16(b, 66), 3u);
        EXPECT_EQ(u16(b, 8), 2u);
        EXPECT_EQ(u16(b, 10), 0u);
        // Planes follow one another within the row, and runs stop at the plane's end: red ends in
        // two zeros and green begins with one, yet they are coded as 0xc2, 0 and then a separate
        // 0.
        EXPECT_EQ(image_part(b, 0), (Bytes{0xc1, 0xff, 0xc2, 0,    // red plane
                                           0, 0xc1, 0xff, 0,       // green plane
                                           0xc2, 0, 0xc1, 0xff})); // blue plane
    }
}

TEST(Pcx, RefusedPicturesAndStreams) {
    // A paletted surface of another depth is refused with its message.
    SDL_Surface *s4 = SDL_CreateRGBSurface(SDL_SWSURFACE, 4, 4, 4, 0, 0, 0, 0);
    // The surface must have a palette, so that the refusal below is due to its depth alone.
    ASSERT_TRUE(s4 && s4->format->palette);
    Memory_sink sink;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(write(s4, sink));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Taking screenshot...4bpp PCX files not supported\n");
    EXPECT_EQ(sink.closes, 1);
    // The refusal comes before the first header byte is written, but the stream is still closed.
    EXPECT_TRUE(sink.bytes.empty());
    SDL_FreeSurface(s4);

    // Without `close` the stream stays open, whatever the outcome.
    SDL_Surface *s = surface8(2, 2, {1, 2, 3, 4});
    Memory_sink open_sink;
    SDL_RWops *rw = open_sink.open();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(save_screenshot_pcx(s, rw, false));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(open_sink.closes, 0);
    SDL_RWclose(rw);

    // No stream, or a stream that takes only part of the picture: not a
    // written picture.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(save_screenshot_pcx(s, nullptr, true));
    Memory_sink full;
    // The whole file would take 128 + 4 + 769 = 901 bytes, so this limit cuts it short.
    full.limit = 100;
    EXPECT_FALSE(write(s, full));
    // One capture spans both failing calls, so neither of them may have printed the success text.
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("Done!"), std::string::npos);
    EXPECT_EQ(full.closes, 1);
    SDL_FreeSurface(s);
}
