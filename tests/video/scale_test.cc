// The conversion routines on small known pictures.
#include "support/golden.h"
#include "support/pixel_formats.h"
#include "video/scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// A small paletted picture, rows `line` pixels apart.
struct Picture {
    int w, h, line;
    std::vector<uint8_t> px;
    Picture(int w_, int h_, uint8_t fill = 0, int line_ = 0)
        : w(w_), h(h_), line(line_ ? line_ : w_), px(static_cast<size_t>(line) * h_, fill) {}
    Picture(int w_, int h_, std::initializer_list<uint8_t> rows) : Picture(w_, h_) {
        px.assign(rows.begin(), rows.end());
    }
    uint8_t &at(int x, int y) { return px[y * line + x]; }
};

// Palette: 0 black, 1 white, 2 red, 3 green, 4 blue, 5 (8, 4, 8); the rest
// a ramp.
std::vector<SDL_Color> test_palette() {
    std::vector<SDL_Color> pal(256);
    for (int i = 0; i < 256; ++i)
        pal[i] = {Uint8(i), Uint8(255 - i), Uint8(i / 2), 0};
    pal[0] = {0, 0, 0, 0};
    pal[1] = {255, 255, 255, 0};
    pal[2] = {255, 0, 0, 0};
    pal[3] = {0, 255, 0, 0};
    pal[4] = {0, 0, 255, 0};
    pal[5] = {8, 4, 8, 0};
    return pal;
}

// Reads back a 32-bit pixel with the standard masks as r, g, b.
SDL_Color rgb32(uint32_t p) {
    return {Uint8(p >> 16), Uint8(p >> 8), Uint8(p), 0};
}

bool same(SDL_Color a, SDL_Color b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

} // namespace

TEST(ScaleClipRect, WideningIsCutToBufferAndDisplay) {
    struct Case {
        int x, y, w, h, mx, my, dest_w, dest_h, factor;
        bool visible;
        int ex, ey, ew, eh;
    } cases[] = {
        // At the left edge the 2-pixel widening only adds 2.
        {0, 0, 10, 10, 2, 1, 640, 400, 2, true, 0, 0, 12, 11},
        // Touching the right edge of a 320-pixel buffer: cut at column 319.
        {310, 50, 10, 10, 2, 1, 640, 400, 2, true, 308, 49, 12, 12},
        {315, 195, 5, 5, 1, 1, 640, 400, 2, true, 314, 194, 6, 6},
        // A display smaller than the enlarged buffer cuts further.
        {300, 0, 20, 10, 0, 0, 620, 400, 2, true, 300, 0, 10, 10},
        // Nothing left.
        {320, 0, 10, 10, 0, 0, 640, 400, 2, false, 0, 0, 0, 0},
        {-30, 0, 10, 10, 2, 1, 640, 400, 2, false, 0, 0, 0, 0},
        {0, 0, 0, 10, 2, 1, 640, 400, 2, false, 0, 0, 0, 0},
        {0, 0, -5, 10, 0, 0, 640, 400, 2, false, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        int x = c.x, y = c.y, w = c.w, h = c.h;
        SCOPED_TRACE(testing::Message()
                     << "rect " << c.x << "," << c.y << " " << c.w << "x" << c.h);
        const bool visible =
            scale_clip_rect(x, y, w, h, c.mx, c.my, 320, 200, c.dest_w, c.dest_h, c.factor);
        ASSERT_EQ(visible, c.visible);
        if (!visible)
            continue;
        EXPECT_EQ(x, c.ex);
        EXPECT_EQ(y, c.ey);
        EXPECT_EQ(w, c.ew);
        EXPECT_EQ(h, c.eh);
    }
}

TEST(ScalePoint, EveryPixelBecomesABlockAtAnyFactor) {
    Picture pic(3, 2, {1, 2, 3, 4, 5, 6});
    for (int f : {2, 3, 4}) {
        SCOPED_TRACE(f);
        const int dline = 3 * f + 1; // a pitch longer than the row
        std::vector<uint8_t> out(dline * 2 * f, 0xee);
        Scale_point(pic.px.data(), 0, 0, 3, 2, pic.line, pic.h, out.data(), dline, f);
        for (int dy = 0; dy < 2 * f; ++dy) {
            for (int dx = 0; dx < 3 * f; ++dx)
                EXPECT_EQ(out[dy * dline + dx], pic.at(dx / f, dy / f));
            EXPECT_EQ(out[dy * dline + 3 * f], 0xee); // beyond the row: untouched
        }
    }
}

TEST(ScalePoint, OnlyTheRectangleIsWritten) {
    Picture pic(4, 4, 7);
    std::vector<uint8_t> out(8 * 8, 0);
    Scale_point(pic.px.data(), 1, 2, 2, 1, pic.line, pic.h, out.data(), 8, 2);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x < 6 && y >= 4 && y < 6;
            EXPECT_EQ(out[y * 8 + x], inside ? 7 : 0) << x << "," << y;
        }
}

TEST(ScaleInterlace, WritesOnlyEvenDisplayRows) {
    Picture pic(2, 3, {1, 2, 3, 4, 5, 6});
    for (int f : {2, 3}) {
        SCOPED_TRACE(f);
        const int dline = 2 * f;
        std::vector<uint8_t> out(dline * 3 * f, 0xee);
        Scale_interlace(pic.px.data(), 0, 0, 2, 3, pic.line, pic.h, out.data(), dline, f);
        int written = 0;
        for (int dy = 0; dy < 3 * f; ++dy)
            for (int dx = 0; dx < dline; ++dx) {
                const uint8_t expect = dy % 2 == 0 ? pic.at(dx / f, dy / f) : 0xee;
                EXPECT_EQ(out[dy * dline + dx], expect) << dx << "," << dy;
                written += out[dy * dline + dx] != 0xee;
            }
        if (f == 2) {
            EXPECT_EQ(written, 3 * dline); // one written row per source row
        }
    }
}

TEST(Scale2X, UniformAreaAndSinglePixel) {
    Picture uniform(4, 4, 9);
    std::vector<uint8_t> out(8 * 8, 0);
    Scale_2x(uniform.px.data(), 0, 0, 4, 4, 4, 4, out.data(), 8);
    for (uint8_t v : out)
        EXPECT_EQ(v, 9);

    Picture dot(3, 3, 0);
    dot.at(1, 1) = 5;
    std::vector<uint8_t> out2(6 * 6, 0xee);
    Scale_2x(dot.px.data(), 0, 0, 3, 3, 3, 3, out2.data(), 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool block = x >= 2 && x < 4 && y >= 2 && y < 4;
            EXPECT_EQ(out2[y * 6 + x], block ? 5 : 0) << x << "," << y;
        }
}

TEST(Scale2X, CornerRules) {
    // The centre pixel E of a 3 x 3 picture with neighbours B (up), D (left),
    // F (right), H (down); expected top-left, top-right, bottom-left,
    // bottom-right.
    struct Case {
        uint8_t B, D, E, F, H;
        uint8_t tl, tr, bl, br;
    } cases[] = {
        {1, 1, 0, 2, 3, 1, 0, 0, 0}, // B = D: top-left takes D
        {1, 2, 0, 1, 3, 0, 1, 0, 0}, // B = F: top-right takes F
        {2, 3, 0, 4, 3, 0, 0, 3, 0}, // H = D: bottom-left takes D
        {2, 3, 0, 4, 4, 0, 0, 0, 4}, // H = F: bottom-right takes F
        {1, 1, 0, 1, 3, 0, 0, 0, 0}, // D = F: nothing changes
        {1, 1, 0, 2, 1, 0, 0, 0, 0}, // B = H: nothing changes
        {1, 1, 0, 3, 3, 1, 0, 0, 3}, // two opposite corners
    };
    for (const Case &c : cases) {
        Picture pic(3, 3, {0, c.B, 0, c.D, c.E, c.F, 0, c.H, 0});
        std::vector<uint8_t> out(6 * 6, 0xee);
        Scale_2x(pic.px.data(), 1, 1, 1, 1, 3, 3, out.data(), 6);
        SCOPED_TRACE(testing::Message()
                     << int(c.B) << int(c.D) << int(c.E) << int(c.F) << int(c.H));
        EXPECT_EQ(out[2 * 6 + 2], c.tl);
        EXPECT_EQ(out[2 * 6 + 3], c.tr);
        EXPECT_EQ(out[3 * 6 + 2], c.bl);
        EXPECT_EQ(out[3 * 6 + 3], c.br);
    }
}

TEST(Scale2X, OutsideThePictureTheNeighbourIsThePixelItself) {
    // Pixel (0, 1) = 0 of {1, 1 / 0, 2}: left of column 0 is the pixel
    // itself, not the end of the row above (which would satisfy B = D and
    // turn the top-left corner to 1); below the last row is the pixel too.
    Picture pic(2, 2, {1, 1, 0, 2});
    std::vector<uint8_t> out(4 * 4, 0xee);
    Scale_2x(pic.px.data(), 0, 1, 1, 1, 2, 2, out.data(), 4);
    EXPECT_EQ(out[2 * 4 + 0], 0);
    EXPECT_EQ(out[2 * 4 + 1], 0);
    EXPECT_EQ(out[3 * 4 + 0], 0);
    EXPECT_EQ(out[3 * 4 + 1], 0);
    // A lone pixel: every neighbour is itself.
    Picture one(1, 1, {4});
    std::vector<uint8_t> out1(4, 0);
    Scale_2x(one.px.data(), 0, 0, 1, 1, 1, 1, out1.data(), 2);
    for (uint8_t v : out1)
        EXPECT_EQ(v, 4);
}

TEST(Scale2X, EveryWidthAndPlacementFollowsTheRule) {
    // Widths around the vector kernels' steps and tails, in rectangles
    // touching each edge of the picture or none; the rule written out here
    // is the reference, and nothing outside the rectangle is written.
    Golden_random rnd(5);
    auto rule = [](const Picture &pic, int c, int r, int corner) {
        auto px = [&](int x, int y) {
            return pic.px[std::clamp(y, 0, pic.h - 1) * pic.line + std::clamp(x, 0, pic.w - 1)];
        };
        const uint8_t B = px(c, r - 1), D = px(c - 1, r), E = px(c, r), F = px(c + 1, r),
                      H = px(c, r + 1);
        const uint8_t across = corner & 2 ? H : B, beside = corner & 1 ? F : D;
        return B != H && D != F && across == beside ? beside : E;
    };
    for (int w : {1, 2, 3, 31, 32, 33, 63, 64, 65, 66, 127, 128, 129, 200}) {
        // Margins left and right: none (both edges), left only, right only,
        // both; rows likewise.
        for (int place = 0; place < 4; ++place) {
            const int left = place & 1 ? 2 : 0, right = place & 2 ? 3 : 0;
            const int top = place & 1 ? 0 : 1, bottom = place & 2 ? 0 : 1;
            Picture pic(left + w + right, top + 3 + bottom);
            for (uint8_t &v : pic.px)
                v = static_cast<uint8_t>(rnd.below(3));
            const int dline = 2 * pic.line + 5;
            std::vector<uint8_t> out(static_cast<size_t>(dline) * 2 * pic.h, 0xee);
            Scale_2x(pic.px.data(), left, top, w, 3, pic.line, pic.h, out.data(), dline);
            SCOPED_TRACE(testing::Message() << "width " << w << " place " << place);
            for (int dy = 0; dy < 2 * pic.h; ++dy)
                for (int dx = 0; dx < dline; ++dx) {
                    const int c = dx / 2, r = dy / 2;
                    const bool inside = c >= left && c < left + w && r >= top && r < top + 3;
                    const uint8_t want = inside ? rule(pic, c, r, dy % 2 * 2 + dx % 2) : 0xee;
                    ASSERT_EQ(out[dy * dline + dx], want) << dx << "," << dy;
                }
        }
    }
}

TEST(ScalePacking, PaletteColoursBecomeDisplayPixels) {
    std::vector<SDL_Color> pal = test_palette();
    // Uniform pictures give their colour in every output pixel.
    auto first_pixel = [&](auto manip, uint8_t index) {
        Picture pic(2, 2, index);
        std::vector<typename decltype(manip)::Pixel> out(16, 0);
        Scale_Bilinear(pic.px.data(), 0, 0, 2, 2, 2, 2, out.data(), 4, manip);
        for (auto p : out)
            EXPECT_EQ(p, out[0]);
        return static_cast<uint32_t>(out[0]);
    };
    EXPECT_EQ(first_pixel(Manip_565(pal.data()), 1), 0xffffu);
    EXPECT_EQ(first_pixel(Manip_565(pal.data()), 5), 0x0821u);
    EXPECT_EQ(first_pixel(Manip_565(pal.data()), 2), 0xf800u);
    EXPECT_EQ(first_pixel(Manip_555(pal.data()), 1), 0x7fffu);
    EXPECT_EQ(first_pixel(Manip_555(pal.data()), 3), 0x03e0u);
    EXPECT_EQ(first_pixel(Manip_555(pal.data()), 5), 0x0401u);
    // Blue in the high bits of a 16-bit display.
    SDL_PixelFormat bgr = format_of(16, 0x1f, 0x7e0, 0xf800);
    EXPECT_EQ(first_pixel(Manip_16(pal.data(), &bgr), 4), 0xf800u);
    EXPECT_EQ(first_pixel(Manip_16(pal.data(), &bgr), 2), 0x001fu);
    SDL_PixelFormat argb = format_of(32, 0xff0000, 0xff00, 0xff);
    EXPECT_EQ(first_pixel(Manip_32(pal.data(), &argb), 2), 0xff0000u);
    EXPECT_EQ(first_pixel(Manip_32(pal.data(), &argb), 5), 0x080408u);
}

namespace {

// Runs one 32-bit routine over a whole picture into a 2w x 2h image.
using Routine32 = void (*)(const uint8_t *, int, int, int, int, int, int, uint32_t *, int,
                           const Manip_32 &);

std::vector<uint32_t> run32(Routine32 fn, Picture &pic, const std::vector<SDL_Color> &pal) {
    static SDL_PixelFormat fmt = format_of(32, 0xff0000, 0xff00, 0xff);
    std::vector<uint32_t> out(4 * pic.w * pic.h, 0xdeadbeef);
    fn(pic.px.data(), 0, 0, pic.w, pic.h, pic.line, pic.h, out.data(), 2 * pic.w,
       Manip_32(pal.data(), &fmt));
    return out;
}

} // namespace

TEST(ScaleBilinear, BlendsNeighbours) {
    std::vector<SDL_Color> pal = test_palette();
    Picture pic(2, 1, {0, 1}); // black, white
    std::vector<uint32_t> out = run32(&Scale_Bilinear<Manip_32>, pic, pal);
    // Between the two: their mean; the last column repeats itself, and the
    // last row is its own lower neighbour.
    EXPECT_TRUE(same(rgb32(out[0]), {0, 0, 0, 0}));
    EXPECT_TRUE(same(rgb32(out[1]), {127, 127, 127, 0}));
    EXPECT_TRUE(same(rgb32(out[2]), {255, 255, 255, 0}));
    EXPECT_TRUE(same(rgb32(out[3]), {255, 255, 255, 0}));
    EXPECT_TRUE(same(rgb32(out[4]), {0, 0, 0, 0}));
    EXPECT_TRUE(same(rgb32(out[5]), {127, 127, 127, 0}));

    // Vertical and diagonal blends.
    Picture sq(2, 2, {2, 3, 4, 1}); // red green / blue white
    out = run32(&Scale_Bilinear<Manip_32>, sq, pal);
    EXPECT_TRUE(same(rgb32(out[4 * 1 + 0]), {127, 0, 127, 0}));   // red over blue
    EXPECT_TRUE(same(rgb32(out[4 * 1 + 1]), {127, 127, 127, 0})); // four-way mean
}

TEST(ScaleBilinear, PlusDarkensTheTopLeftPixel) {
    std::vector<SDL_Color> pal = test_palette();
    Picture white(3, 3, 1);
    std::vector<uint32_t> out = run32(&Scale_BilinearPlus<Manip_32>, white, pal);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            const uint8_t expect = (x % 2 == 0 && y % 2 == 0) ? 223 : 255;
            EXPECT_TRUE(same(rgb32(out[y * 6 + x]), {expect, expect, expect, 0})) << x << "," << y;
        }
}

TEST(ScaleBilinear, RowBuffersGrowForLongerRows) {
    // A short row first, then a longer one: the kept row buffers must grow.
    std::vector<SDL_Color> pal = test_palette();
    Picture small(2, 2, 1);
    run32(&Scale_Bilinear<Manip_32>, small, pal);
    Picture wide(300, 2, 2);
    std::vector<uint32_t> out = run32(&Scale_Bilinear<Manip_32>, wide, pal);
    for (uint32_t p : out)
        EXPECT_EQ(p, 0xff0000u);
}

TEST(ScaleSaI, UniformAreasStayUniform) {
    std::vector<SDL_Color> pal = test_palette();
    for (Routine32 fn :
         {&Scale_2xSaI<Manip_32>, &Scale_SuperEagle<Manip_32>, &Scale_Super2xSaI<Manip_32>,
          &Scale_Bilinear<Manip_32>, &Scale_BilinearPlus<Manip_32>}) {
        Picture pic(5, 4, 3);
        std::vector<uint32_t> out = run32(fn, pic, pal);
        const bool plus = fn == &Scale_BilinearPlus<Manip_32>;
        for (size_t i = 0; i < out.size(); ++i) {
            const bool darker = plus && (i / 10) % 2 == 0 && i % 2 == 0;
            EXPECT_EQ(out[i], darker ? 0x00df00u : 0x00ff00u) << i;
        }
    }
}

TEST(ScaleSaI, KeepsTheSourcePixelTopLeftAndSharpEdges) {
    // 2xSaI always keeps the source colour in the top-left of each block; on
    // a straight vertical edge all three keep both sides unblended away from
    // the edge column.
    std::vector<SDL_Color> pal = test_palette();
    Picture pic(8, 6, 0);
    for (int y = 0; y < 6; ++y)
        for (int x = 4; x < 8; ++x)
            pic.at(x, y) = 1;
    for (Routine32 fn :
         {&Scale_2xSaI<Manip_32>, &Scale_SuperEagle<Manip_32>, &Scale_Super2xSaI<Manip_32>}) {
        std::vector<uint32_t> out = run32(fn, pic, pal);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x) {
                if (x >= 6 && x < 8)
                    continue; // the blocks just left of the edge
                const uint32_t expect = x < 8 ? 0 : 0xffffff;
                EXPECT_EQ(out[y * 16 + x] & 0xffffff, expect) << x << "," << y;
            }
    }
    Picture noise(7, 5, 0);
    for (size_t i = 0; i < noise.px.size(); ++i)
        noise.px[i] = static_cast<uint8_t>((i * 7) % 5);
    std::vector<uint32_t> out = run32(&Scale_2xSaI<Manip_32>, noise, pal);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            const SDL_Color c = pal[noise.at(x, y)];
            EXPECT_TRUE(same(rgb32(out[2 * y * 14 + 2 * x]), c)) << x << "," << y;
        }
}

TEST(ScaleSaI, CheckerboardCrossingsBlend) {
    // Where both diagonals cross, a checkerboard gives no winner: the
    // bottom-right pixel is the mean of the four.
    std::vector<SDL_Color> pal = test_palette();
    Picture pic(6, 6, 0);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            pic.at(x, y) = (x + y) % 2;
    std::vector<uint32_t> out = run32(&Scale_2xSaI<Manip_32>, pic, pal);
    const int x = 2, y = 2; // an inner black pixel
    EXPECT_TRUE(same(rgb32(out[(2 * y) * 12 + 2 * x]), {0, 0, 0, 0}));
    EXPECT_TRUE(same(rgb32(out[(2 * y) * 12 + 2 * x + 1]), {127, 127, 127, 0}));
    EXPECT_TRUE(same(rgb32(out[(2 * y + 1) * 12 + 2 * x]), {127, 127, 127, 0}));
    EXPECT_TRUE(same(rgb32(out[(2 * y + 1) * 12 + 2 * x + 1]), {127, 127, 127, 0}));
}

TEST(ScaleTrueColour, EveryRoutineStaysInsideItsBuffers) {
    // Every rectangle of small pictures, for every routine and pixel format,
    // with buffers exactly as large as they must be: the sanitizer catches a
    // read or write past either.
    std::vector<SDL_Color> pal = test_palette();
    SDL_PixelFormat f16 = format_of(16, 0x1f, 0x7e0, 0xf800);
    SDL_PixelFormat f32 = format_of(32, 0xff0000, 0xff00, 0xff);
    for (int pw : {1, 2, 5}) {
        for (int ph : {1, 3}) {
            std::vector<uint8_t> src(pw * ph);
            for (size_t i = 0; i < src.size(); ++i)
                src[i] = static_cast<uint8_t>(i * 37);
            for (int x = 0; x < pw; ++x)
                for (int y = 0; y < ph; ++y)
                    for (int w = 1; x + w <= pw; ++w)
                        for (int h = 1; y + h <= ph; ++h) {
                            std::vector<uint16_t> d16(4 * pw * ph);
                            std::vector<uint32_t> d32(4 * pw * ph);
                            const int dl = 2 * pw;
                            const uint8_t *s = src.data();
                            Scale_Bilinear(s, x, y, w, h, pw, ph, d16.data(), dl,
                                           Manip_565(pal.data()));
                            Scale_BilinearPlus(s, x, y, w, h, pw, ph, d16.data(), dl,
                                               Manip_555(pal.data()));
                            Scale_2xSaI(s, x, y, w, h, pw, ph, d16.data(), dl,
                                        Manip_16(pal.data(), &f16));
                            Scale_SuperEagle(s, x, y, w, h, pw, ph, d32.data(), dl,
                                             Manip_32(pal.data(), &f32));
                            Scale_Super2xSaI(s, x, y, w, h, pw, ph, d16.data(), dl,
                                             Manip_565(pal.data()));
                            Scale_2xSaI(s, x, y, w, h, pw, ph, d32.data(), dl,
                                        Manip_32(pal.data(), &f32));
                            std::vector<uint8_t> d8(9 * pw * ph);
                            Scale_2x(s, x, y, w, h, pw, ph, d8.data(), dl);
                            Scale_point(s, x, y, w, h, pw, ph, d8.data(), 3 * pw, 3);
                            Scale_interlace(s, x, y, w, h, pw, ph, d8.data(), 3 * pw, 3);
                        }
        }
    }
}

TEST(ScaleBilinear, FollowsAPaletteChangedInPlace) {
    // A fade changes the colours behind the same pointer: no colour may
    // outlive its change, at any width.
    for (int w : {4, 40}) {
        std::vector<SDL_Color> pal = test_palette();
        Picture pic(w, 3, 5);
        std::vector<uint16_t> out(4 * w * 3);
        const uint16_t expect[] = {0x0821, 0xf800};
        for (uint16_t want : expect) {
            Scale_Bilinear(pic.px.data(), 0, 0, w, 3, w, 3, out.data(), 2 * w,
                           Manip_565(pal.data()));
            for (uint16_t p : out)
                ASSERT_EQ(p, want) << w;
            pal[5] = {255, 0, 0, 0};
        }
    }
}

TEST(ScalePacking, ReorderedLayoutsFollowAPaletteChangedInPlace) {
    // A layout with its channels in another order packs from a reordered
    // palette kept between calls: it must follow a change behind the same
    // pointer, and a layout of another order.
    std::vector<SDL_Color> pal = test_palette();
    SDL_PixelFormat bgr16 = format_of(16, 0x1f, 0x7e0, 0xf800);
    SDL_PixelFormat grb16 = format_of(16, 0x7e0, 0xf800, 0x1f);
    SDL_PixelFormat bgr32 = format_of(32, 0xff, 0xff00, 0xff0000);
    Picture pic(40, 3, 5);
    std::vector<uint16_t> out16(4 * 40 * 3);
    std::vector<uint32_t> out32(out16.size());
    struct Step {
        const SDL_PixelFormat *fmt;
        SDL_Color five;
        uint32_t want;
    } steps[] = {
        {&bgr16, {8, 4, 8, 0}, 0x0821},     {&bgr16, {255, 0, 0, 0}, 0x001f},
        {&grb16, {255, 0, 0, 0}, 0x07e0},   {&bgr32, {255, 0, 0, 0}, 0x0000ff},
        {&bgr32, {0, 0, 255, 0}, 0xff0000}, {&grb16, {0, 0, 255, 0}, 0x001f},
    };
    for (const Step &s : steps) {
        pal[5] = s.five;
        SCOPED_TRACE(testing::Message() << std::hex << s.want);
        // Bilinear, then 2xSaI, into pixels of the layout's size.
        auto run = [&](const auto &manip, auto &out) {
            for (int saI = 0; saI < 2; ++saI) {
                if (saI)
                    Scale_2xSaI(pic.px.data(), 0, 0, 40, 3, 40, 3, out.data(), 80, manip);
                else
                    Scale_Bilinear(pic.px.data(), 0, 0, 40, 3, 40, 3, out.data(), 80, manip);
                for (auto p : out)
                    ASSERT_EQ(p, s.want);
            }
        };
        if (s.fmt->BitsPerPixel == 16)
            run(Manip_16(pal.data(), s.fmt), out16);
        else
            run(Manip_32(pal.data(), s.fmt), out32);
    }
}
