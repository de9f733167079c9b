// The loading picture: noise of blobs over the whole 320x200 window (the
// goal is 5 M instructions), beside filling the window with one colour.
#include <memory>

#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "measure.h"
#include "video/ibuf8.h"

namespace {

Game_window &window() {
    static std::unique_ptr<Game_window> gw = [] {
        Ticks::use_virtual(1000);
        return std::make_unique<Game_window>(320, 200);
    }();
    return *gw;
}

} // namespace

int main(int argc, char **argv) {
    measure::Case c;
    c.name = "loading/noise_320x200";
    c.work = [] { window().fill_noise(320, 200, 0, 0, 16, 111); };
    c.baseline = [] { window().get_win_ib8()->fill8(16, 320, 200, 0, 0); };
    c.baseline_name = "fill";
    c.goal_instructions = 5e6;
    c.items = 320.0 * 200;
    measure::cases().push_back(std::move(c));
    return measure::main(argc, argv);
}
