/*
 * Edits the terrain list of a small generated map and checks what follows from each edit. The
 * fixture writes map files with three terrains to a temporary directory, points the PATCH path key
 * at an empty directory inside it and then loads the map. A terrain edit is observed in two
 * places: the terrain numbers that chunks report, and the j4map and j4chunks bytes that
 * write_static puts in the patch directory. The last tests search the map for a terrain and for
 * used shapes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/game.h"
#include "engine/gamewin.h"
#include "files/atomic_file.h"
#include "files/exceptions.h"
#include "files/utils.h"
#include "map/gamemap.h"
#include "objects/chunks.h"
#include "objects/chunkter.h"
#include "objects/contain.h"
#include "objects/iregobj.h"
#include "support/archive_builder.h"
#include "support/world/world_builder.h"
#include "support/world/world_fixture.h"

namespace {

// The used-shapes test also uses these numbers as bit indexes: shape 301 is bit 5 of byte 37, as
// 37 * 8 = 296.
enum {
    sh_flat = 300,
    sh_box = 301,
    sh_item = 302
};

class Map_editing : public ::testing::Test {
protected:
    void SetUp() override {
        w.shape(sh_flat).flats = {3, 4, 5, 6};
        w.shape(sh_box).shape_class = 6;
        w.shape(sh_item);
        w.build();
        map = w.gwin()->get_map();
        // Terrain 0 is there already, so these two get numbers 1 and 2.
        t1 = builder.add_terrain(sh_flat, 1);
        t2 = builder.add_terrain(sh_flat, 2);
        builder.set_terrain(0, 0, t1);
        builder.set_terrain(5, 7, t2);
        builder.set_terrain(191, 191, t2);
        builder.write(dir.path());
        // The directory must exist before write_static can create files in it.
        make_dir(dir.file("patch"));
        add_path_key("<PATCH>", dir.file("patch"));
        map->init();
    }
    void TearDown() override {
        // A test that stops at a failed assertion may leave a fault armed; it would then hit the
        // file operations of the next test.
        clear_file_faults();
        clear_path_key("<PATCH>");
        clear_path_key("<STATIC>");
        clear_path_key("<GAMEDAT>");
    }
    // Collects the terrain numbers in the order of the given chunks, so one comparison covers an
    // edit's effect on all of them.
    std::vector<int> numbers(std::vector<std::pair<int, int>> chunks) {
        std::vector<int> v;
        for (auto c : chunks)
            v.push_back(map->get_terrain_num(c.first, c.second));
        return v;
    }
    // Three chunks with a terrain set by SetUp, and (1, 1), which was left on terrain 0.
    const std::vector<std::pair<int, int>> probe = {{0, 0}, {5, 7}, {191, 191}, {1, 1}};
    World_fixture w;
    World_builder builder;
    Temp_dir dir;
    Game_map *map = nullptr;
    int t1 = 0, t2 = 0;
};

TEST_F(Map_editing, WriteStaticWritesTheMapAndChangedTerrains) {
    map->write_static();
    Byte_vector j4map = read_bytes_file(dir.file("patch/j4map"));
    // 192 * 192 chunks at two bytes each make 73728 bytes, which is 144 * 512.
    ASSERT_EQ(j4map.size(), 144u * 512);
    EXPECT_EQ(j4map[0], t1);
    EXPECT_FALSE(file_exists(dir.file("patch/j4chunks"))); // nothing modified
    EXPECT_FALSE(map->is_map_changed());
    // Position -1 puts the new terrain before the first, so every existing number goes up by one.
    ASSERT_TRUE(map->insert_terrain(-1, false));
    map->write_static();
    Byte_vector chunks = read_bytes_file(dir.file("patch/j4chunks"));
    EXPECT_EQ(chunks.size(), 4u * 512);
    EXPECT_EQ(chunks[0], 0); // the new empty terrain 0
    EXPECT_EQ(read_bytes_file(dir.file("patch/j4map"))[0], t1 + 1);
}

TEST_F(Map_editing, FailedWritesKeepThePreviousFiles) {
    ASSERT_TRUE(map->insert_terrain(0, true));
    map->write_static();
    Byte_vector chunks = read_bytes_file(dir.file("patch/j4chunks"));
    Byte_vector j4map = read_bytes_file(dir.file("patch/j4map"));
    // Chunks on terrain 0 now have number 1, so a j4map that got through despite the fault would
    // differ from the saved bytes.
    ASSERT_TRUE(map->swap_terrains(0));
    // Each pass breaks a different stage of the write, up to the final rename, and the old files
    // must survive all of them.
    for (File_op op : {File_op::write, File_op::fsync, File_op::close, File_op::rename}) {
        fail_file_op(op, 1);
        EXPECT_THROW(map->write_static(), file_write_exception);
        clear_file_faults();
        EXPECT_EQ(read_bytes_file(dir.file("patch/j4chunks")), chunks);
        EXPECT_EQ(read_bytes_file(dir.file("patch/j4map")), j4map);
    }
}

TEST_F(Map_editing, InsertSwapAndDeleteRenumberTheChunks) {
    ASSERT_TRUE(map->insert_terrain(-1, false));
    EXPECT_EQ(numbers(probe), (std::vector<int>{t1 + 1, t2 + 1, t2 + 1, 1}));
    ASSERT_TRUE(map->insert_terrain(t2 + 1, true)); // after the last: no renumbering
    EXPECT_EQ(map->get_num_terrains(), 5);
    // Terrains 1 and 2 change places: the (0, 0) chunk goes from 2 to 1 and the (1, 1) chunk from
    // 1 to 2.
    ASSERT_TRUE(map->swap_terrains(1));
    EXPECT_EQ(numbers(probe), (std::vector<int>{t1, t2 + 1, t2 + 1, 2}));
    EXPECT_FALSE(map->swap_terrains(4)); // the last one has nothing after it
    EXPECT_FALSE(map->insert_terrain(5, false));
    EXPECT_FALSE(map->delete_terrain(5));
}

// Chunks that used a deleted terrain are given the one before it (or,
// for terrain 0, the one after it), never a freed terrain or -1.
TEST_F(Map_editing, DeletedTerrainLeavesNoChunkUsingIt) {
    // Attaching gives these chunks a terrain pointer as well as a number, and the delete has to
    // correct both.
    map->attach_chunk_terrain(0, 0);
    map->attach_chunk_terrain(1, 1);
    // Kept for comparing addresses only; after the delete it must not be dereferenced.
    Chunk_terrain *ground = map->get_chunk(1, 1)->get_terrain();
    ASSERT_TRUE(map->delete_terrain(0));
    EXPECT_EQ(numbers(probe), (std::vector<int>{t1 - 1, t2 - 1, t2 - 1, 0}));
    EXPECT_NE(map->get_chunk(1, 1)->get_terrain(), ground);
    EXPECT_EQ(map->get_chunk(1, 1)->get_terrain(), map->peek_terrain(0));
    ASSERT_TRUE(map->delete_terrain(1)); // former t2, used by two chunks
    EXPECT_EQ(numbers(probe), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_FALSE(map->delete_terrain(0)); // the last terrain stays
    EXPECT_EQ(map->get_num_terrains(), 1);
}

TEST_F(Map_editing, LocateTerrainSearchesBothWays) {
    // The search starts beyond the given chunk, so -1 lets a forward search begin at the first
    // one. Each hit is the start of the next search.
    int cx = -1, cy = 0;
    ASSERT_TRUE(map->locate_terrain(t2, cx, cy, false));
    EXPECT_EQ(cx, 5);
    EXPECT_EQ(cy, 7);
    ASSERT_TRUE(map->locate_terrain(t2, cx, cy, false));
    EXPECT_EQ(cx, 191);
    EXPECT_FALSE(map->locate_terrain(t2, cx, cy, false));
    EXPECT_EQ(cx, 191); // unchanged
    // For a backward search, -1 means starting from the end of the map.
    cx = -1;
    ASSERT_TRUE(map->locate_terrain(t2, cx, cy, true));
    EXPECT_EQ(cx, 191);
    EXPECT_EQ(cy, 191);
}

TEST_F(Map_editing, FindUsedShapesMarksShapesInTheWorldAndInContainers) {
    mark_superchunks_read(map);
    auto *box = new Container_game_object(sh_box, 0, 0, 0);
    box->move(40, 40, 0);
    box->add(new Ireg_game_object(sh_item, 0, 0, 0), true);
    // One bit per shape, lowest bit first, with room for shapes 0 to 1103.
    unsigned char bits[1100 / 8 + 1];
    testing::internal::CaptureStdout();
    map->find_used_shapes(bits, sizeof(bits));
    std::string out = testing::internal::GetCapturedStdout();
    auto used = [&](int sh) { return (bits[sh / 8] >> (sh % 8)) & 1; };
    EXPECT_TRUE(used(sh_box));
    EXPECT_TRUE(used(sh_item));
    EXPECT_FALSE(used(sh_item + 1));
    EXPECT_NE(out.find("Shape 151 not found in game"), std::string::npos);
    EXPECT_EQ(out.find("Shape " + std::to_string(sh_item) + " not found"), std::string::npos);
}

} // namespace
