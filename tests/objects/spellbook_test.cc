// Spellbooks: their record read and written back, spells added, and the
// rules of casting (level, mana, reagents, the ring, archwizard mode).
#include "objects/spellbook.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "actors/actors.h"
#include "cheats/cheat.h"
#include "engine/game.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "files/databuf.h"
#include "gumps/gump_manager.h"
#include "map/gamemap.h"
#include "objects/chunks.h"
#include "support/world/usecode_recorder.h"
#include "support/world/world_builder.h"
#include "support/world/world_fixture.h"

namespace {

using Bytes = World_builder::Bytes;

enum {
    sh_book = 761,
    reagent = 842,
    ring = 296,
    person = 107
};

struct Test_npc : Npc_actor {
    using Npc_actor::Npc_actor;
    void handle_event(uint32_t, intptr_t) override {}
};

class Spellbooks : public ::testing::Test {
protected:
    void SetUp() override {
        Ticks::use_virtual(1000);
        w.shape(sh_book);
        w.shape(reagent).shape_class = 3; // piles
        // Reagents and the ring are told apart by frame, so each shape needs enough frames for
        // those used below: up to 7 for reagents and 3 for the ring.
        w.shape(reagent).rle.assign(12, World_fixture::box(4, 4));
        w.shape(ring).rle.assign(4, World_fixture::box(4, 4));
        w.shape(person).shape_class = 12;
        w.build();
        map = w.gwin()->get_map();
        mark_superchunks_read(map);
    }
    // Wizard mode and the game part are global and tests leave them changed, so they are put back
    // here.
    void TearDown() override {
        cheat.set_wizard_mode(false);
        Quarn_Game = FIRST_GAME_PART;
        Ticks::use_real();
    }
    // The book that the map reader makes of a record.
    Spellbook_object *read(const Bytes &rec) {
        Bytes bytes = rec;
        bytes.push_back(0);
        bytes.push_back(0);
        BufferDataSource in(bytes.data(), static_cast<uint32_t>(bytes.size()));
        map->read_ireg_objects(&in, 0, 0, nullptr, 0);
        Map_chunk *c = map->peek_chunk(0, 0);
        // The result is null if no chunk was made or its first object is not a spellbook. The book
        // belongs to the map, so the pointer is not for the caller to free.
        return c ? dynamic_cast<Spellbook_object *>(c->get_objects().get_first()) : nullptr;
    }
    // A book knowing the given spells.
    static std::unique_ptr<Spellbook_object> book(std::initializer_list<int> spells) {
        // The book starts with no spell bits and a bookmark of 255, which means none; each spell
        // then goes in through add_spell.
        const unsigned char none[9] = {};
        auto b = std::make_unique<Spellbook_object>(sh_book, 0, 0, 0, 0, none, 255);
        for (int n : spells)
            b->add_spell(n);
        return b;
    }
    // Gives the caster a pile of reagents of each frame of the mask.
    static void give_reagents(Actor &caster, int mask, int count) {
        // Bit i of the mask stands for frame i of the reagent shape, so 0x0b8 gives piles of
        // frames 3, 4, 5 and 7.
        for (int i = 0; i < 16; i++)
            if (mask & (1 << i)) {
                auto *pile = new Ireg_game_object(reagent, i, 0, 0);
                pile->set_raw_quality(count); // a pile's count
                caster.add(pile, true);
            }
    }

    World_fixture w;
    Game_map *map = nullptr;
};

TEST_F(Spellbooks, RecordIsReadAndWrittenBack) {
    // Spell n is bit n % 8 of byte n / 8. The 0x80 in byte 1 is therefore spell 15, the 0x10 in
    // byte 3 is 28, the 0xff in byte 5 is 40 to 47, and the last byte holds 71.
    const unsigned char spells[9] = {0x01, 0x80, 0, 0x10, 0, 0xff, 0, 0, 0x80};
    struct Case {
        int bookmark;   // as stored
        int read_as;    // as the book holds it
        int written_as; // as the writer stores it
    };
    // Bookmarks that name no spell read as none.
    const Case cases[] = {{255, -1, 255}, {0, 0, 0}, {71, 71, 71}, {72, -1, 255}, {200, -1, 255}};
    // Nine bytes of eight spells end at number 71, so 72 is the first bookmark out of range. It is
    // not kept as stored: the book holds -1 and writes 255.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bookmark);
        // The reader hands back the first object in the chunk, so the book of the round before has
        // to go.
        map->clear();
        Bytes rec = World_builder::spellbook(0, 0, 3, 4, sh_book, 0, 5, spells, c.bookmark);
        Spellbook_object *b = read(rec);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->get_bookmark(), c.read_as);
        EXPECT_EQ(b->get_lift(), 5);
        for (int n : {0, 15, 28, 40, 47, 71})
            EXPECT_TRUE(b->has_spell(n)) << n;
        for (int n : {1, 8, 39, 48, 70})
            EXPECT_FALSE(b->has_spell(n)) << n;
        EXPECT_EQ(World_builder::record_of(b),
                  World_builder::spellbook(0, 0, 3, 4, sh_book, 0, 5, spells, c.written_as));
    }
    // A spell added shows in its byte; the lift byte sits between bytes 4
    // and 5.
    Spellbook_object *b = read(World_builder::spellbook(0, 0, 3, 4, sh_book, 0, 5, spells, 7));
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->add_spell(49));
    EXPECT_TRUE(b->add_spell(33));
    unsigned char more[9];
    std::copy(spells, spells + 9, more);
    // Spell 49 is 6 * 8 + 1 and spell 33 is 4 * 8 + 1, so both set bit 1, in bytes 6 and 4.
    more[6] |= 0x02;
    more[4] |= 0x02;
    EXPECT_EQ(World_builder::record_of(b),
              World_builder::spellbook(0, 0, 3, 4, sh_book, 0, 5, more, 7));
    EXPECT_EQ(b->get_ireg_size(), 19);
}

TEST_F(Spellbooks, SpellNumbersOutsideTheBookAreRefused) {
    Usecode_recorder uc;
    Test_npc caster("", person);
    // Plenty of experience and mana make sure that the number alone is the cause of each refusal.
    caster.set_property(Actor::exp, 100000);
    caster.set_property(Actor::mana, 30);
    auto b = book({3});
    EXPECT_FALSE(b->add_spell(3)); // already there
    for (int n : {-1, 72, 255, 1600}) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(b->add_spell(n));
        EXPECT_FALSE(b->has_spell(n));
        EXPECT_FALSE(b->can_do_spell(&caster, n));
        EXPECT_FALSE(b->do_spell(&caster, n, true));
        EXPECT_EQ(b->get_reagent_mask(n), 0);
    }
    b->set_bookmark(90);
    EXPECT_EQ(b->get_bookmark(), -1);
    EXPECT_FALSE(b->can_do_spell(&caster)); // no bookmark
    // Archwizard mode waives the other conditions, but the number still has to be one the book can
    // hold.
    cheat.set_wizard_mode(true);
    EXPECT_FALSE(b->do_spell(&caster, 72));
    EXPECT_TRUE(uc.calls.empty());
    EXPECT_EQ(caster.get_property(Actor::mana), 30);
}

TEST_F(Spellbooks, WhoMayCast) {
    struct Case {
        const char *what;
        int game, spell, exp, mana;
        bool known, reagents, ring, wizard;
        bool can;
    };
    const int first = FIRST_GAME_PART, second = SECOND_GAME_PART;
    // A spell's circle is its number divided by 8, and it takes at least that level and that much
    // mana. Spell 40 is in circle 5, so level 5 with 5 mana just suffices, while 4 mana fails, and
    // so does spell 48 in circle 6. Each refusal has one condition unmet and the others fulfilled.
    const Case cases[] = {
        {"circle 0 needs nothing", first, 0, 0, 0, true, false, false, false, true},
        {"level 1 reaches circle 1", first, 8, 0, 1, true, true, false, false, true},
        {"level 1 misses circle 2", first, 16, 99, 5, true, true, false, false, false},
        {"experience 800 is level 5", first, 40, 800, 5, true, true, false, false, true},
        {"level 5 misses circle 6", first, 48, 800, 9, true, true, false, false, false},
        {"too little mana", first, 40, 800, 4, true, true, false, false, false},
        {"not in the book", first, 9, 0, 9, false, true, false, false, false},
        {"a reagent missing", first, 9, 0, 9, true, false, false, false, false},
        {"the ring spares the reagents", second, 9, 0, 9, true, false, true, false, true},
        {"no ring in the first part", first, 9, 0, 9, true, false, true, false, false},
        {"archwizard casts anything", first, 71, 0, 0, false, false, false, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Quarn_Game = c.game;
        cheat.set_wizard_mode(c.wizard);
        Test_npc caster("", person);
        caster.set_property(Actor::exp, c.exp);
        caster.set_property(Actor::mana, c.mana);
        auto b = c.known ? book({c.spell}) : book({});
        if (c.reagents)
            give_reagents(caster, b->get_reagent_mask(c.spell), 1);
        if (c.ring) {
            ASSERT_TRUE(caster.ready_in_spot(new Ireg_game_object(ring, 3, 0, 0), 4, false, true));
        }
        EXPECT_EQ(b->can_do_spell(&caster, c.spell), c.can);
        // The caster is a local variable, but the things it carries came from new and are freed
        // here.
        caster.delete_contents();
    }
}

TEST_F(Spellbooks, CastingSpendsManaAndOneReagentOfEachAndRunsTheSpell) {
    Usecode_recorder uc;
    Test_npc caster("", person);
    caster.set_property(Actor::exp, 800);
    caster.set_property(Actor::mana, 10);
    auto b = book({29, 30});
    const int mask = b->get_reagent_mask(29); // 0x0b8: frames 3, 4, 5, 7
    ASSERT_EQ(mask, 0x0b8);
    // Five of each of the eight frames are handed out, including those the spell does not use, so
    // that a wrongly spent reagent would show as well.
    give_reagents(caster, 0xff, 5);
    ASSERT_TRUE(b->do_spell(&caster, 29, false, false));
    // Spell 29 is in circle 3, so 3 of the 10 mana are spent.
    EXPECT_EQ(caster.get_property(Actor::mana), 7);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(caster.count_objects(reagent, c_any, i), (mask & (1 << i)) ? 4 : 5) << i;
    ASSERT_EQ(uc.calls.size(), 1u);
    // The spell's usecode function is found by adding the spell number to 1600, and the caster is
    // passed as its item.
    EXPECT_EQ(uc.calls[0].id, 1600 + 29);
    EXPECT_EQ(uc.calls[0].item, &caster);
    EXPECT_EQ(uc.calls[0].event, 1);

    // In combat the event is 4; a failed check spends nothing.
    ASSERT_TRUE(b->do_spell(&caster, 30, false, true));
    EXPECT_EQ(uc.calls.back().event, 4);
    // Two mana is one short of what circle 3 costs. The call has to fail before anything is spent
    // or run, so the mana stays at 2 and the recorder still holds two calls.
    caster.set_property(Actor::mana, 2);
    EXPECT_FALSE(b->do_spell(&caster, 30, false, false));
    EXPECT_EQ(caster.get_property(Actor::mana), 2);
    EXPECT_EQ(uc.calls.size(), 2u);

    // Archwizard mode keeps mana and reagents.
    cheat.set_wizard_mode(true);
    const int before = caster.count_objects(reagent, c_any, 3);
    // The mana is still 2, too little for a normal cast, so success here shows that the check is
    // skipped as well as the cost.
    ASSERT_TRUE(b->do_spell(&caster, 29, false, false));
    EXPECT_EQ(caster.get_property(Actor::mana), 2);
    EXPECT_EQ(caster.count_objects(reagent, c_any, 3), before);
    caster.delete_contents();
}

TEST_F(Spellbooks, UsingABookOpensItsGump) {
    auto b = book({});
    for (int game : {FIRST_GAME_PART, SECOND_GAME_PART}) {
        Quarn_Game = game;
        b->activate();
        const auto &open = w.gwin()->get_gump_man()->get_open_gumps();
        ASSERT_FALSE(open.empty());
        EXPECT_EQ(open.back()->get_owner(), b.get());
        EXPECT_EQ(open.back()->get_shapenum(), game == FIRST_GAME_PART ? 43 : 38);
        // Closing the gump makes the last open one in the next round the new one, and no gump is
        // left pointing at the book when it is freed.
        w.gwin()->get_gump_man()->close_gump(open.back());
    }
}

} // namespace
