// Drag and drop through the game window: objects and piles moved on the
// map and into and out of a container's gump.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "actors/actors.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "gumps/gump_manager.h"
#include "input/dragging.h"
#include "map/gamemap.h"
#include "objects/barge.h"
#include "objects/contain.h"
#include "objects/iregobj.h"
#include "support/dialog_answers.h"
#include "support/world/world_fixture.h"

namespace {

enum {
    pile = 301,  // coins: counted
    chest = 302, // a container
    tall = 303   // six lifts high
};

struct Test_actor : Actor {
    using Actor::Actor;
    void handle_event(uint32_t, intptr_t) override {}
};

// A container's window without a gump shape: a plain 100 x 60 box.
struct Box_gump : Gump {
    Box_gump(Container_game_object *c, int px, int py) : Gump(c, px, py, 0) {
        set_object_area(Rectangle(0, 0, 100, 60), 0, 0);
    }
    // Lives on the test's stack: leaves the manager's list with the test.
    ~Box_gump() override {
        if (gumpman)
            gumpman->remove_gump(this);
    }
    bool has_point(int mx, int my) override { return get_rect().has_point(mx, my); }
    Rectangle get_rect() override { return Rectangle(x, y, 100, 60); }
};

// A gump that merges two pieces of a dropped pile into a pile it holds and
// then refuses the rest.
struct Greedy_gump : Box_gump {
    using Box_gump::Box_gump;
    Game_object *stack = nullptr;
    bool add_object(Game_object *obj, int, int, int, int, bool, bool) override {
        if (stack) {
            obj->modify_quantity(-2);
            stack->modify_quantity(2);
        }
        return false;
    }
};

int answer = 0; // how many of a pile to move

class Dragging : public ::testing::Test {
protected:
    void SetUp() override {
        Ticks::use_virtual(10000);
        w.shape(pile).shape_class = 3; // counted: the frame shows how many
        w.shape(pile).rle.assign(8, World_fixture::box(8, 8, 7));
        w.shape(pile).weight = 1;
        w.shape(chest).shape_class = 6;
        w.shape(chest).weight = 10;
        w.shape(tall).ztiles = 6;
        w.shape(tall).tfa[0] = World_fixture::tfa0_solid;
        w.build(320, 200);
        gw = w.gwin();
        mark_superchunks_read(gw->get_map());
        gw->set_scroll_corner(0, 0);
        avatar = std::make_unique<Test_actor>("Avatar", 721, 0);
        avatar->move(10, 10, 0);
        gw->set_main_actor(avatar.get());
        answer = 0;
        dialogs.answer = [] { return Dialog_answers::slide_to(answer); };
    }
    void TearDown() override {
        gw->get_gump_man()->close_all_gumps(true);
        gw->set_main_actor(nullptr);
        avatar->remove_this(true);
        Ticks::use_real();
    }
    // A pile of n on the map; the world owns it.
    Game_object *make_pile(int n, int tx, int ty) {
        Game_object *obj = gw->get_map()->create_ireg_object(pile, 0).release();
        obj->modify_quantity(n - 1);
        obj->move(tx, ty, 0);
        return obj;
    }
    // Presses at (x, y), drags by (dx, dy) in steps and releases.
    bool drag(int x, int y, int dx, int dy) {
        EXPECT_TRUE(gw->begin_drag(x, y));
        gw->track_drag(x + dx / 2, y + dy / 2);
        gw->track_drag(x + dx, y + dy);
        return gw->end_drag(x + dx, y + dy, true);
    }
    // The map's piles of the shape at a tile.
    std::vector<Game_object *> piles_at(int tx, int ty) {
        std::vector<Game_object *> found;
        Object_vector all;
        Game_object::find_nearby_at(all, Tile_position(tx, ty, 0), pile, 0, 0);
        for (Game_object *o : all)
            if (o->get_tile().tx == tx && o->get_tile().ty == ty)
                found.push_back(o);
        return found;
    }

    World_fixture w;
    Game_window *gw = nullptr;
    std::unique_ptr<Test_actor> avatar;
    Dialog_answers dialogs;
};

// Tile (tx, ty) at lift 0 covers pixels tx * 8 to tx * 8 + 7.
TEST_F(Dragging, APressAndReleaseWithoutMotionChangesNothing) {
    Game_object *coins = make_pile(1, 11, 11);
    ASSERT_TRUE(gw->begin_drag(92, 92));
    EXPECT_FALSE(gw->end_drag(92, 92, false));
    EXPECT_EQ(coins->get_tile(), Tile_position(11, 11, 0));
    EXPECT_EQ(gw->get_dragging(), nullptr);
}

TEST_F(Dragging, TheDragStartsBeyondTwoPixels) {
    Game_object *coins = make_pile(1, 11, 11);
    ASSERT_TRUE(gw->begin_drag(92, 92));
    EXPECT_FALSE(gw->track_drag(94, 94));
    EXPECT_TRUE(coins->in_world());
    EXPECT_TRUE(gw->track_drag(95, 92));
    EXPECT_FALSE(coins->in_world()); // taken up
    gw->end_drag(100, 92, true);
    EXPECT_EQ(coins->get_tile(), Tile_position(12, 11, 0));
}

TEST_F(Dragging, ADragGivenUpHalfWayPutsTheObjectBack) {
    Game_object *coins = make_pile(1, 11, 11);
    ASSERT_TRUE(gw->begin_drag(92, 92));
    ASSERT_TRUE(gw->track_drag(110, 92));
    EXPECT_FALSE(coins->in_world());
    EXPECT_FALSE(gw->begin_drag(250, 150)); // a new press on nothing
    EXPECT_EQ(coins->get_tile(), Tile_position(11, 11, 0));
}

TEST_F(Dragging, APileSplitsByTheChosenCount) {
    struct Case {
        int chosen, left, moved;
    };
    for (Case c : {Case{4, 6, 4}, Case{10, 0, 10}}) {
        SCOPED_TRACE(c.chosen);
        Game_object *coins = make_pile(10, 11, 11);
        answer = c.chosen;
        drag(92, 92, 24, 0);
        EXPECT_EQ(dialogs.questions, 1);
        dialogs.questions = 0;
        std::vector<Game_object *> old_place = piles_at(11, 11), new_place = piles_at(14, 11);
        ASSERT_EQ(new_place.size(), 1u);
        EXPECT_EQ(new_place[0]->get_quantity(), c.moved);
        if (c.left) {
            ASSERT_EQ(old_place.size(), 1u);
            EXPECT_EQ(old_place[0], coins);
            EXPECT_EQ(coins->get_quantity(), c.left);
        } else {
            EXPECT_TRUE(old_place.empty());
            EXPECT_EQ(new_place[0], coins); // the pile itself moved
        }
        for (Game_object *o : piles_at(14, 11))
            o->remove_this(false);
        for (Game_object *o : piles_at(11, 11))
            o->remove_this(false);
    }
}

TEST_F(Dragging, IntoAndOutOfAContainerAskingOnlyBetweenPlaces) {
    auto *box = new Container_game_object(chest, 0, 0, 0);
    box->move(9, 9, 0);
    Box_gump g(box, 150, 100);
    gw->get_gump_man()->append_gump(&g);
    Game_object *coins = make_pile(5, 11, 11);
    answer = 5;
    drag(92, 92, 80, 40); // onto the gump at (172, 132)
    EXPECT_EQ(coins->get_owner(), box);
    EXPECT_EQ(dialogs.questions, 1);
    int sx, sy;
    g.get_object_screen_pos(coins, sx, sy);
    drag(sx - 2, sy - 2, 10, 5); // within the gump: no question
    EXPECT_EQ(dialogs.questions, 1);
    EXPECT_EQ(coins->get_owner(), box);
    g.get_object_screen_pos(coins, sx, sy);
    drag(sx - 2, sy - 2, 96 - sx, 100 - sy); // out onto the map
    EXPECT_EQ(dialogs.questions, 2);
    EXPECT_EQ(coins->get_owner(), nullptr);
    EXPECT_TRUE(coins->in_world());
}

TEST_F(Dragging, ARefusedPieceAfterAPartialMergeKeepsEveryCoin) {
    auto *box = new Container_game_object(chest, 0, 0, 0);
    box->move(9, 9, 0);
    Game_object *held = gw->get_map()->create_ireg_object(pile, 0).release();
    held->modify_quantity(9); // 10 in the box
    box->add(held, true);
    Greedy_gump g(box, 150, 100);
    g.stack = held;
    gw->get_gump_man()->append_gump(&g);
    Game_object *coins = make_pile(10, 11, 11);
    answer = 6;
    drag(92, 92, 80, 40);
    EXPECT_EQ(held->get_quantity(), 12); // two went in
    EXPECT_EQ(coins->get_quantity(), 8); // the rest came back
    EXPECT_EQ(coins->get_tile(), Tile_position(11, 11, 0));
    EXPECT_EQ(piles_at(11, 11).size(), 1u);
    // A whole pile refused goes back whole.
    g.stack = nullptr;
    answer = 8;
    drag(92, 92, 80, 40);
    EXPECT_EQ(coins->get_quantity(), 8);
    EXPECT_EQ(coins->get_tile(), Tile_position(11, 11, 0));
}

TEST_F(Dragging, AGumpPlacesUnplacedContentsInRows) {
    auto *box = new Container_game_object(chest, 0, 0, 0);
    box->move(9, 9, 0);
    Box_gump g(box, 150, 100);
    std::vector<Game_object *> coins;
    for (int i = 0; i < 14; i++) {
        coins.push_back(gw->get_map()->create_ireg_object(pile, 0).release());
        box->add(coins.back(), true);
    }
    g.paint();
    // 8 x 8 frames with the origin at the bottom right: 7 pixels apart, 14
    // to a row of 100.
    EXPECT_EQ(coins[0]->get_gump_x(), 8);
    EXPECT_EQ(coins[0]->get_gump_y(), 8);
    EXPECT_EQ(coins[1]->get_gump_x(), 15);
    EXPECT_EQ(coins[13]->get_gump_x(), 99);
    coins[0]->set_gump_pos(50, 30); // placed by hand: kept
    g.paint();
    EXPECT_EQ(coins[0]->get_gump_x(), 50);
    EXPECT_EQ(coins[1]->get_gump_x(), 15);
    EXPECT_EQ(g.find_object(150 + 48, 100 + 28), coins[0]);
}

// Something not the avatar's carried more than two tiles off is a theft,
// which the window answers (it notes the avatar's chunk); two tiles are not,
// nor is anything okay to take. After any drop a moving barge gathers its
// riders again.
TEST_F(Dragging, CarryingOffWhatIsNotOursIsATheft) {
    struct Case {
        int tiles;
        bool okay_to_take, theft;
    };
    const Case cases[] = {{2, false, false}, {3, true, false}, {3, false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.tiles << (c.okay_to_take ? " okay" : ""));
        Game_object *coins = make_pile(1, 11, 11);
        if (c.okay_to_take)
            coins->set_flag(okay_to_take_flag);
        drag(92, 92, 8 * c.tiles, 0);
        EXPECT_EQ(coins->get_tile(), Tile_position(11 + c.tiles, 11, 0));
        EXPECT_EQ(gw->get_theft_cx(), c.theft ? avatar->get_cx() : 255);
        coins->remove_this();
    }
    auto *barge = new Barge_object(chest, 0, 0, 0, 0, 2, 2, 0);
    barge->move(30, 30, 0);
    gw->set_moving_barge(barge);
    ASSERT_TRUE(barge->is_gathered());
    Game_object *coins = make_pile(1, 11, 11);
    drag(92, 92, 8, 0);
    EXPECT_FALSE(barge->is_gathered());
    gw->set_moving_barge(nullptr);
    barge->remove_this();
    coins->remove_this();
}

TEST_F(Dragging, NothingGoesOnTopAboveFiveLiftsOverTheAvatar) {
    auto *pillar = gw->get_map()->create_ireg_object(tall, 0).release();
    pillar->move(13, 11, 0);
    Game_object *coins = make_pile(1, 11, 11);
    drag(92, 92, 16, 0); // onto the pillar, whose top is lift 6
    EXPECT_EQ(coins->get_tile(), Tile_position(11, 11, 0));
}

} // namespace
