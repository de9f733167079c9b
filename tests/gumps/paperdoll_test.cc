// The paperdoll window: its layers in order through a painter that only
// records what it is asked to draw, top-down hit tests on small synthetic
// pictures, drops onto the spots and the buttons each game part has.
#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "actors/actors.h"
#include "cheats/cheat.h"
#include "engine/game.h"
#include "engine/gamewin.h"
#include "gumps/gump_manager.h"
#include "gumps/paperdoll.h"
#include "gumps/paperdoll_tables.h"
#include "map/gamemap.h"
#include "objects/contain.h"
#include "objects/iregobj.h"
#include "support/world/world_fixture.h"

namespace {

// Actor shapes, world shapes of worn objects and paperdoll pictures.
enum {
    man = 500,
    woman = 501,
    stranger = 502,
    sword = 600,
    staff,
    ring,
    helm,
    cap,
    cloak,
    cape,
    amulet,
    shield,
    pack,
    belt,
    mantle,
    stole,
    gloves,
    boots,
    hood,
    scarf,
    coat,
    earring,
    bag,
    last_item
};

using Drawn = std::tuple<int, int, int, int, int>; // file, shape, frame, x, y

class Recording_doll : public Paperdoll_gump {
public:
    using Paperdoll_gump::Paperdoll_gump;
    std::vector<Drawn> drawn;
    std::vector<Drawn> outlined;

protected:
    void draw(int file, int shape, int frame, int sx, int sy, bool) override {
        drawn.emplace_back(file, shape, frame, sx, sy);
    }
    void outline(int file, int shape, int frame, int sx, int sy) override {
        outlined.emplace_back(file, shape, frame, sx, sy);
    }
};

// A picture whose origin is its top-left pixel.
Shape_builder::Block picture(int w, int h) {
    return Shape_builder::Block::solid(w, h, 7, 0, 0);
}

class Paperdoll_window : public ::testing::Test {
protected:
    void SetUp() override {
        saved_game = Quarn_Game;
        for (int s = sword; s < last_item; s++)
            w.shape(s).rle.push_back(World_fixture::box(8, 8));
        w.shape(bag).shape_class = 6;
        // The bare figure: a narrow body, a head, arms across the
        // shoulders and the small shape-10 layer.
        w.paperdoll(14).assign(1, picture(10, 60));
        w.paperdoll(13).assign(1, picture(10, 60));
        w.paperdoll(128).assign(2, picture(10, 10));
        w.paperdoll(7).assign(6, picture(30, 4));
        w.paperdoll(8).assign(6, picture(30, 4));
        w.paperdoll(10).assign(2, picture(4, 4));
        w.paperdoll(41).assign(9, picture(4, 4));                                         // ring
        w.paperdoll(47) = {picture(30, 30), picture(2, 2), picture(2, 2), picture(2, 2)}; // pack
        w.paperdoll(49).assign(3, picture(30, 70)); // mantle, tall at A and B
        w.paperdoll(51).assign(1, picture(4, 4));   // boots
        w.paperdoll(60).assign(1, picture(10, 10)); // bag
        w.paperdoll(123).assign(1, picture(140, 150));
        w.build();
        Game::set_current(nullptr);

        t.add(Paperdoll_character_record{man, 0, 2, 14, 0, 128, 0, 1, 7, 1, 3, 5});
        t.add(Paperdoll_character_record{woman, 1, 6, 13, 0, 4, 0, 1, 8, 0, 2, 4});
        t.add(Paperdoll_character_record{721, 0, 2, 14, 5, 128, 0, 1, 7, 1, 3, 5});
        // World shape, frame, slot, type, gender, file, picture and its
        // frames for variants 0 to 3.
        const Paperdoll_item_record items[] = {
            {sword, -1, 3, 2, 0, 2, 40, 0, 1, 2, 3},   {staff, -1, 3, 3, 0, 2, 43, 0, 1, 2, 3},
            {ring, -1, 4, 0, 0, 2, 41, 5, 6, 7, 8},    {helm, -1, 0, 7, 1, 2, 42, 0, 0, 0, 0},
            {cap, -1, 0, 1, 0, 2, 44, 0, 0, 0, 0},     {cloak, -1, 10, 0, 0, 6, 45, 0, 0, 0, 0},
            {cloak, -1, 15, 0, 0, 6, 45, 1, 0, 0, 0},  {cloak, -1, 102, 0, 0, 6, 45, 2, 0, 0, 0},
            {cape, -1, 10, 0, 0, 2, 55, 0, 0, 0, 0},   {amulet, -1, 6, 0, 0, 2, -1, 0, 0, 0, 0},
            {shield, -1, 11, 2, 0, 2, 46, 0, 1, 2, 3}, {pack, -1, 9, 0, 0, 2, 47, 0, 1, 2, 3},
            {belt, -1, 7, 0, 0, 2, 48, 0, 1, 2, 3},    {mantle, -1, 13, 0, 1, 2, 49, 0, 0, 0, 0},
            {mantle, -1, 12, 0, 0, 2, 49, 2, 0, 0, 0}, {stole, -1, 2, 0, 1, 2, 56, 0, 0, 0, 0},
            {gloves, -1, 4, 0, 0, 2, 58, 0, 0, 0, 0},  {gloves, -1, 16, 0, 0, 2, 58, 3, 0, 0, 0},
            {boots, -1, 16, 0, 0, 2, 51, 0, 1, 2, 3},  {hood, -1, 13, 0, 0, 2, 52, 0, 0, 0, 0},
            {scarf, -1, 12, 0, 0, 2, 53, 0, 0, 0, 0},  {coat, -1, 15, 0, 0, 2, 54, 0, 0, 0, 0},
            {coat, -1, 102, 0, 0, 2, 54, 1, 0, 0, 0},  {earring, -1, 14, 0, 0, 2, 57, 0, 0, 0, 0},
            {bag, -1, 3, 0, 0, 2, 60, 0, 0, 0, 0},
        };
        for (const Paperdoll_item_record &r : items)
            t.add(r);
    }
    void TearDown() override { Quarn_Game = saved_game; }
    void wear(Actor &a, const std::vector<std::pair<int, int>> &worn) {
        for (const auto &[shape, spot] : worn) {
            Game_object *obj = shape == bag ? new Container_game_object(shape, 0, 0, 0)
                                            : new Ireg_game_object(shape, 0, 0, 0);
            ASSERT_TRUE(a.add_readied(obj, spot)) << shape << " in " << spot;
        }
    }
    World_fixture w;
    Paperdoll_tables::Override t;
    int saved_game = 0;
};

TEST_F(Paperdoll_window, TheFigureIsDrawnLayerByLayerInEachGamePartsOrder) {
    struct Case {
        const char *what;
        int game, figure;
        std::vector<std::pair<int, int>> worn; // shape, spot
        std::vector<Drawn> drawn;              // from the area origin
    };
    const Case cases[] = {
        {"a man with a grip-2 sword",
         FIRST_GAME_PART,
         man,
         {{sword, 3},
          {ring, 4},
          {helm, 0},
          {pack, 9},
          {belt, 7},
          {shield, 11},
          {cloak, 10},
          {mantle, 2},
          {amulet, 6}},
         {
             {2, 49, 1, 57, 22},      // spot 2 through slot 13 at A, one higher on a man
             {2, 49, 2, 35, 22},      // and through slot 12 at B
             {6, 45, 1, 46, 33},      // spot 10 through slot 15, from the game's archive
             {2, 14, 0, 46, 33},      // the body
             {7, 54, 0, 84, 105},     // no picture: the spot's box from the borrowed gumps
             {0, amulet, 0, 61, 108}, // with the object's own frame centred on the spot
             {2, 46, 0, 28, 59},
             {2, 47, 0, 46, 33},
             {2, 10, 1, 57, 55},  // a man's shape-10 frame
             {2, 128, 1, 46, 22}, // the head covered by headgear of type 7
             {2, 7, 3, 46, 33},   // arms for grip 2
             {2, 47, 2, 46, 33},  // spot 9's second layer, variant 1 moved by the grip
             {2, 42, 1, 46, 22},  // headgear, one higher on a man
             {6, 45, 2, 46, 33},  // spot 10 through slot 102
             {2, 48, 1, 34, 65},
             {2, 41, 6, 68, 44},
             {2, 40, 0, 34, 65},
             {2, 46, 2, 28, 59}, // spot 11 paired with the sword of the same type
         }},
        {"a woman with a grip-3 staff",
         SECOND_GAME_PART,
         woman,
         {{staff, 3},
          {cap, 0},
          {pack, 9},
          {belt, 7},
          {ring, 4},
          {boots, 16},
          {shield, 11},
          {hood, 13},
          {scarf, 12},
          {coat, 15},
          {cape, 10},
          {stole, 2},
          {earring, 14},
          {amulet, 6}},
         {
             {2, 52, 0, 56, 25}, // spot 13 at a woman's A
             {2, 53, 0, 34, 22}, // spot 12 at her B
             {2, 54, 0, 46, 33},      {2, 13, 0, 46, 33},
             {1, 54, 0, 84, 105}, // the box from the part's own gumps
             {0, amulet, 0, 61, 108}, {2, 46, 0, 28, 59},
             {2, 47, 0, 46, 33},      {2, 10, 0, 57, 55}, // drawn where a man's is
             {6, 4, 0, 46, 22},  // headgear of another type leaves the head bare
             {2, 55, 0, 46, 47}, // spot 10 at her D
             {2, 56, 0, 58, 52}, // spot 2 at her E, not one higher
             {2, 8, 4, 46, 33},  // arms for grip 3
             {2, 47, 3, 46, 33},      {2, 57, 0, 46, 22},
             {2, 44, 0, 46, 22},      {2, 54, 1, 46, 33}, // spot 15 through slot 102
             {2, 48, 2, 34, 65},      {2, 41, 7, 68, 44},
             {2, 51, 2, 68, 44}, // spot 16 by the grip
             {2, 43, 0, 34, 65},
             // no pair: the shield's type differs from the staff's
         }},
        {"a woman with empty hands",
         FIRST_GAME_PART,
         woman,
         {{cape, 10}, {stole, 2}, {gloves, 4}, {shield, 11}},
         {
             {2, 13, 0, 46, 33},
             {2, 46, 0, 28, 59},
             {2, 10, 0, 57, 55},
             {6, 4, 0, 46, 22},
             {2, 55, 0, 46, 47}, // no row for slots 15 and 102: drawn at D
             {2, 56, 0, 58, 52}, // no row for slots 13 and 12: drawn at E
             {2, 8, 0, 46, 33},
             {2, 58, 3, 68, 44}, // spot 4 once, through its row for slot 16
             // no pair without anything in spot 3
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Quarn_Game = c.game;
        Npc_actor a("", c.figure, 3);
        wear(a, c.worn);
        Recording_doll doll(&a, 10, 5, 3);
        doll.paint();
        std::vector<Drawn> expected;
        for (const auto &[file, shape, frame, dx, dy] : c.drawn)
            expected.emplace_back(file, shape, frame, dx + 36, dy + 5);
        EXPECT_EQ(doll.drawn, expected);
        EXPECT_TRUE(doll.outlined.empty());
    }
}

TEST_F(Paperdoll_window, SelectedObjectsAreOutlinedWhereTheyAreDrawn) {
    Quarn_Game = FIRST_GAME_PART;
    Npc_actor a("", man, 3);
    wear(a, {{ring, 4}, {amulet, 6}});
    cheat.add_to_selection(a.get_readied(4));
    cheat.add_to_selection(a.get_readied(6));
    Recording_doll doll(&a, 0, 0, 3);
    doll.paint();
    cheat.clear_selection();
    const std::vector<Drawn> expected = {Drawn{0, amulet, 0, 26 + 61, 108},
                                         Drawn{2, 41, 5, 26 + 68, 44}};
    EXPECT_EQ(doll.outlined, expected);
}

TEST_F(Paperdoll_window, AFigureWithoutItsOwnRowFallsBack) {
    struct Case {
        const char *what;
        int shape, npc, polymorph, figure;
    };
    const Case cases[] = {
        {"its own row", woman, 3, -1, woman},
        {"the shape before a polymorph", stranger, 3, woman, woman},
        {"the avatar's base shape", stranger, 0, -1, 721},
        {"the table's first row", stranger, 3, -1, man},
    };
    Quarn_Game = SECOND_GAME_PART;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Npc_actor a("", c.polymorph >= 0 ? c.polymorph : c.shape, c.npc);
        if (c.polymorph >= 0)
            a.set_polymorph(c.shape);
        ASSERT_EQ(a.get_shapenum(), c.shape);
        Recording_doll doll(&a, 0, 0, c.npc);
        ASSERT_NE(doll.figure(), nullptr);
        EXPECT_EQ(doll.figure()->actor_shape, c.figure);
    }
}

TEST_F(Paperdoll_window, ClicksAreTestedTopDownAndBareSkinHidesWhatLiesBeneath) {
    // A ring over the pack, the amulet in its box, boots in spot 16 above
    // the ring in the second part's order; in the first part a mantle at A
    // and B under the body.
    struct Case {
        const char *what;
        int game, figure;
        int px, py; // from the area origin
        int found;  // -1: nothing
    };
    const Case cases[] = {
        {"the ring over the pack", FIRST_GAME_PART, man, 69, 45, ring},
        {"spot 16 over the ring", SECOND_GAME_PART, man, 69, 45, boots},
        {"the pack's layer over the arms", FIRST_GAME_PART, man, 47, 34, pack},
        {"the arms over the pack", FIRST_GAME_PART, man, 70, 35, -1},
        {"the pack's own layer", FIRST_GAME_PART, man, 74, 50, pack},
        {"the head", SECOND_GAME_PART, man, 50, 25, -1},
        {"the body over the mantle", FIRST_GAME_PART, man, 50, 80, -1},
        {"the mantle beside the body", FIRST_GAME_PART, man, 40, 80, mantle},
        {"a man's shape-10 layer", FIRST_GAME_PART, man, 57, 57, -1},
        {"where a woman's is not", FIRST_GAME_PART, woman, 57, 57, pack},
        {"a woman's, tested off where it is drawn", SECOND_GAME_PART, woman, 61, 52, -1},
        {"where a man's is not", SECOND_GAME_PART, man, 61, 52, pack},
        {"the amulet's own frame in its box", FIRST_GAME_PART, man, 58, 104, amulet},
        {"nothing", FIRST_GAME_PART, man, 100, 130, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Quarn_Game = c.game;
        Npc_actor a("", c.figure, 3);
        wear(a, {{pack, 9}, {ring, 4}, {amulet, 6}, {boots, 16}});
        if (c.game == FIRST_GAME_PART)
            wear(a, {{mantle, 2}});
        Paperdoll_gump doll(&a, 10, 5, 3);
        Game_object *found = doll.find_object(10 + 26 + c.px, 5 + c.py);
        if (c.found < 0) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->get_shapenum(), c.found);
    }
}

TEST_F(Paperdoll_window, AHitObjectIsHeldByThePointForTheDrag) {
    Quarn_Game = FIRST_GAME_PART;
    Npc_actor a("", man, 3);
    wear(a, {{pack, 9}});
    Paperdoll_gump doll(&a, 0, 0, 3);
    Game_object *found = doll.find_object(26 + 74, 50);
    ASSERT_NE(found, nullptr);
    // Its own 8 x 8 frame, anchored at the bottom right, centred on (74, 50).
    EXPECT_EQ(found->get_gump_x(), 74 + 7 - 4);
    EXPECT_EQ(found->get_gump_y(), 50 + 7 - 4);
}

TEST_F(Paperdoll_window, DropsTakeTheNearestFreeSpot) {
    struct Case {
        const char *what;
        int game;
        std::vector<std::pair<int, int>> worn;
        int mx, my; // from the gump origin
        int shape;
        int spot; // -1: not readied
        bool into_bag;
    };
    const Case cases[] = {
        {"first part: drop point 12 readies spot 2", FIRST_GAME_PART, {}, 59, 19, mantle, 2, false},
        {"first part: drop point 13 too", FIRST_GAME_PART, {}, 94, 20, mantle, 2, false},
        {"second part: drop point 12 is spot 12", SECOND_GAME_PART, {}, 59, 19, scarf, 12, false},
        {"the nearest spot", SECOND_GAME_PART, {}, 55, 62, ring, 4, false},
        {"second part: drop point 16", SECOND_GAME_PART, {}, 73, 53, boots, 16, false},
        {"first part: no drop point past 13", FIRST_GAME_PART, {}, 73, 53, shield, 11, false},
        // Spot 11 is nearest but has no row for a ring: the actor takes it
        // as it takes anything given, into its hands.
        {"a nearest free spot that does not take it",
         SECOND_GAME_PART,
         {{gloves, 4}},
         55,
         62,
         ring,
         3,
         false},
        {"into what is shown under the pointer",
         FIRST_GAME_PART,
         {{bag, 3}},
         26 + 38,
         70,
         ring,
         -1,
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Quarn_Game = c.game;
        Npc_actor a("", man, 3);
        a.set_property(Actor::strength, 100);
        wear(a, c.worn);
        Paperdoll_gump doll(&a, 0, 0, 3);
        Game_object *obj = new Ireg_game_object(c.shape, 0, 0, 0);
        ASSERT_TRUE(doll.add_object(obj, c.mx, c.my, -1, -1));
        EXPECT_EQ(a.spot_of(obj), c.spot);
        EXPECT_EQ(obj->get_owner(), c.into_bag ? a.get_readied(3) : &a);
    }
}

TEST_F(Paperdoll_window, SpotSearchSkipsTakenSpotsAndTheirStandIns) {
    Quarn_Game = FIRST_GAME_PART;
    Npc_actor a("", man, 3);
    wear(a, {{mantle, 2}});
    Paperdoll_gump doll(&a, 10, 20, 3);
    EXPECT_EQ(doll.find_closest_spot(10 + 59, 20 + 19, false), 2);
    // Drop points 12 and 13 stand for the taken spot 2: spot 0 is next.
    EXPECT_EQ(doll.find_closest_spot(10 + 59, 20 + 19, true), 0);
    // Beyond the starting distance nothing is near enough.
    EXPECT_EQ(doll.find_closest_spot(10 + 2000, 20, false), -1);
}

TEST_F(Paperdoll_window, EachGamePartHasItsButtons) {
    // Every button picture of the fixture is a 60 x 40 block from its
    // origin; only a first-part avatar's halo (at 123, 120) covers
    // (150, 125).
    struct Case {
        int game, npc;
        bool button;
    };
    const Case cases[] = {
        {FIRST_GAME_PART, 0, true},
        {FIRST_GAME_PART, 3, false},
        {SECOND_GAME_PART, 0, false},
    };
    for (const Case &c : cases) {
        Quarn_Game = c.game;
        Npc_actor a("", man, c.npc);
        Paperdoll_gump doll(&a, 0, 0, c.npc);
        EXPECT_EQ(doll.on_button(150, 125) != nullptr, c.button) << c.game << " " << c.npc;
        EXPECT_EQ(doll.find_actor_at(-5, 999), &a);
    }
}

TEST_F(Paperdoll_window, TheManagerOpensThePaperdollForItsShapeWhenPaperdollsAreInUse) {
    mark_superchunks_read(w.gwin()->get_map());
    Gump_manager *gm = w.gwin()->get_gump_man();
    // The fixture's first part has no borrowed paperdoll files.
    for (int game : {SECOND_GAME_PART, FIRST_GAME_PART}) {
        Quarn_Game = game;
        Npc_actor a("", man, 3);
        gm->open_gump(&a, 123);
        ASSERT_EQ(gm->get_open_gumps().size(), 1u);
        EXPECT_EQ(dynamic_cast<Paperdoll_gump *>(gm->get_open_gumps()[0]) != nullptr,
                  game == SECOND_GAME_PART)
            << game;
        gm->close_all_gumps(true);
    }
}

} // namespace
