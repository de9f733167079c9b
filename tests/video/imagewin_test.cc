// The video window over a stand-in display: the mode table, refusals,
// showing, palette, gamma, colour rotation, thumbnail, resizing.
#include "video/imagewin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "files/exceptions.h"
#include "video/video_fakes.h"

namespace {

using Win = Image_window;

struct ModeCase {
    const char *what;
    int scale;
    const char *scaler;
    bool accept32, accept16;
    Uint32 rmask16;
    int display_bpp; // of the current display, asked when 16 and 32 are refused
    // Expected:
    Win::scalefun routine;
    // Drops to 1 when the requested scaling cannot be set up, so callers must ask the window for
    // its scale instead of remembering the one they passed in.
    int scale_after;
    // The display measures 40 by 30 times scale_after, not times the requested scale: "point 4"
    // gives 160 by 120, while "display depth 24" asks for 2 and still ends at 40 by 30.
    int display_w, display_h, display_depth;
    bool uses_palette;
    const char *message; // on the standard output or the error stream
};

// The rows pin down the order of choice. Point, Interlaced and Scale2X stay at 8 bits with a
// palette. The interpolating scalers take 32 bits if accepted, then 16, then the current display's
// depth. They and Scale2X have a routine for factor 2 only, so factor 3 turns into plain point
// scaling.
const ModeCase mode_cases[] = {
    {"unscaled", 1, "Bilinear", true, true, 0xf800, 32, nullptr, 1, 40, 30, 8, true, ""},
    {"scale 0", 0, "Point", true, true, 0xf800, 32, nullptr, 1, 40, 30, 8, true, ""},
    {"point 2", 2, "Point", true, true, 0xf800, 32, &Win::show_scaled_point, 2, 80, 60, 8, true,
     ""},
    {"point 4", 4, "point", true, true, 0xf800, 32, &Win::show_scaled_point, 4, 160, 120, 8, true,
     ""},
    {"interlaced 3", 3, "Interlaced", true, true, 0xf800, 32, &Win::show_scaled_interlace, 3, 120,
     90, 8, true, ""},
    {"scale2x 2", 2, "Scale2X", true, true, 0xf800, 32, &Win::show_scale2x, 2, 80, 60, 8, true, ""},
    {"scale2x 3 is point", 3, "Scale2X", true, true, 0xf800, 32, &Win::show_scaled_point, 3, 120,
     90, 8, true, ""},
    {"2xSaI 3 is point", 3, "2xSaI", true, true, 0xf800, 32, &Win::show_scaled_point, 3, 120, 90, 8,
     true, ""},
    {"bilinear 32", 2, "Bilinear", true, true, 0xf800, 32, &Win::show_scaled8to32_bilinear, 2, 80,
     60, 32, false, ""},
    {"bilinear 565", 2, "Bilinear", false, true, 0xf800, 32, &Win::show_scaled8to565_bilinear, 2,
     80, 60, 16, false, ""},
    {"bilinearplus 555", 2, "BilinearPlus", false, true, 0x7c00, 32,
     &Win::show_scaled8to555_BilinearPlus, 2, 80, 60, 16, false, ""},
    {"2xSaI other 16", 2, "2xSaI", false, true, 0x1f, 32, &Win::show_scaled8to16_2xSaI, 2, 80, 60,
     16, false, ""},
    {"supereagle 32", 2, "SuperEagle", true, false, 0xf800, 32, &Win::show_scaled8to32_SuperEagle,
     2, 80, 60, 32, false, ""},
    {"super2xsai 565", 2, "Super2xSaI", false, true, 0xf800, 32, &Win::show_scaled8to565_Super2xSaI,
     2, 80, 60, 16, false, ""},
    {"display depth 32", 2, "Bilinear", false, false, 0xf800, 32, &Win::show_scaled8to32_bilinear,
     2, 80, 60, 32, false, ""},
    {"display depth 24", 2, "Bilinear", false, false, 0xf800, 24, nullptr, 1, 40, 30, 8, true,
     "Doubling from 8bits to 24 not yet supported.\n"},
    {"OpenGL", 2, "OpenGL", true, true, 0xf800, 32, nullptr, 1, 40, 30, 8, true,
     "OpenGL not supported\n"},
};

// Which scaler number a case asks for ("OpenGL" has a number but no name
// that the lookup answers).
int scaler_number(const char *name) {
    // The constant is needed because the lookup answers -1 for "OpenGL", which would no longer ask
    // for that scaler.
    return std::string(name) == "OpenGL" ? Win::OpenGL : Win::scaler_index_for_name(name);
}

} // namespace

TEST(ImageWindow, ModeTable) {
    for (const ModeCase &c : mode_cases) {
        SCOPED_TRACE(c.what);
        Fake_video_system video;
        video.accept32 = c.accept32;
        video.accept16 = c.accept16;
        video.rmask16 = c.rmask16;
        // A 555 format has five green bits (0x3e0) and the other two layouts have six (0x7e0). The
        // three masks must not overlap, or the window would be choosing a routine for an
        // impossible format.
        video.gmask16 = c.rmask16 == 0x7c00 ? 0x3e0 : 0x7e0;
        // When red sits in the low five bits, blue takes the high five. This gives the row that is
        // neither 565 nor 555 and so needs the general 16-bit routine.
        video.bmask16 = c.rmask16 == 0x1f ? 0xf800 : 0x1f;
        video.current_bpp = c.display_bpp;
        // Both streams are captured around the constructor alone, since that is where the messages
        // are printed. Each capture must be ended before the next row starts one, as the test
        // library allows a single active capture per stream.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        Image_window8 win(40, 30, c.scale, false, scaler_number(c.scaler));
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        // Joining the streams lets a row ignore which of them carries the message. An empty
        // expectation then demands silence on both.
        EXPECT_EQ(out + err, c.message);

        EXPECT_TRUE(win.get_show_scaled() == c.routine);
        EXPECT_EQ(win.get_scale(), c.scale_after);
        EXPECT_EQ(win.get_uses_palette(), c.uses_palette);
        SDL_Surface *display = video.display();
        // An assertion, not an expectation, because the lines below read through the pointer and
        // would crash on null.
        ASSERT_NE(display, nullptr);
        EXPECT_EQ(display->w, c.display_w);
        EXPECT_EQ(display->h, c.display_h);
        EXPECT_EQ(display->format->BitsPerPixel, c.display_depth);
        // The buffer always draws into an 8-bit surface of its own size.
        SDL_Surface *draw = win.get_draw_surface();
        ASSERT_NE(draw, nullptr);
        EXPECT_EQ(draw->w, 40);
        EXPECT_EQ(draw->h, 30);
        EXPECT_EQ(draw->format->BitsPerPixel, 8);
        // The buffer draws straight into the surface's memory, with no copy in between. Its line
        // width is therefore the surface's pitch, which may be larger than 40 when rows are
        // padded, and stepping by the width would skew the picture.
        EXPECT_EQ(win.get_ib8()->get_bits(), draw->pixels);
        EXPECT_EQ(win.get_ib8()->get_line_width(), draw->pitch);
        // Three surface layouts are possible. Unscaled, one surface serves as both buffer and
        // display. With a palette scaler get_surface is the display and get_scaled_surface the
        // buffer, and with a true-colour scaler the two swap roles. Code that wants the buffer
        // should use get_draw_surface, which holds in all three.
        if (c.routine == nullptr) {
            EXPECT_EQ(win.get_surface(), draw);
            EXPECT_EQ(win.get_scaled_surface(), nullptr);
        } else if (c.uses_palette) {
            EXPECT_EQ(win.get_surface(), display);
            EXPECT_EQ(win.get_scaled_surface(), draw);
        } else {
            EXPECT_EQ(win.get_surface(), draw);
            EXPECT_EQ(win.get_scaled_surface(), display);
        }
        // The palette flag is expected on every recorded mode request, true-colour ones included.
        for (const Fake_video_system::Mode &m : video.modes)
            EXPECT_TRUE(m.flags & SDL_HWPALETTE);
    }
}

// Scaling can fail in two places, at the larger video mode or at the creation of a surface. Either
// way the constructor must not throw: it prints which family of scaler failed and leaves a working
// unscaled window.
TEST(ImageWindow, RefusedScaledSurfacesFallBackToUnscaled) {
    struct Case {
        const char *scaler;
        bool refuse_surfaces;
        const char *message;
    } cases[] = {
        {"Bilinear", false, "Couldn't create scaled surface\n"},
        {"Bilinear", true, "Couldn't create scaled surface\n"},
        {"Point", false, "Couldn't create 8bit scaled surface\n"},
        {"Scale2X", true, "Couldn't create 8bit scaled surface\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.scaler << " " << c.refuse_surfaces);
        Fake_video_system video;
        // Only one kind of refusal is active per row. Refusing just the width 80 (40 times 2)
        // leaves the 40-wide mode available, which is what the fallback needs to succeed.
        if (c.refuse_surfaces)
            video.refuse_surfaces = true;
        else
            video.refuse_mode_w = 80; // the doubled display
        testing::internal::CaptureStdout();
        Image_window8 win(40, 30, 2, false, Win::scaler_index_for_name(c.scaler));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
        // The whole state has to fall back together. A leftover scale or routine would make later
        // shows write a doubled picture into a 40-wide display.
        EXPECT_EQ(win.get_scale(), 1);
        EXPECT_TRUE(win.get_show_scaled() == nullptr);
        EXPECT_TRUE(win.get_uses_palette());
        EXPECT_EQ(win.get_scaled_surface(), nullptr);
        ASSERT_NE(win.get_surface(), nullptr);
        EXPECT_EQ(win.get_surface()->w, 40);
        // After the fallback a single surface is left, so drawing and display are the same again.
        EXPECT_EQ(win.get_draw_surface(), win.get_surface());
    }
}

// With every mode refused there is nothing to fall back to, and the constructor reports it by
// throwing instead of leaving a window without a display.
TEST(ImageWindow, NoVideoModeAtAllIsAnError) {
    Fake_video_system video;
    video.refuse_modes = true;
    try {
        Image_window8 win(40, 30, 1, false, 0);
        // Reached only if the constructor returns normally, which would be the failure this test
        // is after.
        FAIL() << "a window without a display";
    } catch (const quarn_exception &e) {
        // The text carries the requested size and depth followed by the reason, so a user can tell
        // which mode was refused.
        EXPECT_STREQ("Couldn't set video mode (40, 30) at 8 bpp depth: no display here", e.what());
    }
    // A window that loses its display on a resize says so the same way.
    video.refuse_modes = false;
    // This window opens successfully, so the refusal set next hits only the resize.
    Image_window8 win(40, 30, 1, false, 0);
    video.refuse_modes = true;
    // The width has to differ from 40: with unchanged values change_size returns early and never
    // asks for a mode.
    EXPECT_THROW(win.change_size(50, 30, 1, 0), quarn_exception);
    // The object outlives the exception, so show and later the destructor must cope with a window
    // that has lost its surfaces.
    win.show(); // nothing to show, nothing drawn
}

// Lookup ignores case but compares the whole name, so "BILINEAR" is found and "Pointy" is not.
// Null and the empty string are valid questions and get -1, which means a name straight from a
// settings file needs no check first.
TEST(ImageWindow, ScalerNames) {
    struct Case {
        const char *name;
        int index;
    } cases[] = {{"Point", 0},   {"interlaced", 1}, {"BILINEAR", 2},   {"BilinearPlus", 3},
                 {"2xsai", 4},   {"superEAGLE", 5}, {"Super2xSaI", 6}, {"scale2x", 7},
                 {"OpenGL", -1}, {"", -1},          {"Pointy", -1},    {nullptr, -1}};
    for (const Case &c : cases)
        EXPECT_EQ(Win::scaler_index_for_name(c.name), c.index) << (c.name ? c.name : "null");
    // Going from number to name covers one scaler more than the opposite direction: 8 has a name
    // that the lookup refuses. The first number past the end gives null, which ends a loop over
    // the names.
    EXPECT_STREQ(Win::get_scaler_name(8), "OpenGL");
    EXPECT_EQ(Win::get_scaler_name(9), nullptr);
}

namespace {

// A window over the stand-in with a grey-ramp palette (colour i = i, i, i).
struct WindowTest : testing::Test {
    Fake_video_system video;
    std::unique_ptr<Image_window8> win;

    void open(int w, int h, int scale, const char *scaler) {
        win =
            std::make_unique<Image_window8>(w, h, scale, false, Win::scaler_index_for_name(scaler));
        unsigned char pal[768];
        // Dividing by 3 gives the three bytes of a colour the same value: bytes 27, 28 and 29 all
        // become 9.
        for (int i = 0; i < 768; ++i)
            pal[i] = static_cast<unsigned char>(i / 3);
        // A maximum of 255 and a brightness of 100 pass the components through unchanged, so tests
        // can compare with the ramp directly. This also relies on gamma being 1, which is shared
        // by all windows.
        win->set_palette(pal, 255, 100);
        // Forgets whatever opening the window has sent, so a test counts only its own updates.
        video.updates.clear();
    }
    // Asks the window each time, because a reference kept across open would point into a destroyed
    // window.
    Image_buffer8 &buf() { return *win->get_ib8(); }
    SDL_Surface *display() { return video.display(); }
    template <class P>
    P pixel(int x, int y) {
        // P must match the display's depth. The pitch counts bytes, so it is divided by the pixel
        // size: with 16-bit pixels and a pitch of 16, pixel (3, 1) is element 8 + 3 = 11.
        SDL_Surface *d = display();
        return static_cast<P *>(d->pixels)[y * (d->pitch / sizeof(P)) + x];
    }
};

} // namespace

TEST_F(WindowTest, ShowBringsTheBufferThroughTheScaler) {
    open(8, 6, 3, "Point");
    buf().fill_all(0);
    // The arguments are colour, width, height, then x and y: a block 2 wide and 1 high at (3, 4).
    buf().fill8(7, 2, 1, 3, 4);
    win->show();
    // One show sends one update for the whole display, not one per line or block.
    ASSERT_EQ(video.updates.size(), 1u);
    EXPECT_EQ(video.updates[0].surface, display());
    EXPECT_EQ(video.updates[0].w, 24);
    EXPECT_EQ(video.updates[0].h, 18);
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 24; ++x) {
            // Factor 3 turns columns 3 to 4 into 9 to 14 and row 4 into 12 to 14. Testing every
            // pixel also catches a block that spills over its edges.
            const bool lit = x >= 9 && x < 15 && y >= 12 && y < 15;
            EXPECT_EQ(pixel<Uint8>(x, y), lit ? 7 : 0) << x << "," << y;
        }
}

// Rectangles are given in buffer pixels, cut to the clip rectangle, and only then multiplied by
// the scale for the display.
TEST_F(WindowTest, ShowRectIsCutToTheClipRectangle) {
    open(20, 10, 2, "Point");
    // Leaves columns 2 to 11 and rows 2 to 6. The case (-5, -5, 8, 8) ends at column and row 2, so
    // a single pixel remains and the update is 2 by 2 at (4, 4). Column 12 is the first one
    // outside, so that case sends nothing.
    buf().set_clip(2, 2, 10, 5);
    struct Case {
        int x, y, w, h;
        bool shown;
        int ux, uy, uw, uh; // the display rectangle updated
    } cases[] = {
        {0, 0, 20, 10, true, 4, 4, 20, 10}, {5, 3, 2, 2, true, 10, 6, 4, 4},
        {-5, -5, 8, 8, true, 4, 4, 2, 2},   {11, 6, 100, 100, true, 22, 12, 2, 2},
        {12, 0, 5, 5, false, 0, 0, 0, 0},   {0, 0, 0, 5, false, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
        video.updates.clear();
        win->show_rect(c.x, c.y, c.w, c.h);
        // Nothing left after cutting means no update at all. An update with zero sizes would not
        // do, as SDL reads zeros as the whole surface.
        ASSERT_EQ(video.updates.size(), c.shown ? 1u : 0u);
        if (!c.shown)
            continue;
        EXPECT_EQ(video.updates[0].x, c.ux);
        EXPECT_EQ(video.updates[0].y, c.uy);
        EXPECT_EQ(video.updates[0].w, c.uw);
        EXPECT_EQ(video.updates[0].h, c.uh);
    }
}

TEST_F(WindowTest, UnscaledShowUpdatesTheBufferArea) {
    open(20, 10, 1, "Point");
    win->show();
    ASSERT_EQ(video.updates.size(), 1u);
    EXPECT_EQ(video.updates[0].w, 20);
    EXPECT_EQ(video.updates[0].h, 10);
    video.updates.clear();
    // Starts inside the 20 by 10 buffer and runs past both edges, which leaves 5 by 5.
    win->show_rect(15, 5, 10, 10);
    ASSERT_EQ(video.updates.size(), 1u);
    EXPECT_EQ(video.updates[0].w, 5);
    EXPECT_EQ(video.updates[0].h, 5);
    // Without pixels nothing is shown.
    win->free_surfaces();
    video.updates.clear();
    win->show();
    // With the surfaces gone both calls must return before touching pixels, and without an update.
    win->show_rect(0, 0, 5, 5);
    EXPECT_TRUE(video.updates.empty());
}

// The interpolating routines blend neighbouring pixels, so a changed pixel also alters the output
// around it. Redrawing only the given rectangle would leave a stale border.
TEST_F(WindowTest, TrueColourRoutinesWidenTheirRectangle) {
    struct Case {
        const char *scaler;
        int x, y, w, h;
        // The bilinear pair widens by one pixel on each side and the other three by two across and
        // one down. SuperEagle at (5, 5) size 2 by 2 grows to (3, 4) size 6 by 4, doubled to (6,
        // 8) size 12 by 8. Growth past the buffer's edge is cut, as in the cases at (0, 0).
        int ux, uy, uw, uh;
    } cases[] = {
        {"Bilinear", 5, 5, 2, 2, 8, 8, 8, 8},       {"BilinearPlus", 0, 0, 2, 2, 0, 0, 6, 6},
        {"2xSaI", 0, 0, 4, 4, 0, 0, 12, 10},        {"SuperEagle", 5, 5, 2, 2, 6, 8, 12, 8},
        {"Super2xSaI", 16, 8, 4, 2, 28, 14, 12, 6}, // cut at the right and bottom
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scaler);
        open(20, 10, 2, c.scaler);
        win->show_rect(c.x, c.y, c.w, c.h);
        ASSERT_EQ(video.updates.size(), 1u);
        EXPECT_EQ(video.updates[0].surface, display());
        EXPECT_EQ(video.updates[0].x, c.ux);
        EXPECT_EQ(video.updates[0].y, c.uy);
        EXPECT_EQ(video.updates[0].w, c.uw);
        EXPECT_EQ(video.updates[0].h, c.uh);
    }
}

TEST_F(WindowTest, EveryTrueColourScalerHasARoutineForEveryFormat) {
    // Colour 9 is (248, 124, 8), packed as each display format packs it.
    struct Format {
        const char *name;
        bool accept32;
        Uint32 rmask, gmask, bmask;
        int depth;
        // For 565, red 248 >> 3 is 31, green 124 >> 2 is 31 and blue 8 >> 3 is 1, giving 0xf800 +
        // 0x3e0 + 1 = 0xfbe1. In 555 green keeps only five bits, 124 >> 3 = 15, hence 0x7de1.
        uint32_t packed;
    } formats[] = {
        {"565", false, 0xf800, 0x7e0, 0x1f, 16, 0xfbe1},
        {"555", false, 0x7c00, 0x3e0, 0x1f, 16, 0x7de1},
        {"other 16", false, 0x1f, 0x7e0, 0xf800, 16, 0x0bff},
        {"32", true, 0, 0, 0, 32, 0xf87c08},
    };
    using F = Win::scalefun;
    // The position of a routine in a row is its only link to a format, so reordering one table
    // means reordering the other.
    const struct {
        const char *scaler;
        F routines[4]; // in the order of `formats`
    } scalers[] = {
        {"Bilinear",
         {&Win::show_scaled8to565_bilinear, &Win::show_scaled8to555_bilinear,
          &Win::show_scaled8to16_bilinear, &Win::show_scaled8to32_bilinear}},
        {"BilinearPlus",
         {&Win::show_scaled8to565_BilinearPlus, &Win::show_scaled8to555_BilinearPlus,
          &Win::show_scaled8to16_BilinearPlus, &Win::show_scaled8to32_BilinearPlus}},
        {"2xSaI",
         {&Win::show_scaled8to565_2xSaI, &Win::show_scaled8to555_2xSaI,
          &Win::show_scaled8to16_2xSaI, &Win::show_scaled8to32_2xSaI}},
        {"SuperEagle",
         {&Win::show_scaled8to565_SuperEagle, &Win::show_scaled8to555_SuperEagle,
          &Win::show_scaled8to16_SuperEagle, &Win::show_scaled8to32_SuperEagle}},
        {"Super2xSaI",
         {&Win::show_scaled8to565_Super2xSaI, &Win::show_scaled8to555_Super2xSaI,
          &Win::show_scaled8to16_Super2xSaI, &Win::show_scaled8to32_Super2xSaI}},
    };
    for (int f = 0; f < 4; ++f) {
        const Format &fmt = formats[f];
        video.accept32 = fmt.accept32;
        if (fmt.depth == 16) {
            video.rmask16 = fmt.rmask;
            video.gmask16 = fmt.gmask;
            video.bmask16 = fmt.bmask;
        }
        for (const auto &sc : scalers) {
            SCOPED_TRACE(testing::Message() << sc.scaler << " " << fmt.name);
            open(4, 2, 2, sc.scaler);
            // An assertion, because the pixel checks below would be meaningless with another
            // routine.
            ASSERT_TRUE(win->get_show_scaled() == sc.routines[f]);
            ASSERT_EQ(display()->format->BitsPerPixel, fmt.depth);
            unsigned char pal[768] = {};
            // Bytes 27 to 29 are colour 9, the only one that is not black. Any pixel taken from a
            // wrong colour number shows up as 0.
            pal[27] = 248, pal[28] = 124, pal[29] = 8;
            win->set_palette(pal, 255, 100);
            buf().fill_all(9);
            win->show();
            // A uniform picture keeps its colour everywhere but in the top-left
            // pixels that BilinearPlus darkens.
            const bool plus = std::string(sc.scaler) == "BilinearPlus";
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 8; ++x) {
                    // Skips the upper left pixel of each 2 by 2 block, the one BilinearPlus alters
                    // even in a uniform picture.
                    if (plus && x % 2 == 0 && y % 2 == 0)
                        continue;
                    // The mask drops the top byte of a 32-bit pixel, which carries no colour. A
                    // 16-bit pixel is compared whole.
                    const uint32_t got =
                        fmt.depth == 16 ? pixel<Uint16>(x, y) : pixel<Uint32>(x, y) & 0xffffff;
                    ASSERT_EQ(got, fmt.packed) << x << "," << y;
                }
        }
    }
}

TEST_F(WindowTest, FifteenBitDisplayGetsPackedColours) {
    // The 555 routines write into a 555 display.
    video.accept32 = false;
    // The masks must be in place before open, since the routine is chosen there.
    video.rmask16 = 0x7c00;
    video.gmask16 = 0x3e0;
    video.bmask16 = 0x1f;
    open(4, 2, 2, "Bilinear");
    ASSERT_TRUE(win->get_show_scaled() == &Win::show_scaled8to555_bilinear);
    buf().fill_all(0);
    buf().fill8(255, 2, 2, 2, 0); // black left, white right
    win->show();
    EXPECT_EQ(pixel<Uint16>(0, 0), 0);
    // Display column 3 lies between the black source column 1 and the white column 2, so it gets
    // their average 127, and 127 >> 3 = 15 in each component.
    EXPECT_EQ(pixel<Uint16>(3, 0), (15 << 10) | (15 << 5) | 15); // (127, 127, 127)
    EXPECT_EQ(pixel<Uint16>(4, 0), 0x7fff);
    // The last column and row have no further neighbour to blend with and must keep plain white,
    // not fade towards something outside the buffer.
    EXPECT_EQ(pixel<Uint16>(7, 3), 0x7fff);
}

// A true-colour display holds finished colours, not colour numbers, so a new palette has no effect
// until the pixels are converted again.
TEST_F(WindowTest, PaletteChangesShowInTrueColourAtTheNextShow) {
    open(4, 2, 2, "Bilinear");
    buf().fill_all(10);
    win->show();
    EXPECT_EQ(pixel<Uint32>(0, 0) & 0xffffff, 0x0a0a0au);
    unsigned char pal[768] = {};
    pal[30] = 63; // colour 10 becomes red
    win->set_palette(pal, 63, 100);
    // The buffer still holds colour 10 and is not redrawn. Showing it again is enough, because the
    // conversion looks the colour up anew.
    win->show();
    EXPECT_EQ(pixel<Uint32>(0, 0) & 0xffffff, 0xff0000u);
}

TEST_F(WindowTest, SetPaletteScalesByBrightness) {
    open(8, 8, 1, "Point");
    // The result is component * 255 * brightness / (maxval * 100), truncated and held within 0 to
    // 255. So 32 of 63 at 100 gives 129, and at 200 would give 259 and is cut to 255. A maximum of
    // 0 must not divide by zero, and a negative brightness gives black.
    struct Case {
        int component, maxval, brightness, expect;
    } cases[] = {
        {63, 63, 100, 255}, {0, 63, 100, 0},    {32, 63, 100, 129},
        {31, 63, 200, 250}, {32, 63, 200, 255}, {63, 63, 200, 255},
        {63, 63, 50, 127},  {10, 0, 100, 255},  {40, 63, -50, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.component << " " << c.maxval << " " << c.brightness);
        unsigned char pal[768];
        std::fill(pal, pal + 768, static_cast<unsigned char>(c.component));
        win->set_palette(pal, c.maxval, c.brightness);
        const unsigned char *cols = win->get_colours();
        for (int i = 0; i < 768; ++i)
            ASSERT_EQ(cols[i], c.expect) << i;
        // The scaled values must also arrive in the surface's own palette, since the display takes
        // its colours from there and not from get_colours.
        const SDL_Color &shown = win->get_surface()->format->palette->colors[200];
        EXPECT_EQ(shown.r, c.expect);
        EXPECT_EQ(shown.b, c.expect);
    }
}

// With a palette scaler both the buffer and the display hold colour numbers, so each needs the
// same palette. Updating one alone would leave the two disagreeing about colour 9.
TEST_F(WindowTest, SetPaletteReachesBothSurfacesWhenScaled) {
    open(8, 8, 2, "Point");
    unsigned char pal[768] = {};
    pal[3 * 9] = 63;
    win->set_palette(pal, 63, 100);
    EXPECT_EQ(win->get_surface()->format->palette->colors[9].r, 255);
    EXPECT_EQ(win->get_draw_surface()->format->palette->colors[9].r, 255);
}

TEST_F(WindowTest, GammaCorrectsTheNextPalette) {
    open(8, 8, 1, "Point");
    float r, g, b;
    // Gamma is static, shared by all windows. These checks hold only while every test that changes
    // it puts it back to 1.
    Image_window8::get_gamma(r, g, b);
    EXPECT_EQ(r, 1.0f);
    EXPECT_EQ(g, 1.0f);
    EXPECT_EQ(b, 1.0f);
    unsigned char pal[768];
    for (int i = 0; i < 768; ++i)
        pal[i] = static_cast<unsigned char>(i / 3);

    Image_window8::set_gamma(0.0f, 1.0f, 2.0f);
    Image_window8::get_gamma(r, g, b);
    // A gamma of 0 is raised to 0.001, because the correction uses 1 / gamma as its exponent.
    EXPECT_FLOAT_EQ(r, 0.001f);
    EXPECT_EQ(g, 1.0f);
    EXPECT_EQ(b, 2.0f);
    // set_gamma only prepares the tables. Colours change once a palette is sent through them.
    win->set_palette(pal, 255, 100);
    const unsigned char *cols = win->get_colours();
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(cols[3 * i + 1], i); // gamma 1: identity
        // The same expression as the correction, truncated: colour 64 gives sqrt(64 / 255) * 255 =
        // 127.7, so 127.
        const unsigned expect = static_cast<unsigned>(powf(i / 255.0f, 1.0f / 2.0f) * 255.0f);
        EXPECT_EQ(cols[3 * i + 2], expect);
    }
    // A tiny gamma darkens all but the brightest values.
    EXPECT_EQ(cols[3 * 128], 0);
    // The top value survives any gamma, since 1 to any power is 1. At 128 the exponent of 1000
    // leaves practically nothing.
    EXPECT_EQ(cols[3 * 255], 255);
    EXPECT_EQ(cols[3 * 64 + 2], 127);

    // Back to 1.0: every table is the identity again.
    Image_window8::set_gamma(1.0f, 1.0f, 1.0f);
    // Resetting also protects later tests, which would otherwise get their palettes through the
    // altered tables.
    win->set_palette(pal, 255, 100);
    for (int i = 0; i < 768; ++i)
        ASSERT_EQ(win->get_colours()[i], i / 3);
}

TEST_F(WindowTest, RotateColorsMovesARangeUpByOne) {
    open(8, 8, 1, "Point");
    unsigned char pal[768] = {};
    for (int i = 0; i < 8; ++i)
        pal[3 * (224 + i)] = static_cast<unsigned char>(10 + i);
    win->set_palette(pal, 255, 100);
    const int sends = video.set_colors_calls;
    // With false the window's own colour table turns but the display is not told. A caller can
    // turn several ranges this way and send them together with the last.
    win->rotate_colors(224, 8, false);
    EXPECT_EQ(video.set_colors_calls, sends);
    win->rotate_colors(224, 8, true);
    EXPECT_GT(video.set_colors_calls, sends);
    // Two rotations: G, H, A, B, C, D, E, F.
    const int expect[8] = {16, 17, 10, 11, 12, 13, 14, 15};
    // The first rotation gives 17, 10 to 16 and the second 16, 17, 10 to 15. The surface must show
    // both steps, so sending covers what the unsent call had already moved.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(win->get_colours()[3 * (224 + i)], expect[i]) << i;
        EXPECT_EQ(win->get_surface()->format->palette->colors[224 + i].r, expect[i]) << i;
    }
    // The colours just below and above the range stay put: the last one wraps to the start of the
    // range, not into its neighbour.
    EXPECT_EQ(win->get_colours()[3 * 223], 0);
    EXPECT_EQ(win->get_colours()[3 * 232], 0);
    // Ranges outside the 256 colours change nothing.
    std::vector<unsigned char> before(win->get_colours(), win->get_colours() + 768);
    // 250 + 10 runs past 256, -1 starts before the table, and a count of 0 has nothing to move.
    // Each is ignored as a whole, not cut to fit.
    win->rotate_colors(250, 10, true);
    win->rotate_colors(-1, 4, true);
    win->rotate_colors(10, 0, true);
    EXPECT_EQ(std::vector<unsigned char>(win->get_colours(), win->get_colours() + 768), before);
}

TEST_F(WindowTest, ThumbnailSamplesTheCentre) {
    open(320, 200, 1, "Point");
    // Colour 200 (far from every other used colour) outside the sampled area,
    // colour 40 inside it.
    buf().fill_all(200);
    // The thumbnail is 96 by 60 with each pixel taken from a 3 by 3 block, so it samples 288 by
    // 180. Centred in 320 by 200 that area starts at (16, 10). One row or column off would bring
    // in colour 200.
    buf().fill8(40, 288, 180, 16, 10);
    std::unique_ptr<unsigned char[]> thumb(win->thumbnail_screenshot());
    ASSERT_TRUE(thumb);
    for (int i = 0; i < 96 * 60; ++i)
        ASSERT_EQ(thumb[i], 40) << i;

    // One block's nine pixels average to the nearest colour below 224.
    buf().fill8(0, 3, 3, 16 + 3 * 5, 10 + 3 * 2);
    // Block (5, 2) starts at buffer position (31, 16). Painting one of its three columns with 90
    // leaves six black pixels to average with.
    buf().fill8(90, 1, 3, 16 + 3 * 5, 10 + 3 * 2); // (90 * 3 + 0 * 6) / 9 = 30
    buf().fill8(230, 3, 3, 16, 10);                // 230 is never chosen: 223
    thumb = win->thumbnail_screenshot();
    // Row 2 of a 96-wide picture, column 5. Colours from 224 up are left out of the search because
    // they can be rotated, which would change a stored thumbnail.
    EXPECT_EQ(thumb[2 * 96 + 5], 30);
    EXPECT_EQ(thumb[0], 223);
    EXPECT_EQ(thumb[1], 40);
}

TEST_F(WindowTest, ThumbnailTiesGoToTheFirstColour) {
    // The smallest buffer that works: the sampled area fills it with no margin.
    open(288, 180, 1, "Point");
    unsigned char pal[768] = {};
    for (int i = 0; i < 768; ++i)
        pal[i] = 100; // every colour the same
    pal[3 * 224] = pal[3 * 224 + 1] = pal[3 * 224 + 2] = 7;
    win->set_palette(pal, 255, 100);
    buf().fill_all(150);
    std::unique_ptr<unsigned char[]> thumb(win->thumbnail_screenshot());
    ASSERT_TRUE(thumb);
    // Colours 0 to 223 are all equally near, and the search keeps the first. The buffer's own
    // colour number 150 plays no part, only its components do.
    EXPECT_EQ(thumb[0], 0);
    EXPECT_EQ(thumb[96 * 60 - 1], 0);
}

TEST_F(WindowTest, ThumbnailOfTooSmallABufferIsNull) {
    // One column short, one row short, and far too small. Null is the answer, so callers have to
    // test for it.
    const std::vector<std::pair<int, int>> sizes = {{287, 200}, {320, 179}, {100, 50}};
    for (const auto &size : sizes) {
        open(size.first, size.second, 1, "Point");
        EXPECT_EQ(win->thumbnail_screenshot(), nullptr) << size.first << "x" << size.second;
    }
    open(320, 200, 1, "Point");
    win->free_surfaces();
    EXPECT_EQ(win->thumbnail_screenshot(), nullptr);
}

TEST_F(WindowTest, ChangeSize) {
    open(40, 30, 2, "Point");
    const size_t modes = video.modes.size();
    // An early return matters here, since setting a mode again would rebuild surfaces for nothing.
    win->change_size(40, 30, 2, Win::point);
    EXPECT_EQ(video.modes.size(), modes); // the same values: the display is left alone

    buf().set_clip(10, 10, 30, 20);
    // Size and scaler change together, so the depth goes from 8 to 32 bits while the display is 20
    // * 2 = 40 pixels wide.
    win->change_size(20, 15, 2, Win::bilinear);
    ASSERT_EQ(video.modes.size(), modes + 1);
    EXPECT_EQ(video.modes.back().w, 40);
    EXPECT_EQ(video.modes.back().bpp, 32);
    EXPECT_EQ(win->get_width(), 20);
    EXPECT_EQ(win->get_height(), 15);
    EXPECT_EQ(win->get_scaler(), Win::bilinear);
    EXPECT_TRUE(win->get_show_scaled() == &Win::show_scaled8to32_bilinear);
    // The old clip rectangle is cut to the smaller buffer.
    int cx, cy, cw, ch;
    buf().get_clip(cx, cy, cw, ch);
    EXPECT_EQ(cx, 10);
    EXPECT_EQ(cy, 10);
    EXPECT_EQ(cw, 10);
    EXPECT_EQ(ch, 5);
    // Drawing over the whole new buffer stays inside its surface.
    buf().clear_clip();
    // Larger than the buffer on purpose. After clear_clip the limits must be the new 20 by 15, as
    // the old 40 by 30 would let the fill write past the smaller surface.
    buf().fill8(3, 100, 100, 0, 0);
    win->show();
    // Resizing replaces the surface, so the buffer must point at the new pixels. Pointers kept
    // from before the resize are no longer valid.
    EXPECT_EQ(buf().get_bits(), win->get_draw_surface()->pixels);

    win->change_size(40, 30, 1, Win::point);
    EXPECT_EQ(win->get_scale(), 1);
    EXPECT_EQ(display()->w, 40);
}

TEST_F(WindowTest, ToggleFullscreen) {
    open(40, 30, 2, "Bilinear");
    // Refused: nothing changes.
    video.refuse_mode_ok = true;
    SDL_Surface *before = win->get_surface();
    testing::internal::CaptureStdout();
    win->toggle_fullscreen();
    // Printed before the display is asked, so the message appears even when the switch is then
    // refused.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Switching to fullscreen mode.\n");
    EXPECT_FALSE(win->is_fullscreen());
    // The old surface is still in use, which shows that the question comes before anything is
    // freed.
    EXPECT_EQ(win->get_surface(), before);
    ASSERT_FALSE(video.mode_queries.empty());
    // Asked with the display's depth and the buffer's size.
    EXPECT_EQ(video.mode_queries.back().bpp, 32);
    EXPECT_EQ(video.mode_queries.back().w, 40);
    EXPECT_TRUE(video.mode_queries.back().flags & SDL_FULLSCREEN);

    video.refuse_mode_ok = false;
    testing::internal::CaptureStdout();
    win->toggle_fullscreen();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Switching to fullscreen mode.\n");
    EXPECT_TRUE(win->is_fullscreen());
    EXPECT_TRUE(video.modes.back().flags & SDL_FULLSCREEN);
    // The switch rebuilds the surfaces but keeps size, scale and scaler, so the routine is also
    // the same as before.
    EXPECT_EQ(win->get_width(), 40);
    EXPECT_TRUE(win->get_show_scaled() == &Win::show_scaled8to32_bilinear);

    testing::internal::CaptureStdout();
    win->toggle_fullscreen();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Switching to windowed mode.\n");
    EXPECT_FALSE(win->is_fullscreen());
    EXPECT_FALSE(video.modes.back().flags & SDL_FULLSCREEN);
    EXPECT_FALSE(video.mode_queries.back().flags & SDL_FULLSCREEN);
}

TEST_F(WindowTest, ScreenshotWritesTheUnscaledPicture) {
    open(40, 30, 2, "Point");
    Memory_sink sink;
    testing::internal::CaptureStdout();
    // The picture is taken from the buffer, not from the doubled display, so its size is 40 by 30.
    // On success the window closes the stream itself and the caller must not close it again.
    EXPECT_TRUE(win->screenshot(sink.open()));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(sink.closes, 1);
    ASSERT_GT(sink.bytes.size(), 128u);
    // The last column and row, low byte first: 40 - 1 and 30 - 1.
    EXPECT_EQ(sink.bytes[8] | (sink.bytes[9] << 8), 39);
    EXPECT_EQ(sink.bytes[10] | (sink.bytes[11] << 8), 29);
    EXPECT_EQ(sink.bytes[65], 1);

    win->free_surfaces();
    SDL_RWops *rw = sink.open();
    // Without pixels the call fails and leaves the stream open, so closing it falls to the caller
    // here, unlike after a success.
    EXPECT_FALSE(win->screenshot(rw));
    SDL_RWclose(rw);
}

TEST_F(WindowTest, TitleAndTranslucentFill) {
    open(8, 8, 1, "Point");
    win->set_title("Quarn");
    EXPECT_EQ(video.caption, "Quarn");
    Xform_palette xform;
    for (int i = 0; i < 256; ++i)
        xform.colors[i] = static_cast<unsigned char>(255 - i);
    buf().fill_all(5);
    // Each covered pixel is replaced by the table's entry for it, so 5 becomes 255 - 5 = 250. The
    // block is 2 by 2 at (1, 1), which leaves (3, 3) alone.
    win->fill_translucent8(0, 2, 2, 1, 1, xform);
    EXPECT_EQ(buf().get_pixel8(1, 1), 250);
    EXPECT_EQ(buf().get_pixel8(2, 2), 250);
    EXPECT_EQ(buf().get_pixel8(3, 3), 5);
    // The caller owns the new buffer. It has its own memory and size, independent of the window's.
    std::unique_ptr<Image_buffer> other(win->create_buffer(5, 4));
    EXPECT_EQ(other->get_width(), 5);
    EXPECT_EQ(other->get_height(), 4);
    EXPECT_NE(other->get_bits(), nullptr);
}

// Over SDL itself, with the dummy display.
TEST(ImageWindowSdl, DummyDisplayModes) {
    {
        Image_window8 win(64, 40, 1, false, Win::point);
        ASSERT_NE(win.get_surface(), nullptr);
        EXPECT_EQ(win.get_surface()->w, 64);
        EXPECT_EQ(win.get_surface()->format->BitsPerPixel, 8);
        win.get_ib8()->fill_all(3);
        win.show();
        // Reaches far beyond the 64 by 40 display. The real library must be handed the cut
        // rectangle.
        win.show_rect(10, 10, 200, 200);
    }
    {
        testing::internal::CaptureStdout();
        Image_window8 win(64, 40, 2, false, Win::bilinear);
        testing::internal::GetCapturedStdout();
        ASSERT_NE(win.get_scaled_surface(), nullptr);
        EXPECT_EQ(win.get_scaled_surface()->w, 128);
        EXPECT_FALSE(win.get_uses_palette());
        EXPECT_TRUE(win.get_show_scaled() == &Win::show_scaled8to32_bilinear);
        win.get_ib8()->fill_all(3);
        win.show();
        // Goes from true colour back to a palette in one resize, and factor 3 makes Scale2X fall
        // back to point. get_surface changes from the buffer to the display with it, hence the
        // width 50 * 3 = 150.
        win.change_size(50, 30, 3, Win::Scale2x);
        EXPECT_TRUE(win.get_show_scaled() == &Win::show_scaled_point);
        EXPECT_EQ(win.get_surface()->w, 150);
        win.show();
    }
}
