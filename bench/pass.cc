// Whole main-loop passes over the demo game, started as the program starts
// it and driven by the virtual clock and scripted input, in three scenes:
// idle, the avatar walking to and fro across a chunk edge, and the party
// fighting the wolves; each at scale 1 and at the default 2xSaI x2. One
// call is 20 passes (a second of play); times and instruction counts are
// per pass, beside copying a window's pixels. `scripts/bench --callgrind
// pass` also prints the share of painting, showing, the time queue and
// the schedules.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "actors/monsters.h"
#include "config/configuration.h"
#include "engine/gamewin.h"
#include "engine/mainloop.h"
#include "engine/startup.h"
#include "engine/ticks.h"
#include "files/utils.h"
#include "input/mouse.h"
#include "measure.h"
#include "support/archive_builder.h"
#include "support/world/demo_world.h"
#include "video/imagewin.h"
#include "video/input.h"

namespace {

constexpr int passes_per_call = 20;

struct Play {
    Temp_dir dir;
    std::unique_ptr<Configuration> cfg;
    std::unique_ptr<Mouse_pointer> pointer;
    Scripted_input in;
    Loop_timing timing;
    int quit = 0;
    Game_window *gwin = nullptr;

    Play() {
        {
            std::ofstream out(dir.file("quarn.cfg"));
            out << "<config><disk><data_path>" << QUARN_BUILD_DATA_DIR
                << "</data_path><game><demo><path>" << QUARN_DEMO_DIR << "</path><gamedat_path>"
                << dir.file("gamedat") << "</gamedat_path><savegame_path>" << dir.path()
                << "</savegame_path></demo></game></disk><gameplay><skip_splash>yes"
                << "</skip_splash></gameplay><video><scale>2</scale><scale_method>2xSaI"
                << "</scale_method></video></config>\n";
        }
        cfg = std::make_unique<Configuration>();
        config = cfg.get();
        config->read_config_file(dir.file("quarn.cfg"), "config");
        add_path_key("<DATA>", QUARN_BUILD_DATA_DIR);
        add_path_key("<STATIC>", "static");
        add_path_key("<GAMEDAT>", "gamedat");
        add_path_key("<PATCH>", "patch");
        add_path_key("<SAVEGAME>", ".");
        game_name = "demo";
        skip_game_menu = true;
        setup_game_paths("demo");
        init_engine();
        gwin = Game_window::get_instance();
        pointer = std::make_unique<Mouse_pointer>(gwin);
        pointer->select_frame(0);
        Mouse_pointer::set_pointer(pointer.get());
        set_input_source(&in);
        // From here the clock moves only with the passes.
        Ticks::use_virtual(Ticks::now());
    }

    void at_scale(int scale) {
        Image_window8 *win = gwin->get_win();
        if (win->get_scale() == scale)
            return;
        gwin->resized(win->get_width(), win->get_height(), scale, Image_window::SaI);
        gwin->paint();
        win->show();
        gwin->clear_painted();
    }
    void pass() { play_pass(&quit, timing); }
    // The avatar's place on the screen, in window pixels.
    void point_from_avatar(int dx) {
        int x, y;
        gwin->get_shape_location(gwin->get_main_actor(), x, y);
        const int s = pointer_scale();
        in.mouse_x = (x + dx) * s;
        in.mouse_y = (y - 8) * s;
    }
};

Play &play() {
    static Play *p = new Play; // lives to the end: the engine's teardown is not measured
    return *p;
}

enum class Scene {
    idle,
    walk,
    fight
};

// Passes of one scene; walking turns every 24 passes, so it crosses the
// edge of the avatar's chunk (4 tiles east) both ways.
void run(Scene scene, int scale) {
    Play &p = play();
    p.at_scale(scale);
    static int walked = 0;
    static bool fighting = false;
    if (scene == Scene::fight && !fighting) {
        fighting = true;
        p.in.mouse_buttons.clear();
        p.gwin->teleport_party(
            Tile_position(Demo_world::wolf_tx[0] - 6, Demo_world::wolf_ty[0] + 3, 0));
        // Long enough a fight for every measured pass.
        for (Monster_actor *m = Monster_actor::first_monster(); m; m = m->next_monster())
            m->set_property(Actor::health, 30000);
        Actor *party[9];
        const int n = p.gwin->get_party(party, true);
        for (int i = 0; i < n; i++)
            party[i]->set_property(Actor::health, 30000);
        if (!p.gwin->in_combat_mode())
            p.gwin->toggle_combat();
    }
    for (int i = 0; i < passes_per_call; i++) {
        if (scene == Scene::walk) {
            p.in.mouse_buttons = {3};
            p.point_from_avatar((walked++ / 24) % 2 ? -40 : 40);
        } else {
            p.in.mouse_buttons.clear();
        }
        p.pass();
    }
}

void add(const char *name, Scene scene, int scale, double goal_instructions) {
    static std::vector<unsigned char> from(320 * 200, 3), to(320 * 200);
    measure::Case c;
    c.name = name;
    c.work = [scene, scale] { run(scene, scale); };
    c.baseline = [] {
        for (int i = 0; i < passes_per_call; i++)
            std::memcpy(to.data(), from.data(), from.size());
    };
    c.baseline_name = "copy_window";
    c.goal_instructions = goal_instructions;
    c.units = passes_per_call;
    // Three seconds of play first: the shapes in view are read and the
    // silent mixer has gone to rest, as in any later second.
    c.warmup_calls = 3;
    measure::cases().push_back(std::move(c));
}

} // namespace

int main(int argc, char **argv) {
    add("pass/idle/x1", Scene::idle, 1, 100e3);
    add("pass/idle/2xSaI_x2", Scene::idle, 2, 0);
    add("pass/walk/x1", Scene::walk, 1, 0);
    add("pass/walk/2xSaI_x2", Scene::walk, 2, 600e3);
    add("pass/fight/x1", Scene::fight, 1, 0);
    add("pass/fight/2xSaI_x2", Scene::fight, 2, 1.5e6);
    const int status = measure::main(argc, argv);
    std::fflush(nullptr);
    std::_Exit(status);
}
