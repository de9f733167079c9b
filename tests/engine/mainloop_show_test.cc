// The main loop shows only what changed: after every pass of a sequence in
// which objects move, the pointer moves, the view scrolls and the cycling
// colours rotate, the display holds what showing the whole window gives,
// and what a full repaint and show give. Played on the demo's world at x2
// through the default 2xSaI and Bilinear (true colour) and Scale2X (8-bit).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "engine/gamewin.h"
#include "engine/mainloop.h"
#include "engine/ticks.h"
#include "files/utils.h"
#include "input/mouse.h"
#include "map/gamemap.h"
#include "objects/iregobj.h"
#include "shapes/shapeman.h"
#include "support/archive_builder.h"
#include "support/path_keys.h"
#include "support/world/demo_world.h"
#include "video/ibuf8.h"
#include "video/imagewin.h"
#include "video/input.h"
#include "video/media.h"
#include "video/palette.h"

namespace {

using D = Demo_world;

class Shown : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        Ticks::use_virtual(1000);
        std::string error;
        ASSERT_TRUE(media_init(error)) << error;
        conf = std::make_unique<Configuration>();
        config = conf.get();
        add_path_key("<STATIC>", std::string(QUARN_DEMO_DIR) + "/static");
        add_path_key("<DATA>", QUARN_BUILD_DATA_DIR);
        gw = std::make_unique<Game_window>(320, 200, 2, GetParam());
        gw->get_shape_man()->get_shapes().init();
        gw->get_shape_man()->get_shapes().read_shape_data(false, false);
        gw->get_map()->init();
        gw->set_scroll_corner(D::view_tx, D::view_ty);
        gw->get_pal()->load("<STATIC>/palettes.flx", 0);
        gw->get_pal()->apply(false);
        pointer = std::make_unique<Mouse_pointer>(gw.get());
        pointer->select_frame(0);
        Mouse_pointer::set_pointer(pointer.get());
        set_input_source(&in);
        win = gw->get_win();
        gw->paint();
        win->show();
        gw->clear_painted();
    }
    void TearDown() override {
        set_input_source(nullptr);
        Mouse_pointer::set_pointer(nullptr);
        pointer.reset();
        gw.reset();
        config = nullptr;
        conf.reset();
        clear_path_key("<STATIC>");
        clear_path_key("<DATA>");
        media_quit();
        Ticks::use_real();
    }
    // The display's pixels.
    SDL_Surface *screen() const {
        return win->get_uses_palette() ? win->get_surface() : win->get_scaled_surface();
    }
    std::vector<unsigned char> display() const {
        SDL_Surface *s = screen();
        const auto *p = static_cast<const unsigned char *>(s->pixels);
        return std::vector<unsigned char>(p, p + static_cast<size_t>(s->pitch) * s->h);
    }
    void pass() { play_pass(&quit, timing); }
    // Where two pictures of the display first differ, as "x,y", or "same".
    std::string first_difference(const std::vector<unsigned char> &a,
                                 const std::vector<unsigned char> &b) const {
        SDL_Surface *s = screen();
        for (size_t i = 0; i < a.size() && i < b.size(); i++)
            if (a[i] != b[i])
                return std::to_string(i % s->pitch / s->format->BytesPerPixel) + "," +
                       std::to_string(i / s->pitch);
        return "same";
    }
    static void step(Game_object *obj, int dx, int dy) {
        const Tile_position t = obj->get_tile().moved(dx, dy);
        obj->move(t.tx, t.ty, t.tz);
    }

    Kept_path_keys kept_keys;
    std::unique_ptr<Configuration> conf;
    std::unique_ptr<Game_window> gw;
    std::unique_ptr<Mouse_pointer> pointer;
    Image_window8 *win = nullptr;
    Scripted_input in;
    Loop_timing timing;
    int quit = 0;
};

TEST_P(Shown, PassesShowWhatAWholeShowWould) {
    auto *barrel = new Ireg_game_object(D::barrel, 0, 0, 0);
    barrel->move(D::view_tx + 10, D::view_ty + 8, 0);
    Image_buffer8 *ib = gw->get_win_ib8();
    for (int i = 0; i < 24; i++) {
        if (i % 3 == 0)
            step(barrel, 1, i % 2);
        if (i % 2 == 1) {
            Input_event ev;
            ev.type = Input_event::motion;
            ev.x = 40 + 9 * i;
            ev.y = 30 + 5 * i;
            in.events.push_back(ev);
        }
        if (i == 7) {
            // As a key action does it, with the pointer off the picture.
            pointer->hide();
            gw->shift_view_right();
        }
        if (i == 12) {
            // Colours of cycling ranges, shown whole once: each rotation then
            // changes them on a true-colour display.
            ib->fill8(226, 12, 9, 250, 150);
            ib->fill8(253, 3, 3, 20, 20);
            win->show();
        }
        pass();
        const std::vector<unsigned char> after = display();
        win->show();
        ASSERT_EQ(first_difference(display(), after), "same") << "pass " << i;
        if (i == 11) {
            pointer->hide();
            gw->paint();
            pointer->draw();
            win->show();
            gw->clear_painted();
            EXPECT_EQ(first_difference(display(), after), "same") << "repainted";
        }
    }
    barrel->remove_this();
}

// A pass that moves one object leaves the display alone far from it.
TEST_P(Shown, APassShowsOnlyItsPaintedArea) {
    auto *barrel = new Ireg_game_object(D::barrel, 0, 0, 0);
    barrel->move(D::view_tx + 10, D::view_ty + 8, 0);
    pass();
    SDL_Surface *s = screen();
    auto *far_corner = static_cast<unsigned char *>(s->pixels) +
                       static_cast<size_t>(s->pitch) * (s->h - 2) + s->pitch - 8;
    const unsigned char marks[4] = {1, 2, 3, 4};
    std::memcpy(far_corner, marks, sizeof marks);
    step(barrel, 1, 0);
    Ticks::advance(100); // the repaint is due
    pass();
    EXPECT_EQ(std::memcmp(far_corner, marks, sizeof marks), 0);
    barrel->remove_this();
}

// Objects far apart that move in one pass are painted each on its own: the
// picture is what repainting the whole window gives, in front of and
// behind what stands there.
TEST_P(Shown, ChangesFarApartPaintAsAWholeRepaint) {
    const Tile_position places[] = {{D::view_tx + 3, D::view_ty + 4, 0},
                                    {D::tree_tx - 2, D::tree_ty + 1, 0},
                                    {D::view_tx + 34, D::view_ty + 21, 0}};
    std::vector<Ireg_game_object *> barrels;
    for (const Tile_position &t : places) {
        barrels.push_back(new Ireg_game_object(D::barrel, 0, 0, 0));
        barrels.back()->move(t.tx, t.ty, t.tz);
    }
    Image_buffer8 *ib = gw->get_win_ib8();
    auto pixels = [ib] {
        std::vector<unsigned char> out;
        for (int y = 0; y < ib->get_height(); y++) {
            const unsigned char *row =
                ib->get_bits() + static_cast<size_t>(y) * ib->get_line_width();
            out.insert(out.end(), row, row + ib->get_width());
        }
        return out;
    };
    for (int i = 0; i < 8; i++) {
        for (size_t b = 0; b < barrels.size(); b++)
            if ((i + static_cast<int>(b)) % 3 != 0)
                step(barrels[b], b == 1 ? 1 : -1, i % 2);
        pass();
        pointer->hide();
        const std::vector<unsigned char> passes = pixels();
        gw->paint();
        ASSERT_TRUE(pixels() == passes) << "pass " << i;
        pointer->draw();
        win->show();
        gw->clear_painted();
    }
    for (Ireg_game_object *b : barrels)
        b->remove_this();
}

INSTANTIATE_TEST_SUITE_P(Scalers, Shown,
                         ::testing::Values(Image_window::SaI, Image_window::bilinear,
                                           Image_window::Scale2x),
                         [](const ::testing::TestParamInfo<int> &p) {
                             return std::string(Image_window::get_scaler_name(p.param));
                         });

} // namespace
