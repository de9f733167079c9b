// Run-length frame painting into a 320x200 buffer, and frame decoding.
// Items are frame pixels (the frame's box), so figures read as pixels per
// second.
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <vector>

#include "files/databuf.h"
#include "shapes/shapes.h"
#include "video/ibuf8.h"

namespace {

constexpr int side = 64;

// A round silhouette with stretches of one colour and stretches of noise,
// about what world shapes hold; colours 244..254 appear for translucency.
std::vector<unsigned char> pixels() {
    std::vector<unsigned char> px(side * side, 255);
    unsigned seed = 1;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int dx = x - side / 2, dy = y - side / 2;
            if (dx * dx + dy * dy > (side / 2) * (side / 2))
                continue;
            seed = seed * 1103515245u + 12345u;
            px[y * side + x] = ((x / 8 + y / 8) & 1)
                                   ? static_cast<unsigned char>(40 + y / 4)
                                   : static_cast<unsigned char>((seed >> 16) % 255);
        }
    return px;
}

Shape_frame &frame() {
    static std::vector<unsigned char> px = pixels();
    static Shape_frame f(px.data(), side, side, side / 2, side / 2, true);
    return f;
}

std::vector<Xform_palette> &xforms() {
    static std::vector<Xform_palette> x = [] {
        std::vector<Xform_palette> t(11);
        for (int i = 0; i < 11; ++i)
            for (int c = 0; c < 256; ++c)
                t[i].colors[c] = static_cast<unsigned char>(c / 2 + i);
        return t;
    }();
    return x;
}

// Positions spread over the screen; with `edges` every frame straddles a
// border of the buffer.
std::vector<std::pair<int, int>> spots(bool edges) {
    std::vector<std::pair<int, int>> s;
    for (int i = 0; i < 16; ++i) {
        if (edges)
            s.push_back({(i & 1) ? 320 - 8 : 8, 10 + i * 12});
        else
            s.push_back({40 + (i % 4) * 70, 40 + (i / 4) * 40});
    }
    return s;
}

template <class Paint>
void run(benchmark::State &state, bool edges, Paint paint) {
    Image_buffer8 buf(320, 200, true);
    buf.fill_all(17);
    const auto where = spots(edges);
    for (auto _ : state) {
        for (const auto &p : where)
            paint(buf, p.first, p.second);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(where.size()) * side * side);
}

void BM_PaintOpaque(benchmark::State &state) {
    run(state, false, [](Image_buffer8 &b, int x, int y) { frame().paint_rle(&b, x, y); });
}

void BM_PaintTranslucent(benchmark::State &state) {
    run(state, false, [](Image_buffer8 &b, int x, int y) {
        frame().paint_rle_translucent(&b, x, y, xforms().data(), 11);
    });
}

void BM_PaintClippedAtEdges(benchmark::State &state) {
    run(state, true, [](Image_buffer8 &b, int x, int y) { frame().paint_rle(&b, x, y); });
}

void BM_PaintOutline(benchmark::State &state) {
    run(state, false,
        [](Image_buffer8 &b, int x, int y) { frame().paint_rle_outline(&b, x, y, 9); });
}

// Plain baseline in the same run: copying the frame's box as a block.
void BM_CopyBlockBaseline(benchmark::State &state) {
    static std::vector<unsigned char> px = pixels();
    run(state, false, [](Image_buffer8 &b, int x, int y) {
        b.copy8(px.data(), side, side, x - side / 2, y - side / 2);
    });
}

void BM_DecodeFrame(benchmark::State &state) {
    Shape shape;
    shape.add_frame(
        std::make_unique<Shape_frame>(pixels().data(), side, side, side / 2, side / 2, true), 0);
    std::ostringstream out(std::ios::binary);
    shape.write(out);
    const std::string entry = out.str();
    BufferDataSource src(entry.data(), static_cast<uint32_t>(entry.size()));
    for (auto _ : state) {
        Shape_frame f;
        f.read(&src, 0, static_cast<uint32_t>(entry.size()), 0);
        benchmark::DoNotOptimize(f.get_data());
    }
    state.SetItemsProcessed(state.iterations() * side * side);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(entry.size()));
}

} // namespace

BENCHMARK(BM_PaintOpaque);
BENCHMARK(BM_PaintTranslucent);
BENCHMARK(BM_PaintClippedAtEdges);
BENCHMARK(BM_PaintOutline);
BENCHMARK(BM_CopyBlockBaseline);
BENCHMARK(BM_DecodeFrame);
BENCHMARK_MAIN();
