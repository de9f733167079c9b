/*
 * Checks the patches that remove or change objects on the map after it has been loaded. A spec
 * names a tile plus a shape, frame and quality, any of which may be left open; a patch finds its
 * object by that spec and reports whether it changed something. The collection files patches by
 * superchunk and applies one superchunk's patches at a time. The tests place real objects and then
 * look at the objects themselves or count those left on a tile.
 */
#include "objects/mappatch.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/gamewin.h"
#include "map/gamemap.h"
#include "objects/gameobj.h"
#include "objects/iregobj.h"
#include "support/world/world_fixture.h"

namespace {

enum {
    rock = 100,
    tree = 101
};

class Map_patches : public ::testing::Test {
protected:
    void SetUp() override {
        // Objects of the hit-point class keep a quality.
        w.shape(rock).shape_class = 4;
        w.shape(tree).shape_class = 4;
        w.build();
    }
    Game_object *place(int shnum, int x, int y, int frame = 0, int quality = 0) {
        auto *obj = new Ireg_game_object(shnum, frame, 0, 0);
        // Only accepted for shapes whose class has a quality, hence the class set up above.
        obj->set_quality(quality);
        obj->move(x, y, 0);
        return obj;
    }
    // The vector is scratch space; the number found is the answer.
    static int count_at(int x, int y, int shnum) {
        Object_vector vec;
        return Game_object::find_nearby_at(vec, Tile_position(x, y, 0), shnum, 0, 0xb0);
    }
    World_fixture w;
};

TEST_F(Map_patches, RemoveTakesTheFirstOrEveryMatch) {
    for (int i = 0; i < 3; i++)
        place(rock, 40, 50);
    place(tree, 40, 50);
    // The spec's lift is 7 while the rocks lie at 0: lift plays no part in finding the object.
    Map_patch_remove one(Map_patch_spec(Tile_position(40, 50, 7), rock));
    EXPECT_TRUE(one.apply());
    EXPECT_EQ(count_at(40, 50, rock), 2);
    Map_patch_remove all(Map_patch_spec(Tile_position(40, 50, 0), rock), true);
    EXPECT_TRUE(all.apply());
    EXPECT_EQ(count_at(40, 50, rock), 0);
    EXPECT_EQ(count_at(40, 50, tree), 1);
    // With no match left, apply reports false and the tree stays untouched.
    EXPECT_FALSE(all.apply());
}

TEST_F(Map_patches, SpecsSelectByShapeFrameAndQuality) {
    place(rock, 10, 10, 2, 5);
    struct Case {
        Map_patch_spec spec;
        bool found;
    } cases[] = {
        {{Tile_position(10, 10, 0), rock}, true},
        {{Tile_position(10, 10, 0), -1}, true}, // any shape
        {{Tile_position(10, 10, 0), rock, 2, 5}, true},
        {{Tile_position(10, 10, 0), rock, 3}, false},
        {{Tile_position(10, 10, 0), rock, c_any, 4}, false},
        {{Tile_position(11, 10, 0), rock}, false},
    };
    // find only looks and removes nothing, so the one rock with frame 2 and quality 5 serves every
    // case. A frame or quality left out of a spec matches anything.
    for (const Case &c : cases)
        EXPECT_EQ(Map_patch_remove(c.spec).find() != nullptr, c.found);
}

TEST_F(Map_patches, ModifyChangesWhatIsAskedAndMoves) {
    Game_object *obj = place(rock, 20, 20, 1, 3);
    // In the second spec c_any means leave as it is, so only the position changes, here including
    // the lift.
    Map_patch_modify keep(Map_patch_spec(Tile_position(20, 20, 0), rock),
                          Map_patch_spec(Tile_position(30, 31, 2), c_any, c_any, c_any));
    EXPECT_TRUE(keep.apply());
    EXPECT_EQ(obj->get_tile(), Tile_position(30, 31, 2));
    EXPECT_EQ(obj->get_shapenum(), rock);
    EXPECT_EQ(obj->get_framenum(), 1);
    EXPECT_EQ(obj->get_quality(), 3);
    Map_patch_modify change(Map_patch_spec(Tile_position(30, 31, 0), rock),
                            Map_patch_spec(Tile_position(30, 31, 0), tree, 4, 9));
    EXPECT_TRUE(change.apply());
    EXPECT_EQ(obj->get_shapenum(), tree);
    EXPECT_EQ(obj->get_framenum(), 4);
    EXPECT_EQ(obj->get_quality(), 9);
    EXPECT_EQ(count_at(30, 31, tree), 1);
    // The first change turned the rock into a tree, so the same spec no longer matches: a modify
    // patch need not work twice.
    EXPECT_FALSE(change.apply()); // the rock is gone
}

// The index is (y / 256) * 12 + x / 256. For (300, 600) that is 2 * 12 + 1 = 25. For (-5, -300)
// truncation gives -1 * 12 + 0 = -12, where rounding down would give -25.
TEST_F(Map_patches, FiledBySuperchunkTruncatingTowardZero) {
    Map_patch_collection patches;
    patches.add(std::make_unique<Map_patch_remove>(Map_patch_spec(Tile_position(300, 600, 0), 1)));
    patches.add(std::make_unique<Map_patch_remove>(Map_patch_spec(Tile_position(-5, -300, 0), 1)));
    patches.add(std::make_unique<Map_patch_remove>(Map_patch_spec(Tile_position(10, 10, 0), 1)));
    EXPECT_EQ(patches.count(2 * 12 + 1), 1u);
    EXPECT_EQ(patches.count(-12), 1u); // (-300 / 256) * 12 + (-5 / 256)
    EXPECT_EQ(patches.count(0), 1u);
}

// A superchunk's patches run every time it is read, after its objects.
TEST_F(Map_patches, AppliedWhenTheSuperchunkIsRead) {
    Game_map *map = w.gwin()->get_map();
    Map_patch_collection *patches = map->get_map_patches();
    place(rock, 5, 5);
    patches->add(std::make_unique<Map_patch_remove>(Map_patch_spec(Tile_position(5, 5, 0), rock)));
    place(rock, 300, 5);
    // x 300 lies in superchunk 1, so applying superchunk 0 must leave this patch waiting and its
    // rock in place.
    patches->add(
        std::make_unique<Map_patch_remove>(Map_patch_spec(Tile_position(300, 5, 0), rock)));
    patches->apply(0);
    EXPECT_EQ(count_at(5, 5, rock), 0);
    EXPECT_EQ(count_at(300, 5, rock), 1); // superchunk 1 was never read
}

} // namespace
