// Using objects, quantities, hits and containers: piles that merge and
// split within weight and volume limits, contents written and read back.
#include "objects/contain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <vector>

#include "engine/game.h"
#include "engine/gamewin.h"
#include "engine/startup.h"
#include "engine/ticks.h"
#include "files/databuf.h"
#include "files/utils.h"
#include "games/qmgame.h"
#include "games/tqgame.h"
#include "gumps/gump_manager.h"
#include "map/gamemap.h"
#include "objects/chunks.h"
#include "objects/jawbone.h"
#include "shapes/shapeinf.h"
#include "shapes/shapeman.h"
#include "shapes/weaponinf.h"
#include "support/archive_builder.h"
#include "support/shape_files_builder.h"
#include "support/world/usecode_recorder.h"
#include "support/world/world_fixture.h"

namespace {

// SetUp gives coin and framed the same class, weight, volume and number of frames, so whatever
// sets them apart in these tests comes from the shape number itself. The values cannot be
// renumbered freely.
enum {
    item = 100,    // weight 5, volume 2
    hp_item = 103, // hit points in its quality
    coin = 600,    // a pile, weight 1, volume 1
    gem = 601,     // a pile of 32 frames
    light = 644,   // a tenth of the weight per piece
    framed = 842,  // keeps its frame
    quality_use = 642,
    backpack = 801, // unlimited
    bag = 802,      // holds a volume of 10
    chest = 800,
    barrel = 819
};

class Containers : public ::testing::Test {
protected:
    void SetUp() override {
        Ticks::use_virtual(1000);
        w.shape(item).weight = 5;
        w.shape(item).volume = 2;
        // The class decides what the quality word means: in these tests class 4 uses it as a plain
        // quality, class 3 as the count of a pile, and class 6 marks the containers.
        w.shape(hp_item).shape_class = 4;
        for (int s : {coin, gem, light, framed}) {
            w.shape(s).shape_class = 3;
            w.shape(s).weight = 1;
            w.shape(s).volume = 1;
        }
        // This has to follow the loop, which has just given light a weight of 1.
        w.shape(light).weight = 3;
        w.shape(gem).rle.assign(32, World_fixture::box(4, 4));
        w.shape(framed).rle.assign(8, World_fixture::box(4, 4));
        w.shape(coin).rle.assign(8, World_fixture::box(4, 4));
        w.shape(quality_use).shape_class = 4;
        for (int s : {backpack, bag, chest, barrel}) {
            w.shape(s).shape_class = 6;
            w.shape(s).weight = 2;
        }
        w.shape(bag).volume = 10;
        // The shape settings above are made before the world is built from them.
        w.build();
        mark_superchunks_read(w.gwin()->get_map()); // an opened window repaints the world
    }
    void TearDown() override {
        // The game part and the trace switch are globals that outlive the fixture, so a test that
        // changes them would otherwise affect the next one.
        Quarn_Game = FIRST_GAME_PART;
        trace_combat = false;
        Ticks::use_real();
    }
    // A pile showing the frame of its count.
    static Ireg_game_object *pile(int shnum, int count) {
        // The frame is the count less one, held at 7: five pieces show frame 4, eight or more show
        // frame 7. The caller owns the pile until a container takes it.
        auto *obj = new Ireg_game_object(shnum, std::min(count - 1, 7), 0, 0);
        obj->set_raw_quality(count);
        return obj;
    }
    // Adds up the pieces of the piles, those in nested containers included, rather than counting
    // the piles.
    static int quantity_of(Container_game_object &c, int shnum) {
        return c.count_objects(shnum, c_any, c_any);
    }
    // Removed objects wait in the window's list instead of being freed at once, so their pointers
    // can still be compared. The tests delete by hand only objects that were not filed.
    bool filed(Game_object *obj) { return w.gwin()->get_removed().contains(obj); }

    World_fixture w;
};

TEST_F(Containers, QuantityAndWeight) {
    Ireg_game_object p(coin, 0, 0, 0), plain(item, 0, 0, 0);
    EXPECT_EQ(p.get_quantity(), 1);
    // Only the low seven bits are the count: 0x85 is 0x80 + 5.
    p.set_raw_quality(0x85);
    EXPECT_EQ(p.get_quantity(), 5);
    plain.set_raw_quality(7);
    // The shape is not a pile, so its quality of 7 is not taken for a count.
    EXPECT_EQ(plain.get_quantity(), 1);
    EXPECT_EQ(Game_object::get_shape_weight(light, 2), 1); // 6 div 10 raised to 1
    // 40 pieces of weight 3 make 120, and a tenth of that is 12.
    EXPECT_EQ(Game_object::get_shape_weight(light, 40), 12);
    EXPECT_EQ(Game_object::get_shape_weight(item, 3), 15);
}

TEST_F(Containers, ModifyQuantity) {
    // The answer is the part of delta that could not be applied. A pile stops at 100, so 95 + 10
    // leaves 5; taking 3 from 2 leaves -1 and deletes the pile. A gem pile shows one of its last
    // eight frames, 24 + 2 = 26 for three pieces. An item that is no pile refuses any increase and
    // is deleted by a decrease.
    struct Case {
        int shape, start, delta, answer;
        bool deleted;
        int quantity, frame;
    } cases[] = {
        {coin, 95, 10, 5, false, 100, 7}, {coin, 2, -3, -1, true, 0, 0},
        {coin, 2, -2, 0, true, 0, 0},     {coin, 5, -2, 0, false, 3, 2},
        {coin, 1, 11, 0, false, 12, 7},   {gem, 1, 2, 0, false, 3, 26},
        {gem, 1, 11, 0, false, 12, 31},   {framed, 1, 4, 0, false, 5, 3},
        {item, 0, 5, 5, false, 1, 3},     {item, 0, -1, 0, true, 0, 0},
        {coin, 7, 0, 0, false, 7, 3},     {item, 0, 0, 0, false, 1, 3}, // nothing to apply
    };
    for (const Case &c : cases) {
        // Each case starts at frame 3, so an expected frame of 3 for framed and item shows that
        // the call left it alone.
        auto *obj = new Ireg_game_object(c.shape, 3, 0, 0);
        obj->set_raw_quality(c.start);
        // Starting from true proves that the call also writes false when the object survives.
        bool deleted = true;
        EXPECT_EQ(obj->modify_quantity(c.delta, &deleted), c.answer) << c.shape << " " << c.delta;
        EXPECT_EQ(deleted, c.deleted) << c.shape << " " << c.start << " " << c.delta;
        EXPECT_EQ(filed(obj), c.deleted);
        if (!c.deleted) {
            EXPECT_EQ(obj->get_quantity(), c.quantity);
            EXPECT_EQ(obj->get_framenum(), c.frame) << c.shape << " " << c.delta;
            delete obj;
        }
    }
}

TEST_F(Containers, CombineWith) {
    // Two piles merge only if the sum stays within 100: 60 + 41 is refused, 60 + 40 is taken. The
    // framed shape also needs equal frames, and an item that is no pile never merges with its
    // like.
    struct Case {
        int shape, q1, f1, q2, f2;
        bool combined;
    } cases[] = {
        {coin, 60, 0, 41, 0, false}, {coin, 60, 0, 40, 0, true}, {framed, 3, 1, 4, 2, false},
        {framed, 3, 1, 4, 1, true},  {item, 0, 0, 0, 0, false},
    };
    for (const Case &c : cases) {
        auto a = std::make_unique<Ireg_game_object>(c.shape, c.f1, 0, 0);
        auto *b = new Ireg_game_object(c.shape, c.f2, 0, 0);
        a->set_raw_quality(c.q1);
        b->set_raw_quality(c.q2);
        EXPECT_EQ(a->combine_with(b), c.combined) << c.shape << " " << c.q1 << "+" << c.q2;
        // An absorbed object is filed by the merge; a refused one still belongs to the test, which
        // deletes it below.
        EXPECT_EQ(filed(b), c.combined);
        if (c.combined)
            EXPECT_EQ(a->get_quantity(), c.q1 + c.q2);
        else
            delete b;
    }
}

TEST_F(Containers, UsingRunsTheShapesScript) {
    Usecode_recorder uc;
    // A shape normally runs the function with its own number. In the first part, qualities 100 to
    // 179 send quality_use to 1592, and the cases stand on both sides of each bound. The second
    // part sends 180 to 1595 instead, and shape 705 with quality 213 to 1578.
    struct Case {
        int game, shape, quality, function;
    } cases[] = {
        {FIRST_GAME_PART, quality_use, 99, 642},    {FIRST_GAME_PART, quality_use, 100, 1592},
        {FIRST_GAME_PART, quality_use, 179, 1592},  {FIRST_GAME_PART, quality_use, 180, 642},
        {SECOND_GAME_PART, quality_use, 180, 1595}, {SECOND_GAME_PART, 705, 213, 1578},
        {FIRST_GAME_PART, 705, 213, 705},           {SECOND_GAME_PART, item, 0, item},
    };
    for (const Case &c : cases) {
        Quarn_Game = c.game;
        Ireg_game_object obj(c.shape, 0, 0, 0);
        obj.set_raw_quality(c.quality);
        obj.activate();
        // The check has to stop the test here, because back() on an empty vector is undefined.
        ASSERT_FALSE(uc.calls.empty());
        EXPECT_EQ(uc.calls.back().id, c.function) << c.game << " " << c.shape << " " << c.quality;
        EXPECT_EQ(uc.calls.back().event, Usecode_machine::double_click);
    }
    // The second part's gump object opens gump 65 and runs nothing.
    Quarn_Game = SECOND_GAME_PART;
    uc.calls.clear();
    Ireg_game_object g(715, 0, 0, 0);
    g.activate();
    EXPECT_TRUE(uc.calls.empty());
    const auto &gumps = w.gwin()->get_gump_man()->get_open_gumps();
    ASSERT_EQ(gumps.size(), 1u);
    EXPECT_EQ(gumps[0]->get_owner(), &g);
    EXPECT_EQ(gumps[0]->get_shapenum(), 65);
    // The gump refers to g, which lives on the stack, so it is closed before g goes out of scope.
    w.gwin()->get_gump_man()->close_gump(gumps[0]);
}

TEST_F(Containers, HitsLowerHitPointsUntilTheScriptDisposes) {
    Usecode_recorder uc;
    set_weapon_damage(w.sman(), 300, 4);
    set_weapon_damage(w.sman(), 301, 10);
    Ireg_game_object box(hp_item, 0, 0, 0);
    box.set_quality(10);
    // A survivor answers itself, and the damage of 4 comes off its quality: 10 - 4 = 6.
    EXPECT_EQ(box.attacked(nullptr, 300), &box);
    EXPECT_EQ(box.get_quality(), 6);
    EXPECT_TRUE(uc.calls.empty());
    // Ten damage is more than the 6 points left, so the answer is null and the script is called to
    // dispose of the box.
    EXPECT_EQ(box.attacked(nullptr, -301), nullptr); // the shape's sign is dropped
    ASSERT_EQ(uc.calls.size(), 1u);
    EXPECT_EQ(uc.calls[0].id, 1574);
    EXPECT_EQ(uc.calls[0].event, Usecode_machine::weapon);
    // The fatal blow leaves the stored quality alone; the recorder only notes the call, so the box
    // can still be examined.
    EXPECT_EQ(box.get_quality(), 6);
    // Nothing to hit with and no attacker: no damage at all.
    EXPECT_EQ(Game_object::get_attack_damage(&box, nullptr, 0, 0), 0);
    EXPECT_EQ(box.attacked(nullptr, 0, 0), &box);
    EXPECT_EQ(box.get_quality(), 6);
}

TEST_F(Containers, HitWithoutEffectIsTraced) {
    trace_combat = true;
    Ireg_game_object stone(item, 0, 0, 0);
    std::ostringstream out;
    auto *old = std::cout.rdbuf(out.rdbuf());
    Game_object *answer = stone.attacked(nullptr, 0, 0);
    // The old buffer goes back before the checks, since std::cout would otherwise keep pointing
    // into a local stream that is about to be destroyed.
    std::cout.rdbuf(old);
    EXPECT_EQ(answer, &stone);
    EXPECT_EQ(out.str(), "<trap> attacks " + stone.get_name() + ". No effect.\n");
}

TEST_F(Containers, SpecialShapesTakeBlowsWithoutHitPoints) {
    // None of these shapes has hit points set up, so the outcome hangs on game, shape and frame:
    // 432 breaks at frame 2 but stands at frame 3, and 743 breaks only in the second part. Shape
    // 735 is never destroyed but may move to its next frame, as from 4 to 5.
    struct Case {
        int game, shape, frame, weapon, ammo, frame_after;
        bool destroyed;
    } cases[] = {
        {FIRST_GAME_PART, 432, 2, 0, 0, 2, true},    {FIRST_GAME_PART, 432, 3, 0, 0, 3, false},
        {FIRST_GAME_PART, 433, 7, 0, 0, 7, false},   {FIRST_GAME_PART, 376, 9, 0, 0, 9, true},
        {FIRST_GAME_PART, 270, 5, 0, 0, 5, false},   {SECOND_GAME_PART, 743, 0, 0, 0, 0, true},
        {FIRST_GAME_PART, 743, 0, 0, 0, 0, false},   {FIRST_GAME_PART, 735, 4, 0, 722, 5, false},
        {FIRST_GAME_PART, 735, 3, 0, 722, 3, false},
    };
    Usecode_recorder uc;
    set_weapon_damage(w.sman(), 722, 9);
    for (const Case &c : cases) {
        Quarn_Game = c.game;
        uc.calls.clear();
        Ireg_game_object obj(c.shape, c.frame, 0, 0);
        // The blow: the ammunition's damage, or an actor-less hand of 9.
        Game_object *answer = obj.attacked(nullptr, 0, 722);
        EXPECT_EQ(answer == nullptr, c.destroyed) << c.shape << " " << c.frame;
        EXPECT_EQ(obj.get_framenum(), c.frame_after) << c.shape << " " << c.frame;
    }
    // The target's first hit picks one of its eight rows.
    Ireg_game_object target(735, 0, 0, 0);
    target.attacked(nullptr, 0, 722);
    // A row has three frames and the first hit leaves the target on the middle one, such as 1, 4
    // or 7. Which row it gets is not fixed, so only the remainder is checked.
    EXPECT_EQ(target.get_framenum() % 3, 1);
}

TEST_F(Containers, NeverIntoItselfNorItsOwnShape) {
    auto *outer = new Container_game_object(backpack, 0, 0, 0);
    auto *inner = new Container_game_object(bag, 0, 0, 0);
    // Only outer needs holding, because the two other containers end up inside it.
    std::unique_ptr<Container_game_object> hold(outer);
    ASSERT_TRUE(outer->add(inner));
    // Accepting this would close a loop, with each container inside the other, and any walk
    // through nested contents would never end.
    EXPECT_FALSE(inner->add(outer));
    EXPECT_FALSE(inner->add(inner));
    // The second argument lifts the volume and same-shape rules, as the calls below show, but not
    // the ban on a container holding itself.
    EXPECT_FALSE(outer->add(outer, true));
    auto *same = new Container_game_object(backpack, 0, 0, 0);
    EXPECT_FALSE(outer->add(same));
    EXPECT_TRUE(outer->add(same, true));
    EXPECT_EQ(same->get_owner(), outer);
    Container_game_object refusing(522, 0, 0, 0);
    Ireg_game_object thing(item, 0, 0, 0);
    EXPECT_FALSE(refusing.add(&thing));
}

TEST_F(Containers, VolumeLimitUnlessUnchecked) {
    Container_game_object b(bag, 0, 0, 0);
    for (int i = 0; i < 5; i++)
        ASSERT_TRUE(b.add(new Ireg_game_object(item, 0, 0, 0))) << i;
    EXPECT_EQ(b.get_volume_used(), 10);
    auto extra = std::make_unique<Ireg_game_object>(item, 0, 0, 0);
    // A sixth item would make 12 against a limit of 10. Refusal leaves the item without an owner,
    // so the unique_ptr still has to free it.
    EXPECT_FALSE(b.add(extra.get()));
    EXPECT_EQ(extra->get_owner(), nullptr);
    // Ownership is released only for the call that skips the check and therefore accepts the item;
    // the bag then stands above its limit.
    EXPECT_TRUE(b.add(extra.release(), true));
    EXPECT_EQ(b.get_volume_used(), 12);
    Game_object *first = b.get_objects().get_first();
    // Removing takes the item's volume off the total, clears its owner and position, and hands it
    // back to the caller to delete.
    b.remove(first);
    EXPECT_EQ(b.get_volume_used(), 10);
    EXPECT_EQ(first->get_owner(), nullptr);
    EXPECT_TRUE(first->is_pos_invalid());
    delete first;
    // Another shape of another volume keeps the count right.
    Game_object *second = b.get_objects().get_first();
    // An item of volume 2 becomes a coin of volume 1, so the total goes from 10 to 10 - 2 + 1 = 9.
    b.change_member_shape(second, coin);
    EXPECT_EQ(b.get_volume_used(), 9);
    EXPECT_EQ(second->get_shapenum(), coin);
}

TEST_F(Containers, PilesFillBeforeNewOnesAreMade) {
    Container_game_object pack(backpack, 0, 0, 0);
    pack.add(pile(coin, 80));
    // The old pile of 80 takes 20 of the 150 first; the other 130 become new piles of 100 and 30.
    // Zero means that nothing was left over.
    EXPECT_EQ(pack.add_quantity(150, coin), 0);
    std::vector<int> piles;
    Object_iterator next(pack.get_objects());
    while (Game_object *obj = next.get_next())
        piles.push_back(obj->get_quantity());
    EXPECT_EQ(piles, (std::vector<int>{100, 100, 30}));
    EXPECT_EQ(quantity_of(pack, coin), 230);
}

TEST_F(Containers, CreateQuantityKeepsEveryObjectItMakes) {
    Container_game_object pack(backpack, 0, 0, 0);
    // The answer is the number of objects that could not be made, so 0 is full success.
    EXPECT_EQ(pack.create_quantity(1, item, c_any, 0), 0);
    EXPECT_EQ(pack.create_quantity(1, coin, c_any, 0), 0);
    EXPECT_EQ(pack.count_objects(item), 1);
    EXPECT_EQ(pack.count_objects(coin), 1);
    // An object just created must not be absorbed or dropped on its way into the pack, which would
    // leave it in the removed list.
    EXPECT_EQ(w.gwin()->get_removed().size(), 0u);
    EXPECT_EQ(pack.create_quantity(3, item, c_any, 0, true), 0);
    EXPECT_EQ(pack.count_objects(item), 4);
    // The object list is circular, so the one before the first is the last, here one of the three
    // just made with the temporary argument set.
    EXPECT_TRUE(pack.get_objects().get_first()->get_prev()->get_flag(is_temporary_flag));
}

TEST_F(Containers, CreatingStopsWhenTheVolumeIsFull) {
    Container_game_object b(bag, 0, 0, 0);
    EXPECT_EQ(b.create_quantity(8, item, c_any, 0), 3); // 5 of volume 2 fit
    EXPECT_EQ(b.count_objects(item), 5);
    // Piles of one volume each: the room left by an item takes a pile.
    Container_game_object b2(bag, 0, 0, 0);
    // Volume counts once for a pile, not for each piece: 250 coins make three piles and use 3 of
    // the bag's 10.
    EXPECT_EQ(b2.add_quantity(250, coin), 0);
    EXPECT_EQ(b2.count_objects(coin), 250);
}

// A container that answers a weight limit, as an actor does for its pack.
struct Limited_pack : Container_game_object {
    using Container_game_object::Container_game_object;
    int get_max_weight() const override { return limit; }
    // Left open to the test, which sets it after construction.
    int limit = 0;
};

TEST_F(Containers, WeightLimitCutsTheCount) {
    Limited_pack p(backpack, 0, 0, 0);
    p.limit = 3; // room of 30 less the pack's own weight of 2
    // The limit counts in tens of weight units: 3 * 10 - 2 leaves room for 28 coins of weight 1,
    // and 50 - 28 = 22 come back.
    EXPECT_EQ(p.add_quantity(50, coin), 22);
    EXPECT_EQ(p.count_objects(coin), 28);
    EXPECT_EQ(p.add_quantity(5, coin), 5); // nothing fits
    EXPECT_EQ(p.add_quantity(0, coin), 0);
    // A count of zero or less is handed back as it came, with nothing added or taken away.
    EXPECT_EQ(p.add_quantity(-4, coin), -4);
}

TEST_F(Containers, MergingOnAddDeletesWhatWasAbsorbed) {
    Container_game_object pack(backpack, 0, 0, 0);
    pack.add(pile(coin, 70));
    Ireg_game_object *more = pile(coin, 20);
    // The third argument allows merging: 70 + 20 fits in one pile, so the added object is used up
    // and filed, yet the call still succeeds.
    EXPECT_TRUE(pack.add(more, false, true));
    EXPECT_TRUE(filed(more));
    EXPECT_EQ(quantity_of(pack, coin), 90);
    // Part absorbed: the rest stays a pile of its own.
    Ireg_game_object *rest = pile(coin, 30);
    // The old pile takes 10 to reach 100, and the added one keeps the other 20. The caller has to
    // look at the removed list or the owner to know which of the two happened.
    EXPECT_TRUE(pack.add(rest, false, true));
    EXPECT_FALSE(filed(rest));
    EXPECT_EQ(rest->get_quantity(), 20);
    EXPECT_EQ(rest->get_owner(), &pack);
    EXPECT_EQ(quantity_of(pack, coin), 120);
    // A held container takes an object dropped onto it.
    auto *inner = new Container_game_object(bag, 0, 0, 0);
    pack.add(inner);
    Ireg_game_object *thing = new Ireg_game_object(item, 0, 0, 0);
    EXPECT_TRUE(inner->combine_with(thing));
    EXPECT_EQ(thing->get_owner(), inner);
    // A container that nobody holds refuses the same call, so other stays outside and can safely
    // live on the stack.
    Container_game_object loose(bag, 0, 0, 0);
    Ireg_game_object other(item, 0, 0, 0);
    EXPECT_FALSE(loose.combine_with(&other));
}

TEST_F(Containers, RemoveQuantitySearchesNestedContainers) {
    Container_game_object pack(backpack, 0, 0, 0);
    pack.add(pile(coin, 5));
    auto *inner = new Container_game_object(bag, 0, 0, 0);
    pack.add(inner);
    inner->add(pile(coin, 10));
    // There are 5 coins in the pack and 10 in the bag. Taking 8 leaves 7 in all; asking for 9 then
    // empties both levels and answers the 2 that were missing.
    EXPECT_EQ(pack.remove_quantity(8, coin, c_any, c_any), 0);
    EXPECT_EQ(quantity_of(pack, coin), 7);
    EXPECT_EQ(pack.remove_quantity(9, coin, c_any, c_any), 2);
    EXPECT_EQ(quantity_of(pack, coin), 0);
    EXPECT_EQ(pack.remove_quantity(1, item, c_any, c_any), 1);
}

TEST_F(Containers, SearchesAreDepthFirstWithFilters) {
    Container_game_object pack(backpack, 0, 0, 0);
    auto *inner = new Container_game_object(bag, 0, 0, 0);
    pack.add(inner);
    // 33 is 32 + 1, and a search for frame 1 must still find it, so frame filters compare without
    // the bit of value 32.
    auto *deep = new Ireg_game_object(hp_item, 33, 0, 0); // frame 1 in the low bits
    deep->set_quality(4);
    inner->add(deep);
    auto *top = new Ireg_game_object(hp_item, 2, 0, 0);
    top->set_quality(5);
    pack.add(top);
    // The bag was added before top, and its contents are searched before the next object of the
    // pack, so deep comes first.
    EXPECT_EQ(pack.find_item(hp_item, c_any, c_any), deep);
    EXPECT_EQ(pack.find_item(hp_item, 5, c_any), top);
    EXPECT_EQ(pack.find_item(hp_item, c_any, 1), deep);
    EXPECT_EQ(pack.find_item(hp_item, 9, c_any), nullptr);
    // With no filter at all the bag itself is the answer: a container is tested before its
    // contents.
    EXPECT_EQ(pack.find_item(c_any, c_any, c_any), inner);
    Object_vector all;
    EXPECT_EQ(pack.get_objects(all, hp_item), 2);
    EXPECT_EQ(all, (Object_vector{deep, top}));
    EXPECT_EQ(pack.count_objects(hp_item, 4), 1);
    pack.set_flag_recursively(okay_to_take_flag);
    EXPECT_TRUE(deep->get_flag(okay_to_take_flag));
    // Pack and bag weigh 2 each; no weight was set for hp_item, and the two of them add nothing.
    EXPECT_EQ(pack.get_weight(), 4);
}

TEST_F(Containers, OwnQualityIsApartFromTheQualityWord) {
    // The last argument is the container's own quality, stored apart from the word that
    // set_raw_quality changes, so neither setter disturbs the other.
    Container_game_object c(chest, 0, 0, 0, 0, 3);
    EXPECT_EQ(c.get_quality(), 3);
    EXPECT_TRUE(c.set_quality(9));
    EXPECT_EQ(c.get_quality(), 9);
    EXPECT_EQ(c.get_raw_quality(), 0);
    c.set_raw_quality(77);
    EXPECT_EQ(c.get_quality(), 9);
}

TEST_F(Containers, ContentsWrittenAndReadBack) {
    auto *c = new Container_game_object(chest, 0, 0, 0);
    // The two values differ so that a mix-up between them in the written record would show after
    // reading.
    c->set_quality(200);
    c->set_raw_quality(17);
    auto *b = new Container_game_object(bag, 0, 0, 0);
    b->set_quality(5);
    c->add(b);
    b->add(pile(coin, 42));
    c->add(new Ireg_game_object(item, 1, 0, 0));
    c->move(100, 100, 0);
    std::vector<unsigned char> buf(512);
    BufferDataSource out(buf.data(), static_cast<uint32_t>(buf.size()));
    c->write_ireg(&out);
    // The size announced beforehand must match the bytes really written, nested contents included.
    EXPECT_EQ(static_cast<int>(out.position()), c->get_ireg_size());
    // The buffer is cut to the written length, so reading ends with the data instead of running
    // into the unused zeros.
    buf.resize(out.position());
    // An empty container has no end byte.
    Container_game_object empty(bag, 0, 0, 0);
    EXPECT_EQ(empty.get_ireg_size(), 13);

    BufferDataSource in(buf.data(), static_cast<uint32_t>(buf.size()));
    std::vector<std::unique_ptr<Game_object>> objs;
    Container_game_object holder(backpack, 0, 0, 0);
    // With a container given as the last argument, the objects read go into holder instead of onto
    // the map, apart from the original chest that still lies there.
    w.gwin()->get_map()->read_ireg_objects(&in, 0, 0, &holder);
    Container_game_object *rc = holder.get_objects().get_first()->as_container();
    ASSERT_NE(rc, nullptr);
    EXPECT_EQ(rc->get_quality(), 200);
    EXPECT_EQ(rc->get_raw_quality(), 17);
    Container_game_object *rb = rc->find_item(bag, c_any, c_any)->as_container();
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(rb->get_quality(), 5);
    EXPECT_EQ(rb->count_objects(coin), 42);
    EXPECT_EQ(rc->count_objects(item), 1);
    // The argument keeps the object: the chest leaves the map without being filed, and the test
    // can delete it itself.
    c->remove_this(true);
    delete c;
}

TEST_F(Containers, DeletedContainersDropOrDeleteTheirContents) {
    auto *c = new Container_game_object(chest, 0, 0, 0);
    auto *gold = pile(coin, 9);
    c->add(gold);
    c->move(200, 300, 2);
    // The chest lies in the world and no one holds it, so its contents are set down on its tile
    // instead of vanishing with it.
    c->remove_this();
    EXPECT_TRUE(filed(c));
    EXPECT_EQ(gold->get_owner(), nullptr);
    EXPECT_EQ(gold->get_tile(), Tile_position(200, 300, 2));
    EXPECT_NE(gold->get_chunk(), nullptr);

    Container_game_object pack(backpack, 0, 0, 0);
    auto *b = new Container_game_object(bag, 0, 0, 0);
    pack.add(b);
    auto *inside = pile(coin, 3);
    b->add(inside);
    // This bag is held by a pack, so there is no tile to drop things on; the contents are filed
    // along with it and both lists end up empty.
    b->remove_this();
    EXPECT_TRUE(filed(b));
    EXPECT_TRUE(filed(inside));
    EXPECT_TRUE(pack.get_objects().is_empty());
    EXPECT_TRUE(b->get_objects().is_empty());
    // Kept: the bag only leaves its owner.
    auto *kept = new Container_game_object(bag, 0, 0, 0);
    pack.add(kept);
    kept->add(pile(coin, 4));
    kept->remove_this(true);
    EXPECT_FALSE(filed(kept));
    EXPECT_EQ(kept->count_objects(coin), 4);
    delete kept;
}

TEST_F(Containers, UsingOpensTheGumpOfItsKind) {
    // The game types read their menu shapes when made.
    Temp_dir dir;
    write_menu_shapes(dir);
    // The path key has to point at the prepared files before the loop makes the first game object.
    add_path_key("<DATA>", dir.file("data"));
    Usecode_recorder uc;
    Gump_manager *gm = w.gwin()->get_gump_man();
    // The same shape can open a gump in one part and run its script in the other, as 203 and 555
    // do. In the second part a chest opens at quality 250 but runs its script at 251.
    struct Case {
        int game, shape, quality;
        const char *gump; // null: the script runs
    } cases[] = {
        {FIRST_GAME_PART, chest, 0, "gumps/chest"}, {FIRST_GAME_PART, 203, 0, "gumps/drawer"},
        {SECOND_GAME_PART, 203, 0, nullptr},        {SECOND_GAME_PART, chest, 250, "gumps/chest"},
        {SECOND_GAME_PART, chest, 251, nullptr},    {SECOND_GAME_PART, 555, 0, "gumps/jawbone"},
        {FIRST_GAME_PART, 555, 0, nullptr},         {FIRST_GAME_PART, barrel, 0, "gumps/barrel"},
        {FIRST_GAME_PART, item, 0, nullptr},
    };
    for (const Case &c : cases) {
        Quarn_Game = c.game;
        std::unique_ptr<Game> game;
        if (c.game == FIRST_GAME_PART)
            game = std::make_unique<TQ_Game>();
        else
            game = std::make_unique<QM_Game>();
        Game::set_current(game.get());
        uc.calls.clear();
        Container_game_object cont(c.shape, 0, 0, 0);
        cont.set_raw_quality(c.quality);
        cont.activate();
        // This is a reference to the manager's own list, so the size checked after the second use
        // is the current one.
        const auto &gumps = gm->get_open_gumps();
        if (c.gump) {
            ASSERT_EQ(gumps.size(), 1u) << c.game << " " << c.shape;
            EXPECT_EQ(gumps[0]->get_container(), &cont);
            EXPECT_EQ(gumps[0]->get_shapenum(), game->get_shape_by_name(c.gump));
            EXPECT_TRUE(uc.calls.empty());
            // Used again, the same gump is raised.
            cont.activate();
            EXPECT_EQ(gumps.size(), 1u);
            // The gump is closed before cont is destroyed at the end of the pass, and the next
            // case again starts with no gump open.
            gm->close_gump(gumps[0]);
        } else {
            EXPECT_TRUE(gumps.empty()) << c.game << " " << c.shape;
            EXPECT_EQ(uc.last_id(), c.shape);
        }
    }
}

} // namespace

namespace {

TEST_F(Containers, JawboneHoldsOneToothOfEachFrame) {
    Jawbone_object jaw(555, 0, 0, 0);
    for (int f : {0, 5, 18})
        EXPECT_TRUE(jaw.add(new Ireg_game_object(559, f, 0, 0))) << f;
    // The frame follows the number of teeth, not which ones they are: three teeth give frame 3,
    // and taking one out gives 2.
    EXPECT_EQ(jaw.get_framenum(), 3);
    Ireg_game_object again(559, 5, 0, 0), past(559, 19, 0, 0), other(item, 0, 0, 0);
    // Frame 5 is already filled. All three objects here are refused, so none gets an owner and
    // they can live on the stack.
    EXPECT_FALSE(jaw.add(&again));
    EXPECT_FALSE(jaw.add(&past)); // no slot past frame 18
    EXPECT_FALSE(jaw.add(&other));
    // A tooth is looked up by its frame, not by the order in which it was added; once it is
    // removed the slot answers null again.
    Game_object *tooth = jaw.get_tooth(5);
    ASSERT_NE(tooth, nullptr);
    jaw.remove(tooth);
    delete tooth;
    EXPECT_EQ(jaw.get_framenum(), 2);
    EXPECT_EQ(jaw.get_tooth(5), nullptr);
    EXPECT_EQ(jaw.attacked(nullptr, 0, 0), &jaw);
}

} // namespace
