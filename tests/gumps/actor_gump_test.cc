// The inventory window without paperdolls: spots, drops, buttons and the
// weight line.
#include <gtest/gtest.h>

#include <memory>

#include "actors/actors.h"
#include "engine/game.h"
#include "files/utils.h"
#include "games/tqgame.h"
#include "gumps/actor_gump.h"
#include "gumps/paperdoll_tables.h"
#include "objects/contain.h"
#include "objects/iregobj.h"
#include "support/archive_builder.h"
#include "support/shape_files_builder.h"
#include "support/world/world_fixture.h"

namespace {

enum {
    person = 700,
    ring = 710,
    big = 711,
    bag = 712,
    heavy = 713
};

// Each test gets a fresh world, menu files and game type. The two globals set here, Quarn_Game and
// the current game, outlive a test, so TearDown puts them back.
class Inventory_window : public ::testing::Test {
protected:
    void SetUp() override {
        saved_game = Quarn_Game;
        Quarn_Game = FIRST_GAME_PART;
        w.shape(person);
        w.shape(ring).rle.push_back(World_fixture::box(8, 8));
        w.shape(big).rle.push_back(World_fixture::box(40, 40));
        w.shape(bag).rle.push_back(World_fixture::box(8, 8));
        w.shape(heavy).weight = 253;
        w.build();
        // The menu shapes and the <DATA> path have to exist before the game type is built, because
        // its constructor opens them.
        write_menu_shapes(dir);
        add_path_key("<DATA>", dir.file("data"));
        game = std::make_unique<TQ_Game>();
        Game::set_current(game.get());
        // Rings fit every spot.
        for (int s = 0; s < 18; s++)
            paperdolls.add_item(ring, -1, s);
    }
    void TearDown() override {
        // The members are destroyed after TearDown, so clearing the pointer first keeps it from
        // dangling.
        Game::set_current(nullptr);
        Quarn_Game = saved_game;
    }
    // The caller owns the result until an actor or container accepts it; contents go with their
    // holder.
    Game_object *make(int shape) { return new Ireg_game_object(shape, 0, 0, 0); }
    Temp_dir dir;
    World_fixture w;
    Paperdoll_tables::Override paperdolls;
    // Declared after dir, so it is destroyed before the directory its files came from.
    std::unique_ptr<Game> game;
    int saved_game = 0;
};

TEST_F(Inventory_window, ObjectsAreCentredOnTheirSpotsInsideTheArea) {
    Npc_actor a("", person, 3);
    Actor_gump g(&a, 0, 0, 61);
    struct Case {
        int shape, spot, tx, ty;
    };
    // Positions are relative to the object area, hence the 26. For the 8-pixel ring, 4 is half its
    // size and 7 the distance from its edge to its origin: spot 0 gives x 91 and y 13. The same
    // sum for the 40-pixel object is 114 + 39 - 20 - 26 = 107 and 10 + 39 - 20 = 29, so the clamp
    // moves it 4 left and 10 down.
    const Case cases[] = {
        {ring, 0, 114 + 7 - 4 - 26, 10 + 7 - 4},
        {ring, 7, 35 + 7 - 4 - 26, 70 + 7 - 4},
        {big, 0, 103, 39}, // pulled back from the right and the top
    };
    for (const Case &c : cases) {
        std::unique_ptr<Game_object> obj(make(c.shape));
        g.place_at_spot(obj.get(), c.spot);
        EXPECT_EQ(obj->get_gump_x(), c.tx) << c.shape << " " << c.spot;
        EXPECT_EQ(obj->get_gump_y(), c.ty) << c.shape << " " << c.spot;
    }
}

TEST_F(Inventory_window, ADropTakesTheNearestFreeSpotThenTheBelongings) {
    Npc_actor a("", person, 3);
    a.set_property(Actor::strength, 100);
    Actor_gump g(&a, 0, 0, 61);
    // Near spot 3 (115, 55): spot 3 itself, then spot 4 (16 away) before
    // spot 2 (18 away).
    const int expected[] = {3, 4, 2};
    for (int spot : expected) {
        Game_object *r = make(ring);
        ASSERT_TRUE(g.add_object(r, 115, 55, -1, -1));
        EXPECT_EQ(a.spot_of(r), spot);
    }
    // With false a taken spot still counts, so spot 3 is found though a ring fills it; with true
    // only free spots do, and -1 means none is left.
    EXPECT_EQ(g.find_closest_spot(115, 55, false), 3);
    for (int s = 0; s < Actor_gump::num_spots; s++) {
        if (!a.get_readied(s)) {
            ASSERT_TRUE(a.add_readied(make(ring), s));
        }
    }
    EXPECT_EQ(g.find_closest_spot(115, 55, true), -1);
    Game_object *loose = make(ring);
    ASSERT_TRUE(g.add_object(loose, 115, 55, -1, -1, true));
    EXPECT_EQ(loose->get_owner(), &a);
    EXPECT_EQ(a.spot_of(loose), -1);
}

TEST_F(Inventory_window, ADropOntoAShownContainerGoesIntoIt) {
    Npc_actor a("", person, 3);
    Container_game_object *pack = new Container_game_object(bag, 0, 0, 0);
    ASSERT_TRUE(a.add(pack, true));
    ASSERT_EQ(a.spot_of(pack), 3); // the hands take anything
    Actor_gump g(&a, 0, 0, 61);
    Game_object *r = make(ring);
    // The bag is centred on spot 3, under the pointer.
    ASSERT_TRUE(g.add_object(r, 115, 55, -1, -1));
    // Without the bag under the pointer, the ring would have gone to spot 4, the nearest free one.
    EXPECT_EQ(r->get_owner(), pack);
}

TEST_F(Inventory_window, OnlyTheAvatarHasTheDiskAndCombatButtons) {
    Npc_actor avatar("", person, 0), companion("", person, 3);
    Actor_gump ga(&avatar, 0, 0, 57), gc(&companion, 0, 0, 61);
    // The disk button sits at (124, 115) and the combat one at (52, 103);
    // every gump picture of the fixture is a 60 x 40 block from its origin.
    EXPECT_NE(ga.on_button(124 + 1, 115 + 1), nullptr);
    EXPECT_EQ(gc.on_button(124 + 1, 115 + 1), nullptr);
    EXPECT_NE(ga.on_button(52 + 1, 103 + 1), nullptr);
    // This point also lies in the disk button's block, 124 to 183 by 115 to 154, so only the
    // companion can show that the heart answers.
    EXPECT_NE(gc.on_button(124 + 1, 132 + 1), nullptr); // the heart
    // The point lies far outside the window: the actor is returned wherever the pointer is.
    EXPECT_EQ(ga.find_actor_at(-5, 999), &avatar);
}

TEST_F(Inventory_window, TheWeightLineShowsTenthsAndTheLimit) {
    Npc_actor a("", person, 3);
    a.set_property(Actor::strength, 20);
    ASSERT_TRUE(a.add(make(heavy), true));
    Actor_gump g(&a, 0, 0, 61);
    // The weight of 253 is in tenths and its fraction is dropped, giving 25; strength 20 allows
    // 40.
    EXPECT_EQ(g.weight_text(), "25/40");
}

} // namespace
