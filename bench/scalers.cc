// Scalers from a 320x200 8-bit picture: whole frames and one dirty
// rectangle, for every scaler and display format. Each reports frames per
// second ("fps") and how many times longer it takes than copying its output
// bytes with memcpy, measured in the same run ("x_memcpy").
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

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

// Times one call of `convert` against a memcpy of `bytes` output bytes.
void run(benchmark::State &state, const std::function<void()> &convert, size_t bytes, void *dest,
         size_t dest_size) {
    std::vector<uint8_t> copy_from(bytes, 1);
    std::vector<uint8_t> copy_to(bytes);
    using clock = std::chrono::steady_clock;
    // The baseline: warm copies for at least 5 ms.
    std::memcpy(copy_to.data(), copy_from.data(), bytes);
    long copies = 0;
    const auto c0 = clock::now();
    auto elapsed = clock::duration::zero();
    do {
        for (int i = 0; i < 16; ++i, ++copies) {
            std::memcpy(copy_to.data(), copy_from.data(), bytes);
            benchmark::ClobberMemory();
        }
        elapsed = clock::now() - c0;
    } while (elapsed < std::chrono::milliseconds(5));
    const double copy_ns = std::chrono::duration<double, std::nano>(elapsed).count() / copies;

    const auto t0 = clock::now();
    for (auto _ : state) {
        convert();
        benchmark::DoNotOptimize(dest);
        benchmark::ClobberMemory();
    }
    const double total_ns = std::chrono::duration<double, std::nano>(clock::now() - t0).count();
    const double per_call = total_ns / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["x_memcpy"] = copy_ns > 0 ? per_call / copy_ns : 0;
    (void)dest_size;
}

void register_8bit(const std::string &name, int factor, bool dirty,
                   void (*fn)(const uint8_t *, int, int, int, int, int, int, uint8_t *, int, int)) {
    const std::string full = name + "/x" + std::to_string(factor) + (dirty ? "/dirty" : "/frame");
    benchmark::RegisterBenchmark(full.c_str(), [=](benchmark::State &state) {
        const int dline = src_w * factor;
        std::vector<uint8_t> dest(static_cast<size_t>(dline) * src_h * factor);
        const Area a = area(dirty, 0, 0, factor);
        const uint8_t *src = picture().data();
        auto convert = [&] {
            fn(src, a.x, a.y, a.w, a.h, src_w, src_h, dest.data(), dline, factor);
        };
        run(state, convert, static_cast<size_t>(a.w) * a.h * factor * factor, dest.data(),
            dest.size());
    })->MinTime(0.1);
}

void scale2x_8(const uint8_t *src, int x, int y, int w, int h, int sline, int sheight,
               uint8_t *dest, int dline, int) {
    Scale_2x(src, x, y, w, h, sline, sheight, dest, dline);
}

template <class Manip>
using Routine = void (*)(const uint8_t *, int, int, int, int, int, int, typename Manip::Pixel *,
                         int, const Manip &);

template <class Manip>
void register_true_colour(const std::string &name, const std::string &format, Manip manip,
                          Routine<Manip> fn, int margin_x, int margin_y, bool dirty) {
    const std::string full = name + "/" + format + (dirty ? "/dirty" : "/frame");
    benchmark::RegisterBenchmark(full.c_str(), [=](benchmark::State &state) {
        using Pixel = typename Manip::Pixel;
        const int dline = 2 * src_w;
        std::vector<Pixel> dest(static_cast<size_t>(dline) * 2 * src_h);
        const Area a = area(dirty, margin_x, margin_y, 2);
        const uint8_t *src = picture().data();
        auto convert = [&] {
            fn(src, a.x, a.y, a.w, a.h, src_w, src_h, dest.data(), dline, manip);
        };
        run(state, convert, static_cast<size_t>(a.w) * a.h * 4 * sizeof(Pixel), dest.data(),
            dest.size() * sizeof(Pixel));
    })->MinTime(0.1);
}

template <class Manip>
void register_all_true_colour(const std::string &format, Manip manip) {
    for (bool dirty : {false, true}) {
        register_true_colour<Manip>("Bilinear", format, manip, &Scale_Bilinear<Manip>, 1, 1, dirty);
        register_true_colour<Manip>("BilinearPlus", format, manip, &Scale_BilinearPlus<Manip>, 1, 1,
                                    dirty);
        register_true_colour<Manip>("2xSaI", format, manip, &Scale_2xSaI<Manip>, 2, 1, dirty);
        register_true_colour<Manip>("SuperEagle", format, manip, &Scale_SuperEagle<Manip>, 2, 1,
                                    dirty);
        register_true_colour<Manip>("Super2xSaI", format, manip, &Scale_Super2xSaI<Manip>, 2, 1,
                                    dirty);
    }
}

} // namespace

int main(int argc, char **argv) {
    static SDL_PixelFormat bgr16 = format_of(16, 0x1f, 0x7e0, 0xf800);
    static SDL_PixelFormat rgb32 = format_of(32, 0xff0000, 0xff00, 0xff);
    for (bool dirty : {false, true}) {
        register_8bit("Point", 2, dirty, &Scale_point);
        register_8bit("Point", 3, dirty, &Scale_point);
        register_8bit("Interlaced", 2, dirty, &Scale_interlace);
        register_8bit("Interlaced", 3, dirty, &Scale_interlace);
        register_8bit("Scale2X", 2, dirty, &scale2x_8);
    }
    register_all_true_colour("565", Manip_565(palette()));
    register_all_true_colour("555", Manip_555(palette()));
    register_all_true_colour("16", Manip_16(palette(), &bgr16));
    register_all_true_colour("32", Manip_32(palette(), &rgb32));

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
