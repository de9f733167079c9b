/*
 * Builds objects from shape numbers through the map's two creation functions and checks which
 * class comes back and in what state. The fixture first gives chosen shapes their flags and
 * classes and then builds the world. Creation goes by the shape number, that shape data and the
 * global game part, so a table of cases varies all three for movable objects. Two smaller tests
 * cover fixed objects and an object created with its tile and lift.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/game.h"
#include "engine/gamewin.h"
#include "map/gamemap.h"
#include "objects/animated.h"
#include "objects/contain.h"
#include "objects/egg.h"
#include "objects/field.h"
#include "objects/jawbone.h"
#include "objects/spellbook.h"
#include "shapes/shapeman.h"
#include "support/world/world_fixture.h"

namespace {

enum Kind {
    plain,
    field,
    animated,
    egglike,
    mirror,
    spellbook,
    container,
    jawbone
};

// The first cast that succeeds decides, so a class has to be asked for before any class it derives
// from, or the base would answer for it. A null pointer fails all the casts and counts as plain.
Kind kind_of(Game_object *o) {
    if (dynamic_cast<Field_object *>(o))
        return field;
    if (dynamic_cast<Animated_ireg_object *>(o))
        return animated;
    if (dynamic_cast<Mirror_object *>(o))
        return mirror;
    if (dynamic_cast<Egglike_game_object *>(o))
        return egglike;
    if (dynamic_cast<Spellbook_object *>(o))
        return spellbook;
    if (dynamic_cast<Jawbone_object *>(o))
        return jawbone;
    if (dynamic_cast<Container_game_object *>(o))
        return container;
    return plain;
}

class Creation : public ::testing::Test {
protected:
    void SetUp() override {
        using W = World_fixture;
        for (int s : {561, 895, 900, 902, 756})
            w.shape(s).tfa[1] = W::tfa1_field;
        w.shape(561).tfa[0] = W::tfa0_animated; // the field rules come first
        w.shape(500).tfa[1] = W::tfa1_field;    // not a field shape: falls through
        w.shape(501).tfa[0] = W::tfa0_sound;
        w.shape(502).tfa[0] = W::tfa0_animated;
        w.shape(555).shape_class = 6;
        w.shape(989).shape_class = 6;
        w.shape(721).tfa[0] = W::tfa0_animated;
        w.build();
        map = w.gwin()->get_map();
    }
    // The game part is a global that the table test changes, so it is put back for the tests that
    // follow.
    void TearDown() override { Quarn_Game = FIRST_GAME_PART; }
    World_fixture w;
    Game_map *map = nullptr;
};

TEST_F(Creation, ClassFollowsShape) {
    struct Case {
        int game, shape;
        Kind kind;
        int field_type;
    };
    // Shape 555 appears twice with the same shape class: part 1 makes it a container and part 2 a
    // jawbone. The last number counts only in the field rows and is filler elsewhere.
    const Case cases[] = {
        {1, 561, field, 128},   {1, 895, field, 128},  {1, 900, field, 130},
        {1, 902, field, 129},   {1, 756, field, 131},  {1, 500, plain, 0},
        {1, 501, animated, 0},  {1, 502, animated, 0}, {1, 607, egglike, 0},
        {1, 268, mirror, 0},    {1, 848, mirror, 0},   {1, 761, spellbook, 0},
        {1, 555, container, 0}, {2, 555, jawbone, 0},  {1, 1025, container, 0},
        {1, 1024, animated, 0}, {1, 1036, plain, 0},   {1, 100, plain, 0},
    };
    for (const auto &c : cases) {
        // Shape numbers here stay below 10000, so both parts can be read back from a failure: part
        // 2 with shape 555 shows as 20555.
        SCOPED_TRACE(c.game * 10000 + c.shape);
        Quarn_Game = c.game;
        std::unique_ptr<Ireg_game_object> obj(map->create_ireg_object(c.shape, 3));
        EXPECT_EQ(kind_of(obj.get()), c.kind);
        EXPECT_EQ(obj->get_shapenum(), c.shape);
        EXPECT_EQ(obj->get_framenum(), 3);
        EXPECT_FALSE(obj->in_world());
        EXPECT_EQ(obj->get_raw_quality(), 0);
        if (c.kind == field) {
            EXPECT_EQ(static_cast<Egg_object *>(obj.get())->get_type(), c.field_type);
        }
        if (c.kind == spellbook) {
            EXPECT_EQ(static_cast<Spellbook_object *>(obj.get())->get_bookmark(), 0);
        }
    }
}

TEST_F(Creation, FixedObjectsAreAnimatedOrPlain) {
    // Shape 502 was given the animated flag in the set-up and shape 100 has no flags.
    std::unique_ptr<Ifix_game_object> a(map->create_ifix_object(502, 1));
    std::unique_ptr<Ifix_game_object> b(map->create_ifix_object(100, 1));
    EXPECT_NE(dynamic_cast<Animated_ifix_object *>(a.get()), nullptr);
    EXPECT_EQ(dynamic_cast<Animated_ifix_object *>(b.get()), nullptr);
    EXPECT_EQ(b->get_tile_in_chunk(), 0);
    EXPECT_EQ(b->get_lift(), 0);
}

TEST_F(Creation, PlacedWithTileAndLift) {
    // Tile x, tile y and lift all differ, so swapped arguments would fail the checks.
    std::unique_ptr<Ireg_game_object> obj(
        map->create_ireg_object(w.sman()->get_shapes().get_info(100), 100, 2, 7, 9, 4));
    EXPECT_EQ(obj->get_tx(), 7);
    EXPECT_EQ(obj->get_ty(), 9);
    EXPECT_EQ(obj->get_lift(), 4);
}

} // namespace
