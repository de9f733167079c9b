// The windows: container layout and drops, the checkmark, text buttons,
// the manager's cascade, raising and pause balance, the modal loop's event
// handling, the yes/no box and the number slider, on tiny synthetic shapes.
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <vector>

#include "actors/actors.h"
#include "engine/game.h"
#include "engine/gamewin.h"
#include "engine/mainloop.h"
#include "engine/startup.h"
#include "engine/ticks.h"
#include "engine/tqueue.h"
#include "gumps/container_gump.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_widget.h"
#include "gumps/misc_buttons.h"
#include "gumps/slider.h"
#include "gumps/yesno.h"
#include "map/gamemap.h"
#include "objects/contain.h"
#include "objects/iregobj.h"
#include "shapes/shapeman.h"
#include "support/dialog_answers.h"
#include "support/world/world_fixture.h"
#include "video/ibuf8.h"
#include "video/input.h"

namespace {

enum {
    item = 300,  // a 4 x 4 object
    wide = 301,  // a 30 x 4 object
    chest = 302, // a container
    big_gump = 40,
    no_picture = 41
};

// A game type with the second part's gump numbers that the windows use.
struct Test_game : Game {
    Test_game() {
        const struct {
            const char *name;
            int num;
        } shapes[] = {
            {"gumps/check", 2},         {"gumps/slider", 14},      {"gumps/slider_diamond", 15},
            {"gumps/slider_right", 16}, {"gumps/slider_left", 17}, {"gumps/chest", 18},
            {"gumps/yesnobox", 51},     {"gumps/yesbtn", 52},      {"gumps/nobtn", 53}};
        for (const auto &s : shapes)
            add_shape(s.name, s.num);
    }
    void play_intro() override {}
    void play_endgame(bool) override {}
    void draw_menu_backdrop() override {}
    void show_credits() override {}
    void show_quotes() override {}
    bool create_character(Vga_file *) override { return false; }
    int start_view_tile_x() override { return 0; }
    int start_view_tile_y() override { return 0; }
    void show_no_saved_game() override {}
};

class Gumps : public ::testing::Test {
protected:
    void SetUp() override {
        Ticks::use_virtual(10000);
        w.shape(item).rle.assign(1, Shape_builder::Block::solid(4, 4, 7, 0, 0));
        w.shape(wide).rle.assign(1, Shape_builder::Block::solid(30, 4, 7, 0, 0));
        w.shape(chest).shape_class = 6;
        w.gump(big_gump).assign(1, Shape_builder::Block::solid(300, 190, 9, 0, 0));
        w.gump(no_picture); // no frames
        // The small parts of the dialogs, their origins at the top left.
        w.gump(2).assign(1, Shape_builder::Block::solid(11, 9, 5, 0, 0)); // checkmark
        w.gump(15).assign(1, Shape_builder::Block::solid(7, 7, 5, 0, 0)); // diamond
        w.gump(16).assign(2, Shape_builder::Block::solid(9, 9, 5, 0, 0)); // right arrow
        w.gump(17).assign(2, Shape_builder::Block::solid(9, 9, 5, 0, 0)); // left arrow
        w.build(320, 200);
        gw = w.gwin();
        mark_superchunks_read(gw->get_map());
        gm = gw->get_gump_man();
        Game::set_editing(true); // no menu shapes to open
        game_type = std::make_unique<Test_game>();
        Game::set_editing(false);
        Game::set_current(game_type.get());
        Gump_manager::reset_cascade();
        set_input_source(&in);
        dpad_delay = 0;
        quit_code = 0;
    }
    void TearDown() override {
        gm->close_all_gumps(true);
        set_input_source(nullptr);
        game_type.reset();
        quit_code = 0;
        Ticks::use_real();
    }
    Container_game_object *box() {
        auto *b = new Container_game_object(chest, 0, 0, 0);
        boxes.emplace_back(b);
        return b;
    }
    Game_object *put(Container_game_object *c, int shnum) {
        Game_object *o = new Ireg_game_object(shnum, 0, 0, 0);
        c->add(o, true);
        return o;
    }
    void key(int k, int mod = 0) { in.queue_key(k, mod); }
    void button(Input_event::Type type, int b) { in.queue_button(type, b); }
    int pauses() const { return gw->get_tqueue()->get_pause_count(); }

    World_fixture w;
    Game_window *gw = nullptr;
    Gump_manager *gm = nullptr;
    std::unique_ptr<Test_game> game_type;
    Scripted_input in;
    std::vector<std::unique_ptr<Container_game_object>> boxes;
};

// A text button that does nothing when clicked.
struct Label : Text_button {
    using Text_button::Text_button;
    void activate() override {}
};

struct Plain_actor : Actor {
    using Actor::Actor;
    void handle_event(uint32_t, intptr_t) override {}
};

// A modal gump that records what the loop hands it.
struct Probe_gump : Modal_gump {
    Probe_gump() : Modal_gump(nullptr, 20, 20, 0) {}
    void mouse_down(int x, int y) override { downs.push_back({x, y}); }
    void mouse_up(int, int) override {}
    void key_down(int key) override {
        keys.push_back(key);
        if (key == 13)
            done = true;
    }
    std::vector<std::pair<int, int>> downs;
    std::vector<int> keys;
};

TEST_F(Gumps, UnplacedContentsAreLaidOutInRowsThenWrapTwoLower) {
    Container_game_object *c = box();
    Gump g(c, 10, 10, 0);
    g.set_object_area(Rectangle(0, 0, 60, 16), 0, 0);
    // Each 30-pixel object moves the cursor 29 on: three to a row (the
    // third pulled back into the area), rows 8 apart, then 2 lower.
    std::vector<Game_object *> objs;
    for (int i = 0; i < 7; ++i)
        objs.push_back(put(c, wide));
    g.paint();
    const int expect[7][2] = {{1, 1}, {30, 1}, {31, 1}, {1, 9}, {30, 9}, {31, 9}, {1, 3}};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(objs[i]->get_gump_x(), expect[i][0]) << i;
        EXPECT_EQ(objs[i]->get_gump_y(), expect[i][1]) << i;
    }
    // Painted where they were placed: the first object's top-left pixel.
    Image_buffer8 *ib = gw->get_win_ib8();
    EXPECT_EQ(ib->get_bits()[11 * ib->get_line_width() + 11], 7);
    // Placed objects stay where they are on the next paint.
    objs[0]->set_gump_pos(20, 8);
    g.paint();
    EXPECT_EQ(objs[0]->get_gump_x(), 20);
    EXPECT_EQ(objs[0]->get_gump_y(), 8);
    c->remove(objs[0]); // the rest go with the box
    delete objs[0];
}

TEST_F(Gumps, DropsAreClampedIntoTheAreaOrLeftForThePaint) {
    Container_game_object *c = box();
    Gump g(c, 100, 50, 0);
    g.set_object_area(Rectangle(10, 10, 50, 30), 0, 0);
    const struct {
        int sx, sy, tx, ty;
    } cases[] = {
        {120, 70, 10, 10},  // inside: kept
        {200, 70, 47, 10},  // past the right edge: pulled back to end there
        {120, 200, 10, 27}, // past the bottom
        {80, 20, 0, 0},     // left of and above the area: its edge
    };
    for (const auto &k : cases) {
        Game_object *o = new Ireg_game_object(item, 0, 0, 0);
        ASSERT_TRUE(g.add_object(o, 0, 0, k.sx, k.sy));
        EXPECT_EQ(o->get_gump_x(), k.tx) << k.sx << "," << k.sy;
        EXPECT_EQ(o->get_gump_y(), k.ty) << k.sx << "," << k.sy;
    }
    Game_object *unplaced = new Ireg_game_object(item, 0, 0, 0);
    ASSERT_TRUE(g.add_object(unplaced, -1, -1, -1, -1));
    EXPECT_EQ(unplaced->get_gump_x(), 255);
    Game_object *kept = new Ireg_game_object(item, 0, 0, 0);
    kept->set_gump_pos(5, 6);
    ASSERT_TRUE(g.add_object(kept, -2, -2, -2, -2));
    EXPECT_EQ(kept->get_gump_x(), 5);
    EXPECT_EQ(kept->get_gump_y(), 6);
    // Without a container nothing is taken.
    Gump bare(nullptr, 0, 0, 0);
    Ireg_game_object loose(item, 0, 0, 0);
    EXPECT_FALSE(bare.add_object(&loose, -1, -1, -1, -1));
    EXPECT_EQ(bare.find_object(5, 5), nullptr);
}

TEST_F(Gumps, TheCheckmarkStandsOffTheGivenPointAndClosesItsGump) {
    Container_game_object *c = box();
    gm->open_gump(c, game_type->get_shape_by_name("gumps/chest"));
    ASSERT_EQ(gm->get_open_gumps().size(), 1u);
    Gump *g = gm->get_open_gumps()[0];
    EXPECT_EQ(g->get_object_area(), Rectangle(40, 18, 60, 37));
    ASSERT_NE(g->get_checkmark(), nullptr);
    EXPECT_EQ(g->get_checkmark()->get_x(), 24);
    EXPECT_EQ(g->get_checkmark()->get_y(), 34);
    // A shape of no row: the default area.
    Container_game_object *other = box();
    gm->open_gump(other, 7);
    EXPECT_EQ(gm->get_open_gumps().back()->get_object_area(), Rectangle(52, 22, 60, 40));
    g->get_checkmark()->activate();
    EXPECT_EQ(gm->get_open_gumps().size(), 1u);
}

TEST_F(Gumps, TextButtonsGrowToTheirLabelAndShiftWhenPushed) {
    Label low(nullptr, "", 10, 10, 1, 3);
    EXPECT_EQ(low.get_height(), 11);
    EXPECT_EQ(low.get_width(), 4);
    Label b(nullptr, "", 10, 10, 20, 12);
    Image_buffer8 *ib = gw->get_win_ib8();
    auto at = [ib](int x, int y) { return ib->get_bits()[y * ib->get_line_width() + x]; };
    b.paint();
    EXPECT_EQ(at(10, 10), 142);
    EXPECT_EQ(at(11, 11), 141);
    EXPECT_EQ(at(29, 21), 142); // the raised corner
    EXPECT_EQ(at(12, 12), 140);
    b.push();
    EXPECT_EQ(at(12, 12), 141); // the face a pixel right and down
    EXPECT_EQ(at(11, 10), 144);
    EXPECT_TRUE(b.on_button(29, 21));
    EXPECT_FALSE(b.on_button(30, 21));
}

TEST_F(Gumps, CascadeStepsAndRestarts) {
    std::vector<int> xs;
    for (int i = 0; i < 9; ++i) {
        Container_game_object *c = box();
        gm->open_gump(c, 5);
        xs.push_back(gm->get_open_gumps().back()->get_x());
    }
    EXPECT_EQ(xs, (std::vector<int>{32, 64, 96, 128, 160, 192, 224, 256, 32}));
    // A window too big for its step starts the cascade again.
    gm->open_gump(box(), big_gump);
    EXPECT_EQ(gm->get_open_gumps().back()->get_x(), 32);
    EXPECT_EQ(Gump_manager::get_cascade(), 1);
    // No picture, no window.
    const size_t open = gm->get_open_gumps().size();
    testing::internal::CaptureStderr();
    gm->open_gump(box(), no_picture);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no frame 0"), std::string::npos);
    EXPECT_EQ(gm->get_open_gumps().size(), open);
}

TEST_F(Gumps, OpeningAnOpenContainerRaisesItsGump) {
    Container_game_object *a = box(), *b = box();
    gm->open_gump(a, 5);
    gm->open_gump(b, 5);
    Gump *first = gm->get_open_gumps()[0];
    gm->open_gump(a, 5);
    ASSERT_EQ(gm->get_open_gumps().size(), 2u);
    EXPECT_EQ(gm->get_open_gumps().back(), first);
    Game_object *inside = put(a, item);
    EXPECT_EQ(gm->find_gump_for_object(inside), first);
}

// The pause count over opening and closing, with persistent and modal
// gumps, and the dont-pause setting switched while gumps are open.
TEST_F(Gumps, OpenGumpsPauseTheGameInBalance) {
    struct Bar : Gump {
        Bar() : Gump(nullptr, 0, 0, 0) {}
        bool is_persistent() const override { return true; }
    };
    const int base = pauses();
    gm->open_gump(box(), 5);
    gm->open_gump(box(), 5);
    EXPECT_EQ(pauses(), base + 2);
    auto *bar = new Bar;
    gm->append_gump(bar);
    EXPECT_EQ(pauses(), base + 2); // the bar never pauses
    Probe_gump modal;
    gm->append_gump(&modal);
    EXPECT_EQ(pauses(), base + 3);
    gm->set_dont_pause(true);
    EXPECT_EQ(pauses(), base);
    gm->close_gump(gm->get_open_gumps()[0]);
    EXPECT_EQ(pauses(), base);
    gm->set_dont_pause(false);
    EXPECT_EQ(pauses(), base + 2);
    gm->close_all_gumps(); // keeps the bar and the dialog
    EXPECT_EQ(pauses(), base + 1);
    EXPECT_EQ(gm->get_open_gumps().size(), 2u);
    gm->remove_gump(&modal);
    EXPECT_EQ(pauses(), base);
    gm->close_all_gumps(true);
    EXPECT_TRUE(gm->get_open_gumps().empty());
    EXPECT_EQ(pauses(), base);
}

TEST_F(Gumps, TheModalLoopEndsByDoneOrEscape) {
    {
        Probe_gump g;
        key('a');
        key(13);
        EXPECT_TRUE(gm->run_modal(&g, 1000));
        EXPECT_EQ(g.keys, (std::vector<int>{'a', 13}));
    }
    {
        Probe_gump g;
        key(key_escape);
        EXPECT_FALSE(gm->run_modal(&g, 1000));
        EXPECT_TRUE(g.keys.empty());
        EXPECT_EQ(gm->get_modal_depth(), 0);
        EXPECT_FALSE(gw->get_tqueue()->paused());
    }
}

// A right click ends a dialog only with both settings on.
TEST_F(Gumps, ARightClickEscapesOnlyWithBothSettings) {
    for (bool mouse3rd : {false, true})
        for (bool closes : {false, true}) {
            gw->set_mouse3rd(mouse3rd);
            gm->set_right_click_closes_gumps(closes);
            Probe_gump g;
            button(Input_event::button_down, 3);
            button(Input_event::button_up, 3);
            key(13);
            EXPECT_EQ(gm->run_modal(&g, 1000), !(mouse3rd && closes)) << mouse3rd << closes;
        }
    gw->set_mouse3rd(false);
    gm->set_right_click_closes_gumps(true);
}

TEST_F(Gumps, TheQuitRequestAnsweredNoLeavesTheDialogRunning) {
    // The quit question is answered no, then the dialog gets Return.
    Dialog_answers dialogs;
    dialogs.answer = [&dialogs] {
        return dialogs.questions == 1 ? Dialog_answers::yes_no(false) : std::vector<int>{13};
    };
    Probe_gump g;
    Input_event quit;
    quit.type = Input_event::quit;
    dialogs.events.push_back(quit);
    EXPECT_TRUE(gm->run_modal(&g, 1000));
    EXPECT_EQ(quit_code, 0);
    EXPECT_EQ(g.keys, (std::vector<int>{13}));
}

TEST_F(Gumps, AHeldDirectionButtonMovesThePointerFivePixelsAPass) {
    in.mouse_x = 100;
    in.mouse_y = 100;
    in.joy_buttons = {hb_up_right};
    gm->dpad_pointer_step();
    EXPECT_EQ(in.events.back().x, 105);
    EXPECT_EQ(in.events.back().y, 95);
    in.events.clear();
    gm->dpad_pointer_step(); // once a pass
    EXPECT_TRUE(in.events.empty());
    dpad_delay = 0;
    in.joy_buttons = {hb_left, hb_up_right}; // a straight one wins
    gm->dpad_pointer_step();
    EXPECT_EQ(in.events.back().x, 95);
    EXPECT_EQ(in.events.back().y, 100);
    in.joy_buttons.clear();
}

TEST_F(Gumps, TheYesNoBoxAnswersByKeysAndButtons) {
    const struct {
        std::vector<int> keys;
        bool yes;
    } cases[] = {{{'y'}, true}, {{'N'}, false}, {{13}, true}, {{key_escape}, false}};
    for (const auto &c : cases) {
        for (int k : c.keys)
            key(k);
        EXPECT_EQ(Yesno_gump::ask("Well?"), c.yes) << c.keys[0];
    }
    // The handheld's Y button arrives as "y".
    button(Input_event::joy_down, hb_y);
    EXPECT_TRUE(Yesno_gump::ask("Well?"));
}

TEST_F(Gumps, TheSliderKeepsItsValueInRangeAndOnSteps) {
    {
        Slider_gump s(1, 10, 1, 20);
        EXPECT_EQ(s.get_val(), 10);
        EXPECT_EQ(s.get_diamond_x(), 93);
    }
    {
        Slider_gump s(4, 4, 1, 4);
        EXPECT_EQ(s.get_val(), 0);
        EXPECT_EQ(s.get_diamond_x(), 35);
    }
    {
        Slider_gump s(0, 100, 5, 0);
        s.set_pos(0, 0);
        // The track row, dragged to its middle and beyond.
        s.mouse_down(64, 8);
        EXPECT_EQ(s.get_val(), 50);
        s.mouse_down(70, 8);
        EXPECT_EQ(s.get_val() % 5, 0);
        s.mouse_down(200, 8);
        EXPECT_EQ(s.get_val(), 100);
        in.mods = mod_alt;
        s.wheel_down();
        EXPECT_EQ(s.get_val(), 100);
        s.wheel_up();
        EXPECT_EQ(s.get_val(), 50);
        in.mods = 0;
        s.key_down(276);
        EXPECT_EQ(s.get_val(), 45);
        s.key_down(275);
        EXPECT_EQ(s.get_val(), 50);
    }
    // Return and the checkmark accept; Escape answers 0.
    key(275);
    key(13);
    EXPECT_EQ(gm->prompt_for_number(0, 10, 1, 3), 4);
    key(key_escape);
    EXPECT_EQ(gm->prompt_for_number(0, 10, 1, 3), 0);
    Slider_gump s(0, 10, 1, 7);
    s.get_checkmark()->activate();
    EXPECT_TRUE(s.is_done());
    EXPECT_EQ(s.get_val(), 7);
}

TEST_F(Gumps, HaloAndAttackModeButtons) {
    Container_game_object *c = box();
    Gump g(c, 0, 0, 0);
    Plain_actor avatar("", 721, 0), friend_("", 721, 1);
    gw->set_main_actor(&avatar);
    avatar.set_halo(true);
    Halo_button halo(&g, 0, 0, &friend_);
    halo.activate();
    EXPECT_TRUE(friend_.get_halo());
    EXPECT_FALSE(avatar.get_halo()); // one carries it at most
    halo.activate();
    EXPECT_FALSE(friend_.get_halo());
    Combat_mode_button mine(&g, 0, 0, &avatar), theirs(&g, 0, 0, &friend_);
    for (int i = 0; i < 9; ++i) {
        mine.activate();
        theirs.activate();
    }
    EXPECT_EQ(avatar.get_attack_mode(), 9);
    EXPECT_EQ(friend_.get_attack_mode(), 0); // companions cycle through 0 to 8
    EXPECT_TRUE(friend_.get_attack_mode_chosen());
    gw->set_main_actor(nullptr);
}

} // namespace

namespace {

// A dialog left open idle sleeps between its passes: over 2 s of the real
// clock it uses at most 5 % of a core.
TEST_F(Gumps, AnIdleDialogSleeps) {
    struct Enter_later : Scripted_input {
        uint32_t end = 0;
        bool poll(Input_event &ev) override {
            if (Ticks::now() < end)
                return false;
            ev = Input_event();
            ev.type = Input_event::key_down;
            ev.key = 13;
            end = ~0u;
            return true;
        }
    } later;
    Ticks::use_real();
    later.end = Ticks::now() + 2000;
    set_input_source(&later);
    Probe_gump g;
    const std::clock_t start = std::clock();
    EXPECT_TRUE(gm->run_modal(&g, 1000));
    const double cpu = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    EXPECT_LT(cpu, 0.1) << cpu << " s of processor time in 2 s";
}

} // namespace
