// Rain over a full 320x200 view of the demo's island: painting its 200 drops, one step of the
// rain (each drop put back, moved and drawn again, run by the time queue),
// each against a plain loop that lightens the same 200 pixels through the
// same table; and a full repaint of the view with the rain against the same
// repaint without it.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "effects/effects.h"
#include "effects/weather.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "engine/tqueue.h"
#include "files/utils.h"
#include "map/gamemap.h"
#include "measure.h"
#include "shapes/shapeman.h"
#include "support/archive_builder.h"
#include "support/world/demo_world.h"
#include "video/ibuf8.h"

namespace {

// The demo's initial game unpacked into a work directory.
void unpack_initial_game(const std::string &gamedat) {
    const Byte_vector flex = read_bytes_file(std::string(QUARN_DEMO_DIR) + "/static/initgame.dat");
    auto u32 = [&flex](size_t at) {
        return flex[at] | (flex[at + 1] << 8) | (flex[at + 2] << 16) |
               (static_cast<uint32_t>(flex[at + 3]) << 24);
    };
    for (uint32_t i = 0; i < u32(84); ++i) {
        const uint32_t off = u32(128 + 8 * i), len = u32(132 + 8 * i);
        if (len <= 13)
            continue;
        const std::string name = reinterpret_cast<const char *>(&flex[off]);
        write_bytes_file(gamedat + "/" + name,
                         Byte_vector(flex.begin() + off + 13, flex.begin() + off + len));
    }
}

// The demo's island in view, with rain over it.
struct Scene {
    Temp_dir work;
    std::unique_ptr<Shape_manager> sman;
    std::unique_ptr<Game_window> gwin;
    std::unique_ptr<Rain_effect> rain; // kept out of the manager: painted by hand
    std::vector<int> spots;            // pixel offsets for the plain loop
    std::vector<int> at;               // where each plain drop is drawn
    std::vector<unsigned char> saved;  // what it covers
    size_t turn = 1;

    Scene() {
        Ticks::use_virtual(1000);
        std::srand(1);
        add_path_key("<STATIC>", std::string(QUARN_DEMO_DIR) + "/static");
        add_path_key("<GAMEDAT>", work.path());
        unpack_initial_game(work.path());
        sman = std::make_unique<Shape_manager>();
        sman->get_shapes().init();
        sman->get_shapes().read_shape_data(false, false);
        unsigned char *light = sman->get_xform(8).colors;
        for (int i = 0; i < 256; ++i)
            light[i] = static_cast<unsigned char>(255 - i);
        gwin = std::make_unique<Game_window>(320, 200);
        gwin->get_map()->init();
        gwin->set_scroll_corner(Demo_world::view_tx, Demo_world::view_ty);
        gwin->paint(); // reads the superchunks in view
        start_rain();
        unsigned char *px = gwin->get_win_ib8()->get_bits();
        for (int i = 0; i < Rain_effect::max_drops; ++i) {
            spots.push_back((std::rand() % 200) * 320 + std::rand() % 320);
            at.push_back(spots.back());
            saved.push_back(px[spots.back()]);
        }
    }
    // A new rain over the view, its drops placed. The rain ends after its
    // game minutes are up; a long run of steps starts another.
    void start_rain() {
        if (rain)
            gwin->get_tqueue()->remove_all(rain.get());
        rain = std::make_unique<Rain_effect>(1000, 0);
        gwin->get_tqueue()->activate(Ticks::now());
    }
    ~Scene() {
        // The rain goes before the queue that still holds it.
        while (gwin->get_tqueue()->remove(rain.get())) {
        }
    }
};

Scene &scene() {
    static Scene s;
    return s;
}

// What a drop has to do at the least: keep the pixel, draw it lightened,
// and put the old one back next time.
void plain_drops() {
    Scene &s = scene();
    unsigned char *px = s.gwin->get_win_ib8()->get_bits();
    const unsigned char *light = s.sman->get_xform(8).colors;
    const size_t n = s.spots.size();
    for (size_t i = 0; i < n; ++i) {
        px[s.at[i]] = s.saved[i];
        s.at[i] = s.spots[(i + s.turn) % n];
        s.saved[i] = px[s.at[i]];
        px[s.at[i]] = light[s.saved[i]];
    }
    s.turn = s.turn % n + 1; // the drops move between calls
    benchmark::DoNotOptimize(px);
}

void add_cases() {
    measure::Case paint;
    paint.name = "rain/paint_200_drops";
    paint.work = [] { scene().rain->paint(); };
    paint.baseline = plain_drops;
    paint.baseline_name = "plain_drops";
    paint.items = Rain_effect::max_drops;
    measure::cases().push_back(paint);

    measure::Case step;
    step.name = "rain/step_200_drops";
    step.work = [] {
        Scene &s = scene();
        Ticks::advance(100);
        s.gwin->get_tqueue()->activate(Ticks::now());
        if (!s.rain->in_queue())
            s.start_rain();
    };
    step.baseline = plain_drops;
    step.baseline_name = "plain_drops";
    step.items = Rain_effect::max_drops;
    measure::cases().push_back(step);

    measure::Case repaint;
    repaint.name = "rain/full_repaint_320x200";
    repaint.work = [] {
        Scene &s = scene();
        s.gwin->set_all_dirty();
        s.gwin->paint_dirty();
        s.rain->paint();
    };
    repaint.baseline = [] {
        Scene &s = scene();
        s.gwin->set_all_dirty();
        s.gwin->paint_dirty();
    };
    repaint.baseline_name = "repaint_without_rain";
    repaint.items = 320 * 200;
    measure::cases().push_back(repaint);
}

} // namespace

int main(int argc, char **argv) {
    add_cases();
    return measure::main(argc, argv);
}
