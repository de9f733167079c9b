// The paperdoll lookups over the game parts' tables and a test's own.
#include <gtest/gtest.h>

#include "engine/game.h"
#include "gumps/paperdoll.h"
#include "gumps/paperdoll_tables.h"

namespace {

// Checks the static paperdoll lookups, which are given a shape, frame or slot and read whatever
// table is current. That table is shared state: the first two tests put their own rows in its
// place for their scope, while the last sets Quarn_Game and reads the rows of each game part. This
// guard puts the previous part back when its block ends, even if an assertion returns early.
class Part_guard {
public:
    explicit Part_guard(int part) : saved(Quarn_Game) { Quarn_Game = part; }
    ~Part_guard() { Quarn_Game = saved; }

private:
    int saved;
};

TEST(PaperdollTables, ItemLookupMatchesFrameEitherSideAndSlotExactly) {
    Paperdoll_tables::Override t;
    t.add(Paperdoll_item_record{10, -1, 3, 1, 0, 2, 135, 0, 0, 0, 0});
    t.add(Paperdoll_item_record{10, -1, 8, 1, 0, 2, 135, 1, 0, 0, 0});
    t.add(Paperdoll_item_record{11, 2, 0, 7, 1, 2, 74, 0, 0, 0, 0});
    struct Case {
        int shape, frame, slot;
        int picture_frame; // -1: no row
    };
    // A frame of -1 matches on either side: the rows for shape 10 accept frame 5, and asking for
    // shape 11 with -1 finds its row for frame 2. Asking for slot -1 takes the first row that
    // fits, so shape 10 gives picture frame 0, not 1.
    const Case cases[] = {
        {10, 5, 3, 0}, {10, 5, 8, 1},  {10, -1, 8, 1}, {10, 5, -1, 0}, {10, 5, 2, -1},
        {11, 2, 0, 0}, {11, -1, 0, 0}, {11, 3, 0, -1}, {11, 2, -1, 0}, {12, 0, -1, -1},
    };
    for (const Case &c : cases) {
        const Paperdoll_item_record *r = Paperdoll_gump::find_item_record(c.shape, c.frame, c.slot);
        SCOPED_TRACE(testing::Message() << c.shape << " " << c.frame << " " << c.slot);
        if (c.picture_frame < 0) {
            EXPECT_EQ(r, nullptr);
        } else {
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->frame, c.picture_frame);
        }
    }
}

TEST(PaperdollTables, CharacterLookupFallsBackToTheFirstRow) {
    Paperdoll_tables::Override t;
    EXPECT_EQ(Paperdoll_gump::character_record_or_default(5), nullptr); // an empty table
    t.add_character(5, true);
    t.add_character(6, false);
    ASSERT_NE(Paperdoll_gump::find_character_record(6), nullptr);
    EXPECT_EQ(Paperdoll_gump::find_character_record(6)->is_female, 0);
    EXPECT_EQ(Paperdoll_gump::find_character_record(7), nullptr);
    // Shape 7 has no row, so the row added first stands in.
    EXPECT_EQ(Paperdoll_gump::character_record_or_default(7)->actor_shape, 5);
}

TEST(PaperdollTables, EachGamePartReadsItsOwnTables) {
    {
        Part_guard g(FIRST_GAME_PART);
        const Paperdoll_item_record *r = Paperdoll_gump::find_item_record(285, 0, 102);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->file, 6);
        EXPECT_EQ(Paperdoll_gump::find_item_record(579, 0, 16), nullptr);
        EXPECT_EQ(Paperdoll_gump::find_character_record(989)->head_file, 6);
        EXPECT_NE(Paperdoll_gump::find_character_record(154), nullptr);
    }
    {
        Part_guard g(SECOND_GAME_PART);
        const Paperdoll_item_record *r = Paperdoll_gump::find_item_record(579, 4, 16);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->frame3, 2);
        EXPECT_EQ(Paperdoll_gump::find_item_record(400, 0, 3), nullptr);
        // Shape 989 has a row in both parts, with head file 6 in the first, so reading the wrong
        // part's table would show here.
        EXPECT_EQ(Paperdoll_gump::find_character_record(989)->head_file, 2);
        EXPECT_EQ(Paperdoll_gump::find_character_record(451)->arms_shape, 130);
        EXPECT_EQ(Paperdoll_gump::character_record_or_default(1)->actor_shape, 1029);
    }
}

} // namespace
