// Movable- and fixed-object entries: every kind read into the right object
// and written back byte for byte; damaged streams read safely.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "engine/game.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "engine/tqueue.h"
#include "files/databuf.h"
#include "files/exceptions.h"
#include "map/gamemap.h"
#include "objects/animated.h"
#include "objects/barge.h"
#include "objects/chunks.h"
#include "objects/contain.h"
#include "objects/egg.h"
#include "objects/field.h"
#include "objects/jawbone.h"
#include "objects/spellbook.h"
#include "objects/virstone.h"
#include "support/world/world_builder.h"
#include "support/world/world_fixture.h"
#include "usecode/ucsched.h"

namespace {

using Bytes = World_builder::Bytes;
using W = World_builder;

// Shapes above 255 need both shape bytes of a record: sh_chest is 800, or 0x320, so its low byte
// is 0x20 and its high byte 3. Shapes such as sh_plain (100) fit in the low byte, which is why
// hand-written entries can follow them with a plain 0.
enum {
    sh_plain = 100,
    sh_quantity = 200,
    sh_flagged = 210,
    sh_egg = 275,
    sh_anim_egg = 276,
    sh_chest = 800,
    sh_refuser = 914,
    sh_body = 400,
    sh_body2 = 414,
    sh_barge = 961,
    sh_stone = 330,
    sh_book = 761,
    sh_jaw = 555,
    sh_field = 561,
    sh_mirror = 268,
    sh_anim_fixed = 150,
    sh_zero = 0
};

// Each test gets a world of its own, and map points into it. The tests hand bytes to read() and
// then look at chunk (0, 0), or at another chunk through objects_at().
class Objfiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The virtual clock is set before the world is built, so script delays depend on
        // Ticks::advance() and not on how fast the test runs.
        Ticks::use_virtual(1000);
        // Enough frames for the frame numbers the entries use.
        for (int s : {sh_plain, sh_chest, sh_body, sh_egg})
            w.shape(s).rle.assign(10, World_fixture::box(8, 8));
        w.shape(sh_zero);
        // The class decides how the quality byte is read. In class 3 bit 7 is the okay-to-take
        // flag and the low bits are the quantity, while in class 5 the byte holds flags and the
        // quality reads as 0.
        w.shape(sh_quantity).shape_class = 3;
        w.shape(sh_flagged).shape_class = 5;
        w.shape(sh_egg).shape_class = 7;
        w.shape(sh_anim_egg).shape_class = 7;
        w.shape(sh_anim_egg).tfa[0] = World_fixture::tfa0_animated;
        for (int s : {sh_chest, sh_refuser, sh_body, sh_body2, sh_jaw})
            w.shape(s).shape_class = 6;
        w.shape(sh_barge);
        w.shape(sh_stone);
        w.shape(sh_book);
        w.shape(sh_field).tfa[1] = World_fixture::tfa1_field;
        w.shape(sh_mirror);
        w.shape(sh_anim_fixed).tfa[0] = World_fixture::tfa0_animated;
        // The shape settings have to be complete before build(), and the map pointer is fetched
        // from the window after it.
        w.build();
        map = w.gwin()->get_map();
    }
    void TearDown() override {
        // Some tests switch this global to the second part. SetUp() does not set it, so without
        // this line the next test would read its bodies and jawbones by the wrong rules.
        Quarn_Game = FIRST_GAME_PART;
        Ticks::use_real();
    }
    // Reads a stream at superchunk 0 as the map reader does (the writer's
    // two zero bytes close it).
    void read(Bytes bytes, Game_object *container = nullptr) {
        // The bytes were passed by value, so the closing zeros do not reach the caller's vector,
        // which tests compare with the written record afterwards.
        bytes.push_back(0);
        bytes.push_back(0);
        BufferDataSource in(bytes.data(), static_cast<uint32_t>(bytes.size()));
        // The last argument holds the flags given to objects whose entry does not settle them
        // itself. A plain entry therefore comes out with okay-to-take set, while a quantity of
        // 0x05 comes out without it.
        map->read_ireg_objects(&in, 0, 0, container, 1ul << okay_to_take_flag);
    }
    // A chunk that peek_chunk() does not find gives an empty list, the same answer as a chunk
    // without objects. Tests that expect several objects search the result instead of relying on
    // its order.
    std::vector<Game_object *> objects_at(int cx, int cy) {
        std::vector<Game_object *> v;
        if (Map_chunk *c = map->peek_chunk(cx, cy)) {
            Object_iterator next(c->get_objects());
            while (Game_object *o = next.get_next())
                v.push_back(o);
        }
        return v;
    }
    // Null stands for too many objects as well as for none, so one null check in a test also
    // catches an entry that was split in two or a stray object.
    Game_object *only_object() {
        auto v = objects_at(0, 0);
        return v.size() == 1 ? v[0] : nullptr;
    }
    World_fixture w;
    Game_map *map = nullptr;
};

template <class T>
bool is_a(Game_object *o) {
    return dynamic_cast<T *>(o) != nullptr;
}
// Exactly this class, not a subclass of it.
template <class T>
bool is_exactly(Game_object *o) {
    // The null test has to come first, because typeid on a dereferenced null pointer throws
    // std::bad_typeid.
    return o && typeid(*o) == typeid(T);
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const Bytes &p : parts)
        W::append(b, p);
    return b;
}

// One row of the table test: the bytes to read, the game part to read them under, the bytes
// expected back and a test of the resulting object.
struct Entry_case {
    const char *name;
    int game;
    Bytes in;
    Bytes out; // empty: the same bytes
    std::function<bool(Game_object *)> check;
};

// The cast is unchecked, so the object must be a movable one; a fixed object must not be passed
// in.
uint32_t flags_of(Game_object *o) {
    return static_cast<Ireg_game_object *>(o)->get_flags_low();
}

const uint32_t okay = 1u << okay_to_take_flag, invis = 1u << invisible_flag,
               temp = 1u << is_temporary_flag;

// Each entry is read into an emptied map, checked by its own lambda, and then written again to
// compare bytes and size.
TEST_F(Objfiles, EveryEntryKindReadsIntoItsClassAndWritesBack) {
    const unsigned char spells[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const unsigned char nospells[9] = {};
    // A row gives out bytes when the written form differs from the one read. The short plain entry
    // of length 6 grows to the full length. The egg in a short entry has its lift byte 0x50 and
    // quality byte 9 taken as the low and high byte of the egg's type word, giving 0x0950, and its
    // lift becomes 0.
    std::vector<Entry_case> cases = {
        {"plain",
         1,
         W::plain(0, 0, 3, 4, sh_plain, 5, 3, 42),
         {},
         [](Game_object *o) {
             // The builder takes frame, lift and quality after the shape, here 5, 3 and 42.
             // Comparing the whole flag word also shows that the temporary bit stayed clear.
             return is_exactly<Ireg_game_object>(o) && o->get_raw_quality() == 42 &&
                    o->get_lift() == 3 && o->get_tx() == 3 && o->get_ty() == 4 &&
                    o->get_framenum() == 5 && flags_of(o) == okay;
         }},
        {"plain temporary",
         1,
         W::plain(0, 0, 1, 1, sh_plain, 0, 0, 7, true),
         {},
         [](Game_object *o) { return flags_of(o) == (okay | temp); }},
        {"quantity with okay-to-take",
         1,
         W::plain(0, 0, 0, 0, sh_quantity, 0, 0, 0x85),
         {},
         [](Game_object *o) { return o->get_raw_quality() == 5 && flags_of(o) == okay; }},
        {"quantity without okay-to-take",
         1,
         W::plain(0, 0, 0, 0, sh_quantity, 0, 0, 0x05),
         {},
         [](Game_object *o) { return o->get_raw_quality() == 5 && flags_of(o) == 0; }},
        // Class 5: the flags are exactly the two of the quality byte, so the
        // temporary bit does not come back.
        {"flags in quality byte", 1, W::plain(0, 0, 0, 0, sh_flagged, 0, 0, 9, true),
         W::plain(0, 0, 0, 0, sh_flagged, 0, 0, 9, false),
         [](Game_object *o) { return o->get_raw_quality() == 0 && flags_of(o) == (okay | invis); }},
        {"short plain", 1, Bytes{6, 0x02, 0x03, sh_plain, 0, 0x20, 17},
         W::plain(0, 0, 2, 3, sh_plain, 0, 2, 17),
         [](Game_object *o) { return o->get_raw_quality() == 17 && o->get_lift() == 2; }},
        {"egg",
         1,
         W::egg(0, 0, 5, 6, sh_egg, 1, 4, 0x8ab3, 80, -2, 1234),
         {},
         [](Game_object *o) {
             // The word 0x8ab3 packs several fields. The type is its lowest hex digit, 3. The next
             // digit, b or binary 1011, gives criteria 3 from its low three bits, and the five
             // bits from bit 10 up give distance 2.
             Egg_object *e = o->as_egg();
             return is_exactly<Egg_object>(o) && e->get_type() == 3 && e->get_criteria() == 3 &&
                    e->get_probability() == 80 && e->get_distance() == 2 && o->get_lift() == 4;
         }},
        {"animated egg",
         1,
         W::egg(0, 0, 0, 0, sh_anim_egg, 0, 0, 1, 100, 0, 0),
         {},
         [](Game_object *o) { return is_exactly<Animated_egg_object>(o); }},
        // An egg in a short entry reads its missing bytes as zero.
        {"egg in a short entry", 1, W::plain(0, 0, 2, 2, sh_egg, 0, 5, 9),
         W::egg(0, 0, 2, 2, sh_egg, 0, 0, 0x0950, 0, 0, 0),
         [](Game_object *o) { return is_exactly<Egg_object>(o) && o->get_lift() == 0; }},
        {"empty container",
         1,
         W::container(0, 0, 1, 2, sh_chest, 3, 1, 0, 7, 0, 3, 8),
         {},
         [](Game_object *o) {
             // A content marker of 0 means that no list follows, so this entry has no end byte.
             // The last builder argument is the flag byte: 8 gives okay-to-take, and the 9 of the
             // next case adds invisible.
             auto *c = o->as_container();
             return is_exactly<Container_game_object>(o) && c->get_objects().is_empty() &&
                    c->get_resistance() == 3 && o->get_raw_quality() == 7 && flags_of(o) == okay;
         }},
        {"container with contents",
         1,
         cat({W::container(0, 0, 1, 2, sh_chest, 0, 0, sh_quantity, 0, 0, 0, 9),
              // Contents are off the map: their chunk bytes read 15.
              W::plain(15, 15, 0, 0, sh_plain, 0, 0, 1),
              W::plain(15, 15, 0, 0, sh_quantity, 0, 0, 0x83), Bytes{1}}),
         {},
         [](Game_object *o) {
             auto *c = o->as_container();
             // Leaving here keeps the lines below from using a null container when the entry was
             // read into the wrong class.
             if (!c || flags_of(o) != (okay | invis))
                 return false;
             Game_object *first = c->get_objects().get_first();
             // The object list is circular, so the one before the first is the last. The marker in
             // the container's entry is the shape of that last object, here sh_quantity.
             Game_object *last = first->get_prev();
             // Contents take the container's flags without invisible.
             return first->get_shapenum() == sh_plain && last->get_shapenum() == sh_quantity &&
                    flags_of(first) == okay && first->get_owner() == c && !first->in_world();
         }},
        // The inner list's end byte closes the inner list only.
        {"nested containers",
         1,
         cat({W::container(0, 0, 1, 2, sh_chest, 0, 0, sh_plain, 0, 0, 0, 8),
              W::container(15, 15, 0, 0, sh_chest, 1, 0, sh_quantity, 0, 0, 0, 8),
              W::plain(15, 15, 0, 0, sh_quantity, 0, 0, 0x81), Bytes{1},
              W::plain(15, 15, 0, 0, sh_plain, 0, 0, 4), Bytes{1}}),
         {},
         [](Game_object *o) {
             // The outer chest must hold the inner chest and then the plain object of quality 4.
             // If the first end byte closed both lists, the inner chest would be the sole content
             // and first would equal last.
             auto *outer = o->as_container();
             if (!outer || outer->get_objects().is_empty())
                 return false;
             Game_object *first = outer->get_objects().get_first();
             Game_object *last = first->get_prev();
             auto *inner = first->as_container();
             return inner && first != last && last->get_raw_quality() == 4 &&
                    last->get_owner() == outer && !inner->get_objects().is_empty() &&
                    inner->get_objects().get_first()->get_shapenum() == sh_quantity &&
                    inner->get_objects().get_first()->get_owner() == inner;
         }},
        {"body of a character",
         1,
         W::container(0, 0, 0, 0, sh_body, 2, 0, 0, 1, 128 + 5, 0, 0),
         {},
         [this](Game_object *o) {
             // The byte 128 + 5 gives character number 5. The body must also be entered in the
             // window's body list under that number, so that get_body(5) finds this very object.
             return is_exactly<Dead_body>(o) && o->get_body_npc_num() == 5 &&
                    w.gwin()->get_body(5) == o;
         }},
        {"body shape without character",
         1,
         W::container(0, 0, 0, 0, sh_body2, 0, 0, 0, 0, 0, 0, 0),
         {},
         [](Game_object *o) { return is_exactly<Dead_body>(o) && o->get_body_npc_num() == -1; }},
        // In the second part quality 1 makes any container a body.
        {"second part quality 1",
         2,
         W::container(0, 0, 0, 0, sh_chest, 0, 0, 0, 1, 0, 0, 0),
         {},
         [this](Game_object *o) {
             // Here the stored byte is the number plus 128, cut to eight bits. Byte 0 thus reads
             // as body 128, and in the next case (149 + 128) & 0xff is 21, which reads back as 21
             // + 128 = 149.
             return is_exactly<Dead_body>(o) && o->get_body_npc_num() == 128 &&
                    w.gwin()->get_body(128) == o;
         }},
        {"second part body 149",
         2,
         W::container(0, 0, 0, 0, sh_body, 8, 0, 0, 1, (149 + 128) & 0xff, 0, 0),
         {},
         [](Game_object *o) { return o->get_body_npc_num() == 149; }},
        {"jawbone",
         2,
         W::container(0, 0, 0, 0, sh_jaw, 0, 0, 0, 0, 127, 6, 0),
         {},
         [](Game_object *o) {
             // The class depends on the game part as well as on the shape: the next case reads the
             // same shape under the first part and gets an ordinary container.
             return is_exactly<Jawbone_object>(o) && o->as_container()->get_resistance() == 6;
         }},
        {"jawbone shape in the first part",
         1,
         W::container(0, 0, 0, 0, sh_jaw, 0, 0, 0, 0, 0, 6, 0),
         {},
         [](Game_object *o) { return is_exactly<Container_game_object>(o); }},
        {"barge",
         1,
         cat({W::container(0, 0, 7, 7, sh_barge, 0, 2, 0x0305, 4, 0, 0, 0), Bytes{1}}),
         {},
         [](Game_object *o) {
             // The marker word carries the extents, 5 tiles in x from the low byte of 0x0305 and 3
             // in y from the high byte. As it is not zero, a content list follows and the entry
             // needs its end byte even with nothing in it. Quality 4 gives direction 2.
             auto *b = o->as_barge();
             return b && b->get_xtiles() == 5 && b->get_ytiles() == 3 && b->get_dir() == 2 &&
                    b->is_complete() && o->get_lift() == 2;
         }},
        {"virtue stone",
         1,
         W::container(0, 0, 0, 0, sh_stone, 0, 1, 0x2010, 3, 0, 0, 0),
         {},
         [](Game_object *o) {
             // The word 0x2010 holds the target tile, x in the low byte and y in the high one. The
             // quality byte serves as the target's height as well, which is why 3 turns up in both
             // checks.
             auto *v = dynamic_cast<Virtue_stone_object *>(o);
             // Byte 6 (the target superchunk) is 0 here: the container
             // layout's zero byte.
             return v && v->get_target_pos() == Tile_position(0x10, 0x20, 3) &&
                    o->get_raw_quality() == 3;
         }},
        {"spellbook",
         1,
         W::spellbook(0, 0, 4, 4, sh_book, 0, 6, spells, 255),
         {},
         [](Game_object *o) {
             // The first and last of the nine circles are checked, so a shift anywhere between
             // them shows. A bookmark byte of 255 means none and reads as -1.
             auto *b = dynamic_cast<Spellbook_object *>(o);
             return b && b->get_circles()[0] == 1 && b->get_circles()[8] == 9 &&
                    b->get_bookmark() == -1 && o->get_lift() == 6;
         }},
        {"spellbook with bookmark",
         1,
         W::spellbook(0, 0, 0, 0, sh_book, 0, 0, nospells, 3),
         {},
         [](Game_object *o) { return dynamic_cast<Spellbook_object *>(o)->get_bookmark() == 3; }},
        {"field",
         1,
         W::plain(0, 0, 0, 0, sh_field, 0, 0, 0),
         {},
         [](Game_object *o) { return is_exactly<Field_object>(o); }},
        {"mirror",
         1,
         W::plain(0, 0, 0, 0, sh_mirror, 0, 0, 0),
         {},
         [](Game_object *o) { return is_exactly<Mirror_object>(o); }},
    };
    for (const Entry_case &c : cases) {
        SCOPED_TRACE(c.name);
        // The part must be set before reading, since it takes part in choosing the class, and it
        // must stay set for the write, since it also decides how a body number is stored.
        Quarn_Game = c.game;
        // Without this the object of the previous case would still be in the chunk and
        // only_object() would return null.
        map->clear();
        read(c.in);
        Game_object *obj = only_object();
        // This has to be an assertion that stops the test, because the checks below dereference
        // the object.
        ASSERT_NE(obj, nullptr);
        EXPECT_TRUE(c.check(obj));
        EXPECT_EQ(W::record_of(obj), c.out.empty() ? c.in : c.out);
        // The size counts the leading length byte too, so it equals the length of the whole
        // record.
        EXPECT_EQ(obj->get_ireg_size(), static_cast<int>((c.out.empty() ? c.in : c.out).size()));
    }
}

TEST_F(Objfiles, EndBytesAndReadySpotsAtTheOuterLevelAreSkipped) {
    // The zeros and ones are end bytes with no open list to close. The bytes 2, 7, 0 are a
    // ready-spot entry naming spot 7, which has no meaning without a container. The objects on
    // both sides of them must still arrive.
    Bytes in = cat({Bytes{0, 1, 0}, W::plain(0, 0, 1, 1, sh_plain, 0, 0, 0), Bytes{1, 2, 7, 0},
                    W::plain(1, 0, 2, 2, sh_plain, 0, 0, 0)});
    read(in);
    EXPECT_EQ(objects_at(0, 0).size(), 1u);
    EXPECT_EQ(objects_at(1, 0).size(), 1u);
}

TEST_F(Objfiles, UnknownLengthIsSkippedByItsLength) {
    testing::internal::CaptureStdout();
    // The seven skipped bytes are all 10, a valid entry length. A reader that skipped too few of
    // them would start a bogus plain entry there and lose its place before the real one.
    Bytes in = cat({Bytes{7, 10, 10, 10, 10, 10, 10, 10}, W::plain(0, 0, 1, 1, sh_plain, 0, 0, 0)});
    read(in);
    // Position 1 is where the reader stands after taking the length byte and before skipping the
    // rest.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unknown entlen 7 at pos. 1\n");
    ASSERT_NE(only_object(), nullptr);
    EXPECT_EQ(only_object()->get_shapenum(), sh_plain);
}

TEST_F(Objfiles, ABargeMarkedMovingBecomesTheMovingBargeWhenThereIsNone) {
    // In the quality byte 8 marks a moving barge and 2 belongs to its direction. The extents
    // 0x0202 are not zero, so each barge ends with an end byte.
    auto barge = [](int tx, int quality) {
        return cat({W::container(0, 0, tx, 1, sh_barge, 0, 0, 0x0202, quality, 0, 0, 0), Bytes{1}});
    };
    read(cat({barge(1, 8 | 2), barge(5, 8)}));
    auto objs = objects_at(0, 0);
    ASSERT_EQ(objs.size(), 2u);
    // The two are told apart by tile, as the chunk need not keep the order in which they were
    // read.
    Game_object *first = objs[0]->get_tx() == 1 ? objs[0] : objs[1];
    Game_object *second = first == objs[0] ? objs[1] : objs[0];
    EXPECT_EQ(w.gwin()->get_moving_barge(), first);
    // The moving one is held back from a release; a save writes its mark.
    EXPECT_EQ(first->get_ireg_size(), -1);
    EXPECT_EQ(W::record_of(first), barge(1, 8 | 2));
    // Its mark was 8 when read, but the moving barge was already chosen, so it was read as a
    // resting one and is written with 0.
    EXPECT_EQ(W::record_of(second), barge(5, 0));
    // The window lets go of the barge before the fixture takes the world down.
    w.gwin()->set_moving_barge(nullptr);
}

TEST_F(Objfiles, RefusedContentGoesToItsOwnChunkAndTile) {
    Quarn_Game = SECOND_GAME_PART; // shape 914 refuses everything there
    // The content carries real chunk and tile bytes instead of the usual 15, 15. When the
    // container refuses it, they say where it goes: chunk (1, 2), tile (3, 4).
    read(cat({W::container(0, 0, 0, 0, sh_refuser, 0, 0, sh_plain, 0, 127, 0, 0),
              W::plain(1, 2, 3, 4, sh_plain, 0, 0, 0), Bytes{1}}));
    auto there = objects_at(1, 2);
    ASSERT_EQ(there.size(), 1u);
    EXPECT_EQ(there[0]->get_tx(), 3);
    EXPECT_EQ(there[0]->get_ty(), 4);
    EXPECT_EQ(there[0]->get_owner(), nullptr);
    EXPECT_TRUE(objects_at(0, 0)[0]->as_container()->get_objects().is_empty());
}

TEST_F(Objfiles, ContentsEndingInShapeZeroStayInside) {
    auto *chest = new Container_game_object(sh_chest, 0, 0, 0, 0);
    chest->add(new Ireg_game_object(sh_plain, 0, 0, 0), true);
    // The content marker is normally the shape of the last object, which would be 0 here and mean
    // an empty container. The reader would then treat the contents as objects outside the chest.
    chest->add(new Ireg_game_object(sh_zero, 0, 0, 0), true);
    map->get_chunk(0, 0)->add(chest);
    Bytes rec = W::record_of(chest);
    ASSERT_GE(rec.size(), 7u);
    // Index 0 is the length, 1 and 2 the position, 3 and 4 the shape, so 5 and 6 are the marker
    // with its low byte first. The writer must put something other than 0 there.
    EXPECT_NE(rec[5] | (rec[6] << 8), 0);
    map->clear();
    read(rec);
    Game_object *back = only_object();
    ASSERT_NE(back, nullptr);
    Container_game_object *c = back->as_container();
    ASSERT_NE(c, nullptr);
    Game_object *first = c->get_objects().get_first();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->get_prev()->get_shapenum(), sh_zero);
    EXPECT_EQ(W::record_of(back), rec);
}

TEST_F(Objfiles, ABargeOfNoSizeInAContainerLeavesTheContentsAfterItInside) {
    // The extents are the content marker: 0 x 0 reads as no content list,
    // so no end byte may follow the barge.
    const Bytes barge = W::container(0, 0, 1, 1, sh_barge, 0, 0, 0, 0, 0, 0, 0);
    const Bytes chest = cat({W::container(0, 0, 1, 1, sh_chest, 0, 0, sh_plain, 0, 0, 0, 0), barge,
                             W::plain(0, 0, 1, 1, sh_plain, 0, 0, 3), Bytes{1}});
    read(chest);
    Game_object *back = only_object();
    ASSERT_NE(back, nullptr);
    // The first written record is not compared with the input, because contents are written with
    // chunk bytes 15 and these were given as 0. It is read again instead, and the second record
    // must equal it.
    const Bytes rec = W::record_of(back);
    EXPECT_EQ(static_cast<size_t>(back->get_ireg_size()), rec.size());
    map->clear();
    read(rec);
    back = only_object();
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->as_container(), nullptr);
    std::vector<int> inside;
    Object_iterator next(back->as_container()->get_objects());
    while (Game_object *o = next.get_next())
        inside.push_back(o->get_shapenum());
    // The order matters too. If the barge opened a list, the plain object would end up in the
    // barge and the chest's end byte would close the wrong list.
    EXPECT_EQ(inside, (std::vector<int>{sh_barge, sh_plain}));
    EXPECT_EQ(W::record_of(back), rec);
}

TEST_F(Objfiles, QuantityAboveBitSevenNeverBecomesTheFlag) {
    auto *pile = new Ireg_game_object(sh_quantity, 0, 0, 0);
    // 200 is 128 + 72, so written as it stands it would have bit 7 set and come back as a quantity
    // of 72 with okay-to-take set. The flag was not set on this object and must not appear.
    pile->set_raw_quality(200);
    map->get_chunk(0, 0)->add(pile);
    Bytes rec = W::record_of(pile);
    map->clear();
    read(rec);
    Game_object *back = only_object();
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->get_flag(okay_to_take_flag));
}

TEST_F(Objfiles, ScheduledScriptRidesBehindItsObject) {
    // 255 starts a special entry, 1 makes it a script, and 12, 0 is the length of what follows.
    // Its last four bytes are the delay, low byte first: 0xe8, 0x03 is 1000.
    Bytes script = {255, 1, 12, 0, 0, 0, 3, 0, 2, 0, 1, 0, 0xe8, 0x03, 0, 0};
    Bytes in = cat({W::plain(0, 0, 1, 1, sh_plain, 0, 0, 0), script});
    read(in);
    Game_object *obj = only_object();
    ASSERT_NE(obj, nullptr);
    Usecode_script *scr = Usecode_script::find(obj);
    ASSERT_NE(scr, nullptr);
    EXPECT_EQ(scr->get_delay(), 1000);
    EXPECT_EQ(obj->get_ireg_size(), -1); // not to be written while scheduled
    EXPECT_EQ(W::record_of(obj), in);
    // After the script has run its course the object may be written again.
    Ticks::advance(1001);
    // The clock has to pass the delay of 1000 before the queue is run, since activate() goes by
    // the time it is given.
    w.gwin()->get_tqueue()->activate(Ticks::now());
    EXPECT_EQ(Usecode_script::find(obj), nullptr);
    EXPECT_EQ(obj->get_ireg_size(), 11);
}

TEST_F(Objfiles, ScriptInsideAContentListBelongsToTheContentObject) {
    Bytes script = {255, 1, 12, 0, 0, 0, 3, 0, 2, 0, 1, 0, 0xe8, 0x03, 0, 0};
    // The script stands after the content's entry and before the end byte, so it belongs to the
    // object read last in that list and not to the chest around it.
    Bytes in = cat({W::container(0, 0, 1, 1, sh_chest, 0, 0, sh_plain, 0, 0, 0, 0),
                    W::plain(15, 15, 0, 0, sh_plain, 0, 0, 0), script, Bytes{1}});
    read(in);
    Game_object *chest = only_object();
    ASSERT_NE(chest, nullptr);
    ASSERT_NE(chest->as_container(), nullptr);
    Game_object *item = chest->as_container()->get_objects().get_first();
    ASSERT_NE(item, nullptr);
    EXPECT_NE(Usecode_script::find(item), nullptr);
    EXPECT_EQ(Usecode_script::find(chest), nullptr);
    // A container is held back while one of its contents has a script.
    EXPECT_EQ(chest->get_ireg_size(), -1);
    EXPECT_EQ(W::record_of(chest), in);
}

// A container that records where the reader asks it to ready each object
// and refuses spot 3.
struct Readying : Container_game_object {
    using Container_game_object::Container_game_object;
    bool add_readied(Game_object *obj, int index, bool dont_check) override {
        // The request is noted before it is answered, so a refused one is recorded as well. For
        // spot 3 the add is not reached, and the reader has to place the object itself.
        asked.push_back({obj->get_raw_quality(), index});
        return index != 3 && add(obj, dont_check);
    }
    std::vector<std::pair<int, int>> asked; // (quality, spot)
};

TEST_F(Objfiles, ReadySpotEntriesHoldForTheFollowingObjectsOfTheList) {
    auto *bag = new Readying(sh_chest, 0, 0, 0, 0);
    map->get_chunk(0, 0)->add(bag);
    // The quality serves as the item's number, which ties each recorded request to its entry.
    auto item = [](int q) { return W::plain(15, 15, 0, 0, sh_plain, 0, 0, q); };
    // Spot 5 covers items 1 and 2, and 255 ends it, so item 3 makes no request. For item 5 the
    // word is 0x01ff, whose low byte is 255 again. For item 6 it is 0x0107, giving spot 7, and
    // 0x80 gives -128.
    read(cat({Bytes{2, 5, 0}, item(1), item(2), Bytes{2, 255, 0}, item(3), // none
              Bytes{2, 3, 0}, item(4),                                     // refused: added plainly
              Bytes{2, 0xff, 0x01}, item(5),                             // only the low byte counts
              Bytes{2, 0x07, 0x01}, item(6), Bytes{2, 0x80, 0}, item(7), // a signed byte
              Bytes{1}}),
         bag);
    EXPECT_EQ(bag->asked,
              (std::vector<std::pair<int, int>>{{1, 5}, {2, 5}, {4, 3}, {6, 7}, {7, -128}}));
    int inside = 0;
    Object_iterator next(bag->get_objects());
    while (next.get_next())
        inside++;
    // All seven are inside, with item 4 among them although its spot was refused.
    EXPECT_EQ(inside, 7);
}

TEST_F(Objfiles, SpecialEntriesOtherThanScriptsAreReportedAndSkipped) {
    testing::internal::CaptureStderr();
    // Kind 9 has a length of 2 and two data bytes of 5. Both have to be skipped for the second
    // plain object to be found.
    read(cat({W::plain(0, 0, 1, 1, sh_plain, 0, 0, 0), Bytes{255, 9, 2, 0, 5, 5},
              W::plain(0, 0, 2, 2, sh_plain, 0, 0, 0)}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unknown special IREG entry: 9\n");
    EXPECT_EQ(objects_at(0, 0).size(), 2u);
}

TEST_F(Objfiles, SpecialEntriesBehindAnActorRecordStopAtTheEndMark) {
    auto *obj = new Ireg_game_object(sh_plain, 0, 0, 0);
    map->get_chunk(0, 0)->add(obj);
    // Behind an actor record there is no list to close, so the pair 255, 2 ends the special
    // entries. The 42 stands for the data that comes next.
    Bytes in = {255, 1, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 255, 2, 42};
    BufferDataSource src(in.data(), static_cast<uint32_t>(in.size()));
    map->read_special_ireg_entries(&src, obj);
    EXPECT_NE(Usecode_script::find(obj), nullptr);
    // Reading 42 shows that the end mark was taken and nothing beyond it.
    EXPECT_EQ(src.read_u8(), 42u);
    // No leading 255: nothing is consumed.
    Bytes other = {7};
    BufferDataSource src2(other.data(), 1);
    map->read_special_ireg_entries(&src2, obj);
    // The reader has to look at the byte to know that it is not 255, and then leave the source
    // where it was for whoever reads next.
    EXPECT_EQ(src2.position(), 0u);
    // The writer's end mark.
    std::ostringstream out;
    StreamDataSource sink(&out);
    // The last argument asks for the end mark. The delay is still written as 10 because the
    // virtual clock has not moved since the script was read.
    Game_map::write_scheduled_scripts(&sink, obj, true);
    std::string s = out.str();
    EXPECT_EQ(Bytes(s.begin(), s.end()),
              Bytes({255, 1, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 255, 2}));
}

// Damaged streams: nothing is read past the data, nothing leaks, and what
// cannot be read is left out or reported as an error of the engine.
TEST_F(Objfiles, DamagedStreamsReadSafely) {
    struct Damaged {
        const char *name;
        Bytes in;
        bool throws;
        size_t placed; // objects in the world afterwards
    };
    // Each of the 200 chests announces contents, so each one opens a list inside the one before
    // and none is closed. The reader must give up with its exception at some depth short of that.
    Bytes deep;
    for (int i = 0; i < 200; i++)
        W::append(deep, W::container(0, 0, 0, 0, sh_chest, 0, 0, sh_chest, 0, 0, 0, 0));
    // Apart from the deep nesting these are handled without an exception. Where a sound object
    // comes before the damage it must stay, so those rows expect one object, as does the chest
    // whose list is not closed.
    std::vector<Damaged> cases = {
        // Its missing bytes make no object.
        {"entry cut short", Bytes{12, 0, 0, sh_chest & 0xff, 3}, false, 0},
        {"last entry cut short",
         cat({W::plain(0, 0, 0, 0, sh_plain, 0, 0, 0), Bytes{10, 0, 0, sh_plain, 0, 0x10}}), false,
         1},
        {"special entry longer than its data",
         cat({W::plain(0, 0, 0, 0, sh_plain, 0, 0, 0), Bytes{255, 1, 0xff, 0xff, 1, 2}}), false, 1},
        {"script form too short",
         cat({W::plain(0, 0, 0, 0, sh_plain, 0, 0, 0), Bytes{255, 1, 2, 0, 0, 0}}), false, 1},
        {"special entry with no object", Bytes{255, 1, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         false, 0},
        {"unknown length past the end", Bytes{99, 1, 2}, false, 0},
        {"unknown length alone", Bytes{43}, false, 0},
        {"container list never closed", W::container(0, 0, 0, 0, sh_chest, 0, 0, 5, 0, 0, 0, 0),
         false, 1},
        {"containers nested without end", deep, true, 0},
    };
    for (const Damaged &c : cases) {
        // From kept records in memory and from a file alike.
        for (bool file : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (file ? " (file)" : " (memory)"));
            map->clear();
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            // The file source gets the bytes without the closing zeros that read() adds, so there
            // the data ends exactly at the damage.
            std::istringstream stream(std::string(c.in.begin(), c.in.end()));
            StreamDataSource from_file(&stream);
            auto run = [&]() {
                if (file)
                    map->read_ireg_objects(&from_file, 0, 0, nullptr, 0);
                else
                    read(c.in);
            };
            if (c.throws) {
                EXPECT_THROW(run(), quarn_exception);
            } else {
                EXPECT_NO_THROW(run());
                // The count is left out for the rows that throw; the next test covers what such a
                // failure leaves behind.
                EXPECT_EQ(objects_at(0, 0).size(), c.placed);
            }
            // Both captures must be ended in every round, as a new one cannot start while the old
            // one is active.
            testing::internal::GetCapturedStdout();
            testing::internal::GetCapturedStderr();
            // A script entry that had no object to ride behind must not have been scheduled for a
            // null one.
            EXPECT_EQ(Usecode_script::find(nullptr), nullptr);
        }
    }
}

// An inventory list that fails part-way: the caller's container, the world,
// the body list and the scripts are left as they were.
TEST_F(Objfiles, AListThatFailsPartWayChangesNothing) {
    auto *bag = new Container_game_object(sh_chest, 0, 0, 0, 0);
    map->get_chunk(0, 0)->add(bag);
    Bytes script = {255, 1, 12, 0, 0, 0, 3, 0, 2, 0, 1, 0, 0xe8, 0x03, 0, 0};
    Bytes deep;
    for (int i = 0; i < 200; i++)
        W::append(deep, W::container(15, 15, 0, 0, sh_chest, 0, 0, sh_chest, 0, 0, 0, 0));
    // Everything before the deep nesting is valid and touches a different place: the bag, the
    // scripts, chunk (1, 0) through the egg, and the body list through body 7. The failure comes
    // last, when all of it has already been read.
    Bytes in = cat({W::plain(15, 15, 0, 0, sh_plain, 0, 0, 1), script,
                    W::egg(1, 0, 2, 2, sh_egg, 0, 0, 1, 100, 0, 0),
                    W::container(15, 15, 0, 0, sh_body, 0, 0, 0, 1, 128 + 7, 0, 0), deep});
    EXPECT_THROW(read(in, bag), quarn_exception);
    EXPECT_TRUE(bag->get_objects().is_empty());
    // The one object left is the bag itself, which was there before the read.
    EXPECT_EQ(objects_at(0, 0).size(), 1u);
    EXPECT_TRUE(objects_at(1, 0).empty());
    EXPECT_EQ(w.gwin()->get_body(7), nullptr);
    EXPECT_EQ(Usecode_script::get_count(), 0);
}

TEST_F(Objfiles, ReadingFromAFileTakesTheLastByte) {
    // A file source only reports its end after a read past it, so a final
    // entry without the closing zeros is still read.
    Bytes in = W::plain(0, 0, 1, 1, sh_plain, 0, 0, 0);
    std::istringstream file(std::string(in.begin(), in.end()));
    StreamDataSource src(&file);
    map->read_ireg_objects(&src, 0, 0, nullptr, 0);
    EXPECT_EQ(objects_at(0, 0).size(), 1u);
}

// --- Fixed objects ---

TEST_F(Objfiles, FixedRecordsReadIntoTheirClassesAndWriteBack) {
    // A fixed record is four bytes: x and y tile in the two halves of the first, lift in the low
    // half of the second, the shape's low byte, and then its high bits with the frame from bit 2
    // up. For high_rec, shape 800 with frame 7 ends in 0x20 and 3 | 28 = 31.
    const Bytes plain_rec = {0x34, 0xf5, sh_plain, 5 << 2}, anim_rec = {0x00, 2, sh_anim_fixed, 0},
                high_rec = {0xf0, 15, sh_chest & 0xff, (sh_chest >> 8) | (7 << 2)};
    Bytes recs = cat({plain_rec, anim_rec, high_rec});
    BufferDataSource in(recs.data(), static_cast<uint32_t>(recs.size()));
    // The arguments after the source are the start position, the number of records and the chunk,
    // here three records for chunk (3, 4).
    map->read_ifix_objects(&in, 0, 3, 3, 4);
    auto objs = objects_at(3, 4);
    ASSERT_EQ(objs.size(), 3u);
    auto by_shape = [&](int sh) -> Game_object * {
        for (Game_object *o : objs)
            if (o->get_shapenum() == sh)
                return o;
        return nullptr;
    };
    Game_object *plain = by_shape(sh_plain), *anim = by_shape(sh_anim_fixed),
                *high = by_shape(sh_chest);
    ASSERT_TRUE(plain && anim && high);
    EXPECT_TRUE(is_exactly<Ifix_game_object>(plain));
    EXPECT_TRUE(is_exactly<Animated_ifix_object>(anim));
    EXPECT_EQ(plain->get_tx(), 3);
    EXPECT_EQ(plain->get_ty(), 4);
    EXPECT_EQ(plain->get_lift(), 5); // bits 0-3 only
    EXPECT_EQ(plain->get_framenum(), 5);
    EXPECT_EQ(plain->get_raw_quality(), 0);
    EXPECT_EQ(high->get_framenum(), 7);
    EXPECT_EQ(high->get_lift(), 15);
    auto fixed_record = [](Game_object *o) {
        std::ostringstream out;
        StreamDataSource sink(&out);
        o->write_ifix(&sink);
        std::string r = out.str();
        return Bytes(r.begin(), r.end());
    };
    // The upper half of the second byte is not kept, so 0xf5 is written as 0x05. The other two
    // records come back unchanged.
    EXPECT_EQ(fixed_record(plain), (Bytes{0x34, 0x05, sh_plain, 5 << 2}));
    EXPECT_EQ(fixed_record(anim), anim_rec);
    EXPECT_EQ(fixed_record(high), high_rec);
}

TEST_F(Objfiles, FixedRecordsPastTheDataAreRefused) {
    Bytes recs = {0, 0, sh_plain, 0};
    BufferDataSource in(recs.data(), static_cast<uint32_t>(recs.size()));
    // Two records are asked for and the data holds one. The chunk stays empty although the first
    // record is sound, so a short block is refused as a whole.
    EXPECT_THROW(map->read_ifix_objects(&in, 0, 2, 0, 0), quarn_exception);
    // A start position of 8 lies past the four bytes and is refused even with no records asked
    // for.
    EXPECT_THROW(map->read_ifix_objects(&in, 8, 0, 0, 0), quarn_exception);
    EXPECT_TRUE(objects_at(0, 0).empty());
}

// A record naming a shape past the shape information table is damaged
// data, answered by the engine's exception, for both kinds of record.
TEST(Objfiles_small_world, ShapeWithoutInformationIsADataError) {
    Ticks::use_virtual(1000);
    {
        // The shape table ends at 600, so shape 700 in the records below has no entry in it.
        World_fixture small(600);
        small.build();
        Game_map *map = small.gwin()->get_map();
        Bytes in = W::plain(0, 0, 0, 0, 700, 0, 0, 0);
        BufferDataSource src(in.data(), static_cast<uint32_t>(in.size()));
        EXPECT_THROW(map->read_ireg_objects(&src, 0, 0, nullptr, 0), quarn_exception);
        // 700 is 0x2bc: the low byte goes third, and the remaining 2 fits in the last byte with
        // frame 0.
        Bytes rec = {0, 0, 700 & 0xff, 700 >> 8};
        BufferDataSource fsrc(rec.data(), static_cast<uint32_t>(rec.size()));
        EXPECT_THROW(map->read_ifix_objects(&fsrc, 0, 1, 0, 0), quarn_exception);
    }
    Ticks::use_real();
}

} // namespace
