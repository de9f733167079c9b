// The demo game tried as a new player would, through start-up and the main
// loop with scripted mouse and keys: look at a thing, pick one up and put
// it down elsewhere, save, move it again and restore.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "effects/effects.h"
#include "engine/gamewin.h"
#include "engine/mainloop.h"
#include "engine/startup.h"
#include "engine/ticks.h"
#include "files/utils.h"
#include "gumps/gump_manager.h"
#include "objects/contain.h"
#include "objects/gameobj.h"
#include "support/archive_builder.h"
#include "support/dialog_answers.h"
#include "support/world/demo_run.h"
#include "support/world/demo_world.h"
#include "video/imagewin.h"
#include "video/input.h"

namespace {

using D = Demo_world;

// One step a pass: an event made when its turn comes (so that it can aim
// at what an earlier check found), or a check run between passes.
class Steps : public Scripted_input {
public:
    struct Step {
        std::function<Input_event()> make;
        std::function<void()> check;
    };
    std::vector<Step> steps;
    size_t next = 0;
    bool rest = false;
    bool left_held = false, right_held = false;

    bool poll(Input_event &ev) override {
        // A dialog ("Do you really want to quit?") is answered yes.
        if (Scripted_input::events.empty() && Game_singletons::gumpman &&
            Game_singletons::gumpman->get_modal_depth() > 0)
            queue_key('y');
        if (!Scripted_input::events.empty())
            return Scripted_input::poll(ev);
        if (rest) {
            rest = false;
            return false;
        }
        rest = true;
        while (next < steps.size() && steps[next].check)
            steps[next++].check();
        if (next >= steps.size())
            return false;
        ev = steps[next++].make();
        if (ev.type == Input_event::motion) {
            mouse_x = ev.x;
            mouse_y = ev.y;
        }
        return true;
    }
    bool mouse_held(int b) override { return (b == 1 && left_held) || (b == 3 && right_held); }
};

class New_player : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        const char *h = std::getenv("HOME");
        old_home = h ? h : "";
        setenv("HOME", dir.path().c_str(), 1);
        write_demo_config(dir);
        set_input_source(&input);
    }
    void TearDown() override {
        set_input_source(nullptr);
        reset_command_line_state();
        setenv("HOME", old_home.c_str(), 1);
        EXPECT_EQ(chdir(cwd), 0);
    }
    int run() { return run_demo_engine(dir, out); }
    // An event at a point of the game's picture, in window pixels.
    static Input_event ev(Input_event::Type type, int x = 0, int y = 0, int button = 0) {
        Input_event e;
        e.type = type;
        e.x = x * pointer_scale();
        e.y = y * pointer_scale();
        e.button = button;
        return e;
    }
    static Input_event key(int k, int mod) {
        Input_event e = ev(Input_event::key_down);
        e.key = k;
        e.mod = mod;
        return e;
    }
    // The object of the shape nearest the avatar.
    static Game_object *nearest(int shape) {
        Game_window *gw = Game_window::get_instance();
        Object_vector found;
        Game_object::find_nearby_at(found, gw->get_main_actor()->get_tile(), shape, 16, 0);
        return found.empty() ? nullptr : found[0];
    }
    // A pixel at which the window finds the object.
    static bool point_on(Game_object *obj, int &x, int &y) {
        Game_window *gw = Game_window::get_instance();
        Rectangle r = gw->get_shape_rect(obj);
        for (y = r.y; y < r.y + r.h; y++)
            for (x = r.x; x < r.x + r.w; x++)
                if (gw->find_object(x, y) == obj)
                    return true;
        return false;
    }
    // The diner and the waiter go about the table the bottle stands on, and
    // the party walks past it to the avatar at the start: on a slow pass one
    // of them can stand over the bottle or on the floor it is dropped on.
    // Everyone near it is moved out of the house and stopped.
    static void keep_house_clear(const Tile_position &table) {
        Game_window *gw = Game_window::get_instance();
        for (int n = 1; n < gw->get_num_npcs(); n++) {
            Actor *npc = gw->get_npc(n);
            if (!npc || !npc->in_world() || npc->get_tile().distance(table) > 8)
                continue;
            gw->get_tqueue()->remove_all(npc);
            npc->move(table.tx + 16 + n, table.ty + 12, 0);
        }
    }
    // The message shown in the middle of the screen last.
    static std::string shown() {
        const Text_effect *t = Game_window::get_instance()->get_effects()->get_texts();
        return t ? t->get_msg() : "";
    }
    void event(std::function<Input_event()> make) { input.steps.push_back({make, nullptr}); }
    void check(std::function<void()> c) { input.steps.push_back({nullptr, c}); }

    char cwd[4096];
    std::string old_home, out;
    Temp_dir dir;
    Steps input;
};

TEST_F(New_player, LooksMovesABottleSavesAndRestores) {
    int bx = 0, by = 0, checks = 0;
    Tile_position table_tile, dropped_at;
    using T = Input_event;
    event([] { return ev(T::other); });
    check([&] {
        Game_object *bottle = nearest(D::bottle);
        ASSERT_NE(bottle, nullptr);
        table_tile = bottle->get_tile();
        keep_house_clear(table_tile);
        ASSERT_TRUE(point_on(bottle, bx, by));
        checks++;
    });
    // Look: a click names the bottle over it.
    event([&] { return ev(T::motion, bx, by); });
    event([&] { return ev(T::button_down, bx, by, 1); });
    event([&] { return ev(T::button_up, bx, by, 1); });
    check([&] {
        Game_object *bottle = nearest(D::bottle);
        Text_effect *t = Game_window::get_instance()->get_effects()->find_item_text(bottle);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->get_msg(), "bottle");
        checks++;
        usleep(600 * 1000); // the next press is no double click
    });
    // Pick it up from the table and put it down on the floor, two tiles east
    // and three south, clear of the chairs.
    event([&] {
        input.left_held = true;
        return ev(T::button_down, bx, by, 1);
    });
    event([&] { return ev(T::motion, bx + 8, by + 12); });
    event([&] { return ev(T::motion, bx + 16, by + 24); });
    event([&] {
        input.left_held = false;
        return ev(T::button_up, bx + 16, by + 24, 1);
    });
    check([&] {
        Game_object *bottle = nearest(D::bottle);
        ASSERT_NE(bottle, nullptr);
        dropped_at = bottle->get_tile();
        EXPECT_EQ(dropped_at, Tile_position(table_tile.tx + 2, table_tile.ty + 3, 0));
        checks++;
    });
    // Save, move it again, restore: it lies where it was saved.
    event([] { return key('s', mod_lctrl); });
    check([&] {
        EXPECT_EQ(shown(), "Game saved");
        Game_object *bottle = nearest(D::bottle);
        bottle->move(dropped_at.tx + 1, dropped_at.ty, dropped_at.tz);
        checks++;
    });
    event([] { return key('r', mod_lctrl); });
    check([&] {
        EXPECT_EQ(shown(), "Game restored");
        Game_object *bottle = nearest(D::bottle);
        ASSERT_NE(bottle, nullptr);
        EXPECT_EQ(bottle->get_tile(), dropped_at);
        checks++;
    });
    event([] { return ev(T::quit); });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(checks, 5);
    if (HasFailure())
        std::cerr << out; // the checks' reports went there too
}

// The demo's chest opens at a double click and shows what it holds; the
// very first click of the game is a single one however early it comes.
TEST_F(New_player, OpensTheChestWithADoubleClick) {
    using T = Input_event;
    int cx = 0, cy = 0, checks = 0;
    event([] { return ev(T::other); });
    check([&] {
        Game_object *chest = nearest(D::chest);
        ASSERT_NE(chest, nullptr);
        ASSERT_TRUE(point_on(chest, cx, cy));
        checks++;
    });
    event([&] { return ev(T::motion, cx, cy); });
    event([&] { return ev(T::button_down, cx, cy, 1); });
    event([&] { return ev(T::button_up, cx, cy, 1); });
    check([&] {
        Game_window *gw = Game_window::get_instance();
        EXPECT_FALSE(gw->get_gump_man()->any_gump_open()); // a look, no opening
        checks++;
    });
    event([&] { return ev(T::button_down, cx, cy, 1); });
    event([&] { return ev(T::button_up, cx, cy, 1); });
    check([&] {
        Game_window *gw = Game_window::get_instance();
        Game_object *chest = nearest(D::chest);
        const std::vector<Gump *> &open = gw->get_gump_man()->get_open_gumps();
        ASSERT_EQ(open.size(), 1u);
        Gump *g = open[0];
        EXPECT_EQ(g->get_owner(), chest);
        Container_game_object *box = chest->as_container();
        ASSERT_NE(box, nullptr);
        int held = 0;
        Object_iterator next(box->get_objects());
        while (Game_object *obj = next.get_next()) {
            // Painted in the gump, where the window finds it.
            Rectangle r = g->get_object_rect(obj);
            bool found = false;
            for (int y = r.y; y < r.y + r.h && !found; y++)
                for (int x = r.x; x < r.x + r.w && !found; x++)
                    found = g->find_object(x, y) == obj;
            EXPECT_TRUE(found) << obj->get_shapenum();
            held++;
        }
        EXPECT_EQ(held, 2); // the coins and the key
        checks++;
    });
    event([] { return ev(T::quit); });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(checks, 3);
    if (HasFailure())
        std::cerr << out;
}

// A new game restored before it was ever saved reads its actor file in the
// initial game's form again; once saved, in the saved form.
TEST_F(New_player, RestoresANewGameBeforeAndAfterItsFirstSave) {
    using T = Input_event;
    int checks = 0;
    auto restored = [&] {
        EXPECT_EQ(shown(), "Game restored");
        Actor *av = Game_window::get_instance()->get_main_actor();
        ASSERT_NE(av, nullptr);
        EXPECT_EQ(av->get_tile(), Tile_position(D::avatar_tx, D::avatar_ty, 0));
        checks++;
    };
    event([] { return ev(T::other); });
    event([] { return key('r', mod_lctrl); });
    check(restored);
    event([] { return key('s', mod_lctrl); });
    event([] { return key('r', mod_lctrl); });
    check(restored);
    event([] { return ev(T::quit); });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(checks, 2);
    if (HasFailure())
        std::cerr << out;
}

// A double click on the avatar opens its pack, which holds it still until
// closed: a quick restore closes it, and so does a right click on it; then
// the held right button and a double right click walk the avatar again.
TEST_F(New_player, WalksAgainOnceThePackOpenedOnItIsClosed) {
    using T = Input_event;
    // The game's own clock: a loaded machine's slow passes cannot part the
    // clicks of a double click.
    Ticks::use_virtual(1000);
    int ax = 0, ay = 0, gx = 0, gy = 0, checks = 0;
    Tile_position start;
    auto avatar = [] { return Game_window::get_instance()->get_main_actor(); };
    auto gumps = [] { return Game_window::get_instance()->get_gump_man(); };
    // Toward the house's open floor, north-west of the avatar.
    auto aim = [&](T::Type type, int button = 0) {
        Rectangle r = Game_window::get_instance()->get_shape_rect(avatar());
        return ev(type, r.x - 24, r.y - 16, button);
    };
    auto double_click_the_avatar = [&] {
        check([&] {
            Ticks::advance(600); // no click before pairs with the next one
            ASSERT_TRUE(point_on(avatar(), ax, ay));
            checks++;
        });
        event([&] { return ev(T::motion, ax, ay); });
        for (int i = 0; i < 2; i++) {
            event([&] { return ev(T::button_down, ax, ay, 1); });
            event([&] { return ev(T::button_up, ax, ay, 1); });
        }
        check([&] {
            // The pack is shown: the pointer finds it on the screen.
            const std::vector<Gump *> &open = gumps()->get_open_gumps();
            ASSERT_EQ(open.size(), 1u);
            EXPECT_EQ(open[0]->get_owner(), avatar());
            Rectangle r = open[0]->get_rect();
            gx = r.x + r.w / 2;
            gy = r.y + r.h / 2;
            EXPECT_EQ(gumps()->find_gump_at(gx, gy, false), open[0]);
            checks++;
        });
    };
    event([] { return ev(T::other); });
    double_click_the_avatar();
    event([] { return key('r', mod_lctrl); });
    check([&] {
        EXPECT_FALSE(gumps()->any_gump_open());
        checks++;
    });
    double_click_the_avatar();
    event([&] { return ev(T::button_down, gx, gy, 3); });
    event([&] { return ev(T::button_up, gx, gy, 3); });
    check([&] {
        EXPECT_FALSE(gumps()->any_gump_open());
        start = avatar()->get_tile();
        checks++;
        Ticks::advance(600);
    });
    event([&] {
        input.right_held = true;
        return aim(T::button_down, 3);
    });
    for (int i = 0; i < 30; i++)
        event([&] { return aim(T::motion); });
    event([&] {
        input.right_held = false;
        return aim(T::button_up, 3);
    });
    check([&] {
        EXPECT_NE(avatar()->get_tile(), start) << "the held right button walks";
        start = avatar()->get_tile();
        checks++;
        Ticks::advance(600);
    });
    for (int i = 0; i < 2; i++) {
        event([&] { return aim(T::button_down, 3); });
        event([&] { return aim(T::button_up, 3); });
    }
    for (int i = 0; i < 30; i++)
        event([] { return ev(T::other); });
    check([&] {
        EXPECT_NE(avatar()->get_tile(), start) << "the double right click walks";
        checks++;
    });
    event([] { return ev(T::quit); });
    EXPECT_EQ(run(), 0);
    Ticks::use_real();
    EXPECT_EQ(checks, 8);
    if (HasFailure())
        std::cerr << out;
}

} // namespace

namespace {

// The arrows and the keypad walk the avatar at the keys' pace, "+" as the
// keyboard sends it brightens the screen, and Ctrl-q quits.
TEST_F(New_player, WalksByKeysBrightensAndQuitsByKeys) {
    using T = Input_event;
    int checks = 0;
    Tile_position start;
    auto hold = [&](int k, int passes) {
        event([k] { return key(k, 0); });
        for (int i = 0; i < passes; i++)
            event([] { return ev(T::other); });
    };
    auto release = [&](int k) {
        event([k] {
            Input_event e = key(k, 0);
            e.type = T::key_up;
            return e;
        });
        event([] { return ev(T::other); });
    };
    auto avatar = [] { return Game_window::get_instance()->get_main_actor(); };
    event([] { return ev(T::other); });
    check([&] { start = avatar()->get_tile(); });
    hold(273, 8); // up
    check([&] {
        EXPECT_EQ(avatar()->get_frame_time(), 166);
        checks++;
    });
    release(273);
    check([&] {
        EXPECT_LT(avatar()->get_tile().ty, start.ty);
        EXPECT_EQ(avatar()->get_tile().tx, start.tx);
        start = avatar()->get_tile();
        checks++;
    });
    hold(key_kp6, 8);
    release(key_kp6);
    check([&] {
        EXPECT_GT(avatar()->get_tile().tx, start.tx);
        checks++;
    });
    event([] { return key('=', mod_lshift); });
    check([&] {
        float r, g, b;
        Image_window8::get_gamma(r, g, b);
        EXPECT_NEAR(r, 1.05f, 1e-4);
        EXPECT_EQ(shown(), "Gamma Set to R: 1.05 G: 1.05 B: 1.05");
        checks++;
    });
    event([] { return key('q', mod_lctrl); });
    check([&] { ADD_FAILURE() << "Ctrl-q did not quit"; });
    event([] { return ev(T::quit); });
    EXPECT_EQ(run(), 0);
    Image_window8::set_gamma(1.0f, 1.0f, 1.0f);
    EXPECT_EQ(checks, 4);
    if (HasFailure())
        std::cerr << out;
}

} // namespace
