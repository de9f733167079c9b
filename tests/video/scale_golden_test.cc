// Every scaler's output recorded as a digest over random and edge pictures,
// whole frames and rectangles, in every display format: the routines may get
// faster but never change a pixel.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/golden.h"
#include "support/pixel_formats.h"
#include "video/scale.h"

namespace {

enum class Kind {
    few,   // three colours: every pattern test of the edge scalers fires
    mixed, // flat squares, thin lines and noise, as a game screen has
    noise  // any colour
};

// line is the distance between rows in the source and may exceed w. The rectangle has to stay
// inside the picture: x + rw <= w and y + rh <= h.
struct Scene {
    Kind kind;
    int w, h, line;
    int x, y, rw, rh; // the rectangle converted
};

// The order is part of the recorded digests: a scene's place sets its random seed, and each digest
// is chained onto the one before. Adding, removing or moving a scene changes the digests of the
// routines run over this table.
const Scene scenes[] = {
    {Kind::mixed, 320, 200, 320, 0, 0, 320, 200},
    {Kind::mixed, 320, 200, 320, 98, 59, 68, 50},
    {Kind::few, 320, 200, 320, 0, 0, 320, 200},
    {Kind::noise, 320, 200, 320, 250, 150, 70, 50},
    {Kind::few, 37, 23, 37, 0, 0, 37, 23},
    {Kind::noise, 37, 23, 37, 1, 1, 35, 21},
    {Kind::noise, 37, 23, 37, 0, 0, 1, 1},
    {Kind::few, 37, 23, 37, 36, 22, 1, 1},
    {Kind::few, 1, 1, 1, 0, 0, 1, 1},
    {Kind::few, 2, 2, 2, 0, 0, 2, 2},
    {Kind::few, 3, 1, 3, 0, 0, 3, 1},
    {Kind::few, 1, 3, 1, 0, 0, 1, 3},
    {Kind::few, 2, 5, 2, 0, 0, 2, 5},
    {Kind::few, 5, 2, 5, 0, 0, 5, 2},
    // Rows longer than the picture.
    {Kind::mixed, 20, 10, 24, 0, 0, 20, 10},
};

// Fills the full line, including columns beyond w, so the last scene has real pixel values in
// columns 20 to 23. The same scene and seed give the same picture, as long as the number and order
// of random draws stay as they are.
std::vector<uint8_t> picture(const Scene &s, uint32_t seed) {
    Golden_random rnd(seed);
    std::vector<uint8_t> px(static_cast<size_t>(s.line) * s.h);
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.line; ++x) {
            uint8_t v = 0;
            switch (s.kind) {
                case Kind::few:
                    // Gives one of the indices 1, 71 and 141.
                    v = static_cast<uint8_t>(1 + rnd.below(3) * 70);
                    break;
                case Kind::mixed:
                    // A checkerboard of 8 by 8 squares: the top left square has an even sum and
                    // gets 120, its neighbours 40.
                    v = static_cast<uint8_t>((x / 8 + y / 8) % 2 ? 40 : 120);
                    // Lines of index 255 over the squares: diagonals 13 pixels apart, and the
                    // columns 3, 32, 61 and so on.
                    if ((x + y) % 13 == 0 || x % 29 == 3)
                        v = 255;
                    // Noise replaces squares and lines in the lower right quarter, for 320 by 200
                    // from column 161 and row 101 on. Random numbers are drawn only there.
                    if (y > s.h / 2 && x > s.w / 2)
                        v = static_cast<uint8_t>(rnd.below(256));
                    break;
                case Kind::noise:
                    v = static_cast<uint8_t>(rnd.below(256));
                    break;
            }
            px[static_cast<size_t>(y) * s.line + x] = v;
        }
    return px;
}

// Built on the first call and kept for the whole run, so the returned pointer stays valid for the
// colour manipulators made from it. The fixed seed gives each format the same 256 colours.
const SDL_Color *palette() {
    static std::vector<SDL_Color> pal = [] {
        Golden_random rnd(99);
        std::vector<SDL_Color> p(256);
        for (auto &c : p)
            c = {Uint8(rnd.below(256)), Uint8(rnd.below(256)), Uint8(rnd.below(256)), 0};
        // Black and white are set after the draws, which leaves the other 254 entries as the
        // generator made them.
        p[0] = {0, 0, 0, 0};
        p[255] = {255, 255, 255, 0};
        return p;
    }();
    return pal.data();
}

// Runs convert(src, scene, dest, dline) for every scene into a destination
// wider and taller than the enlarged picture, prefilled, and digests the
// whole destination each time.
template <class Pixel, class Convert>
uint64_t digest_all(int factor, Convert convert) {
    // The digest of no data starts the chain; each scene's digest is then fed into the next, so
    // one value stands for the whole table.
    uint64_t h = golden_digest(nullptr, 0);
    uint32_t seed = 1;
    for (const Scene &s : scenes) {
        // The seed restarts at 1 in each call, so all routines and formats are compared on the
        // same pictures.
        const std::vector<uint8_t> src = picture(s, seed++);
        // Five spare pixels to a row and one spare row below: a 320 by 200 scene doubled gets 645
        // by 401 pixels. Writes that stray into the spare area or outside the converted rectangle
        // then alter the digest.
        const int dline = factor * s.line + 5;
        std::vector<Pixel> dest(static_cast<size_t>(dline) * (factor * s.h + 1));
        // The fill differs from pixel to pixel, cut to the pixel's width: bytes run 0x5a, 0x5b and
        // so on. A pixel copied from one untouched place to another would therefore usually show,
        // which a constant fill would hide.
        for (size_t i = 0; i < dest.size(); ++i)
            dest[i] = static_cast<Pixel>(0x5a5a5a5au + i);
        convert(src.data(), s, dest.data(), dline);
        h = golden_digest(dest.data(), dest.size() * sizeof(Pixel), h);
    }
    return h;
}

// Recorded digests, by routine and format.
const std::map<std::string, uint64_t> recorded = {
    {"Point/x2", 0x419d817a3c72ac4dull},           {"Point/x3", 0x31a2131a7ac5a865ull},
    {"Point/x4", 0xbf8cbce82f70df11ull},           {"Interlaced/x2", 0x5623cdf0d7102224ull},
    {"Interlaced/x3", 0x05e50b461f7028b2ull},      {"Scale2X/x2", 0x8422216707d5dadcull},
    {"Bilinear/565", 0xe93a4c8f7caf7453ull},       {"BilinearPlus/565", 0xc0e692c7ec81f169ull},
    {"2xSaI/565", 0x2992423cdf11afe5ull},          {"SuperEagle/565", 0x0e483456489baf82ull},
    {"Super2xSaI/565", 0x1e358ae74176a1c8ull},     {"Bilinear/555", 0xf03797ec06cce5bdull},
    {"BilinearPlus/555", 0x5adc7d070741d036ull},   {"2xSaI/555", 0x1689da17b3109e6dull},
    {"SuperEagle/555", 0xf1bdaf19b76dd764ull},     {"Super2xSaI/555", 0x8fe589a93c119a7eull},
    {"Bilinear/16bgr", 0x30e2619d65f0a198ull},     {"BilinearPlus/16bgr", 0xba81a77f08af42c9ull},
    {"2xSaI/16bgr", 0x974cbd7bfb93347aull},        {"SuperEagle/16bgr", 0x7c714a666e8400deull},
    {"Super2xSaI/16bgr", 0x3e55983dfd6bad45ull},   {"Bilinear/444", 0xbb2929fa6486d679ull},
    {"BilinearPlus/444", 0x8177fcb17afcbffcull},   {"2xSaI/444", 0xa6d1dd171035af4bull},
    {"SuperEagle/444", 0x4445d860b9348b0eull},     {"Super2xSaI/444", 0x8014c8b965627224ull},
    {"Bilinear/32rgb", 0x7cc651b63f0c3a0full},     {"BilinearPlus/32rgb", 0x6f55b09b487ef7c0ull},
    {"2xSaI/32rgb", 0x8abcdd7fc3221426ull},        {"SuperEagle/32rgb", 0xbab4ea06806ea71eull},
    {"Super2xSaI/32rgb", 0xbdc5b78c4502fbcaull},   {"Bilinear/32bgr", 0xdb23c9fa7f049813ull},
    {"BilinearPlus/32bgr", 0x263e69a7be24a860ull}, {"2xSaI/32bgr", 0xb80656714638adeaull},
    {"SuperEagle/32bgr", 0x29024075d9e9292eull},   {"Super2xSaI/32bgr", 0x0e5bdb144aa7b6f2ull},
};

// Layouts that are no fixed format in any channel order, recorded the same
// way.
const std::map<std::string, uint64_t> recorded_odd = {
    {"Bilinear/664", 0x8f615eede5162e88ull},        {"BilinearPlus/664", 0xb771ac2346bfafecull},
    {"2xSaI/664", 0x071b8a96334ad624ull},           {"SuperEagle/664", 0x49d8cbad77f789fdull},
    {"Super2xSaI/664", 0xad399df6f0d72452ull},      {"Bilinear/32rgbx", 0x9a8e052f1807a5dbull},
    {"BilinearPlus/32rgbx", 0x68f717a953075852ull}, {"2xSaI/32rgbx", 0x4bc1ca16332d7b60ull},
    {"SuperEagle/32rgbx", 0xc63cdc8ff8e88ad0ull},   {"Super2xSaI/32rgbx", 0x983d9523b1a035dcull},
};

// The edge scalers' vector kernels over rows of one colour, with one, a
// few and only rough pixels, at widths around their blocks and windows;
// recorded from the portable code.
const std::map<std::string, uint64_t> recorded_blocks = {
    {"2xSaI/565/blocks", 0x0f4fe794df8bec57ull},
    {"SuperEagle/565/blocks", 0xefb2ca605f787df7ull},
    {"Super2xSaI/565/blocks", 0xa81b0793a75321beull},
    {"2xSaI/32rgb/blocks", 0x0092933e3a9a8f64ull},
    {"SuperEagle/32rgb/blocks", 0xcc863573d90f0db8ull},
    {"Super2xSaI/32rgb/blocks", 0x2f3307c52a8bf3e5ull},
};

// Looks the name up in the three tables, whose keys do not overlap; if one did, the last table
// would win. An unknown name fails just like a changed digest, and the message prints the name and
// new value in the form of a table entry. The failure is not fatal, so the remaining routines are
// still checked.
void check(const std::string &name, uint64_t got) {
    const uint64_t *want = nullptr;
    for (const auto *digests : {&recorded, &recorded_odd, &recorded_blocks}) {
        const auto it = digests->find(name);
        if (it != digests->end())
            want = &it->second;
    }
    if (!want || *want != got)
        ADD_FAILURE() << name << " changed its output: {\"" << name << "\", " << golden_hex(got)
                      << "},";
}

using Eight = void (*)(const uint8_t *, int, int, int, int, int, int, uint8_t *, int, int);

// The destination type follows from the manipulator, so a routine and its format always agree on
// the pixel size.
template <class Manip>
using Routine = void (*)(const uint8_t *, int, int, int, int, int, int, typename Manip::Pixel *,
                         int, const Manip &);

template <class Manip>
void check_true_colour(const std::string &format, const Manip &manip) {
    // Taking the addresses here instantiates the five scalers for this manipulator.
    const struct {
        const char *name;
        Routine<Manip> fn;
    } routines[] = {
        {"Bilinear", &Scale_Bilinear<Manip>},     {"BilinearPlus", &Scale_BilinearPlus<Manip>},
        {"2xSaI", &Scale_2xSaI<Manip>},           {"SuperEagle", &Scale_SuperEagle<Manip>},
        {"Super2xSaI", &Scale_Super2xSaI<Manip>},
    };
    for (const auto &r : routines) {
        using Pixel = typename Manip::Pixel;
        // The key is routine, slash, format, such as "2xSaI/565", and must match a recorded entry
        // exactly. The factor is 2 for all five routines, whose signature has no factor argument.
        check(std::string(r.name) + "/" + format,
              digest_all<Pixel>(2, [&](const uint8_t *src, const Scene &s, Pixel *dest, int dline) {
                  // The routine gets the source's own line length and full height besides the
                  // rectangle, which lets it tell the picture's edge from the rectangle's edge.
                  r.fn(src, s.x, s.y, s.rw, s.rh, s.line, s.h, dest, dline, manip);
              }));
    }
}

// A picture whose row pairs (a pixel's tests read its row and the next)
// are one colour, one colour but one pixel, a few lines, or noise of three
// colours; then every rectangle of the widths around the kernels' blocks,
// at the left edge, the right edge and between, of the whole height and
// of a few rows inside.
template <class Manip>
uint64_t digest_blocks(Routine<Manip> fn, const Manip &manip) {
    // The picture is wide enough for two blocks of 64 and a remainder, and its twelve rows leave
    // room for each kind of row pair. It starts as one colour, index 7.
    const int pw = 140, ph = 12;
    Golden_random rnd(5);
    std::vector<uint8_t> src(static_cast<size_t>(pw) * ph, 7);
    // One rough pixel in row 3 touches the pairs of rows 2 and 3 and of rows 3 and 4, while rows 0
    // to 2 stay flat.
    src[3 * pw + 37] = 9;
    // Six rough pixels in row 6, at columns 5, 28, 51, 74, 97 and 120. The step of 23 puts them at
    // different offsets within blocks of 16.
    for (int x = 5; x < pw; x += 23)
        src[6 * pw + x] = 9;
    // Row 8 is noise of three indices. Rows 10 and 11 get the same pixel at each multiple of 16,
    // forming short vertical lines right at the start of 16-pixel blocks.
    for (int x = 0; x < pw; ++x) {
        src[8 * pw + x] = static_cast<uint8_t>(1 + rnd.below(3) * 70);
        if (x % 16 == 0)
            src[10 * pw + x] = src[11 * pw + x] = 9;
    }
    using Pixel = typename Manip::Pixel;
    const int dline = 2 * pw + 3;
    uint64_t h = golden_digest(nullptr, 0);
    // Widths sit just below, on and just above 16, 32 and 64, where a block loop hands over to its
    // remainder. With three positions and two row ranges this makes 96 calls, chained in this
    // order; at width 140 the three positions are all 0 and simply repeat.
    for (int w : {1, 2, 15, 16, 17, 31, 32, 33, 63, 64, 65, 68, 100, 125, 126, 140})
        for (int x : {0, (pw - w) / 2, pw - w})
            for (const auto &rows : {std::pair<int, int>{0, ph}, {2, 5}}) {
                // A fresh, equally filled destination for each call keeps one rectangle's output
                // from hiding what the next one fails to write.
                std::vector<Pixel> dest(static_cast<size_t>(dline) * (2 * ph + 1));
                for (size_t i = 0; i < dest.size(); ++i)
                    dest[i] = static_cast<Pixel>(0x5a5a5a5au + i);
                // The second number of the pair is a height, not an end row: {2, 5} converts rows
                // 2 to 6, so the rectangle has picture rows above and below it.
                fn(src.data(), x, rows.first, w, rows.second, pw, ph, dest.data(), dline, manip);
                h = golden_digest(dest.data(), dest.size() * sizeof(Pixel), h);
            }
    return h;
}

// The "/blocks" suffix keeps these keys apart from the whole-scene digests of the same routine and
// format.
template <class Manip>
void check_blocks(const std::string &format, const Manip &manip) {
    const struct {
        const char *name;
        Routine<Manip> fn;
    } routines[] = {
        {"2xSaI", &Scale_2xSaI<Manip>},
        {"SuperEagle", &Scale_SuperEagle<Manip>},
        {"Super2xSaI", &Scale_Super2xSaI<Manip>},
    };
    for (const auto &r : routines)
        check(std::string(r.name) + "/" + format + "/blocks", digest_blocks<Manip>(r.fn, manip));
}

} // namespace

// These routines work on palette indices, so no manipulator or display format is involved and one
// digest per factor is enough. Scale_2x takes no factor; a lambda without captures gives it the
// common signature and drops the last argument.
TEST(ScaleGolden, EightBitScalers) {
    const struct {
        const char *name;
        Eight fn;
        std::vector<int> factors;
    } routines[] = {
        {"Point", &Scale_point, {2, 3, 4}},
        {"Interlaced", &Scale_interlace, {2, 3}},
        {"Scale2X",
         [](const uint8_t *src, int x, int y, int w, int h, int sline, int sheight, uint8_t *dest,
            int dline, int) { Scale_2x(src, x, y, w, h, sline, sheight, dest, dline); },
         {2}},
    };
    for (const auto &r : routines)
        for (int f : r.factors)
            check(std::string(r.name) + "/x" + std::to_string(f),
                  digest_all<uint8_t>(
                      f, [&](const uint8_t *src, const Scene &s, uint8_t *dest, int dline) {
                          // The same factor goes to digest_all, which sizes the destination by it,
                          // and to the routine, which enlarges by it. If they differed, the
                          // picture would not fit its buffer as planned.
                          r.fn(src, s.x, s.y, s.rw, s.rh, s.line, s.h, dest, dline, f);
                      }));
}

TEST(ScaleGolden, TrueColourScalers) {
    // The masks are given in the order red, green, blue. This one has the widths of 565 with red
    // in the low bits; the next uses only 12 of its 16 bits.
    static const SDL_PixelFormat bgr16 = format_of(16, 0x1f, 0x7e0, 0xf800);
    static const SDL_PixelFormat rgb444 = format_of(16, 0xf00, 0xf0, 0xf);
    static const SDL_PixelFormat rgb32 = format_of(32, 0xff0000, 0xff00, 0xff);
    static const SDL_PixelFormat bgr32 = format_of(32, 0xff, 0xff00, 0xff0000);
    check_true_colour("565", Manip_565(palette()));
    check_true_colour("555", Manip_555(palette()));
    check_true_colour("16bgr", Manip_16(palette(), &bgr16));
    check_true_colour("444", Manip_16(palette(), &rgb444));
    check_true_colour("32rgb", Manip_32(palette(), &rgb32));
    check_true_colour("32bgr", Manip_32(palette(), &bgr32));
    // Here the 16 bits are split 6, 6 and 4, and the 32-bit layout below leaves its low byte
    // unused instead of the high one. Their digests are in recorded_odd.
    static const SDL_PixelFormat rgb664 = format_of(16, 0xfc00, 0x3f0, 0xf);
    static const SDL_PixelFormat rgbx32 = format_of(32, 0xff000000, 0xff0000, 0xff00);
    check_true_colour("664", Manip_16(palette(), &rgb664));
    check_true_colour("32rgbx", Manip_32(palette(), &rgbx32));
}

// One 16-bit and one 32-bit format are run, the two with block digests on record; a further format
// needs its own three entries in recorded_blocks or check reports it as a failure.
TEST(ScaleGolden, EdgeScalersAtBlockWidths) {
    static const SDL_PixelFormat rgb32 = format_of(32, 0xff0000, 0xff00, 0xff);
    check_blocks("565", Manip_565(palette()));
    check_blocks("32rgb", Manip_32(palette(), &rgb32));
}
