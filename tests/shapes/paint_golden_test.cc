// Every run-length paint routine's output recorded as a digest: random
// frames of every size at positions inside, across and outside the clip,
// with the clip the whole buffer or a part of it.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shapes/shapes.h"
#include "support/golden.h"
#include "video/ibuf8.h"

namespace {

// A w x h block of stretches: transparent (255), one colour repeated
// (often a translucent one, 244..254), or noise over every colour.
std::vector<unsigned char> block(int w, int h, Golden_random &rnd) {
    // Stretches are 1 to 9 pixels long and stop at the row's end, since the inner loop moves x
    // itself. About a quarter are transparent, a quarter flat and half noise. The flat colour is
    // drawn even when it goes unused: adding, dropping or reordering draws would shift every later
    // pixel and change the recorded digests.
    std::vector<unsigned char> px(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w;) {
            const int len = 1 + rnd.below(9);
            const int kind = rnd.below(4);
            const unsigned char flat =
                static_cast<unsigned char>(rnd.below(2) ? 244 + rnd.below(11) : rnd.below(256));
            for (int i = 0; i < len && x < w; ++i, ++x)
                px[static_cast<size_t>(y) * w + x] =
                    kind == 0   ? 255
                    : kind == 1 ? flat
                                : static_cast<unsigned char>(rnd.below(256));
        }
    return px;
}

struct Frames {
    std::vector<std::unique_ptr<Shape_frame>> all;
    // Seven run-length frames from 1 x 1 to 64 x 40, then one flat tile. The origin values depend
    // on the size, 11 and 16 for the 23 x 17 frame. The seed and the order of the frames are part
    // of what the digests record.
    Frames() {
        Golden_random rnd(5);
        const int sizes[][2] = {{1, 1}, {3, 2}, {7, 7}, {8, 8}, {9, 3}, {23, 17}, {64, 40}};
        for (const auto &s : sizes) {
            const std::vector<unsigned char> px = block(s[0], s[1], rnd);
            all.push_back(
                std::make_unique<Shape_frame>(px.data(), s[0], s[1], s[0] / 2, s[1] - 1, true));
        }
        // A flat ground tile.
        const std::vector<unsigned char> tile = block(8, 8, rnd);
        all.push_back(std::make_unique<Shape_frame>(tile.data(), 8, 8, 0, 0, false));
    }
};

const Frames &frames() {
    // Built once and shared, so the routines are compared on the same pixels.
    static Frames f;
    return f;
}

std::vector<Xform_palette> xforms() {
    Golden_random rnd(11);
    // Twelve tables of random colours, enough for index 3 and for the count of 11 used below. The
    // same seed gives the same tables on each call.
    std::vector<Xform_palette> x(12);
    for (auto &t : x) {
        for (auto &c : t.colors)
            c = static_cast<unsigned char>(rnd.below(256));
        t.r = t.g = t.b = t.a = 0;
    }
    return x;
}

using Paint = void (*)(Shape_frame &, Image_buffer8 &, int, int, const Xform_palette *);

// Paints every frame at a grid of positions reaching past every edge of a
// 97 x 61 buffer, clipped to the whole buffer and to a part of it, and
// digests the buffer after each frame.
uint64_t digest_all(Paint paint) {
    const std::vector<Xform_palette> x = xforms();
    // Starts the chain with a digest of nothing. Each later digest takes the previous one in, so a
    // difference in any frame carries through to the final value.
    uint64_t h = golden_digest(nullptr, 0);
    for (int clip = 0; clip < 2; ++clip) {
        Image_buffer8 buf(97, 61, true);
        // Seeded inside the loop, so both clip passes start from the same noise. A noisy
        // background shows pixels that were wrongly written or wrongly left alone.
        Golden_random rnd(3);
        for (int y = 0; y < 61; ++y)
            for (int i = 0; i < 97; ++i)
                buf.put_pixel8(static_cast<unsigned char>(rnd.below(256)), i, y);
        // Set after the noise is laid, so the fill does not depend on the clip. It covers columns
        // 13 to 62 and rows 9 to 39, leaving a border on every side that painting must not touch.
        if (clip)
            buf.set_clip(13, 9, 50, 31);
        for (const auto &f : frames().all) {
            // 16 rows by 19 columns of positions, 304 paints a frame. The buffer is not cleared in
            // between, so translucent pixels also meet what earlier paints left.
            for (int y = -50; y < 120; y += 11)
                for (int i = -70; i < 170; i += 13)
                    paint(*f, buf, i, y, x.data());
            h = golden_digest(buf.get_bits(), static_cast<size_t>(buf.get_line_width()) * 61, h);
        }
    }
    return h;
}

// "paint", "paint_rle", "translucent0" and "translucent_none" share one digest: with no tables, or
// a count of 0, translucent painting must equal plain painting. A deliberate change of output
// needs its entry here replaced.
const std::map<std::string, uint64_t> recorded = {
    {"paint", 0x015a247075eb77b1ull},         {"paint_rle", 0x015a247075eb77b1ull},
    {"outline", 0xfe3138a7be3c8263ull},       {"transformed", 0x1a3dc1fef6128ca5ull},
    {"translucent11", 0xdba6a8803974e4ccull}, {"translucent3", 0x892e896117fb5481ull},
    {"translucent0", 0x015a247075eb77b1ull},  {"translucent_none", 0x015a247075eb77b1ull},
};

} // namespace

TEST(PaintGolden, RunLengthPainting) {
    // The lambdas capture nothing, so they convert to the plain function pointer Paint. Routines
    // that need no tables ignore the last argument.
    const struct {
        const char *name;
        Paint paint;
    } routines[] = {
        {"paint", [](Shape_frame &f, Image_buffer8 &b, int x, int y,
                     const Xform_palette *) { f.paint(&b, x, y); }},
        {"paint_rle", [](Shape_frame &f, Image_buffer8 &b, int x, int y,
                         const Xform_palette *) { f.paint_rle(&b, x, y); }},
        {"outline", [](Shape_frame &f, Image_buffer8 &b, int x, int y,
                       const Xform_palette *) { f.paint_rle_outline(&b, x, y, 9); }},
        {"transformed", [](Shape_frame &f, Image_buffer8 &b, int x, int y,
                           const Xform_palette *t) { f.paint_rle_transformed(&b, x, y, t[3]); }},
        {"translucent11", [](Shape_frame &f, Image_buffer8 &b, int x, int y,
                             const Xform_palette *t) { f.paint_rle_translucent(&b, x, y, t, 11); }},
        {"translucent3", [](Shape_frame &f, Image_buffer8 &b, int x, int y,
                            const Xform_palette *t) { f.paint_rle_translucent(&b, x, y, t, 3); }},
        {"translucent0", [](Shape_frame &f, Image_buffer8 &b, int x, int y,
                            const Xform_palette *t) { f.paint_rle_translucent(&b, x, y, t, 0); }},
        {"translucent_none",
         [](Shape_frame &f, Image_buffer8 &b, int x, int y, const Xform_palette *) {
             f.paint_rle_translucent(&b, x, y, nullptr, 11);
         }},
    };
    for (const auto &r : routines) {
        const uint64_t got = digest_all(r.paint);
        auto it = recorded.find(r.name);
        // A name without an entry fails as well, before its value is looked at. The failure is not
        // fatal, so one run reports each changed routine, as text in the form of a table entry.
        if (it == recorded.end() || it->second != got)
            ADD_FAILURE() << r.name << " changed its output: {\"" << r.name << "\", "
                          << golden_hex(got) << "},";
    }
}
