// The world shapes the map benchmarks build their worlds on: 8 x 8 tiles in
// the slots asked for, every other slot empty, read by a shape manager.
#pragma once

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "files/flex.h"
#include "shapes/shapeman.h"
#include "shapes/shapes.h"
#include "shapes/vgafile.h"

namespace bench_world {

// An 8 x 8 tile of varied colours, anchored at its bottom-right pixel when
// run-length coded as world objects are.
inline std::string tile_entry(bool rle) {
    Shape shape;
    unsigned char pixels[64];
    for (int i = 0; i < 64; i++)
        pixels[i] = static_cast<unsigned char>(i + 16);
    shape.add_frame(std::make_unique<Shape_frame>(pixels, 8, 8, rle ? 7 : 0, rle ? 7 : 0, rle), 0);
    std::ostringstream out(std::ios::binary);
    shape.write(out);
    return out.str();
}

// Writes a shapes file of `count` slots, slot s holding entry(s), and
// loads it into a new shape manager whose info table covers every slot.
inline std::unique_ptr<Shape_manager> load_shapes(const std::string &path, int count,
                                                  const std::function<std::string(int)> &entry) {
    {
        std::ofstream out(path, std::ios::binary);
        Flex_writer w(out, "shapes", count);
        for (int s = 0; s < count; s++) {
            const std::string e = entry(s);
            out.write(e.data(), static_cast<std::streamsize>(e.size()));
            w.end_object();
        }
        w.close();
    }
    auto sman = std::make_unique<Shape_manager>();
    Shapes_vga_file &vga = sman->get_shapes();
    vga.load(path.c_str());
    vga.get_info_table().set_size(count);
    return sman;
}

} // namespace bench_world
