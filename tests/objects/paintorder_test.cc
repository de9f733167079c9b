/*
 * Checks which of two overlapping objects is painted first, that the data behind that choice stays
 * current, and what painting leaves in the buffer. The first fixture builds a world of shapes with
 * exact pixel sizes, places objects in it and removes them after each test. Comparison tests take
 * objects in pairs, while the dependency test lets four neighbours link to each other. The derived
 * fixture also points the global paint buffer at one of its own, so that single pixels can show
 * which colour table was used.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "map/gamemap.h"
#include "objects/chunks.h"
#include "objects/gameobj.h"
#include "objects/ifixobj.h"
#include "objects/iregobj.h"
#include "objects/terrobj.h"
#include "shapes/shapeid.h"
#include "shapes/shapeman.h"
#include "support/world/world_fixture.h"
#include "video/ibuf8.h"

namespace {

// The sizes are set against a tile 8 pixels wide. Cubes of 40 pixels overlap their neighbours on
// screen even when one is lifted, while tile8 fills exactly one tile, so two of them side by side
// only touch.
enum {
    cube = 400,     // 1 x 1 x 1, 40 x 40 pixels
    occluder = 401, // the same, occluding
    flat = 402,     // 1 x 1 x 0, 40 x 40
    small = 403,    // 1 x 1 x 1, 10 x 10
    large = 404,    // 20 x 20
    narrow = 405,   // 10 x 20
    wide = 406,     // 20 x 10
    flat10 = 407,   // 1 x 1 x 0, 10 x 10
    flat10b = 408,
    tile8 = 409, // 1 x 1 x 1, 8 x 8
    glass = 410, // translucent, in the first translucent colour
    tinted = 411 // the same colour, opaque
};

class Paint_order : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock setting outlives the fixture, so TearDown has to switch it back for later
        // tests.
        Ticks::use_virtual(0);
        def(cube, 1, 40, 40);
        def(occluder, 1, 40, 40).occludes = true;
        def(flat, 0, 40, 40);
        def(small, 1, 10, 10);
        def(large, 1, 20, 20);
        def(narrow, 1, 10, 20);
        def(wide, 1, 20, 10);
        def(flat10, 0, 10, 10);
        def(flat10b, 0, 10, 10);
        def(tile8, 1, 8, 8);
        // Glass and tinted have the same pixels and differ in one flag byte, so a difference in
        // how they paint comes from that flag.
        w.shape(glass).rle = {World_fixture::box(10, 10, 244)};
        w.shape(glass).tfa[2] = World_fixture::tfa2_translucent;
        w.shape(tinted).rle = {World_fixture::box(10, 10, 244)};
        // Shapes have to be described before this call, which makes the world from them.
        w.build();
    }
    void TearDown() override {
        for (Game_object *o : placed) {
            // With true the object leaves the world but is not freed, so the delete below is the
            // one that frees it.
            o->remove_this(true);
            delete o;
        }
        Ticks::use_real();
    }
    // Returns the shape's description so that the caller can still change it, as the occluder line
    // does, before the world is built.
    World_fixture::Shape_def &def(int shnum, int z, int pw, int ph) {
        auto &d = w.shape(shnum);
        d.ztiles = z;
        d.rle = {World_fixture::box(pw, ph)};
        return d;
    }
    // The object is listed for TearDown, so a test that deletes it earlier must also take it off
    // the list.
    Game_object *place(int shape, int x, int y, int lift) {
        auto *obj = new Ireg_game_object(shape, 0, 0, 0);
        obj->move(x, y, lift);
        placed.push_back(obj);
        return obj;
    }

    World_fixture w;
    std::vector<Game_object *> placed;
};

struct Spot {
    int shape, x, y, lift;
};

TEST_F(Paint_order, CompareRenderOrder) {
    struct Case {
        const char *what;
        Spot a, b;
        int expect;
    };
    // A result of -1 means that a is painted before b, 1 after it, and 0 that neither has to wait.
    // In "west but above", lift 6 shifts the first cube 24 pixels up and left, so it covers x 24
    // to 63 and the other 56 to 95: they do overlap, and the 0 comes from the disagreeing axes,
    // not from separate areas.
    const Case cases[] = {
        {"screen areas only touch", {tile8, 10, 10, 0}, {tile8, 11, 10, 0}, 0},
        {"same tile: the smaller first", {small, 10, 10, 0}, {large, 10, 10, 0}, -1},
        {"same tile: the larger last", {large, 10, 10, 0}, {small, 10, 10, 0}, 1},
        {"same tile: neither smaller in both", {narrow, 10, 10, 0}, {wide, 10, 10, 0}, 0},
        {"a flat under a 1-high object", {flat, 10, 10, 0}, {cube, 10, 10, 0}, -1},
        {"a 1-high object over a flat", {cube, 10, 10, 0}, {flat, 10, 10, 0}, 1},
        {"two flats of one size", {flat10, 10, 10, 0}, {flat10b, 10, 10, 0}, 0},
        {"west of the other", {cube, 10, 10, 0}, {cube, 11, 10, 0}, -1},
        {"north of the other", {cube, 10, 10, 0}, {cube, 10, 11, 0}, -1},
        {"east of the other", {cube, 11, 10, 0}, {cube, 10, 10, 0}, 1},
        {"below the other", {cube, 10, 10, 0}, {cube, 10, 10, 3}, -1},
        {"north-west but wholly above", {cube, 10, 10, 3}, {cube, 11, 11, 0}, 0},
        {"north-west and below", {cube, 10, 10, 0}, {cube, 11, 11, 2}, -1},
        // y ranges overlap, x and lift ranges do not, x and lift disagree.
        {"west but above", {cube, 10, 10, 6}, {cube, 11, 10, 0}, 0},
        {"west but above an occluder", {occluder, 10, 10, 6}, {cube, 11, 10, 0}, 1},
        {"east but below an occluder", {cube, 11, 10, 0}, {occluder, 10, 10, 6}, -1},
        {"north but above", {cube, 10, 10, 6}, {cube, 10, 11, 0}, 0},
        {"south-east and just below", {cube, 11, 11, 0}, {cube, 10, 10, 3}, 0},
        {"south-east and far below", {cube, 11, 11, 0}, {cube, 10, 10, 5}, -1},
        // Neither x nor y ranges overlap, and x and y disagree.
        {"north-east: the one further south last", {cube, 11, 10, 0}, {cube, 10, 11, 0}, -1},
        {"south-west: painted after", {cube, 10, 11, 0}, {cube, 11, 10, 0}, 1},
        {"north-east but wholly above", {cube, 11, 10, 3}, {cube, 10, 11, 0}, 0},
        {"across the world's west edge", {cube, 3071, 10, 0}, {cube, 0, 10, 0}, -1},
        {"across the world's north edge", {cube, 10, 0, 0}, {cube, 10, 3071, 0}, 1},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.what);
        Game_object *a = place(t.a.shape, t.a.x, t.a.y, t.a.lift);
        Game_object *b = place(t.b.shape, t.b.x, t.b.y, t.b.lift);
        EXPECT_EQ(a->compare_render_order(a->get_order_record(), b), t.expect);
        // The screen order says the same in its own terms.
        const int screen[3] = {1, -1, 0}; // for -1, 0, 1
        // Here 1 stands for a first, 0 for a last and -1 for no order, so a 0 must not be read as
        // undecided.
        EXPECT_EQ(Game_object::compare_screen_order(a, b), screen[t.expect + 1]);
        for (Game_object *o : {a, b}) {
            o->remove_this(true);
            delete o;
        }
        // The pair is already deleted, and TearDown would delete it again if it stayed listed.
        placed.clear();
    }
}

TEST_F(Paint_order, TheRecordFollowsFrameAndPlace) {
    w.gwin()->set_scroll_corner(100, 100);
    Game_object *a = place(small, 10, 10, 0);
    // Taken with the view at the world's corner, whatever the scroll.
    EXPECT_EQ(a->get_order_record().area, Rectangle(78, 78, 10, 10));
    EXPECT_EQ(a->get_order_record().zs, 1);
    // Two tiles east add 16 pixels and two lifts take 8 off both axes: x goes from 78 to 86 and y
    // from 78 to 70.
    a->move(12, 10, 2);
    EXPECT_EQ(a->get_order_record().area, Rectangle(86, 70, 10, 10));
    EXPECT_EQ(a->get_order_record().tz, 2);
    a->set_shape(large);
    EXPECT_EQ(a->get_order_record().area.w, 20);
}

TEST_F(Paint_order, ClearDependenciesLeavesNoTrace) {
    Game_object *a = place(cube, 10, 10, 0);
    Game_object *b = place(cube, 11, 10, 0);
    Game_object *c = place(cube, 10, 11, 0);
    Game_object *d = place(cube, 11, 11, 0);
    // Without a link to begin with, the checks after clearing would prove nothing.
    ASSERT_FALSE(d->get_paint_before().empty());
    b->clear_dependencies();
    EXPECT_TRUE(b->get_paint_before().empty());
    EXPECT_TRUE(b->get_paint_after().empty());
    for (Game_object *o : {a, c, d}) {
        for (Game_object *x : o->get_paint_before())
            EXPECT_NE(x, b);
        for (Game_object *x : o->get_paint_after())
            EXPECT_NE(x, b);
    }
    // The others still name each other in pairs.
    for (Game_object *o : {a, c, d})
        for (Game_object *x : o->get_paint_after()) {
            // Links are kept at both ends: if x is painted after o, then o must be in x's list of
            // those before it.
            const Object_vector &back = x->get_paint_before();
            EXPECT_NE(std::find(back.begin(), back.end(), o), back.end());
        }
}

class Painting : public Paint_order {
protected:
    void SetUp() override {
        // The base comes first because the colour tables set below belong to the shape manager of
        // the built world.
        Paint_order::SetUp();
        saved = shape_paint_buffer;
        shape_paint_buffer = &buf;
        buf.fill_all(bg);
        // The table turns the background into 99 and the rest into 1, so a 99 proves that the
        // lookup used the pixel underneath and not the shape's own colour.
        for (int i = 0; i < 256; i++)
            w.sman()->get_invis_xform().colors[i] = static_cast<unsigned char>(i == bg ? 99 : 1);
    }
    void TearDown() override {
        // The buffer dies with the fixture, so the global pointer must be put back before then.
        shape_paint_buffer = saved;
        Paint_order::TearDown();
    }
    static constexpr int bg = 50;
    Image_buffer8 buf{320, 200, true};
    Image_buffer8 *saved = nullptr;
};

TEST_F(Painting, InvisibleObjectsGoThroughTheInvisibilityTable) {
    // Tile (2, 2) at lift 0 is drawn with its anchor at pixel (23, 23).
    auto *obj = static_cast<Ireg_game_object *>(place(small, 2, 2, 0));
    obj->paint();
    // The 10 by 10 box ends at its anchor and covers 14 to 23 both ways, so (20, 20) lies inside
    // it and (10, 10) outside.
    EXPECT_EQ(buf.get_pixel8(20, 20), 7);
    buf.fill_all(bg);
    obj->set_flag(invisible_flag);
    obj->paint();
    EXPECT_EQ(buf.get_pixel8(20, 20), 99);
    EXPECT_EQ(buf.get_pixel8(10, 10), bg);
}

TEST_F(Painting, TranslucentObjectsBlendThroughTheirTable) {
    // The first table serves the first translucent colour, which both shapes use. Glass yields the
    // table's entry for the background, 77, while tinted writes its 244 unchanged.
    w.sman()->get_xforms()[0].colors[bg] = 77;
    place(glass, 2, 2, 0)->paint();
    EXPECT_EQ(buf.get_pixel8(20, 20), 77);
    buf.fill_all(bg);
    place(tinted, 2, 2, 0)->paint();
    EXPECT_EQ(buf.get_pixel8(20, 20), 244);
}

TEST_F(Painting, TerrainPaintsItselfWithTheTerrain) {
    auto *ter = new Terrain_game_object(small, 0, 2, 2, 0);
    auto *fixed = new Ifix_game_object(small, 0, 0, 0, 0);
    Game_map *map = w.gwin()->get_map();
    map->get_chunk(0, 0)->add(ter);
    fixed->move(2, 2, 0);
    placed.push_back(ter);
    placed.push_back(fixed);
    // Three kinds of object share one tile, so one pixel tells which of them painted. The terrain
    // object goes last, because its pixel would hide whether the other two had stayed silent.
    place(small, 2, 2, 0)->paint_terrain();
    fixed->paint_terrain();
    EXPECT_EQ(buf.get_pixel8(20, 20), bg);
    ter->paint_terrain();
    EXPECT_EQ(buf.get_pixel8(20, 20), 7);
}

} // namespace
