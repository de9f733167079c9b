// Text: measuring and painting a line of text and laying out a text box
// with a font of 8-pixel glyphs into a 320x200 buffer. Reports glyphs
// (items) and bytes of text per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "files/databuf.h"
#include "shapes/font.h"
#include "shapes/shapes.h"
#include "video/ibuf8.h"

namespace {

// Glyphs for bytes 0-127: an outlined 6 x 8 box with a diagonal, so each
// frame has several scan lines and runs, as real glyphs do.
std::vector<unsigned char> font_entry() {
    Shape shape;
    for (int c = 0; c < 128; c++) {
        const int w = c == ' ' ? 4 : 6, h = 8;
        std::vector<unsigned char> px(w * h, 255);
        if (c != ' ')
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++)
                    if (y == 0 || y == h - 1 || x == 0 || x == (y * w) / h)
                        px[y * w + x] = static_cast<unsigned char>(16 + c % 64);
        shape.add_frame(std::make_unique<Shape_frame>(px.data(), w, h, 0, 6, true), c);
    }
    std::vector<unsigned char> out(static_cast<size_t>(shape.get_size()));
    BufferDataSource ds(out.data(), static_cast<uint32_t>(out.size()));
    shape.write_to_datasource(&ds);
    return out;
}

Font &font() {
    static std::unique_ptr<Font> f = [] {
        auto fnt = std::make_unique<Font>();
        std::vector<unsigned char> e = font_entry();
        fnt->load_from_bytes(e.data(), e.size(), -1, 0);
        return fnt;
    }();
    return *f;
}

const char *const line = "The quick brown fox jumps over the lazy dog";

void BM_PaintTextLine(benchmark::State &state) {
    Image_buffer8 buf(320, 200, true);
    buf.fill_all(0);
    Font &f = font();
    const int len = static_cast<int>(std::strlen(line));
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.paint_text(&buf, line, len, 4, 90));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * len);
    state.SetBytesProcessed(state.iterations() * len);
}
BENCHMARK(BM_PaintTextLine);

void BM_PaintTextLineClipped(benchmark::State &state) {
    Image_buffer8 buf(320, 200, true);
    buf.fill_all(0);
    Font &f = font();
    const int len = static_cast<int>(std::strlen(line));
    for (auto _ : state) {
        // Starting left of the buffer and running past its right edge.
        benchmark::DoNotOptimize(f.paint_text(&buf, line, len, -40, 196));
        benchmark::DoNotOptimize(f.paint_text(&buf, line, len, 200, 10));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * len * 2);
}
BENCHMARK(BM_PaintTextLineClipped);

void BM_TextWidth(benchmark::State &state) {
    Font &f = font();
    const int len = static_cast<int>(std::strlen(line));
    for (auto _ : state)
        benchmark::DoNotOptimize(f.get_text_width(line, len));
    state.SetItemsProcessed(state.iterations() * len);
}
BENCHMARK(BM_TextWidth);

void BM_TextBox(benchmark::State &state) {
    Image_buffer8 buf(320, 200, true);
    buf.fill_all(0);
    Font &f = font();
    std::string text;
    for (int i = 0; i < 8; i++)
        text += "A sentence of some length, with commas and a full stop.  ";
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.paint_text_box(&buf, text.c_str(), 10, 10, 150, 80, 1, true));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_TextBox);

} // namespace

BENCHMARK_MAIN();
