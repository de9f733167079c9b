// Run-length frame painting into a 320x200 buffer, and frame decoding.
// Items are frame pixels (the frame's box), so figures read as pixels per
// second. Each paint case is timed against a baseline called between its
// calls in the same run: opaque painting against copying the frame's box as
// a block, the other variants against opaque painting.
#include <memory>
#include <sstream>
#include <vector>

#include "files/databuf.h"
#include "measure.h"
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

using Paint = void (*)(Image_buffer8 &, int, int);

// One call paints the frame at every spot into a buffer of its own.
std::function<void()> painting(bool edges, Paint paint) {
    auto buf = std::make_shared<Image_buffer8>(320, 200, true);
    buf->fill_all(17);
    const auto where = spots(edges);
    return [buf, where, paint] {
        for (const auto &p : where)
            paint(*buf, p.first, p.second);
    };
}

void opaque(Image_buffer8 &b, int x, int y) {
    frame().paint_rle(&b, x, y);
}

void add(const char *name, bool edges, Paint paint, Paint baseline, const char *baseline_name,
         double goal_ratio) {
    measure::Case c;
    c.name = name;
    c.work = painting(edges, paint);
    c.baseline = painting(edges, baseline);
    c.baseline_name = baseline_name;
    c.goal_ratio = goal_ratio;
    c.items = 16.0 * side * side;
    measure::cases().push_back(std::move(c));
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

BENCHMARK(BM_DecodeFrame);

int main(int argc, char **argv) {
    auto translucent = [](Image_buffer8 &b, int x, int y) {
        frame().paint_rle_translucent(&b, x, y, xforms().data(), 11);
    };
    auto transformed = [](Image_buffer8 &b, int x, int y) {
        frame().paint_rle_transformed(&b, x, y, xforms()[5]);
    };
    auto outline = [](Image_buffer8 &b, int x, int y) { frame().paint_rle_outline(&b, x, y, 9); };
    // Plain baseline: copying the frame's box as a block.
    auto block = [](Image_buffer8 &b, int x, int y) {
        static std::vector<unsigned char> px = pixels();
        b.copy8(px.data(), side, side, x - side / 2, y - side / 2);
    };
    add("PaintOpaque", false, &opaque, block, "copy", 0);
    add("PaintTranslucent", false, translucent, &opaque, "opaque", 1.5);
    add("PaintTransformed", false, transformed, &opaque, "opaque", 0);
    add("PaintClippedAtEdges", true, &opaque, block, "copy", 0);
    add("PaintTranslucentClippedAtEdges", true, translucent, &opaque, "opaque", 1.5);
    add("PaintOutline", false, outline, &opaque, "opaque", 0);
    return measure::main(argc, argv);
}
