// World painting on the demo game: a full repaint of a 320x200 view of a
// busy area (the house and its garden: ground, flats, fixed objects and 20
// movable objects in every chunk) and the repaint of a small dirty
// rectangle, against copying the same number of pixels with memcpy.
// Reports frames per second ("calls_per_s"); `scripts/bench --callgrind
// repaint` counts instructions per frame against the goal of 2 M.
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/rect.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "files/utils.h"
#include "map/gamemap.h"
#include "measure.h"
#include "shapes/shapeman.h"
#include "support/archive_builder.h"
#include "support/world/demo_world.h"
#include "support/world/world_builder.h"
#include "video/ibuf8.h"

namespace {

using D = Demo_world;

// The demo's initial game unpacked into a work directory, with 20 more
// movable objects in every chunk of the superchunk in view.
void unpack_busy_game(const std::string &gamedat) {
    const Byte_vector flex = read_bytes_file(std::string(QUARN_DEMO_DIR) + "/static/initgame.dat");
    auto u32 = [&flex](size_t at) {
        return flex[at] | (flex[at + 1] << 8) | (flex[at + 2] << 16) |
               (static_cast<uint32_t>(flex[at + 3]) << 24);
    };
    const int view_schunk = D::view_ty / 256 * 12 + D::view_tx / 256;
    World_builder::Bytes busy;
    const int shapes[] = {D::rock, D::barrel, D::chair, D::apple, D::flowers};
    for (int cy = 0; cy < 16; ++cy)
        for (int cx = 0; cx < 16; ++cx)
            for (int i = 0; i < 20; ++i)
                World_builder::append(busy, World_builder::plain(cx, cy, (i * 5) % 16, (i * 3) % 16,
                                                                 shapes[i % 5], 0, 0, 0));
    bool merged = false;
    for (uint32_t i = 0; i < u32(84); ++i) {
        const uint32_t off = u32(128 + 8 * i), len = u32(132 + 8 * i);
        if (len <= 13)
            continue;
        const std::string name = reinterpret_cast<const char *>(&flex[off]);
        Byte_vector bytes(flex.begin() + off + 13, flex.begin() + off + len);
        if (name == superchunk_file_name("j4ireg", view_schunk)) {
            bytes.insert(bytes.end(), busy.begin(), busy.end());
            merged = true;
        }
        write_bytes_file(gamedat + "/" + name, bytes);
    }
    if (!merged)
        write_bytes_file(gamedat + "/" + superchunk_file_name("j4ireg", view_schunk), busy);
}

struct Scene {
    Temp_dir work;
    std::unique_ptr<Shape_manager> sman;
    std::unique_ptr<Game_window> gwin;
    std::vector<unsigned char> from, to;

    Scene() : from(320 * 200, 7), to(320 * 200) {
        Ticks::use_virtual(1000);
        add_path_key("<STATIC>", std::string(QUARN_DEMO_DIR) + "/static");
        add_path_key("<GAMEDAT>", work.path());
        unpack_busy_game(work.path());
        sman = std::make_unique<Shape_manager>();
        sman->get_shapes().init();
        sman->get_shapes().read_shape_data(false, false);
        gwin = std::make_unique<Game_window>(320, 200);
        gwin->get_map()->init();
        gwin->set_scroll_corner(D::view_tx, D::view_ty);
        gwin->paint(); // reads the superchunks in view
    }
};

Scene &scene() {
    static Scene s;
    return s;
}

void add(const char *name, Rectangle r, double goal_instructions) {
    measure::Case c;
    c.name = name;
    c.work = [r] {
        Game_window *gw = scene().gwin.get();
        gw->add_dirty(r);
        gw->paint_dirty();
    };
    const size_t bytes = static_cast<size_t>(r.w) * r.h;
    c.baseline = [bytes] {
        Scene &s = scene();
        std::memcpy(s.to.data(), s.from.data(), bytes);
    };
    c.baseline_name = "memcpy";
    c.goal_instructions = goal_instructions;
    c.items = static_cast<double>(bytes);
    measure::cases().push_back(std::move(c));
}

} // namespace

int main(int argc, char **argv) {
    add("repaint/full_320x200", Rectangle(0, 0, 320, 200), 2e6);
    add("repaint/dirty_32x24", Rectangle(144, 88, 32, 24), 0);
    return measure::main(argc, argv);
}
