/*
 * Checks how a chunk's terrain is decoded from a 512-byte record and written back, how its plain
 * tiles are drawn into a cached image, and how its run-length tiles become objects in a map chunk.
 * The tests build records by hand, give them to a Chunk_terrain and read back tiles, pixels or
 * object lists. Painted terrains sit in one ring shared by the whole class, so a test that counts
 * the ring needs it empty at the start.
 */
#include "objects/chunkter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "map/gamemap.h"
#include "objects/chunks.h"
#include "objects/terrobj.h"
#include "support/world/world_fixture.h"
#include "video/ibuf8.h"

namespace {

enum {
    ground = 300,
    rocks = 301
};

class Terrain : public ::testing::Test {
protected:
    void SetUp() override {
        Ticks::use_virtual(0);
        auto &g = w.shape(ground);
        // Frame n is filled with pixel value 11 + n, so a pixel of the rendered image tells which
        // frame was drawn there.
        g.flats = {11, 12, 13};                              // three plain tiles, frames 0-2
        w.shape(rocks).rle = {World_fixture::box(8, 8, 40)}; // run-length ground
        w.build();
    }
    void TearDown() override { Ticks::use_real(); }

    // A terrain record of one flat everywhere, with `rock_tiles` tiles of
    // run-length rocks at the start.
    static std::vector<unsigned char> record(int shape, int frame, int rock_tiles = 0) {
        std::vector<unsigned char> r(512);
        for (int i = 0; i < 256; i++) {
            int s = i < rock_tiles ? rocks : shape, f = i < rock_tiles ? 0 : frame;
            r[2 * i] = static_cast<unsigned char>(s & 0xff);
            // The second byte holds the shape's high bits below the frame: shape 300, frame 2
            // gives 0x2c, then 1 | 8 = 9.
            r[2 * i + 1] = static_cast<unsigned char>((s >> 8) | (f << 2));
        }
        return r;
    }
    // What the painter does for each chunk it paints.
    static Image_buffer8 *paint(Chunk_terrain *t) {
        // Marking comes before rendering, so the terrain already heads the ring when its image is
        // made.
        if (Chunk_terrain::get_recent_head() != t)
            t->mark_recently_used();
        return t->get_rendered_flats() ? t->get_rendered_flats() : t->render_flats();
    }

    World_fixture w;
};

TEST_F(Terrain, RecordRoundTripIgnoresBitSeven) {
    std::vector<unsigned char> r = record(ground, 2);
    // The byte goes from 9 to 0x89; read with bit seven included, the frame would be 34 instead of
    // 2.
    r[1] |= 0x80;
    Chunk_terrain t(r.data());
    EXPECT_EQ(t.get_flat(0, 0).get_shapenum(), ground);
    EXPECT_EQ(t.get_flat(0, 0).get_framenum(), 2);
    std::vector<unsigned char> out(512);
    t.write_flats(out.data());
    EXPECT_EQ(out, record(ground, 2));
}

TEST_F(Terrain, RingKeepsSixRenderedImages) {
    std::vector<std::unique_ptr<Chunk_terrain>> ts;
    auto r = record(ground, 0);
    for (int i = 0; i < 7; i++)
        ts.emplace_back(new Chunk_terrain(r.data()));
    for (int i = 0; i < 6; i++)
        paint(ts[i].get());
    EXPECT_EQ(Chunk_terrain::get_recent_count(), 6);
    // The seventh terrain pushes out the one painted longest ago, which loses both its image and
    // its place in the ring.
    paint(ts[6].get());
    EXPECT_EQ(ts[0]->get_rendered_flats(), nullptr);
    EXPECT_FALSE(ts[0]->in_recent());
    for (int i = 1; i < 7; i++)
        EXPECT_NE(ts[i]->get_rendered_flats(), nullptr) << i;
    EXPECT_EQ(Chunk_terrain::get_recent_count(), 6);
    // Painting one of those again moves it to the head without rendering.
    Image_buffer8 *img = ts[2]->get_rendered_flats();
    EXPECT_EQ(paint(ts[2].get()), img);
    EXPECT_EQ(Chunk_terrain::get_recent_head(), ts[2].get());
    // Oldest first after the head.
    EXPECT_EQ(Chunk_terrain::get_recent_head()->get_recent_next(), ts[1].get());
    // Destroying a terrain must unlink it, or the shared head would point at freed memory.
    ts.clear();
    EXPECT_EQ(Chunk_terrain::get_recent_count(), 0);
    EXPECT_EQ(Chunk_terrain::get_recent_head(), nullptr);
}

TEST_F(Terrain, RenderedImageHoldsPlainTilesOnAClearedBlock) {
    auto r = record(ground, 1, 2); // tiles (0,0), (1,0) are rocks
    Chunk_terrain t(r.data());
    Image_buffer8 *img = paint(&t);
    // Tiles are 8 pixels wide, so x = 20 falls in tile (2,0), the first one after the two rocks.
    EXPECT_EQ(img->get_pixel8(20, 3), 12);
    EXPECT_EQ(img->get_pixel8(127, 127), 12);
    EXPECT_EQ(img->get_pixel8(3, 3), 0); // under run-length ground: cleared
    EXPECT_EQ(img->get_pixel8(12, 7), 0);
    t.remove_from_recent();
    t.free_rendered_flats();
}

TEST_F(Terrain, EditsUndoAndCommit) {
    auto r = record(ground, 0);
    Chunk_terrain t(r.data());
    t.undo_edits();
    EXPECT_FALSE(t.is_modified());
    EXPECT_FALSE(t.commit_edits());
    EXPECT_EQ(t.get_rendered_flats(), nullptr); // no re-render without edits
    t.set_flat(3, 4, ShapeID(ground, 2));
    EXPECT_TRUE(t.is_modified());
    EXPECT_EQ(t.get_flat(3, 4).get_framenum(), 2);
    t.undo_edits();
    EXPECT_EQ(t.get_flat(3, 4).get_framenum(), 0);
    t.set_flat(3, 4, ShapeID(ground, 2));
    EXPECT_TRUE(t.commit_edits());
    // Committing has rendered the image without a call to paint; the pixel is the top left one of
    // tile (3,4), 11 + 2 = 13.
    EXPECT_EQ(t.get_rendered_flats()->get_pixel8(3 * 8, 4 * 8), 13);
    EXPECT_FALSE(t.commit_edits());
    t.remove_from_recent();
    // A copy takes over the committed tile and counts as modified although nothing was set on it.
    Chunk_terrain copy(t);
    EXPECT_TRUE(copy.is_modified());
    EXPECT_EQ(copy.get_flat(3, 4).get_framenum(), 2);
}

TEST_F(Terrain, ChunkTurnsRunLengthTilesIntoObjectsAndReplacesThem) {
    auto r1 = record(ground, 0, 3), r2 = record(ground, 0, 1);
    Chunk_terrain t1(r1.data()), t2(r2.data());
    Map_chunk *c = w.gwin()->get_map()->get_chunk(3, 3);
    c->create_terrain_objects(&t1);
    EXPECT_EQ(t1.get_num_clients(), 1);
    std::vector<Game_object *> first;
    {
        Object_iterator next(c->get_objects());
        while (Game_object *o = next.get_next())
            first.push_back(o);
    }
    ASSERT_EQ(first.size(), 3u);
    for (Game_object *o : first)
        EXPECT_NE(o->as_terrain(), nullptr);
    EXPECT_EQ(first[2]->get_tx(), 2);
    c->create_terrain_objects(&t2);
    EXPECT_EQ(t1.get_num_clients(), 0);
    EXPECT_EQ(t2.get_num_clients(), 1);
    int n = 0;
    Object_iterator next(c->get_objects());
    while (Game_object *o = next.get_next()) {
        n++;
        EXPECT_TRUE(std::find(first.begin(), first.end(), o) == first.end());
    }
    EXPECT_EQ(n, 1);
    // Replaced objects are filed, not freed at once, so the new rock cannot reuse an old address
    // and the pointer comparison above holds.
    for (Game_object *o : first)
        EXPECT_TRUE(w.gwin()->get_removed().contains(o));
    c->cache_out();
    EXPECT_EQ(t2.get_num_clients(), 0);
    EXPECT_EQ(c->get_terrain(), nullptr);
}

} // namespace

namespace {

TEST_F(Terrain, RunLengthTilesAreFoundOnceAndAgainAfterEdits) {
    std::vector<unsigned char> r = record(ground, 0, 3);
    Chunk_terrain t(r.data());
    EXPECT_EQ(t.get_rle_tiles(), (std::vector<uint8_t>{0, 1, 2}));
    t.set_flat(5, 1, ShapeID(rocks, 0));
    // Tiles are numbered row by row, 16 to a row: (5,1) is 1 * 16 + 5 = 21.
    EXPECT_EQ(t.get_rle_tiles(), (std::vector<uint8_t>{0, 1, 2, 21}));
    t.undo_edits();
    EXPECT_EQ(t.get_rle_tiles(), (std::vector<uint8_t>{0, 1, 2}));
    // Two chunks sharing the terrain both get their own rock objects.
    Game_map *map = w.gwin()->get_map();
    for (int cx : {4, 5}) {
        Map_chunk *c = map->get_chunk(cx, 4);
        c->create_terrain_objects(&t);
        int rocks_seen = 0;
        Object_iterator next(c->get_objects());
        while (Game_object *o = next.get_next())
            rocks_seen += o->as_terrain() != nullptr;
        EXPECT_EQ(rocks_seen, 3);
        // The chunk belongs to the fixture's map and outlives t, so it has to let go of the
        // terrain before t is destroyed.
        c->cache_out();
    }
}

} // namespace
