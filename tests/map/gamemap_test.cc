// The game map: map and terrain files, superchunks read as the view and
// searches reach them, far ones released to their raw records and read
// back, and the object files written at a save.
#include "map/gamemap.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <tuple>
#include <vector>

#include "actors/actors.h"
#include "engine/game.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "files/atomic_file.h"
#include "files/exceptions.h"
#include "files/utils.h"
#include "objects/chunks.h"
#include "objects/chunkter.h"
#include "objects/contain.h"
#include "objects/iregobj.h"
#include "support/shape_builder.h"
#include "support/world/world_builder.h"
#include "support/world/world_fixture.h"
#include "usecode/ucsched.h"

namespace {

using Bytes = World_builder::Bytes;
using W = World_builder;

// Shape numbers shared by the tests. What each one is, such as its class, height and frames, is
// set in SetUp.
enum {
    sh_item = 100,
    sh_chest = 800,
    sh_wall = 150,
    sh_rock = 120,
    sh_flat = 10,
    sh_egg = 275,
    sh_body = 400,
    sh_misplaced = 787
};

// A file that cannot be opened gives "", the same as an empty one, so a comparison proves that a
// file exists only if the expected text is not empty.
std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A superchunk's movable-object file as the writer lays it out: each
// chunk's records, then two zero bytes.
Bytes superchunk_stream(const std::vector<std::pair<int, Bytes>> &records) {
    Bytes out;
    // k is the chunk's place in the superchunk, row * 16 + column, so 17 is chunk (1, 1). Records
    // with the same k keep the order in which they were given, which lets a container's contents
    // follow it as separate entries. With no records the stream is 512 zero bytes.
    for (int k = 0; k < 256; k++) {
        for (const auto &r : records)
            if (r.first == k)
                W::append(out, r.second);
        out.push_back(0);
        out.push_back(0);
    }
    return out;
}

class Gamemap : public ::testing::Test {
protected:
    void SetUp() override {
        Ticks::use_virtual(1000);
        // Shapes are declared before build(). Later changes to a declaration would not be part of
        // the world the tests use.
        w.shape(0).flats = {1}; // the ground of terrain 0
        w.shape(sh_item);
        w.shape(sh_chest).shape_class = 6;
        w.shape(sh_egg).shape_class = 7;
        w.shape(sh_body).shape_class = 6;
        // Six frames, so that frame 5, the one the second game part moves, exists.
        w.shape(sh_misplaced).rle.assign(6, World_fixture::box(8, 8));
        w.shape(sh_wall).ztiles = 2;
        w.shape(sh_wall).rle.assign(3, World_fixture::box(8, 8));
        // Two flat frames, 0 and 1. Terrains made of frame 1 are good, while frame 7 serves as the
        // missing picture.
        w.shape(sh_flat).flats = {3, 4};
        w.shape(sh_rock); // a run-length ground tile becomes an object
        w.build();
        map = w.gwin()->get_map();
        // Terrain 0 is there from the start, so this one gets number 1. Despite its name it is
        // made of flat tiles; sh_rock is not in it.
        rocky = builder.add_terrain(sh_flat, 1);
    }
    void TearDown() override {
        // The game part, the editing switch and the path keys are global and would reach into the
        // next test.
        Quarn_Game = FIRST_GAME_PART;
        Game::set_editing(false);
        clear_path_key("<PATCH>");
        clear_path_key("<STATIC>");
        clear_path_key("<GAMEDAT>");
        Ticks::use_real();
    }
    // Puts the builder's world on disk and has the map read it. Changes made to the builder after
    // this call do not reach the map.
    void write_tree() {
        builder.write(dir.path());
        map->init();
    }
    std::string static_file(const std::string &name) const {
        return dir.path() + "/static/" + name;
    }
    std::string gamedat(const std::string &name) const { return dir.path() + "/gamedat/" + name; }
    // Returns only the objects lying directly in the chunk that come from movable-object files.
    // Fixed and terrain objects are filtered out by the cast, and the contents of containers are
    // not visited.
    std::vector<Game_object *> movables(int cx, int cy) {
        std::vector<Game_object *> v;
        Object_iterator next(map->get_chunk(cx, cy)->get_objects());
        while (Game_object *o = next.get_next())
            if (dynamic_cast<Ireg_game_object *>(o))
                v.push_back(o);
        return v;
    }
    // The numbers come out in ascending order, so tests can compare the result with a plain list.
    std::vector<int> read_superchunks() const {
        std::vector<int> v;
        for (int s = 0; s < c_num_superchunks; s++)
            if (map->is_superchunk_read(s))
                v.push_back(s);
        return v;
    }
    World_fixture w;
    World_builder builder;
    Temp_dir dir;
    Game_map *map = nullptr;
    int rocky = 0;
};

TEST(Superchunk_names, TwoLowercaseHexDigits) {
    // The number is written in base 16 and padded to two digits: 131 is 8 * 16 + 3, so "83". 143
    // is the last superchunk of a 12 x 12 world.
    const std::pair<int, const char *> cases[] = {
        {0, "j4ireg00"},  {9, "j4ireg09"},   {10, "j4ireg0a"}, {15, "j4ireg0f"},
        {16, "j4ireg10"}, {131, "j4ireg83"}, {143, "j4ireg8f"}};
    for (const auto &c : cases) {
        EXPECT_EQ(superchunk_file_name("j4ireg", c.first), c.second);
        // The second overload writes into the caller's buffer; the names take 8 characters and the
        // closing zero.
        char buf[16];
        EXPECT_STREQ(superchunk_file_name("j4ireg", c.first, buf), c.second);
    }
}

TEST_F(Gamemap, InitReadsTheTerrainCountAndTheMap) {
    builder.set_terrain(17, 33, rocky);
    builder.write(dir.path());
    // A partial record at the end of the terrain file is ignored.
    write_file(static_file("j4chunks"),
               read_file(static_file("j4chunks")) + std::string(100, '\1'));
    map->init();
    // A terrain takes 512 bytes, so 2 * 512 + 100 bytes count as two terrains.
    EXPECT_EQ(map->get_num_terrains(), 2);
    EXPECT_EQ(map->get_terrain_num(17, 33), rocky);
    EXPECT_EQ(map->get_terrain_num(16, 33), 0);
    // Loading a map does not count as changing it.
    EXPECT_FALSE(map->is_map_changed());
}

// Terrain numbers are the map file's unsigned 16 bits, checked once: a
// number past 32767 that names a terrain reads like any other.
TEST_F(Gamemap, TerrainNumbersAboveThe16BitSignedRangeAreTerrainsLikeAnyOther) {
    // Taken as a signed 16-bit number, 40000 would be -25536 and be refused as negative.
    const int high = 40000;
    builder.set_terrain(1, 0, high);
    builder.write(dir.path());
    // A sparse terrain file of high + 1 records; the last ones read as zeros.
    ASSERT_EQ(truncate(static_file("j4chunks").c_str(), (high + 1) * 512), 0);
    map->init();
    EXPECT_EQ(map->get_terrain_num(1, 0), high);
    map->read_superchunk(0);
    // The chunk uses the very terrain object the map holds under that number, not a copy of it.
    EXPECT_EQ(map->get_chunk(1, 0)->get_terrain(), map->peek_terrain(high));
    // One past the last is refused where a chunk asks for it.
    map->set_terrain_num(2, 0, high + 1);
    // The number itself was accepted by set_terrain_num; it is checked when the chunk is to get
    // its terrain.
    EXPECT_THROW(map->attach_chunk_terrain(2, 0), quarn_exception);
    EXPECT_THROW(map->read_terrain(high + 1), quarn_exception);
    EXPECT_THROW(map->read_terrain(-1), quarn_exception);
}

// Chunk coordinates outside the world are refused in every build; an
// object off the map has no chunk.
TEST_F(Gamemap, ChunksOutsideTheWorldAreRefused) {
    write_tree();
    // The world is 192 chunks wide and high, so 0 to 191 are good in both directions. The pairs
    // step over each limit by one and then go far past both.
    const std::pair<int, int> outside[] = {{-1, 0}, {0, -1}, {192, 0}, {0, 192}, {255, 255}};
    for (const auto &c : outside) {
        SCOPED_TRACE(testing::Message() << c.first << ", " << c.second);
        EXPECT_THROW(map->get_chunk(c.first, c.second), quarn_exception);
        // The same coordinates give null here, so a caller can ask without handling an exception.
        EXPECT_EQ(map->peek_chunk(c.first, c.second), nullptr);
    }
    // This call wraps instead: column 192 becomes 0 and row -1 becomes 191.
    EXPECT_EQ(map->get_chunk_safely(192, -1), map->get_chunk(0, 191));
    Ireg_game_object off_map(sh_item, 0, 0, 0);
    EXPECT_FALSE(off_map.in_world());
    EXPECT_EQ(off_map.get_chunk(), nullptr);
}

TEST_F(Gamemap, DamagedMapFilesAreDataErrors) {
    struct Case {
        const char *name;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*damage)(World_builder &);
        bool editing;
        int expect; // 0 no error, 1 read error, 2 other engine error, 3 open error
    };
    const Case cases[] = {
        {"short map file", [](World_builder &b) { b.truncate_map(1000); }, false, 1},
        {"terrain past the last", [](World_builder &b) { b.set_terrain(191, 191, 7); }, false, 2},
        {"negative-looking terrain", [](World_builder &b) { b.set_terrain(0, 0, 0xffff); }, false,
         2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh builder for each case keeps one damage from adding to the next.
        World_builder b;
        c.damage(b);
        b.write(dir.path());
        Game::set_editing(c.editing);
        // The short file must give the read error itself; for bad terrain numbers, any engine
        // exception will do.
        if (c.expect == 1)
            EXPECT_THROW(map->init(), file_read_exception);
        else
            EXPECT_THROW(map->init(), quarn_exception);
    }
}

TEST_F(Gamemap, MissingFilesStopTheGameExceptWhileEditing) {
    builder.set_terrain(5, 5, rocky);
    builder.write(dir.path());
    std::remove(static_file("j4map").c_str());
    EXPECT_THROW(map->init(), file_open_exception);
    // While editing, a missing map file means that terrain 0 lies everywhere, so the terrain set
    // at (5, 5) above is gone.
    Game::set_editing(true);
    map->init();
    EXPECT_EQ(map->get_terrain_num(5, 5), 0);

    // No terrain file either: the editor gets one empty terrain in <PATCH>.
    std::remove(static_file("j4chunks").c_str());
    std::string patch = dir.path() + "/patch";
    // The directory must exist before init, which writes the new terrain file into it.
    mkdir(patch.c_str(), 0755);
    add_path_key("<PATCH>", patch);
    map->init();
    EXPECT_EQ(map->get_num_terrains(), 1);
    // One record of 512 zero bytes makes one terrain.
    EXPECT_EQ(read_file(patch + "/j4chunks"), std::string(512, '\0'));
    // Without map editing the missing fixed-object file reaches the caller.
    std::remove(static_file("j4ifix00").c_str());
    // Editing is still on here, so the superchunk is read although its fixed-object file is gone.
    map->read_superchunk(0);
    Game::set_editing(false);
    EXPECT_THROW(map->get_ifix_objects(0), file_open_exception);
}

TEST_F(Gamemap, PatchFilesComeBeforeStaticOnes) {
    // The patch versions differ from the static ones in a way each reader
    // shows: a third terrain, chunk (3, 3) on terrain 1, a wall in (2, 2).
    World_builder other;
    // With these two the other tree has three terrains, while the static tree has two.
    other.add_terrain(sh_flat, 1);
    other.add_terrain(sh_flat, 0);
    other.set_terrain(3, 3, 1);
    other.add_fixed(2, 2, 5, 5, 0, sh_wall, 1);
    Temp_dir other_dir;
    other.write(other_dir.path());
    builder.write(dir.path()); // the keys name this tree
    std::string patch = dir.path() + "/patch";
    mkdir(patch.c_str(), 0755);
    add_path_key("<PATCH>", patch);
    // Tells whether the patched fixed-object file was the one read, as only the other tree has a
    // wall in this chunk.
    auto wall_in_2_2 = [this]() {
        Object_iterator next(map->get_chunk(2, 2)->get_objects());
        while (Game_object *o = next.get_next())
            if (o->get_shapenum() == sh_wall)
                return true;
        return false;
    };
    struct Case {
        const char *file;
        std::function<bool()> patched;
    };
    // Each check must be false with the static files alone and true once the named patch file is
    // there. The patched map may be read with the static terrain file, as terrain 1 exists in both
    // trees.
    const Case cases[] = {
        {"j4chunks", [this]() { return map->get_num_terrains() == 3; }},
        {"j4map", [this]() { return map->get_terrain_num(3, 3) == 1; }},
        {"j4ifix00",
         [&]() {
             map->read_superchunk(0);
             return wall_in_2_2();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        // Patch files of earlier cases are removed, so that a single file makes the difference.
        for (const Case &d : cases)
            std::remove((patch + "/" + d.file).c_str());
        // Without clear() what the last turn had read would still be in the map and could pass for
        // the new result.
        map->clear();
        map->init();
        EXPECT_FALSE(c.patched());
        write_file(patch + "/" + c.file, read_file(other_dir.path() + "/static/" + c.file));
        map->clear();
        map->init();
        EXPECT_TRUE(c.patched());
    }
}

TEST_F(Gamemap, TheViewReadsTheSuperchunksItTouches) {
    write_tree();
    struct Case {
        // A superchunk is 256 tiles wide. Across, the view reaches 40 + 8 tiles from the corner:
        // 207 ends at 255 and stays in superchunk 0, 208 ends at 256 and needs 1. Down it is 25 +
        // 8, so 223 is the first to need 12, one row below. At 256 the tile before the edge still
        // lies in the previous superchunk; at 257 it no longer does. A corner at tile 0 does not
        // reach back round the edge.
        int tx, ty;
        std::vector<int> read;
    };
    // The window is 320 x 200: 40 x 25 tiles, plus the border.
    const Case cases[] = {
        {0, 0, {0}},
        {250, 0, {0, 1}},
        {0, 230, {0, 12}},
        // Eight tiles beyond the right and bottom edges, one before the
        // left and top ones.
        {207, 0, {0}},
        {208, 0, {0, 1}},
        {0, 222, {0}},
        {0, 223, {0, 12}},
        {256, 256, {0, 1, 12, 13}},
        {257, 257, {13}},
        {3062, 3062, {0, 11, 132, 143}}, // wraps round the world's edge
        {3062, 0, {0, 11}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.tx << ", " << c.ty);
        // Superchunks read for the last case would stay marked, so each case starts from an empty
        // map.
        map->clear();
        map->init();
        w.gwin()->set_scroll_corner(c.tx, c.ty);
        map->read_superchunks_in_view();
        EXPECT_EQ(read_superchunks(), c.read);
    }
}

// A terrain whose flats name frames that do not exist is reported once, by
// terrain and tile, and the chunk still gets it.
TEST_F(Gamemap, TerrainsNamingMissingPicturesAreReportedOnce) {
    const int damaged = builder.add_terrain(sh_flat, 7); // sh_flat has two frames
    // Two chunks share the terrain, so a report made for each chunk instead of each terrain would
    // appear twice.
    builder.set_terrain(32, 0, damaged);
    builder.set_terrain(33, 0, damaged);
    write_tree();
    testing::internal::CaptureStderr();
    // Chunks 32 to 47 across belong to superchunk 2, so this reads both chunks that use the
    // terrain.
    map->read_superchunk(2);
    const std::string err = testing::internal::GetCapturedStderr();
    // All 256 tiles of the terrain are bad. The first is named and the other 255 are only counted,
    // which keeps it to one line.
    const std::string told = "Terrain " + std::to_string(damaged) + " of " +
                             static_file("j4chunks") + " is damaged: tile (0, 0) names shape " +
                             std::to_string(sh_flat) +
                             " frame 7, which has no picture (and 255 more tiles)\n";
    const size_t at = err.find(told);
    EXPECT_NE(at, std::string::npos) << err;
    EXPECT_EQ(err.find(told, at + 1), std::string::npos); // once
    EXPECT_NE(map->get_chunk(33, 0)->get_terrain(), nullptr);
}

TEST_F(Gamemap, ReadingASuperchunkPlacesTerrainFixedAndMovableObjects) {
    builder.set_terrain(32, 0, rocky);
    builder.add_fixed(33, 1, 4, 5, 1, sh_wall, 0);
    // The two files count differently: movable records are filed under the place in the
    // superchunk, here (1, 1), and fixed objects under world chunks. Both mean chunk (33, 1),
    // since superchunk 2 starts at column 32.
    builder.set_ireg(2, superchunk_stream({{1 * 16 + 1, W::plain(1, 1, 2, 3, sh_item, 0, 0, 9)}}));
    write_tree();
    map->read_superchunk(2);
    EXPECT_TRUE(map->is_superchunk_read(2));
    EXPECT_NE(map->get_chunk(32, 0)->get_terrain(), nullptr);
    auto items = movables(33, 1);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->get_raw_quality(), 9);
    bool wall = false;
    Object_iterator next(map->get_chunk(33, 1)->get_objects());
    // Tile and lift are compared too, so a wall put in the wrong place would not pass.
    while (Game_object *o = next.get_next())
        wall = wall || (o->get_shapenum() == sh_wall && o->get_tx() == 4 && o->get_lift() == 1);
    EXPECT_TRUE(wall);
}

TEST_F(Gamemap, FarSuperchunksAreReleasedAndReadBackFromTheirRecords) {
    // A loose item in chunk (0, 0) and a chest in (1, 1) with one item inside. The single byte 1
    // ends the chest's contents. The stream has the writer's own form, so the kept records can be
    // compared with it byte for byte.
    Bytes file =
        superchunk_stream({{0, W::plain(0, 0, 1, 1, sh_item, 0, 0, 5)},
                           {17, W::container(1, 1, 2, 2, sh_chest, 0, 0, sh_item, 0, 0, 0, 8)},
                           {17, W::plain(15, 15, 0, 0, sh_item, 0, 0, 6)},
                           {17, Bytes{1}}});
    builder.set_ireg(2, file);
    // The same content two rows down, so that distance is tried both across (2) and down (24).
    builder.set_ireg(24, file);
    builder.set_terrain(32, 0, rocky);
    builder.add_fixed(32, 0, 0, 0, 0, sh_wall, 0);
    write_tree();
    for (int s : {0, 1, 2, 11, 12, 13, 24, 132, 143})
        map->read_superchunk(s);
    map->set_fixed_changed(13, true); // edited fixed objects are never released
    map->set_map_changed(true);
    // Nearness wraps round the world: seen from superchunk (0, 0), column 11 and row 11 are
    // neighbours, while column 2 and row 2 are far.
    map->cache_out_far_superchunks(0, 0);
    // Kept: columns 11, 0, 1 and rows 11, 0, 1.
    EXPECT_EQ(read_superchunks(), (std::vector<int>{0, 1, 11, 12, 13, 132, 143}));
    // Releasing superchunks does not clear the mark that the map has unsaved changes.
    EXPECT_TRUE(map->is_map_changed());
    ASSERT_EQ(map->get_kept_ireg_size(2), static_cast<int>(file.size()));
    EXPECT_EQ(Bytes(map->get_kept_ireg_data(2), map->get_kept_ireg_data(2) + file.size()), file);
    EXPECT_TRUE(movables(32, 0).empty());
    EXPECT_TRUE(map->get_chunk(32, 0)->get_objects().is_empty()); // fixed and terrain too
    // The terrain is detached as well, so a released chunk has to be read again before it can be
    // shown.
    EXPECT_EQ(map->get_chunk(32, 0)->get_terrain(), nullptr);
    // The release must not count as an edit of the fixed objects.
    EXPECT_FALSE(map->is_fixed_changed(2));

    // Read again: from the kept records, which are used up.
    std::remove(gamedat("j4ireg02").c_str());
    // With the file deleted, the objects can only come from the kept records.
    map->read_superchunk(2);
    // -1 means that nothing is kept, which is different from a kept block of some length.
    EXPECT_EQ(map->get_kept_ireg_size(2), -1);
    EXPECT_EQ(map->get_kept_ireg_data(2), nullptr);
    ASSERT_EQ(movables(32, 0).size(), 1u);
    auto chests = movables(33, 1);
    ASSERT_EQ(chests.size(), 1u);
    ASSERT_NE(chests[0]->as_container(), nullptr);
    // The chest's contents made the round trip with it.
    EXPECT_FALSE(chests[0]->as_container()->get_objects().is_empty());

    // Changed and released again: the new block holds the change.
    movables(32, 0)[0]->set_raw_quality(77);
    map->cache_out_superchunk(2);
    ASSERT_GT(map->get_kept_ireg_size(2), 0);
    // The item is the first record of the block, and its quality is the byte at index 6.
    EXPECT_EQ(map->get_kept_ireg_data(2)[6], 77);
    map->read_superchunk(2);
    EXPECT_EQ(movables(32, 0)[0]->get_raw_quality(), 77);
}

// An object whose size query says less than its writer writes.
struct Understated : Ireg_game_object {
    using Ireg_game_object::Ireg_game_object;
    int get_ireg_size() override { return 0; }
};

TEST_F(Gamemap, ReleaseKeepsEveryByteWrittenWhateverTheSizesSaid) {
    write_tree();
    map->read_superchunk(0);
    // Made on the heap, because the map takes the object in and deletes it when the superchunk is
    // released.
    auto *obj = new Understated(sh_item, 0, 0, 0);
    obj->move(3, 3, 0);
    // Taken before the release, after which obj no longer exists.
    Bytes record = W::record_of(obj);
    testing::internal::CaptureStderr();
    map->cache_out_superchunk(0);
    // The difference between the announced and the written size is reported, but no record is cut
    // short.
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    // Two closing bytes for each of 256 chunks make 512, and the record comes on top.
    ASSERT_EQ(map->get_kept_ireg_size(0), static_cast<int>(512 + record.size()));
    // The object is in chunk (0, 0), so its record opens the block.
    EXPECT_EQ(Bytes(map->get_kept_ireg_data(0), map->get_kept_ireg_data(0) + record.size()),
              record);
    map->read_superchunk(0);
    EXPECT_EQ(movables(0, 0).size(), 1u);
}

TEST_F(Gamemap, ReleasedBodiesLeaveTheBodyList) {
    // A body in the world, and one in a chest in a chest (its own contents
    // too): both are deleted with the superchunk.
    Bytes nested = W::container(1, 0, 2, 2, sh_chest, 0, 0, 1, 0, 0, 0, 0);
    W::append(nested, W::container(1, 0, 2, 2, sh_chest, 0, 0, 1, 0, 0, 0, 0));
    W::append(nested, W::container(1, 0, 2, 2, sh_body, 0, 0, 1, 1, 128 + 9, 0, 0));
    W::append(nested, W::plain(1, 0, 2, 2, sh_item, 0, 0, 1));
    // One closing byte each for the body, the inner chest and the outer chest.
    W::append(nested, {1, 1, 1});
    // 128 + 5 in a record stands for the body of NPC 5. That body lies open in the first chunk and
    // that of NPC 9 is inside the chests in the second.
    builder.set_ireg(
        2, superchunk_stream(
               {{0, W::container(0, 0, 1, 1, sh_body, 0, 0, 0, 1, 128 + 5, 0, 0)}, {1, nested}}));
    write_tree();
    map->read_superchunk(2);
    // Both must be listed before the release, or finding them gone afterwards would prove nothing.
    for (int npc : {5, 9})
        ASSERT_NE(w.gwin()->get_body(npc), nullptr) << npc;
    map->cache_out_superchunk(2);
    for (int npc : {5, 9})
        EXPECT_EQ(w.gwin()->get_body(npc), nullptr) << npc; // filed for deletion, not listed
    map->read_superchunk(2);
    for (int npc : {5, 9}) {
        Dead_body *body = w.gwin()->get_body(npc);
        ASSERT_NE(body, nullptr) << npc;
        EXPECT_EQ(body->get_body_npc_num(), npc);
    }
    // Read back, body 5 is again in no container and body 9 is again inside its chest, whose chunk
    // column is 2 * 16 + 1 = 33.
    EXPECT_EQ(w.gwin()->get_body(5)->get_owner(), nullptr);
    Game_object *outer = w.gwin()->get_body(9)->get_outermost();
    EXPECT_EQ(outer->get_shapenum(), sh_chest);
    EXPECT_EQ(outer->get_cx(), 2 * 16 + 1);
}

TEST_F(Gamemap, SecondPartMovesItsMisplacedObject) {
    // Superchunk 131 is column 11, row 10, so place (7, 10) is chunk (183, 170). Tile (8, 6) in it
    // is 183 * 16 + 8 = 2936 and 170 * 16 + 6 = 2726. The second record differs only in its frame.
    Bytes file = superchunk_stream({{10 * 16 + 7, W::plain(7, 10, 8, 6, sh_misplaced, 5, 0, 0)},
                                    {10 * 16 + 7, W::plain(7, 10, 8, 6, sh_misplaced, 4, 0, 0)}});
    builder.set_ireg(131, file);
    write_tree();
    for (int game : {FIRST_GAME_PART, SECOND_GAME_PART}) {
        SCOPED_TRACE(game);
        Quarn_Game = game;
        // The same file is read for both parts, so any difference in place comes from the game
        // part.
        map->clear();
        map->init();
        map->read_superchunk(131);
        std::vector<Tile_position> at;
        // The next chunk is searched too, so an object that crossed the border would still be
        // found and show its position.
        for (int cx : {183, 184})
            for (Game_object *o : movables(cx, 170))
                if (o->get_framenum() == 5)
                    at.push_back(o->get_tile());
        ASSERT_EQ(at.size(), 1u);
        EXPECT_EQ(at[0], game == SECOND_GAME_PART ? Tile_position(2937, 2727, 2)
                                                  : Tile_position(2936, 2726, 0));
    }
}

TEST_F(Gamemap, ReleaseWaitsWhileAnObjectHasAScript) {
    builder.set_ireg(2, superchunk_stream({{0, W::plain(0, 0, 1, 1, sh_item, 0, 0, 5)}}));
    write_tree();
    map->read_superchunk(2);
    Game_object *item = movables(32, 0)[0];
    // A pending script holds a pointer to its item, so the item must not be deleted under it.
    auto *scr = new Usecode_script(item);
    scr->start(500);
    map->cache_out_superchunk(2);
    // The whole superchunk stays, not just the object with the script, and no records are kept for
    // it.
    EXPECT_TRUE(map->is_superchunk_read(2));
    EXPECT_EQ(map->get_kept_ireg_size(2), -1);
    EXPECT_EQ(movables(32, 0).size(), 1u);
    // Once the script has ended it goes.
    Ticks::advance(600);
    // The clock starts at 1000, so the script is due at 1500. Advancing to 1600 does nothing by
    // itself; the queue has to be run.
    w.gwin()->get_tqueue()->activate(Ticks::now());
    map->cache_out_superchunk(2);
    EXPECT_FALSE(map->is_superchunk_read(2));
}

TEST_F(Gamemap, SavingWritesReadAndKeptSuperchunksOnly) {
    Bytes two = superchunk_stream({{0, W::plain(0, 0, 1, 1, sh_item, 0, 0, 5)}});
    // Without the closing bytes, reading and writing this would change it. The file can only stay
    // the same if it is left alone.
    Bytes five = {10, 0, 0, sh_item, 0, 0, 0, 0, 0, 0, 0}; // not in the writer's form
    builder.set_ireg(2, two);
    builder.set_ireg(5, five);
    write_tree();
    map->read_superchunk(0);
    map->read_superchunk(2);
    map->cache_out_superchunk(2);
    // With the file gone, the save has to write it again from the kept records.
    std::remove(gamedat("j4ireg02").c_str());
    auto *item = new Ireg_game_object(sh_item, 0, 0, 0);
    // Tile (20, 20) is tile (4, 4) of chunk (1, 1), hence place 17 in the expected stream.
    item->move(20, 20, 0);
    // Superchunks never read have nothing to release.
    map->cache_out_superchunk(1);
    map->cache_out_superchunk(5);
    // Three kinds are covered: 0 is in memory, 2 exists only as kept records, and 1 and 5 were not
    // read.
    map->write_ireg();
    EXPECT_EQ(read_file(gamedat("j4ireg02")), std::string(two.begin(), two.end()));
    EXPECT_EQ(read_file(gamedat("j4ireg05")), std::string(five.begin(), five.end()));
    Bytes zero = superchunk_stream({{17, W::plain(1, 1, 4, 4, sh_item, 0, 0, 0)}});
    // The new object takes the caller's default flags: none here.
    EXPECT_EQ(read_file(gamedat("j4ireg00")), std::string(zero.begin(), zero.end()));
    struct stat st;
    EXPECT_NE(stat(gamedat("j4ireg01").c_str(), &st), 0); // never read: no file made
}

TEST_F(Gamemap, AFailedWriteLeavesThePreviousFile) {
    Bytes old = superchunk_stream({{0, W::plain(0, 0, 1, 1, sh_item, 0, 0, 5)}});
    builder.set_ireg(0, old);
    write_tree();
    map->read_superchunk(0);
    // The first write after this call fails, and only that one: the second save below succeeds.
    fail_file_op(File_op::write, 1);
    // A changed quality makes the new file differ from the old one, so the two can be told apart.
    movables(0, 0)[0]->set_raw_quality(1);
    // Caught by hand because the message is checked as well as the type.
    try {
        map->write_ireg_objects(0);
        ADD_FAILURE() << "no exception";
    } catch (const file_write_exception &e) {
        EXPECT_EQ(e.what(), "Error writing to file " + resolve_path_key("<GAMEDAT>/j4ireg00"));
    }
    // The old file is whole, so the new data must not have been written over it in place.
    EXPECT_EQ(read_file(gamedat("j4ireg00")), std::string(old.begin(), old.end()));
    map->write_ireg_objects(0);
    EXPECT_NE(read_file(gamedat("j4ireg00")), std::string(old.begin(), old.end()));
}

TEST_F(Gamemap, DamagedFixedObjectFilesChangeNothing) {
    write_tree();
    std::string good = read_file(static_file("j4ifix00"));
    struct Case {
        const char *name;
        std::string bytes;
    };
    // The table starts at byte 128 with 8 bytes for a chunk, a 4-byte offset and then a 4-byte
    // length, lowest byte first. Chunk 0 gets offset 1 and length 0xffff, 65535 bytes.
    std::string past = good;
    past[128] = 1;                       // slot 0: offset 1 ...
    past[132] = static_cast<char>(0xff); // ... and a length past the end
    past[133] = static_cast<char>(0xff);
    // The table ends at 128 + 256 * 8 = 2176, so a file of 200 bytes breaks off inside it.
    const Case cases[] = {{"header only", good.substr(0, 200)}, {"entry past the end", past}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        write_file(static_file("j4ifix00"), c.bytes);
        EXPECT_THROW(map->get_ifix_objects(0), file_read_exception);
        // The file is checked before objects are placed, or the chunk would hold part of them.
        EXPECT_TRUE(map->get_chunk(0, 0)->get_objects().is_empty());
    }
}

// Uses every body and every script that is still registered, so that a
// dangling one shows under the sanitizer.
int use_registered(Game_window *gwin) {
    // Counts the bodies filed under their own number and the scripts with an item. Reading their
    // fields is the real purpose, since a pointer to a deleted object fails there.
    int used = 0;
    for (int n = 0; n < gwin->get_num_bodies(); n++)
        if (Dead_body *body = gwin->get_body(n))
            used += body->get_shapenum() >= 0 && body->get_body_npc_num() == n;
    Usecode_script::for_each([&used](Usecode_script *scr) {
        Game_object *obj = scr->get_item();
        used += obj && obj->get_shapenum() >= 0;
    });
    return used;
}

TEST_F(Gamemap, AMovableFileThatFailsPartWayPlacesAndRegistersNothing) {
    const Bytes script = {255, 1, 12, 0, 0, 0, 3, 0, 2, 0, 1, 0, 0xe8, 0x03, 0, 0};
    // A body and a scripted object read inside a chest, then a content list
    // nested past any limit.
    Bytes deep;
    // Chests nested 200 deep without closing bytes; reading them has to end in an exception.
    for (int i = 0; i < 200; i++)
        W::append(deep, W::container(15, 15, 0, 0, sh_chest, 0, 0, sh_chest, 0, 0, 0, 0));
    // The damage comes last. By then items, two bodies and two scripts have been made, and all
    // have to be undone. With a single byte 1 as the tail the chest is closed and the same stream
    // is good.
    auto stream = [&](const Bytes &tail) {
        return superchunk_stream(
            {{0, W::plain(0, 0, 1, 1, sh_item, 0, 0, 5)},
             {0, script},
             {0, W::container(0, 0, 2, 2, sh_body, 0, 0, 0, 1, 128 + 5, 0, 0)},
             {17, W::container(1, 1, 2, 2, sh_chest, 0, 0, sh_item, 0, 0, 0, 8)},
             {17, W::container(15, 15, 0, 0, sh_body, 0, 0, 0, 1, 128 + 6, 0, 0)},
             {17, W::plain(15, 15, 0, 0, sh_item, 0, 0, 6)},
             {17, script},
             {17, tail}});
    };
    Bytes damaged = stream(deep);
    // The terrain and the wall show whether the other two sources of objects are held back as well
    // when the movable file fails.
    builder.set_terrain(0, 0, builder.add_terrain(sh_rock, 0));
    builder.add_fixed(0, 0, 3, 3, 0, sh_wall, 0);
    builder.set_ireg(0, damaged);
    write_tree();
    // A retry fails the same way and still leaves nothing behind.
    for (int attempt = 0; attempt < 2; attempt++) {
        SCOPED_TRACE(attempt);
        EXPECT_THROW(map->read_superchunk(0), quarn_exception);
        EXPECT_EQ(use_registered(w.gwin()), 0);
        EXPECT_EQ(Usecode_script::get_count(), 0);
        // Not marked as read, so the next call tries again instead of taking the empty chunks for
        // the real ones.
        EXPECT_FALSE(map->is_superchunk_read(0));
        for (auto c : {std::make_pair(0, 0), std::make_pair(1, 1)}) {
            EXPECT_TRUE(map->get_chunk(c.first, c.second)->get_objects().is_empty());
            EXPECT_EQ(map->get_chunk(c.first, c.second)->get_terrain(), nullptr);
        }
    }
    // Repaired, the superchunk is read once, with nothing twice.
    Bytes repaired = stream(Bytes{1});
    write_file(gamedat("j4ireg00"), std::string(repaired.begin(), repaired.end()));
    map->read_superchunk(0);
    // Bodies 5 and 6 and two scripts. Anything left over from the failed attempts would raise the
    // count or dangle.
    EXPECT_EQ(use_registered(w.gwin()), 4);
    size_t walls = 0, rocks = 0;
    Object_iterator next(map->get_chunk(0, 0)->get_objects());
    while (Game_object *o = next.get_next()) {
        walls += o->get_shapenum() == sh_wall;
        rocks += o->get_shapenum() == sh_rock;
    }
    EXPECT_EQ(walls, 1u);
    // Each of the 16 x 16 tiles of the terrain becomes one object; a terrain attached twice would
    // give 512.
    EXPECT_EQ(rocks, 256u);
    // The item and the open body; what lies in the chest is not counted in the other chunk.
    EXPECT_EQ(movables(0, 0).size(), 2u);
    EXPECT_EQ(movables(1, 1).size(), 1u);
}

TEST_F(Gamemap, LocateShapeWalksChunksAndContainers) {
    builder.set_ireg(
        0, superchunk_stream({{0, W::plain(0, 0, 1, 1, sh_item, 0, 0, 1)},
                              {0, W::container(0, 0, 2, 2, sh_chest, 0, 0, sh_item, 0, 0, 0, 0)},
                              {0, W::plain(15, 15, 0, 0, sh_item, 0, 0, 2)},
                              {0, Bytes{1}},
                              {5, W::plain(5, 0, 3, 3, sh_item, 0, 0, 3)}}));
    write_tree();
    std::vector<int> found;
    Game_object *obj = nullptr;
    // The last object found is passed back in and the search goes on behind it; null starts from
    // the beginning.
    while ((obj = map->locate_shape(sh_item, false, obj)) != nullptr) {
        found.push_back(obj->get_raw_quality());
        // Stops the loop if the search should return to an object it has already given.
        ASSERT_LT(found.size(), 10u);
    }
    // Both in chunk (0, 0), the chest's content included, before the one
    // in chunk (5, 0); then nothing.
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found.back(), 3);
    std::vector<int> first_two(found.begin(), found.begin() + 2);
    // The order within a chunk is left open, so the first two are sorted before they are compared.
    std::sort(first_two.begin(), first_two.end());
    EXPECT_EQ(first_two, (std::vector<int>{1, 2}));
    // The search read every superchunk on its way.
    EXPECT_EQ(read_superchunks().size(), 144u);
    // Backwards it meets the one in chunk (5, 0) first; the container comes
    // before its contents in both directions.
    Game_object *last = map->locate_shape(sh_item, true, nullptr);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->get_raw_quality(), 3);
    Game_object *chest = map->locate_shape(sh_chest, true, nullptr);
    ASSERT_NE(chest, nullptr);
    // Continuing from the chest leads into it, so the item found is the one whose owner is the
    // chest.
    Game_object *after = map->locate_shape(sh_item, true, chest);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->get_owner(), chest);
}

TEST_F(Gamemap, TheBuiltWorldReadsAndWritesBackWithoutLoss) {
    const unsigned char spells[9] = {1, 0, 0, 0, 0, 0, 0, 0, 0x80};
    builder.set_terrain(1, 0, rocky);
    // Two walls share the first chunk and one is in the last, so both a list of several and the
    // end of the table are covered.
    builder.add_fixed(0, 0, 3, 3, 0, sh_wall, 1);
    builder.add_fixed(0, 0, 9, 9, 4, sh_wall, 0);
    builder.add_fixed(15, 15, 1, 2, 0, sh_wall, 2);
    // One sample each of the record kinds: plain items, an egg, a chest with contents and a
    // spellbook. Places 34 and 255 are chunks (2, 2) and (15, 15).
    Bytes file =
        superchunk_stream({{0, W::plain(0, 0, 1, 1, sh_item, 0, 2, 5)},
                           {0, W::plain(0, 0, 7, 1, sh_item, 0, 0, 9)},
                           {1, W::egg(1, 0, 6, 6, sh_egg, 0, 1, 0x1234, 50, 7, 8)},
                           {34, W::container(2, 2, 2, 2, sh_chest, 0, 0, sh_item, 3, 0, 1, 8)},
                           {34, W::plain(15, 15, 0, 0, sh_item, 0, 0, 6)},
                           {34, Bytes{1}},
                           {255, W::spellbook(15, 15, 4, 4, sh_item, 0, 0, spells, 2)}});
    builder.set_ireg(0, file);
    write_tree();
    std::string patch = dir.path() + "/patch";
    mkdir(patch.c_str(), 0755);
    add_path_key("<PATCH>", patch);
    map->read_superchunk(0);
    map->write_ireg();
    std::string written = read_file(gamedat("j4ireg00"));
    // Fixed objects are saved to <PATCH>, which leaves the static file as it was.
    map->write_ifix(0);
    std::string fixed = read_file(patch + "/j4ifix00");
    // Empty chunks too get the write position as their offset, never 0.
    ASSERT_GE(fixed.size(), 128u + 256 * 8);
    for (int k = 0; k < 256; k++) {
        const unsigned char *slot =
            reinterpret_cast<const unsigned char *>(fixed.data()) + 128 + 8 * k;
        EXPECT_NE(slot[0] | slot[1] << 8 | slot[2] << 16 | slot[3] << 24, 0) << "slot " << k;
    }

    auto fixed_objects = [this]() {
        // Ignores the order, which a reload may change, but still counts duplicates, so a wall
        // read twice would show.
        std::multiset<std::tuple<int, int, int, int, int, int>> s;
        for (int cy = 0; cy < 16; cy++)
            for (int cx = 0; cx < 16; cx++) {
                Object_iterator next(map->get_chunk(cx, cy)->get_objects());
                while (Game_object *o = next.get_next())
                    if (o->get_shapenum() == sh_wall)
                        s.insert(
                            {cx, cy, o->get_tx(), o->get_ty(), o->get_lift(), o->get_framenum()});
            }
        return s;
    };
    auto before = fixed_objects();
    EXPECT_EQ(before.size(), 3u);

    // Everything is dropped, so that the second comparison rests on the written files and not on
    // objects still in memory.
    map->clear();
    map->init();
    map->read_superchunk(0); // the fixed objects now come from <PATCH>
    EXPECT_EQ(fixed_objects(), before);
    map->write_ireg();
    map->write_ifix(0);
    // Written, read and written again, both files are the same byte for byte, so saving repeatedly
    // does not make them drift.
    EXPECT_EQ(read_file(gamedat("j4ireg00")), written);
    EXPECT_EQ(read_file(patch + "/j4ifix00"), fixed);
    // Nothing was lost from the builder's file either.
    EXPECT_EQ(written, std::string(file.begin(), file.end()));
}

} // namespace
