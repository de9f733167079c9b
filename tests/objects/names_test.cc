/*
 * Checks how an object's displayed name is found and put together. The shape, and for some shapes
 * the frame, quality and game part, choose an index into the list of item texts; a stored text
 * with slashes is then split into article, stem and endings. Item_texts installs a list in which
 * text n reads "t" and n unless replaced, so an expected name shows directly which index was
 * chosen. The game part and the add-on flag are globals that tests set before asking for a name
 * and TearDown puts back.
 */
#include <gtest/gtest.h>

#include <string>

#include "actors/actors.h"
#include "engine/game.h"
#include "engine/gamewin.h"
#include "objects/iregobj.h"
#include "support/world/item_texts.h"
#include "support/world/world_fixture.h"

namespace {

enum {
    coins = 644, // a quantity shape
    loaf = 645,
    bottle = 646,
    broken = 647
};

struct Test_npc : Npc_actor {
    using Npc_actor::Npc_actor;
    void handle_event(uint32_t, intptr_t) override {}
};

class Names : public ::testing::Test {
protected:
    void SetUp() override {
        w.shape(coins).shape_class = 3;
        w.build();
    }
    void TearDown() override {
        Quarn_Game = FIRST_GAME_PART;
        addon_present = false;
    }
    // The object stays off the map, since a name needs only shape, frame and quality. The raw
    // setter is used because set_quality refuses shapes without a quality.
    static std::string name_of(int shnum, int frnum, int quality = 0) {
        Ireg_game_object obj(shnum, frnum, 0, 0);
        obj.set_raw_quality(quality);
        return obj.get_name();
    }
    World_fixture w;
};

// The stored form is article/stem/singular ending/plural ending. From "a/loa/f/ves" the singular
// joins "a", "loa" and "f", and the plural puts the count before "loa" and "ves". Empty parts add
// nothing, not even a space.
TEST(Stored_names, SingularAndPluralForms) {
    struct Case {
        const char *stored;
        int count;
        const char *singular, *plural;
    } cases[] = {
        {"a/loa/f/ves", 3, "a loaf", "3 loaves"},
        {"/bottle//s", 2, "bottle", "2 bottles"},
        {"an/ax/e/es", 12, "an axe", "12 axes"},
        {"a/loa/f", 3, "?", "?"}, // only two slashes
        {"a/loaf", 2, "?", "?"},
        {"/sheep//", 4, "sheep", "4 sheep"},
    };
    for (const Case &c : cases) {
        // The two starting texts tell the functions apart: the singular is appended to what is
        // there, while the plural replaces it.
        std::string singular = "keep:", plural = "dropped";
        make_singular_name(c.stored, singular);
        make_plural_name(c.stored, c.count, plural);
        // A malformed text gives a bare question mark, which replaces even the prefix.
        std::string expect =
            std::string(c.singular) == "?" ? "?" : std::string("keep:") + c.singular;
        EXPECT_EQ(singular, expect) << c.stored;
        EXPECT_EQ(plural, c.plural) << c.stored;
    }
}

// A quantity above 1 is put before the name, while 0 and 1 give the name alone. For 0x83 the top
// bit is dropped: 0x83 & 0x7f = 3. A text without slashes such as "gold" is used as it stands.
TEST_F(Names, CountsAndStoredForms) {
    Item_texts texts(
        1700,
        {{coins, "gold"}, {loaf, "a/loa/f/ves"}, {bottle, "/bottle//s"}, {broken, "a/loa/f"}});
    struct Case {
        int shape, quality;
        const char *name;
    } cases[] = {
        {coins, 7, "7 gold"}, {coins, 0, "gold"},
        {coins, 1, "gold"},   {coins, 0x83, "3 gold"}, // only bits 0-6 count
        {loaf, 50, "a loaf"},                          // not a quantity shape: count 1
        {broken, 0, "?"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(name_of(c.shape, 0, c.quality), c.name) << c.shape << " q " << c.quality;
}

// In the second game part without the add-on, higher indexes are lowered by an amount that grows
// along the list: 1413 by 2, 1428 by 7, 1595 by 11. With the add-on the same shape and frame keep
// 1595. Names composed of two texts are not lowered in either half.
TEST_F(Names, IndexByGamePartAndFrame) {
    Item_texts texts(1700);
    struct Case {
        int game;
        bool addon;
        int shape, frame, quality;
        const char *name;
    } cases[] = {
        {FIRST_GAME_PART, false, 377, 2, 0, "t1293"},
        {FIRST_GAME_PART, false, 650, 3, 0, "t1321"},
        {FIRST_GAME_PART, false, 675, 1, 0, "t1326"},
        {FIRST_GAME_PART, false, 842, 4, 0, "t1284"},
        {FIRST_GAME_PART, false, 955, 1, 0, "t1289"},
        {FIRST_GAME_PART, false, 955, 4, 0, "t955"},
        {FIRST_GAME_PART, false, 912, 2, 0, "t912"},
        {FIRST_GAME_PART, false, 912, 5, 0, ""},
        {FIRST_GAME_PART, false, 300, 9, 0, "t300"},
        {SECOND_GAME_PART, false, 300, 9, 0, "t1584"}, // 1595 lowered by 11
        {SECOND_GAME_PART, true, 300, 9, 0, "t1595"},
        {SECOND_GAME_PART, false, 300, 3, 0, "t1580"},  // 1591
        {SECOND_GAME_PART, false, 300, 25, 0, "t1588"}, // 1599
        {SECOND_GAME_PART, false, 262, 2, 0, "t1421"},  // 1428 lowered by 7
        {SECOND_GAME_PART, false, 151, 3, 0, "t151"},
        {SECOND_GAME_PART, false, 151, 17, 0, "t1654"},
        {SECOND_GAME_PART, false, 178, 6, 0, "t178"},
        {SECOND_GAME_PART, true, 178, 6, 0, "t1436"},
        {SECOND_GAME_PART, false, 450, 0, 0, "t1411"},  // 1413 lowered by 2
        {SECOND_GAME_PART, false, 296, 2, 0, "t1457"},  // 1466 lowered by 9
        {SECOND_GAME_PART, false, 587, 1, 0, "t1429"},  // 1437 lowered by 8
        {SECOND_GAME_PART, false, 887, 0, 0, "t1458"},  // 1468 lowered by 10
        {SECOND_GAME_PART, false, 445, 1, 0, "t1388"},  // below 1409: kept
        {SECOND_GAME_PART, false, 810, 1, 12, "t1383"}, // by quality
        {SECOND_GAME_PART, false, 810, 1, 9, "t1372"},  // by frame
        {SECOND_GAME_PART, false, 810, 2, 9, "t1380"},
        {SECOND_GAME_PART, false, 912, 24, 0, "t1492"},
        {SECOND_GAME_PART, false, 912, 7, 0, ""},
        {SECOND_GAME_PART, false, 914, 0, 0, "t1575"}, // NPC 0 is never named
        {SECOND_GAME_PART, false, 914, 2, 0, "t1576"},
        {SECOND_GAME_PART, false, 914, 3, 0, "t914"},
        {SECOND_GAME_PART, false, 338, 2, 0, "t1623t1608"}, // composed, never lowered
        {SECOND_GAME_PART, false, 997, 1, 0, "t1624t1607"},
        {SECOND_GAME_PART, false, 727, 9, 0, "t1616"},
        {NAMED_GAME, false, 377, 2, 0, "t377"},
    };
    for (const Case &c : cases) {
        // Both globals are set for every row, so no row depends on the one before it.
        Quarn_Game = c.game;
        addon_present = c.addon;
        EXPECT_EQ(name_of(c.shape, c.frame, c.quality), c.name)
            << "game " << c.game << " addon " << c.addon << " shape " << c.shape << " frame "
            << c.frame;
    }
}

// A missing text must give an empty name and not a read past the list. In a composed name one
// missing half is enough to empty the whole.
TEST_F(Names, MissingTextsGiveTheEmptyName) {
    Quarn_Game = SECOND_GAME_PART;
    {
        // The list ends at 1623, so 1623 is the last index that can still be used.
        Item_texts texts(1624); // text 1624 is missing
        EXPECT_EQ(name_of(338, 2), "t1623t1608");
        EXPECT_EQ(name_of(338, 30), ""); // second text 1636 beyond the list
        EXPECT_EQ(name_of(997, 1), "");
    }
    {
        Item_texts texts(500, {{400, Item_texts::null_text}});
        EXPECT_EQ(name_of(400, 0), "");
        EXPECT_EQ(name_of(600, 0), ""); // index past the list
        // Shape 300 with frame 9 leads to 1584 here, far beyond 500 texts: the index is checked
        // after it is computed, not only the shape.
        EXPECT_EQ(name_of(300, 9), "");
    }
}

// The quality is taken as an NPC number, and a usable NPC's name goes before the text. Number 2
// lies past the end of the list and an unused NPC counts as absent, so both fall back to the
// general text.
TEST_F(Names, ShapeNineFourteenNamesAKnownNpc) {
    Quarn_Game = SECOND_GAME_PART;
    Item_texts texts(1700, {{1630, "'s remains"}});
    Test_npc npc("", 500);
    npc.set_npc_num(1);
    npc.set_npc_name("Iolo");
    Game_window *gw = w.gwin();
    // The slot must agree with the NPC's number, so slot 0 is filled with null to put this one at
    // 1.
    gw->get_npcs() = {nullptr, &npc};
    EXPECT_EQ(name_of(914, 1, 1), "Iolo's remains");
    EXPECT_EQ(name_of(914, 1, 2), "t1575"); // no such NPC
    npc.set_unused(true);
    EXPECT_EQ(name_of(914, 1, 1), "t1575");
    // The list holds a pointer to a local NPC and must be emptied before that NPC goes out of
    // scope.
    gw->get_npcs().clear();
}

TEST_F(Names, ActorsShowTheirOwnNameOnceMet) {
    Item_texts texts(1700);
    Test_npc npc("", 500);
    // Without a name of its own an actor answers with its shape's text.
    EXPECT_EQ(npc.get_npc_name(), "t500");
    npc.set_npc_name("Dupre");
    // Setting the name is not enough: get_name shows it only once the met flag is set.
    EXPECT_EQ(npc.get_name(), "t500");
    npc.set_flag(Actor::met_flag);
    EXPECT_EQ(npc.get_name(), "Dupre");
}

} // namespace
