// Clicks in the world: the object under a point, and single and double
// clicks through the real main loop on the virtual clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "actors/actors.h"
#include "actors/actors_near.h"
#include "cheats/cheat.h"
#include "effects/effects.h"
#include "engine/gamewin.h"
#include "engine/mainloop.h"
#include "engine/ticks.h"
#include "gumps/gump_manager.h"
#include "map/gamemap.h"
#include "objects/contain.h"
#include "objects/iregobj.h"
#include "support/world/world_fixture.h"
#include "video/input.h"

namespace {

enum {
    box8 = 301,   // 8 x 8
    ranked = 302, // 8 x 8, ranked last by lookups
    holed = 303,  // 8 x 8 with a transparent corner
    wall = 304,   // solid, 5 lifts high
    afar = 820    // used from anywhere
};

struct Counting_object : Ireg_game_object {
    using Ireg_game_object::Ireg_game_object;
    void activate(int event) override { uses.push_back(event); }
    std::vector<int> uses;
};

struct Test_actor : Actor {
    using Actor::Actor;
    void handle_event(uint32_t, intptr_t) override {}
};

class Clicks : public ::testing::Test {
protected:
    void SetUp() override {
        Ticks::use_virtual(10000);
        for (int s : {box8, ranked, holed, afar}) {
            w.shape(s).ztiles = 1;
            w.shape(s).rle = {World_fixture::box(8, 8, 7)};
        }
        w.shape(ranked).tfa[1] = 1 << 7;
        w.shape(wall).ztiles = 5;
        w.shape(wall).tfa[0] = World_fixture::tfa0_solid;
        Shape_builder::Block hole = World_fixture::box(8, 8, 7);
        for (int i = 0; i < 3; i++)
            hole.pixels[i] = 255; // the top row starts 3 pixels in
        w.shape(holed).rle = {hole};
        w.build(320, 200);
        gw = w.gwin();
        mark_superchunks_read(gw->get_map());
        gw->set_scroll_corner(0, 0);
        avatar = std::make_unique<Test_actor>("Avatar", 721, 0);
        avatar->move(10, 10, 0);
        gw->set_main_actor(avatar.get());
        set_input_source(&in);
        drag_started = drag_moved = false;
        last_left_release = 0;
    }
    void TearDown() override {
        set_input_source(nullptr);
        gw->get_effects()->remove_all_text();
        gw->set_main_actor(nullptr);
        for (auto &o : placed)
            o->remove_this(true);
        avatar->remove_this(true);
        cheat.set_map_editor(false);
        Ticks::use_real();
    }
    Counting_object *place(int shape, int tx, int ty, int lift = 0) {
        placed.push_back(std::make_unique<Counting_object>(shape, 0, 0, 0));
        placed.back()->move(tx, ty, lift);
        return placed.back().get();
    }
    // A left click (press and release) at a point through one pass of the
    // main loop, which starts at once.
    void click(int x, int y) {
        for (auto type : {Input_event::button_down, Input_event::button_up}) {
            Input_event ev;
            ev.type = type;
            ev.button = 1;
            ev.x = x;
            ev.y = y;
            in.events.push_back(ev);
        }
        Loop_timing fresh;
        play_pass(&quit, fresh);
    }
    bool shows_text(Game_object *obj) { return gw->get_effects()->find_item_text(obj) != nullptr; }

    World_fixture w;
    Game_window *gw = nullptr;
    std::unique_ptr<Test_actor> avatar;
    std::vector<std::unique_ptr<Counting_object>> placed;
    Scripted_input in;
    int quit = 0;
};

// Tile (tx, ty) at lift 0 covers pixels tx * 8 to tx * 8 + 7 with the view
// at the world's corner.
TEST_F(Clicks, FindObjectTakesTheUnrankedObjectUnderThePixel) {
    Counting_object *under = place(box8, 11, 11);      // 88..95
    Counting_object *front = place(ranked, 12, 12, 1); // 92..99, drawn over it
    EXPECT_EQ(gw->find_object(93, 93), under);
    EXPECT_EQ(gw->find_object(97, 97), front);
    under->remove_this(true);
    EXPECT_EQ(gw->find_object(93, 93), front);
}

TEST_F(Clicks, EdgesAndTransparentPixelsMiss) {
    Counting_object *obj = place(holed, 11, 11);
    EXPECT_EQ(gw->find_object(95, 95), obj);     // last pixel inside
    EXPECT_EQ(gw->find_object(96, 92), nullptr); // right edge
    EXPECT_EQ(gw->find_object(92, 96), nullptr); // bottom edge
    EXPECT_EQ(gw->find_object(88, 88), nullptr); // the hole
    EXPECT_EQ(gw->find_object(91, 88), obj);
}

TEST_F(Clicks, ObjectsAtTheSkipLiftAreNotFound) {
    gw->set_skip_lift(5);
    Counting_object *low = place(box8, 14, 14, 4);  // 16 pixels up-left: 96..103
    Counting_object *high = place(box8, 16, 16, 5); // 108..115
    EXPECT_EQ(gw->find_object(100, 100), low);
    EXPECT_EQ(gw->find_object(112, 112), nullptr);
    gw->set_skip_lift(16);
    EXPECT_EQ(gw->find_object(112, 112), high);
}

TEST_F(Clicks, DoubleClickWithin499MsUsesAt500Identifies) {
    Counting_object *obj = place(box8, 11, 11);
    for (uint32_t gap : {499u, 500u}) {
        SCOPED_TRACE(gap);
        obj->uses.clear();
        gw->get_effects()->remove_all_text();
        last_left_release = 0;
        click(92, 92);
        EXPECT_TRUE(shows_text(obj)); // the single click names it
        EXPECT_TRUE(obj->uses.empty());
        gw->get_effects()->remove_all_text();
        Ticks::advance(gap);
        click(92, 92);
        if (gap == 499) {
            EXPECT_EQ(obj->uses, std::vector<int>{1});
            EXPECT_FALSE(shows_text(obj));
        } else {
            EXPECT_TRUE(obj->uses.empty());
            EXPECT_TRUE(shows_text(obj));
        }
        Ticks::advance(1000);
    }
}

TEST_F(Clicks, OnlyExemptShapesAreUsedOutOfReach) {
    // Two shapes walled in where the avatar cannot come within a tile.
    for (int dx = -2; dx <= 3; dx++)
        for (int dy = -2; dy <= 2; dy++)
            if (std::abs(dy) == 2 || dx == -2 || dx == 3)
                place(wall, 30 + dx, 15 + dy);
    Counting_object *near = place(box8, 11, 11);
    Counting_object *far_box = place(box8, 30, 15);
    Counting_object *far_afar = place(afar, 31, 15);
    for (Counting_object *o : {near, far_box, far_afar}) {
        int x, y;
        gw->get_shape_location(o, x, y);
        gw->double_clicked_at(x - 2, y - 2);
    }
    EXPECT_EQ(near->uses.size(), 1u);
    EXPECT_TRUE(far_box->uses.empty()); // the pointer flashes instead
    EXPECT_EQ(far_afar->uses.size(), 1u);
}

// Using something holds the characters' own reactions off for 4 s; a
// double click that uses nothing leaves them be.
TEST_F(Clicks, AUseHoldsTheProximityReactionsOff) {
    Npc_proximity_handler *prox = gw->get_proximity();
    ASSERT_NE(prox, nullptr);
    const uint32_t before = prox->get_wait_until();
    gw->double_clicked_at(250, 150); // nothing there
    EXPECT_EQ(prox->get_wait_until(), before);
    Counting_object *near = place(box8, 11, 11);
    int x, y;
    gw->get_shape_location(near, x, y);
    gw->double_clicked_at(x - 2, y - 2);
    ASSERT_EQ(near->uses.size(), 1u);
    EXPECT_EQ(prox->get_wait_until(), Ticks::now() + 4000);
}

TEST_F(Clicks, InCombatADoubleClickTargetsAHostileAndUsesAMember) {
    Test_actor foe("Foe", box8, 5), friend_("Friend", box8, 6);
    foe.move(12, 11, 0);
    friend_.move(11, 13, 0);
    friend_.set_flag(Actor::in_party);
    gw->set_in_combat(true);
    gw->double_clicked_at(100, 92);
    EXPECT_EQ(avatar->get_target(), &foe);
    EXPECT_TRUE(gw->in_combat_mode());
    gw->double_clicked_at(92, 108); // the member: its use, no target
    EXPECT_EQ(avatar->get_target(), &foe);
    gw->set_in_combat(false);
    avatar->set_target(nullptr);
    foe.remove_this(true);
    friend_.remove_this(true);
}

// A container's window without a gump shape: a plain box.
struct Box_gump : Gump {
    explicit Box_gump(Container_game_object *c) : Gump(c, 200, 100, 0) {}
    bool has_point(int mx, int my) override { return Rectangle(x, y, 60, 40).has_point(mx, my); }
};

TEST_F(Clicks, ARightClickOnAGumpClosesItUnlessTheSettingIsOff) {
    Container_game_object box(box8, 0, 0, 0);
    Gump_manager *gm = gw->get_gump_man();
    for (bool closes : {false, true}) {
        SCOPED_TRACE(closes);
        auto *g = new Box_gump(&box); // the manager's once appended
        gm->append_gump(g);
        gm->set_right_click_closes_gumps(closes);
        for (auto type : {Input_event::button_down, Input_event::button_up}) {
            Input_event ev;
            ev.type = type;
            ev.button = 3;
            ev.x = 220;
            ev.y = 120;
            in.events.push_back(ev);
        }
        Loop_timing fresh;
        play_pass(&quit, fresh);
        EXPECT_EQ(gm->any_gump_open(), !closes);
        if (!closes)
            gm->close_gump(g);
        Ticks::advance(1000);
    }
    gm->set_right_click_closes_gumps(true);
}

TEST_F(Clicks, MapEditorClicksSelectAndNameFlats) {
    cheat.set_map_editor(true);
    Counting_object *a = place(box8, 11, 11), *b = place(box8, 13, 11);
    gw->identify_at(92, 92, false);
    gw->identify_at(108, 92, true);
    EXPECT_EQ(cheat.get_selected(), (std::vector<Game_object *>{a, b}));
    gw->identify_at(92, 92, true); // flips it out again
    EXPECT_EQ(cheat.get_selected(), std::vector<Game_object *>{b});
    gw->identify_at(200, 150, false); // nothing there
    EXPECT_TRUE(cheat.get_selected().empty());
    const Text_effect *t = gw->get_effects()->get_texts();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->get_msg().substr(0, 5), "Flat ");
}

} // namespace
