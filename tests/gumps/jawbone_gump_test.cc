// The jawbone's window: teeth in their sockets, found in the reverse of
// the order they are painted in.
#include <gtest/gtest.h>

#include <memory>

#include "engine/game.h"
#include "files/utils.h"
#include "games/qmgame.h"
#include "gumps/jawbone_gump.h"
#include "objects/iregobj.h"
#include "objects/jawbone.h"
#include "support/archive_builder.h"
#include "support/shape_files_builder.h"
#include "support/world/world_fixture.h"

namespace {

const int tooth_picture = 57; // "gumps/tooth" of the second part

class Jawbone_window : public ::testing::Test {
protected:
    void SetUp() override {
        saved_game = Quarn_Game;
        Quarn_Game = SECOND_GAME_PART;
        // 16 x 16 pictures around their origin, so that neighbours overlap.
        for (int f = 0; f < Jawbone_object::num_teeth; f++) {
            w.gump(tooth_picture).push_back(Shape_builder::Block::solid(16, 16, 20, 8, 8));
            w.shape(Jawbone_object::tooth_shape).rle.push_back(World_fixture::box(4, 4));
        }
        w.build();
        write_menu_shapes(dir);
        add_path_key("<DATA>", dir.file("data"));
        game = std::make_unique<QM_Game>();
        Game::set_current(game.get());
    }
    void TearDown() override {
        Game::set_current(nullptr);
        Quarn_Game = saved_game;
    }
    Game_object *tooth(int frame) {
        Game_object *t = new Ireg_game_object(Jawbone_object::tooth_shape, frame, 0, 0);
        EXPECT_TRUE(jaw.add(t, true));
        return t;
    }
    Temp_dir dir;
    World_fixture w;
    std::unique_ptr<Game> game;
    int saved_game = 0;
    Jawbone_object jaw{555, 0, 0, 0};
};

TEST_F(Jawbone_window, AnEmptyJawHasNothingToFind) {
    Jawbone_gump g(&jaw, 10, 10);
    for (int px = 0; px < 138; px += 3)
        for (int py = 0; py < 116; py += 3)
            ASSERT_EQ(g.find_object(10 + px, 10 + py), nullptr);
}

TEST_F(Jawbone_window, OverlappingTeethAnswerTheOnePaintedLater) {
    Game_object *t7 = tooth(7), *t8 = tooth(8), *t9 = tooth(9), *t10 = tooth(10);
    Jawbone_gump g(&jaw, 0, 0);
    struct Case {
        int x, y;
        Game_object *found;
    };
    const Case cases[] = {
        {35, 80, t8},  // 7 and 8: the higher of 0 to 8
        {45, 83, t9},  // 8 and 9: any of 9 to 17 first
        {53, 82, t9},  // 9 and 10: the lower of 9 to 17
        {60, 76, t10}, // 10 alone
        {100, 10, nullptr},
    };
    for (const Case &c : cases)
        EXPECT_EQ(g.find_object(c.x, c.y), c.found) << c.x << ", " << c.y;
    // The tooth found is centred on the point for the drag.
    ASSERT_EQ(g.find_object(60, 76), t10);
    EXPECT_EQ(t10->get_gump_x(), 60 + 3 - 4 / 2);
    EXPECT_EQ(t10->get_gump_y(), 76 + 3 - 4 / 2);
    (void)t7;
}

TEST_F(Jawbone_window, ADropGoesIntoTheJawWherever) {
    Jawbone_gump g(&jaw, 0, 0);
    Game_object *t = new Ireg_game_object(Jawbone_object::tooth_shape, 3, 0, 0);
    ASSERT_TRUE(g.add_object(t, 500, 500, -1, -1));
    EXPECT_EQ(t->get_owner(), &jaw);
}

} // namespace
