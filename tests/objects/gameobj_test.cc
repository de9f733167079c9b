/*
 * Checks what a map object keeps about itself, the bytes it writes when saved, and how it moves
 * between the map, a container and the list of objects awaiting deletion. The record tests write
 * through a memory buffer and compare single bytes, so they pin the saved layout. Scripts and
 * deferred deletion run on a virtual clock that the tests advance by hand, after which they
 * activate the time queue or flush the removed list themselves. Objects on the stack must leave
 * the map with remove_this(true), which does not file them for deletion.
 */
#include "objects/gameobj.h"

#include <gtest/gtest.h>

#include <vector>

#include "actors/actors.h"
#include "actors/monsters.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "engine/tqueue.h"
#include "files/databuf.h"
#include "map/gamemap.h"
#include "objects/chunks.h"
#include "objects/contain.h"
#include "objects/ifixobj.h"
#include "objects/iregobj.h"
#include "objects/virstone.h"
#include "support/world/world_fixture.h"
#include "usecode/ucsched.h"

namespace {

enum {
    plain = 100,
    quantity = 101,
    flagged = 102,
    with_quality = 103,
    big = 104
};

class Objects : public ::testing::Test {
protected:
    void SetUp() override {
        Ticks::use_virtual(1000);
        w.shape(plain);
        // The shape class decides how quality and flags end up in the saved quality byte, so the
        // record cases need one shape of each kind.
        w.shape(quantity).shape_class = 3;
        w.shape(flagged).shape_class = 5;
        w.shape(with_quality).shape_class = 4;
        // Unequal extents, so that a swap of width and depth shows in the footprint.
        w.shape(big).xtiles = 2;
        w.shape(big).ytiles = 3;
        w.shape(700);
        w.build();
    }
    void TearDown() override { Ticks::use_real(); }

    // The bytes an object writes as its movable record.
    static std::vector<unsigned char> record(Game_object *obj) {
        // Far larger than the longest record written here, 29 bytes. It is cut to the written
        // length afterwards, so its size can be checked as well.
        std::vector<unsigned char> buf(512);
        BufferDataSource out(buf.data(), static_cast<uint32_t>(buf.size()));
        obj->write_ireg(&out);
        buf.resize(out.position());
        return buf;
    }

    World_fixture w;
};

// A monster needs a time-queue callback to exist.
struct Test_monster : Monster_actor {
    using Monster_actor::Monster_actor;
    void handle_event(uint32_t, intptr_t) override {}
};

// Chunk (255, 255) marks an object that is not on the map. Tile and lift come straight from the
// constructor.
TEST_F(Objects, NewObjectIsOffTheMapWithNothingSet) {
    Ireg_game_object obj(plain, 0, 3, 4, 2);
    EXPECT_EQ(obj.get_cx(), 255);
    EXPECT_EQ(obj.get_cy(), 255);
    EXPECT_EQ(obj.get_tx(), 3);
    EXPECT_EQ(obj.get_ty(), 4);
    EXPECT_EQ(obj.get_lift(), 2);
    EXPECT_EQ(obj.get_raw_quality(), 0);
    EXPECT_EQ(obj.get_owner(), nullptr);
    for (int f = 0; f < 64; f++)
        EXPECT_FALSE(obj.get_flag(f)) << f;
}

TEST_F(Objects, FlagsLiveInTwoWordsAndIgnoreOutOfRange) {
    Ireg_game_object obj(plain, 0, 0, 0);
    obj.set_flag(40);
    // Flags 32 to 63 live in the high word: 40 - 32 = 8, so flag 40 is bit 8 there.
    EXPECT_EQ(obj.get_flags_high(), 1u << 8);
    EXPECT_EQ(obj.get_flags_low(), 0u);
    obj.set_flag(3);
    // Numbers outside 0 to 63 must neither wrap onto another flag nor disturb the words; flag 3
    // remains the only low bit.
    obj.set_flag(64);
    obj.set_flag(-1);
    EXPECT_EQ(obj.get_flags_low(), 1u << 3);
    EXPECT_FALSE(obj.get_flag(64));
    obj.clear_flag(40);
    EXPECT_EQ(obj.get_flags_high(), 0u);
    // Fixed objects have no flags at all.
    Ifix_game_object fix(plain, 0, 0, 0);
    fix.set_flag(3);
    EXPECT_FALSE(fix.get_flag(3));
}

TEST_F(Objects, QualityOnlyForShapesThatHaveOne) {
    Ireg_game_object q(with_quality, 0, 0, 0), p(plain, 0, 0, 0);
    EXPECT_TRUE(q.set_quality(12));
    EXPECT_EQ(q.get_quality(), 12);
    // A refused quality reports false and leaves the stored value alone. The raw setter below
    // stores 9 regardless of shape, yet get_quality still answers 0 for this shape.
    EXPECT_FALSE(p.set_quality(12));
    EXPECT_EQ(p.get_raw_quality(), 0);
    p.set_raw_quality(9);
    EXPECT_EQ(p.get_quality(), 0);
}

// One object to save, with the bytes expected for its quality, lift and temporary flag.
struct Quality_case {
    int shape, quality, lift;
    std::vector<int> flags;
    unsigned char qbyte, liftbyte, tempbyte;
};

// For a quantity shape the byte holds seven bits of quantity plus okay_to_take in bit 7: 37 + 128
// = 165, and 200 & 127 = 72. A flagged shape writes flags in place of its quality 99: 1 for
// invisible and 8 for okay_to_take, together 9. The plain shape writes the low eight bits of its
// quality.
TEST_F(Objects, PlainRecordBytes) {
    const Quality_case cases[] = {
        {quantity, 37, 0, {okay_to_take_flag}, 165, 0, 0},
        {quantity, 37, 0, {}, 37, 0, 0},
        // Bit 7 belongs to okay_to_take: a large quantity must not set it.
        {quantity, 200, 0, {}, 72, 0, 0},
        {quantity, 200, 0, {okay_to_take_flag}, 200, 0, 0},
        {flagged, 99, 0, {invisible_flag, okay_to_take_flag}, 9, 0, 0},
        {flagged, 99, 0, {invisible_flag}, 1, 0, 0},
        {plain, 0x1ff, 3, {}, 0xff, 48, 0},
        {plain, 5, 15, {is_temporary_flag}, 5, 0xf0, 1},
    };
    for (const auto &c : cases) {
        Ireg_game_object obj(c.shape, 5, 3, 9, c.lift);
        obj.set_raw_quality(c.quality);
        for (int f : c.flags)
            obj.set_flag(f);
        // In x, 512 + 64 + 3 = 579, which is chunk 36 (4 within its superchunk) and tile 3. In y,
        // 256 + 112 + 9 = 377, which is chunk 23 (7 within its superchunk) and tile 9.
        obj.move(2 * 256 + 16 * 4 + 3, 256 + 16 * 7 + 9, c.lift); // chunk (36, 23)
        std::vector<unsigned char> r = record(&obj);
        ASSERT_EQ(r.size(), 11u);
        SCOPED_TRACE(c.shape * 1000 + c.quality);
        // The length byte does not count itself: 10 for a record of 11 bytes.
        EXPECT_EQ(r[0], 10);
        // Only the chunk within the superchunk is stored, next to the tile within the chunk, one
        // nibble each.
        EXPECT_EQ(r[1], (4 << 4) | 3);
        EXPECT_EQ(r[2], (7 << 4) | 9);
        EXPECT_EQ(r[3], c.shape & 0xff);
        // The frame shares this byte with the high bits of the shape: for shape 101 and frame 5 it
        // is 0 | 20 = 20.
        EXPECT_EQ(r[4], (c.shape >> 8) | (5 << 2));
        EXPECT_EQ(r[5], c.liftbyte);
        EXPECT_EQ(r[6], c.qbyte);
        EXPECT_EQ(r[7], c.tempbyte);
        // The OR is zero only if all three bytes are.
        EXPECT_EQ(r[8] | r[9] | r[10], 0);
        obj.remove_this(true);
    }
}

// A fixed object takes four bytes: tile nibbles, lift, and shape with frame. Shape 700 is 2 * 256
// + 188, so the third byte is 188 and the last is 2 | (5 << 2) = 22.
TEST_F(Objects, FixedRecordBytes) {
    Ifix_game_object obj(700, 5, 3, 9, 2);
    std::vector<unsigned char> buf(4);
    BufferDataSource out(buf.data(), 4);
    obj.write_ifix(&out);
    EXPECT_EQ(buf, (std::vector<unsigned char>{(3 << 4) | 9, 2, 188, 22}));
}

TEST_F(Objects, ScheduledScriptHoldsBackTheRecordUntilItEnds) {
    auto *obj = new Ireg_game_object(plain, 0, 0, 0);
    obj->move(100, 100, 0);
    EXPECT_EQ(obj->get_ireg_size(), 11);
    auto *scr = new Usecode_script(obj);
    scr->start(100);
    // The size is no longer a fixed number while a script is pending, and -1 says so.
    EXPECT_EQ(obj->get_ireg_size(), -1);
    // The record is followed by the script's saved form.
    std::vector<unsigned char> r = record(obj);
    // 11 bytes of object, then a 4-byte header (255, 1 and a two-byte length) and the 12 bytes
    // that length announces. The delay sits at offset 8 of those 12, hence bytes 23 and 24.
    ASSERT_EQ(r.size(), 11u + 4 + 12);
    EXPECT_EQ(r[11], 255);
    EXPECT_EQ(r[12], 1);
    EXPECT_EQ(r[13] | (r[14] << 8), 12);
    EXPECT_EQ(r[23] | (r[24] << 8), 100); // time left
    Ticks::advance(100);
    // The script has no steps, so it ends as soon as its delay of 100 has passed, and the object
    // returns to its fixed size.
    w.gwin()->get_tqueue()->activate(Ticks::now());
    EXPECT_EQ(Usecode_script::find(obj), nullptr);
    EXPECT_EQ(obj->get_ireg_size(), 11);
}

// The target is split into a tile within its superchunk and the superchunk's number: 300 = 256 +
// 44 and 600 = 2 * 256 + 88 give bytes 44 and 88, and 2 * 12 + 1 = 25. The stone's own lift goes
// in the high nibble of byte 10, apart from the target's lift in byte 8.
TEST_F(Objects, VirtueStoneWritesTargetAndItsScripts) {
    auto *stone = new Virtue_stone_object(330, 0, 0, 0, 0);
    stone->set_target_pos(Tile_position(300, 600, 4));
    stone->move(40, 50, 2);
    EXPECT_EQ(stone->get_ireg_size(), 13);
    std::vector<unsigned char> r = record(stone);
    ASSERT_EQ(r.size(), 13u);
    EXPECT_EQ(r[0], 12);
    EXPECT_EQ(r[5], 44);
    EXPECT_EQ(r[6], 88);
    EXPECT_EQ(r[7], 25);
    EXPECT_EQ(r[8], 4);
    EXPECT_EQ(r[10], 2 << 4);
    // Reading the entry's target back gives the same tile.
    Virtue_stone_object back(330, 0, 0, 0, 0);
    back.set_target_pos(r[5], r[6], r[7], r[8]);
    EXPECT_EQ(back.get_target_pos(), Tile_position(300, 600, 4));

    auto *scr = new Usecode_script(stone);
    scr->start(50);
    EXPECT_EQ(stone->get_ireg_size(), -1);
    r = record(stone);
    // The script follows the longer record in the same form as for a plain object: 13 + 4 + 12
    // bytes.
    ASSERT_EQ(r.size(), 13u + 4 + 12);
    EXPECT_EQ(r[13], 255);
    EXPECT_EQ(r[14], 1);
}

// The world is 3072 tiles each way, so valid coordinates run from 0 to 3071. A refused move must
// be turned down before the item leaves its bag, or it would end up in neither place.
TEST_F(Objects, MoveOutsideTheWorldIsRefusedEvenFromAContainer) {
    auto *bag = new Container_game_object(plain, 0, 0, 0);
    bag->move(10, 10, 0);
    auto *item = new Ireg_game_object(plain, 0, 0, 0);
    bag->get_objects().append(item);
    item->set_owner(bag);
    for (auto t : {std::pair<int, int>{3072, 5}, {5, -1}, {-1, 5}, {5, 3072}}) {
        item->move(t.first, t.second, 0);
        EXPECT_EQ(item->get_owner(), bag);
        EXPECT_EQ(bag->get_objects().get_first(), item);
        EXPECT_FALSE(item->in_world());
    }
    // A valid move does both halves: it takes the item out of the bag and puts it on the map.
    item->move(20, 30, 1);
    EXPECT_EQ(item->get_owner(), nullptr);
    EXPECT_TRUE(bag->get_objects().is_empty());
    EXPECT_EQ(item->get_tile(), Tile_position(20, 30, 1));
}

// Tile 2 starts at pixel 16, and the 8-pixel image gets a margin of 5 on each side: 11 to 29.
TEST_F(Objects, MoveMarksOldAndNewAreasDirty) {
    auto *obj = new Ireg_game_object(plain, 0, 0, 0);
    obj->move(2, 2, 0); // off the map before: only the new area
    EXPECT_EQ(w.gwin()->get_dirty(), Rectangle(16 - 5, 16 - 5, 8 + 10, 8 + 10));
    w.gwin()->clear_dirty();
    obj->move(10, 2, 0);
    // Old and new areas join into one: 8 tiles to the right is 64 pixels, so the width is 64 + 18
    // = 82.
    EXPECT_EQ(w.gwin()->get_dirty(), Rectangle(11, 11, 82, 18));
}

TEST_F(Objects, FixedObjectEditsMarkTheirSuperchunk) {
    Game_map *map = w.gwin()->get_map();
    auto *fix = new Ifix_game_object(plain, 0, 0, 0);
    fix->move(300, 20, 0); // superchunk 1
    EXPECT_TRUE(map->is_fixed_changed(1));
    EXPECT_TRUE(map->is_map_changed());
    // Cleared, so that a mark found after the next move can only come from that move.
    map->set_fixed_changed(1, false);
    fix->move(3072, 0, 0); // refused: the old superchunk is marked
    EXPECT_TRUE(map->is_fixed_changed(1));
    EXPECT_FALSE(map->is_fixed_changed(0));
}

TEST_F(Objects, DeferredDeletionKeepsObjectsForThreeMinutes) {
    Game_window *gw = w.gwin();
    auto *obj = new Ireg_game_object(plain, 0, 0, 0);
    obj->move(5, 5, 0);
    obj->remove_this();
    EXPECT_FALSE(obj->in_world());
    Ticks::advance(500);
    gw->file_for_deletion(obj); // filed again: the later time counts
    // Filing twice keeps a single entry, which matters because two would delete the object twice.
    EXPECT_EQ(gw->get_removed().size(), 1u);
    uint32_t filed = Ticks::now();
    // Exactly at 180000 ticks the object is still kept; one tick later it goes.
    Ticks::set(filed + 180000);
    gw->flush_removed_objects();
    EXPECT_TRUE(gw->get_removed().contains(obj));
    Ticks::set(filed + 180001);
    gw->flush_removed_objects();
    EXPECT_EQ(gw->get_removed().size(), 0u);

    // Objects taken back into the world or a container leave the list
    // instead of being deleted under their new owner.
    auto *back = new Ireg_game_object(plain, 0, 0, 0);
    back->move(6, 6, 0);
    back->remove_this();
    auto *bagged = new Ireg_game_object(plain, 0, 0, 0);
    bagged->remove_this();
    back->move(7, 7, 0);
    Container_game_object bag(plain, 0, 0, 0);
    // Joining a container takes the object off the list just as moving back onto the map does.
    bag.add(bagged, true);
    Ticks::advance(180001);
    gw->flush_removed_objects();
    EXPECT_EQ(gw->get_removed().size(), 0u);
    EXPECT_TRUE(back->in_world());
    EXPECT_EQ(bagged->get_owner(), &bag);

    Test_monster monster("", plain);
    // A monster is taken off the map but not listed. This one is on the stack, so deleting it
    // later would be an error.
    gw->file_for_deletion(&monster);
    EXPECT_EQ(gw->get_removed().size(), 0u);
    EXPECT_FALSE(monster.in_world());
}

// Due times are 32-bit and may wrap. Filed at 2^32 - 1001, an object is due at 178999; a plain
// comparison at 0xffffffff - 500 would take that as long past and delete it too early. It must
// survive tick 178999 itself and go at 179000.
TEST_F(Objects, DeferredDeletionTimesOnTheVirtualClock) {
    Removed_objects &removed = w.gwin()->get_removed();
    w.gwin()->flush_removed_objects(); // empty: nothing happens
    EXPECT_EQ(removed.size(), 0u);
    struct Case {
        uint32_t filed, flushed;
        bool kept;
    } cases[] = {
        {1000, 1000 + 180000, true},
        {1000, 1000 + 180001, false},
        {1000, 1000 + 179999, true},
        // Filed shortly before the tick count wraps: still due in the future.
        {0xffffffffu - 1000, 0xffffffffu - 500, true},
        {0xffffffffu - 1000, 180000 - 1001, true},
        {0xffffffffu - 1000, 180000 - 1000, false},
    };
    for (const Case &c : cases) {
        Ticks::set(c.filed);
        auto *obj = new Ireg_game_object(plain, 0, 0, 0);
        obj->move(5, 5, 0);
        obj->remove_this();
        EXPECT_EQ(removed.due_time(obj), c.filed + 180000u);
        Ticks::set(c.flushed);
        w.gwin()->flush_removed_objects();
        EXPECT_EQ(removed.contains(obj), c.kept) << c.filed << " " << c.flushed;
        // One tick past the due time empties the list, so the size check holds for kept and
        // deleted cases alike.
        if (c.kept) { // out of the list for the next case
            Ticks::set(c.filed + 180001u);
            w.gwin()->flush_removed_objects();
        }
        EXPECT_EQ(removed.size(), 0u);
    }
    // Many entries still due are all kept.
    Ticks::set(5000);
    std::vector<Game_object *> many;
    for (int i = 0; i < 150; i++) {
        many.push_back(new Ireg_game_object(plain, 0, 0, 0));
        // These were never on the map and share one due time, 185000, while the flush happens at
        // 6000.
        w.gwin()->file_for_deletion(many.back());
    }
    Ticks::advance(1000);
    w.gwin()->flush_removed_objects();
    EXPECT_EQ(removed.size(), 150u);
    for (Game_object *obj : many)
        EXPECT_TRUE(removed.contains(obj));
}

// A quarter turn normally sets bit 32 (10 becomes 42) and a half turn brings frame 10 back
// unchanged, but shape 292 goes from frame 3 to 0.
TEST_F(Objects, RotatedFramesAndFacing) {
    Ireg_game_object chair(292, 3, 0, 0), other(plain, 10, 0, 0);
    EXPECT_EQ(chair.get_rotated_frame(1), 0);
    EXPECT_EQ(other.get_rotated_frame(1), 42);
    EXPECT_EQ(other.get_rotated_frame(2), 10);
    struct {
        int frame, dir;
    } facing[] = {{48, 2}, {16, 4}, {35, 6}, {3, 0}};
    // Bits 16 and 32 decide the direction: both give 2, 16 alone gives 4, 32 alone gives 6,
    // neither gives 0.
    for (auto f : facing) {
        other.set_frame(f.frame);
        EXPECT_EQ(other.get_facing_direction(), f.dir) << f.frame;
    }
}

// An object's tile is the lower right corner of its footprint. At (0, 1) with 2 x 3 tiles both
// edges start at -1, which wraps to 3071. Reflected it is 3 x 2, so x starts at -2, or 3070, and y
// at 0.
TEST_F(Objects, FootprintWrapsAroundTheWorld) {
    auto *obj = new Ireg_game_object(big, 0, 0, 0);
    obj->move(0, 1, 0);
    EXPECT_EQ(obj->get_footprint(), Rectangle(3071, 3071, 2, 3));
    obj->set_frame(32); // reflected: extents swap
    EXPECT_EQ(obj->get_footprint(), Rectangle(3070, 0, 3, 2));
}

} // namespace
