// Scalers from a 320x200 8-bit picture: whole frames and one dirty
// rectangle, for every scaler and display format. Each reports how many
// times longer it takes than copying its output bytes with memcpy, the copy
// timed between calls in the same run ("x_memcpy"), next to its goal;
// `scripts/bench --callgrind scalers` counts instructions per call (of the
// AVX2 kernels where the timed run takes AVX-512 ones: valgrind runs no
// AVX-512 code).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "measure.h"
#include "support/pixel_formats.h"
#include "video/scale.h"

namespace {

const int src_w = 320;
const int src_h = 200;

// A picture with edges, flat areas and noise, as a game screen has.
const std::vector<uint8_t> &picture() {
    static std::vector<uint8_t> px = [] {
        std::vector<uint8_t> p(src_w * src_h);
        std::srand(7);
        for (int y = 0; y < src_h; ++y)
            for (int x = 0; x < src_w; ++x) {
                uint8_t v = static_cast<uint8_t>((x / 16 + y / 16) % 2 ? 40 : 120);
                if ((x + y) % 37 == 0)
                    v = 255;
                if (y > 150)
                    v = static_cast<uint8_t>(std::rand() % 224);
                p[y * src_w + x] = v;
            }
        return p;
    }();
    return px;
}

const SDL_Color *palette() {
    static std::vector<SDL_Color> pal = [] {
        std::vector<SDL_Color> p(256);
        for (int i = 0; i < 256; ++i)
            p[i] = {Uint8(i), Uint8((i * 7) & 0xff), Uint8(255 - i), 0};
        return p;
    }();
    return pal.data();
}

// The rectangle a show routine converts: the dirty one widened by the
// filter's reach, or the whole frame.
struct Area {
    int x, y, w, h;
};

Area area(bool dirty, int margin_x, int margin_y, int factor) {
    Area a = dirty ? Area{100, 60, 64, 48} : Area{0, 0, src_w, src_h};
    scale_clip_rect(a.x, a.y, a.w, a.h, margin_x, margin_y, src_w, src_h, src_w * factor,
                    src_h * factor, factor);
    return a;
}

// The goals: ratios to memcpy, and instructions per whole x2 frame.
const double x2_frame_instructions = 2e6;

// Adds a case whose baseline copies `bytes` bytes; the buffers live as long
// as the case.
void add(const std::string &name, size_t bytes, std::function<void()> convert, double goal_ratio,
         double goal_instructions) {
    auto from = std::make_shared<std::vector<uint8_t>>(bytes, 1);
    auto to = std::make_shared<std::vector<uint8_t>>(bytes);
    measure::Case c;
    c.name = name;
    c.work = std::move(convert);
    c.baseline = [from, to] { std::memcpy(to->data(), from->data(), from->size()); };
    c.baseline_name = "memcpy";
    c.goal_ratio = goal_ratio;
    c.goal_instructions = goal_instructions;
    // A sample copies at least 256 KiB: a dirty rectangle's copy alone is
    // barely longer than reading the clock.
    c.repeat = static_cast<int>(std::max<size_t>(1, (256u << 10) / bytes));
    measure::cases().push_back(std::move(c));
}

using Eight = void (*)(const uint8_t *, int, int, int, int, int, int, uint8_t *, int, int);

#ifdef QUARN_SCALE_PORTABLE
// Beside a plain version of the scaler instead of the copy.
void add_plain(const std::string &name, bool dirty, Eight fn, Eight plain) {
    const int dline = src_w * 2;
    auto dest = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(dline) * src_h * 2);
    auto other = std::make_shared<std::vector<uint8_t>>(dest->size());
    const Area a = area(dirty, 0, 0, 2);
    measure::Case c;
    c.name = name + (dirty ? "/dirty" : "/frame") + "_vs_plain";
    c.work = [=] {
        fn(picture().data(), a.x, a.y, a.w, a.h, src_w, src_h, dest->data(), dline, 2);
    };
    c.baseline = [=] {
        plain(picture().data(), a.x, a.y, a.w, a.h, src_w, src_h, other->data(), dline, 2);
    };
    c.baseline_name = "plain";
    c.goal_ratio = 1;
    measure::cases().push_back(std::move(c));
}
#endif

void add_8bit(const std::string &name, int factor, bool dirty, Eight fn, double goal_ratio) {
    const int dline = src_w * factor;
    auto dest = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(dline) * src_h * factor);
    const Area a = area(dirty, 0, 0, factor);
    add(
        name + "/x" + std::to_string(factor) + (dirty ? "/dirty" : "/frame"),
        static_cast<size_t>(a.w) * a.h * factor * factor,
        [=] {
            fn(picture().data(), a.x, a.y, a.w, a.h, src_w, src_h, dest->data(), dline, factor);
        },
        goal_ratio, factor == 2 && !dirty ? x2_frame_instructions : 0);
}

void scale2x_8(const uint8_t *src, int x, int y, int w, int h, int sline, int sheight,
               uint8_t *dest, int dline, int) {
    Scale_2x(src, x, y, w, h, sline, sheight, dest, dline);
}

#ifdef QUARN_SCALE_PORTABLE
// The rule written plainly, a branch per pixel: what the portable code is
// held to without the compiler's vectors.
void plain_scale2x(const uint8_t *src, int x, int y, int w, int h, int sline, int sheight,
                   uint8_t *dest, int dline, int) {
    for (int row = y; row < y + h; ++row) {
        const uint8_t *mid = src + row * sline;
        const uint8_t *up = row > 0 ? mid - sline : mid;
        const uint8_t *down = row < sheight - 1 ? mid + sline : mid;
        uint8_t *out0 = dest + 2 * row * dline, *out1 = out0 + dline;
        for (int col = x; col < x + w; ++col) {
            const uint8_t E = mid[col], B = up[col], H = down[col];
            const uint8_t D = col > 0 ? mid[col - 1] : E, F = col < sline - 1 ? mid[col + 1] : E;
            uint8_t *o0 = out0 + 2 * col, *o1 = out1 + 2 * col;
            if (B != H && D != F) {
                o0[0] = B == D ? D : E;
                o0[1] = B == F ? F : E;
                o1[0] = H == D ? D : E;
                o1[1] = H == F ? F : E;
            } else {
                o0[0] = o0[1] = o1[0] = o1[1] = E;
            }
        }
    }
}
#endif

#ifdef QUARN_SCALE_PORTABLE
// Each pixel written as a 2 x 2 block, plainly.
void plain_point2(const uint8_t *src, int x, int y, int w, int h, int sline, int, uint8_t *dest,
                  int dline, int) {
    for (int row = y; row < y + h; ++row)
        for (int col = x; col < x + w; ++col) {
            uint8_t *o = dest + 2 * row * dline + 2 * col;
            o[0] = o[1] = o[dline] = o[dline + 1] = src[row * sline + col];
        }
}
#endif

template <class Manip>
using Routine = void (*)(const uint8_t *, int, int, int, int, int, int, typename Manip::Pixel *,
                         int, const Manip &);

// The ratio goal holds in 565 and 32-bit; the instruction goal in every
// format.
template <class Manip>
void add_true_colour(const std::string &name, const std::string &format, Manip manip,
                     Routine<Manip> fn, int margin_x, int margin_y, bool dirty) {
    using Pixel = typename Manip::Pixel;
    const int dline = 2 * src_w;
    auto dest = std::make_shared<std::vector<Pixel>>(static_cast<size_t>(dline) * 2 * src_h);
    const Area a = area(dirty, margin_x, margin_y, 2);
    const bool held = format == "565" || format == "32";
    add(
        name + "/" + format + (dirty ? "/dirty" : "/frame"),
        static_cast<size_t>(a.w) * a.h * 4 * sizeof(Pixel),
        [=] { fn(picture().data(), a.x, a.y, a.w, a.h, src_w, src_h, dest->data(), dline, manip); },
        held ? 10 : 0, dirty ? 0 : x2_frame_instructions);
}

template <class Manip>
void add_all_true_colour(const std::string &format, Manip manip) {
    for (bool dirty : {false, true}) {
        add_true_colour<Manip>("Bilinear", format, manip, &Scale_Bilinear<Manip>, 1, 1, dirty);
        add_true_colour<Manip>("BilinearPlus", format, manip, &Scale_BilinearPlus<Manip>, 1, 1,
                               dirty);
        add_true_colour<Manip>("2xSaI", format, manip, &Scale_2xSaI<Manip>, 2, 1, dirty);
        add_true_colour<Manip>("SuperEagle", format, manip, &Scale_SuperEagle<Manip>, 2, 1, dirty);
        add_true_colour<Manip>("Super2xSaI", format, manip, &Scale_Super2xSaI<Manip>, 2, 1, dirty);
    }
}

} // namespace

int main(int argc, char **argv) {
    static SDL_PixelFormat bgr16 = format_of(16, 0x1f, 0x7e0, 0xf800);
    static SDL_PixelFormat rgb32 = format_of(32, 0xff0000, 0xff00, 0xff);
    for (bool dirty : {false, true}) {
        add_8bit("Point", 2, dirty, &Scale_point, 1.5);
        add_8bit("Point", 3, dirty, &Scale_point, 0);
        add_8bit("Interlaced", 2, dirty, &Scale_interlace, 0);
        add_8bit("Interlaced", 3, dirty, &Scale_interlace, 0);
        add_8bit("Scale2X", 2, dirty, &scale2x_8, 6);
    }
#ifdef QUARN_SCALE_PORTABLE
    for (bool dirty : {false, true}) {
        add_plain("Point/x2", dirty, &Scale_point, &plain_point2);
        add_plain("Scale2X/x2", dirty, &scale2x_8, &plain_scale2x);
    }
#endif
    add_all_true_colour("565", Manip_565(palette()));
    add_all_true_colour("555", Manip_555(palette()));
    add_all_true_colour("16", Manip_16(palette(), &bgr16));
    add_all_true_colour("32", Manip_32(palette(), &rgb32));
    return measure::main(argc, argv);
}
