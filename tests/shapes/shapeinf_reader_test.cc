// Reading the shape data files into the information table.
#include "shapes/shapeinf_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "files/databuf.h"
#include "files/exceptions.h"
#include "files/utils.h"
#include "support/archive_builder.h"
#include "support/shapeinfo_builder.h"

using Bytes = Shapeinfo_builder::Bytes;
using Reader = Shape_info_reader;

namespace {

struct Table {
    // The table size is kept beside the array because the reader takes it as the limit for shape
    // numbers.
    explicit Table(int n) : num(n) { info.set_size(n); }
    void read(Reader::File_kind kind, const Bytes &b, bool first_part = false) {
        // An empty file is passed as a null pointer with size 0, so the reader must check the size
        // before it touches the data.
        BufferDataSource src(b.empty() ? nullptr : b.data(), b.size());
        Reader::read_file(kind, info, num, src, first_part);
    }
    Shape_info &operator[](int i) { return info[i]; }
    int num;
    autoarray<Shape_info> info;
};

// One table of 32 x, y pairs. Frame f gets (f, 63 - f), different for each frame, so a pair read
// from the wrong place shows; frame 4 gives (4, 59). The chosen frame's pair is then overwritten.
Bytes pairs_with(int frame, int x, int y) {
    Bytes p(64, 0);
    for (int f = 0; f < 32; f++) {
        p[2 * f] = f;
        p[2 * f + 1] = 63 - f;
    }
    p[2 * frame] = x;
    p[2 * frame + 1] = y;
    return p;
}

} // namespace

TEST(ShapeInfoReader, ShpdimsStartAtShape150) {
    Table t(160);
    // Records carry no shape number: the first in the file belongs to shape 150, the next to 151.
    // The neighbours 149 and 152 catch a start that is off by one.
    const Bytes b = Shapeinfo_builder().shpdims(150, 7, 8).shpdims(151, 9, 10).bytes("shpdims.dat");
    t.read(Reader::shpdims, b);
    for (int i : {0, 149, 152}) {
        EXPECT_EQ(0, t[i].get_shpdims(0)) << i;
        EXPECT_EQ(0, t[i].get_shpdims(1)) << i;
    }
    EXPECT_EQ(7, t[150].get_shpdims(0));
    EXPECT_EQ(8, t[150].get_shpdims(1));
    EXPECT_EQ(10, t[151].get_shpdims(1));
}

TEST(ShapeInfoReader, FixedFilesStopAtTheTableEnd) {
    // More records than shapes: the rest of the file is not used.
    Table t(3);
    Shapeinfo_builder sb;
    // Each record holds values made from its own number, so shape 2 must show class 2, weight 12
    // and volume 22. In 0x3F both 3-bit sizes are 7 and stand for one more, 8 tiles.
    for (int i = 0; i < 6; i++)
        sb.tfa(i, 0, i, 0x3F).wgtvol(i, 10 + i, 20 + i);
    t.read(Reader::tfa, sb.bytes("tfa.dat"));
    t.read(Reader::wgtvol, sb.bytes("wgtvol.dat"));
    EXPECT_EQ(2, t[2].get_shape_class());
    EXPECT_EQ(8, t[2].get_3d_xtiles());
    EXPECT_EQ(12, t[2].get_weight());
    EXPECT_EQ(22, t[2].get_volume());
}

TEST(ShapeInfoReader, ReadyTypes) {
    Table t(10);
    t.read(Reader::ready, Shapeinfo_builder().ready(3, 160).ready(7, 0).bytes("ready.dat"));
    EXPECT_EQ(160, t[3].get_ready_type());
    EXPECT_EQ(0, t[7].get_ready_type());
    // A shape without a record keeps 255, while shape 7 has a real 0 from the file. The two must
    // stay distinct.
    EXPECT_EQ(255, t[4].get_ready_type());
}

TEST(ShapeInfoReader, WeaponInHandPairs) {
    Table t(4);
    // Coordinates run from 0 to 63. One value beyond that, 70 or 64, makes the whole pair
    // unusable, and both come back as 255; the pair (63, 63) is still valid.
    const Bytes b = Shapeinfo_builder()
                        .wihh(1, pairs_with(5, 12, 70))
                        .wihh(2, pairs_with(0, 64, 0))
                        .wihh(3, pairs_with(31, 63, 63))
                        .wihh_shapes(4)
                        .bytes("wihh.dat");
    t.read(Reader::wihh, b);
    unsigned char x, y;
    // Shape 0 has no table at all, unlike shape 1, which has one with a single unusable pair.
    EXPECT_EQ(nullptr, t[0].get_weapon_offsets());
    EXPECT_FALSE(t[1].get_weapon_offset(5, x, y));
    EXPECT_EQ(255, x);
    EXPECT_EQ(255, y);
    EXPECT_TRUE(t[1].get_weapon_offset(4, x, y));
    EXPECT_EQ(4, x);
    EXPECT_EQ(59, y);
    EXPECT_FALSE(t[2].get_weapon_offset(0, x, y));
    EXPECT_TRUE(t[3].get_weapon_offset(31, x, y));
    EXPECT_EQ(63, x);
    EXPECT_EQ(63, y);
}

TEST(ShapeInfoReader, WeaponInHandCoversAtMost1024Shapes) {
    // Exactly 1024 offsets come first; a reader that took more would
    // misread the first table's bytes as offsets of shapes 1024 and up.
    Table t(1030);
    // Filled with 8s, so that two bytes wrongly taken as an offset would be nonzero and give a
    // shape beyond the limit a table.
    Bytes pairs(64, 0);
    for (int i = 0; i < 64; i++)
        pairs[i] = 8;
    const Bytes b = Shapeinfo_builder().wihh(1023, pairs).wihh_shapes(1024).bytes("wihh.dat");
    t.read(Reader::wihh, b);
    unsigned char x, y;
    EXPECT_TRUE(t[1023].get_weapon_offset(0, x, y));
    EXPECT_EQ(8, x);
    for (int i = 1024; i < 1030; i++)
        EXPECT_EQ(nullptr, t[i].get_weapon_offsets()) << i;
}

TEST(ShapeInfoReader, OccludeBits) {
    Table t(1024);
    Bytes b(128, 0);
    // Each byte covers eight shapes, lowest bit first: byte 3 with 0x81 marks 24 and 31, and byte
    // 127 with 0x80 marks 1023, the last one.
    b[3] = 0x81;
    b[127] = 0x80;
    t.read(Reader::occlude, b);
    for (int i = 0; i < 1024; i++)
        EXPECT_EQ(i == 24 || i == 31 || i == 1023, t[i].get_occludes()) << i;
}

// A record starts with its shape number in two bytes, so the fields set here begin at byte 2.
TEST(ShapeInfoReader, RecordsAttachToTheirShapes) {
    Bytes arm1 = Shapeinfo_builder::record(5, Armor_data::record_size);
    arm1[2] = 1;
    Bytes arm2 = arm1;
    arm2[2] = 2;
    Bytes wpn = Shapeinfo_builder::record(6, Weapon_data::record_size);
    Bytes amm = Shapeinfo_builder::record(7, Ammo_data::record_size);
    Shapeinfo_builder::put_u16(amm, 2, 7);
    Bytes mon = Shapeinfo_builder::record(8, Monster_data::record_size);
    // The strength sits above the low two bits: 40 >> 2 = 10.
    mon[2] = 40;
    Shapeinfo_builder sb;
    sb.armor(arm1).armor(arm2).weapon(wpn).ammo(amm).monster(mon);
    Table t(10);
    t.read(Reader::armor, sb.bytes("armor.dat"));
    // Read with the first part's numbering of sounds, in which the zero in this record means no
    // sound and reads as -1.
    t.read(Reader::weapons, sb.bytes("weapons.dat"), true);
    t.read(Reader::ammo, sb.bytes("ammo.dat"));
    t.read(Reader::monsters, sb.bytes("monsters.dat"));
    // A second record for a shape replaces the first.
    ASSERT_NE(nullptr, t[5].get_armor_info());
    EXPECT_EQ(2, t[5].get_armor_info()->get_armour());
    ASSERT_NE(nullptr, t[6].get_weapon_info());
    EXPECT_EQ(-1, t[6].get_weapon_info()->get_sfx()); // first-part numbering
    ASSERT_NE(nullptr, t[7].get_ammo_info());
    EXPECT_EQ(7, t[7].get_ammo_info()->get_family_shape());
    ASSERT_NE(nullptr, t[8].get_monster_info());
    EXPECT_EQ(10, t[8].get_monster_info()->get_strength());
    // Shapes next to those with records must stay without data, which catches records attached to
    // the wrong number.
    for (int i : {0, 4, 9}) {
        EXPECT_EQ(nullptr, t[i].get_armor_info());
        EXPECT_EQ(nullptr, t[i].get_weapon_info());
        EXPECT_EQ(nullptr, t[i].get_ammo_info());
        EXPECT_EQ(nullptr, t[i].get_monster_info());
    }
}

// What combat reads of a weapon and its ammunition comes back from the
// files as it was written, in either game part.
TEST(ShapeInfoReader, CombatValuesSurviveTheFiles) {
    Weapon_data bow;
    bow.set_uses(Weapon_data::ranged);
    bow.set_range(8);
    bow.set_ammo(7);
    bow.set_projectile(7);
    bow.set_returns(true);
    bow.set_no_blocking(true);
    bow.set_sfx(12);
    Ammo_data arrow;
    arrow.set_family_shape(7);
    arrow.set_no_blocking(true);
    for (bool first_part : {true, false}) {
        // Writer and reader get the same flag, because the part decides how a sound number is
        // stored. 12 has to come back as 12 under both.
        Shapeinfo_builder sb;
        sb.weapon(Shapeinfo_builder::weapon_record(6, bow, first_part))
            .ammo(Shapeinfo_builder::ammo_record(7, arrow));
        Table t(10);
        t.read(Reader::weapons, sb.bytes("weapons.dat"), first_part);
        t.read(Reader::ammo, sb.bytes("ammo.dat"));
        const Weapon_data *w = t[6].get_weapon_info();
        ASSERT_NE(nullptr, w);
        EXPECT_EQ(Weapon_data::ranged, w->get_uses());
        EXPECT_EQ(8, w->get_range());
        EXPECT_EQ(7, w->get_ammo());
        EXPECT_EQ(7, w->get_projectile());
        EXPECT_TRUE(w->get_returns());
        EXPECT_TRUE(w->get_no_blocking());
        EXPECT_EQ(12, w->get_sfx());
        const Ammo_data *a = t[7].get_ammo_info();
        ASSERT_NE(nullptr, a);
        EXPECT_EQ(7, a->get_family_shape());
        EXPECT_TRUE(a->get_no_blocking());
    }
}

TEST(ShapeInfoReader, ShapeOutsideTheTableIsAnEngineError) {
    struct Case {
        Reader::File_kind kind;
        Bytes bytes;
    };
    Bytes occ(128, 0);
    // Byte 2, bit 0 is shape 2 * 8 + 0 = 16, the first one outside the table of 16 used below.
    occ[2] = 1; // shape 16
    // The numbers range from 16, which is just one too many, to 0xFFFF, the largest that two bytes
    // can hold.
    const Case cases[] = {
        {Reader::ready, Shapeinfo_builder().ready(16, 1).bytes("ready.dat")},
        {Reader::armor,
         Shapeinfo_builder().armor(Shapeinfo_builder::record(16, 10)).bytes("armor.dat")},
        {Reader::weapons,
         Shapeinfo_builder().weapon(Shapeinfo_builder::record(999, 21)).bytes("weapons.dat")},
        {Reader::ammo,
         Shapeinfo_builder().ammo(Shapeinfo_builder::record(16, 13)).bytes("ammo.dat")},
        {Reader::monsters,
         Shapeinfo_builder().monster(Shapeinfo_builder::record(0xFFFF, 25)).bytes("monsters.dat")},
        {Reader::occlude, occ},
    };
    for (const Case &c : cases) {
        // A new table for each case, with shapes 0 to 15.
        Table t(16);
        // Damage in a file, reported as such and naming the file.
        try {
            t.read(c.kind, c.bytes);
            // Reached only when no exception came. The try block takes the place of EXPECT_THROW
            // because the message is examined too.
            ADD_FAILURE() << Reader::file_name(c.kind) << " read without an error";
        } catch (const quarn_exception &e) {
            EXPECT_NE(std::string(e.what()).find(Reader::file_name(c.kind)), std::string::npos)
                << e.what();
        }
    }
}

// Every file cut short reads cleanly as far as it goes.
TEST(ShapeInfoReader, TruncatedFilesReadCleanly) {
    // The values set below sit at chosen bytes, so a cut can fall just behind one and just before
    // another. With its count byte, a weapon file cut at 8 still has byte 6 of the first record,
    // the damage.
    Bytes wpn = Shapeinfo_builder::record(2, Weapon_data::record_size);
    wpn[6] = 33;
    Bytes mon = Shapeinfo_builder::record(3, Monster_data::record_size);
    // The strength is reached by a cut at 4: one count byte, two of shape number, one of strength.
    // Byte 14 lies beyond the cut, so the equipment number must read 0.
    mon[2] = 5 << 2;
    mon[14] = 1;
    Bytes arm = Shapeinfo_builder::record(4, Armor_data::record_size);
    arm[2] = 3;
    Bytes amm = Shapeinfo_builder::record(5, Ammo_data::record_size);
    Shapeinfo_builder::put_u16(amm, 2, 9);
    Shapeinfo_builder sb;
    sb.tfa(0, 0, 1, 0)
        .tfa(1, 0, 2, 0x3F)
        .wgtvol(0, 1, 2)
        .wgtvol(1, 3, 4)
        .shpdims(150, 1, 2)
        .shpdims(151, 3, 4)
        .ready(1, 7)
        .ready(2, 8)
        .weapon(wpn)
        .weapon(Shapeinfo_builder::record(6, 21))
        .monster(mon)
        .monster(Shapeinfo_builder::record(7, 25))
        .armor(arm)
        .ammo(amm)
        .wihh(1, pairs_with(0, 1, 2))
        .wihh(2, pairs_with(0, 3, 4))
        .wihh_shapes(3)
        .equip_set({{10, 50, 1}})
        .equip_set({{11, 60, 2}})
        .occlude(9);
    using Check = std::function<void(Table &)>;
    struct Case {
        Reader::File_kind kind;
        std::size_t len;
        Check check;
    };
    unsigned char x, y;
    // Two kinds of cut behave differently. A tfa or wgtvol record that is not whole is left out. A
    // record with a shape number attaches once both bytes of the number are there, and fields
    // beyond the cut read 0: weapons at 23 have half of the second number, 1 + 21 + 1, and at 24
    // all of it. In the ready file, 13 bytes just reach the type of shape 2 and 12 do not.
    // Equipment at 1 + 60 + 3 has the second set's shape but not its quantity.
    const Case cases[] = {
        {Reader::tfa, 0, [](Table &t) { EXPECT_EQ(0, t[0].get_3d_xtiles()); }},
        {Reader::tfa, 5,
         [](Table &t) {
             EXPECT_EQ(1, t[0].get_shape_class());
             EXPECT_EQ(0, t[1].get_shape_class()); // part of a record: left alone
             EXPECT_EQ(0, t[1].get_3d_xtiles());
         }},
        {Reader::wgtvol, 3,
         [](Table &t) {
             EXPECT_EQ(2, t[0].get_volume());
             EXPECT_EQ(0, t[1].get_weight());
         }},
        {Reader::shpdims, 1, [](Table &t) { EXPECT_EQ(0, t[150].get_shpdims(0)); }},
        {Reader::ready, 0, [](Table &t) { EXPECT_EQ(255, t[1].get_ready_type()); }},
        {Reader::ready, 13,
         [](Table &t) {
             EXPECT_EQ(7, t[1].get_ready_type());
             EXPECT_EQ(8, t[2].get_ready_type());
         }},
        {Reader::ready, 12,
         [](Table &t) {
             EXPECT_EQ(7, t[1].get_ready_type());
             EXPECT_EQ(255, t[2].get_ready_type());
         }},
        {Reader::weapons, 1, [](Table &t) { EXPECT_EQ(nullptr, t[2].get_weapon_info()); }},
        {Reader::weapons, 8,
         [](Table &t) {
             ASSERT_NE(nullptr, t[2].get_weapon_info());
             EXPECT_EQ(33, t[2].get_weapon_info()->get_damage());
             EXPECT_EQ(0, t[2].get_weapon_info()->get_hitsfx());
             EXPECT_EQ(nullptr, t[6].get_weapon_info());
         }},
        {Reader::weapons, 23, [](Table &t) { EXPECT_EQ(nullptr, t[6].get_weapon_info()); }},
        {Reader::weapons, 24, [](Table &t) { EXPECT_NE(nullptr, t[6].get_weapon_info()); }},
        {Reader::monsters, 4,
         [](Table &t) {
             ASSERT_NE(nullptr, t[3].get_monster_info());
             EXPECT_EQ(5, t[3].get_monster_info()->get_strength());
             EXPECT_EQ(0, t[3].get_monster_info()->get_equip_num());
         }},
        {Reader::armor, 4,
         [](Table &t) {
             ASSERT_NE(nullptr, t[4].get_armor_info());
             EXPECT_EQ(3, t[4].get_armor_info()->get_armour());
         }},
        {Reader::ammo, 3,
         [](Table &t) {
             ASSERT_NE(nullptr, t[5].get_ammo_info());
             EXPECT_EQ(0, t[5].get_ammo_info()->get_family_shape());
         }},
        {Reader::wihh, 3, [&](Table &t) { EXPECT_EQ(nullptr, t[1].get_weapon_offsets()); }},
        // Offsets all there, the first table whole, the second cut in a pair.
        {Reader::wihh, 6 + 64 + 5,
         [&](Table &t) {
             EXPECT_TRUE(t[1].get_weapon_offset(0, x, y));
             EXPECT_TRUE(t[2].get_weapon_offset(0, x, y));
             EXPECT_EQ(3, x);
             EXPECT_TRUE(t[2].get_weapon_offset(1, x, y));
             EXPECT_FALSE(t[2].get_weapon_offset(2, x, y));
             EXPECT_FALSE(t[2].get_weapon_offset(31, x, y));
         }},
        // The second offset points past the end.
        {Reader::wihh, 6 + 64,
         [&](Table &t) {
             EXPECT_NE(nullptr, t[1].get_weapon_offsets());
             EXPECT_EQ(nullptr, t[2].get_weapon_offsets());
         }},
        {Reader::equip, 0, [](Table &) { EXPECT_EQ(0, Monster_data::get_equip_count()); }},
        {Reader::equip, 1, [](Table &) { EXPECT_EQ(0, Monster_data::get_equip_count()); }},
        {Reader::equip, 1 + 60 + 3,
         [](Table &) {
             ASSERT_EQ(2, Monster_data::get_equip_count());
             EXPECT_EQ(10, Monster_data::get_equip(1)->elements[0].shapenum);
             EXPECT_EQ(11, Monster_data::get_equip(2)->elements[0].shapenum);
             EXPECT_EQ(0, Monster_data::get_equip(2)->elements[0].quantity);
         }},
        {Reader::occlude, 1, [](Table &t) { EXPECT_FALSE(t[9].get_occludes()); }},
        {Reader::occlude, 2, [](Table &t) { EXPECT_TRUE(t[9].get_occludes()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(Reader::file_name(c.kind)) + " cut at " + std::to_string(c.len));
        Bytes b = sb.bytes(Reader::file_name(c.kind));
        // Makes sure that resize() below shortens the file; growing it would add zeros and test
        // something else.
        ASSERT_LE(c.len, b.size());
        b.resize(c.len);
        // Large enough for shapes 150 and 151, where the shpdims records begin.
        Table t(200);
        t.read(c.kind, b);
        c.check(t);
    }
    // Equipment sets are shared by the whole class and not held by a table, so they would carry
    // over into other tests.
    Monster_data::clear_equip();
}

TEST(ShapeInfoReader, CountsBeyondTheBytesThere) {
    // Counts of 255 over files holding one record or nothing.
    Table t(10);
    Bytes one = Shapeinfo_builder().armor(Shapeinfo_builder::record(1, 10)).bytes("armor.dat");
    // The count claims 255 records where one follows. Reading on with zeros would give shape 0
    // armour, hence the check on shape 0 below.
    one[0] = 255;
    t.read(Reader::armor, one);
    EXPECT_NE(nullptr, t[1].get_armor_info());
    EXPECT_EQ(nullptr, t[0].get_armor_info());
    t.read(Reader::equip, Bytes{255});
    EXPECT_EQ(0, Monster_data::get_equip_count());
    t.read(Reader::monsters, Bytes{255});
    // One byte is only half a shape number, so nothing may be attached to shape 1.
    t.read(Reader::ready, Bytes{255, 1});
    EXPECT_EQ(nullptr, t[0].get_monster_info());
    EXPECT_EQ(255, t[1].get_ready_type());
}

namespace {

// A game tree with a static and a patch directory, path keys set to them.
class ShapeInfoFiles : public ::testing::Test {
protected:
    // Path keys are shared by the whole program. The patch key is cleared to give each test a
    // start with static files only; a test that wants patches sets it itself.
    void SetUp() override {
        std::filesystem::create_directory(root + "/static");
        std::filesystem::create_directory(root + "/patch");
        add_path_key("<STATIC>", root + "/static");
        clear_path_key("<PATCH>");
    }
    void TearDown() override {
        clear_path_key("<STATIC>");
        clear_path_key("<PATCH>");
        // Reading a tree can fill the shared equipment sets, which outlive the tables.
        Monster_data::clear_equip();
    }
    // Must stay declared before root, which is initialised from its path.
    Temp_dir tmp;
    const std::string root = tmp.path();
};

} // namespace

TEST_F(ShapeInfoFiles, ReadsEveryFile) {
    Bytes mon = Shapeinfo_builder::record(4, Monster_data::record_size);
    // One byte holds two values: the low two bits of 0xF2 are 2, the alignment, and 0xF2 >> 2 = 60
    // is the combat value.
    mon[5] = 0xF2;
    // In the tfa record, 0x10 marks shape 1 as water. 0x09 has 1 in both of its 3-bit sizes, which
    // makes 2 tiles each way. The builder also writes the files that get no records here, since
    // read_all() would throw without them.
    Shapeinfo_builder()
        .tfa(1, 0x10, 3, 0x09)
        .wgtvol(2, 5, 6)
        .ready(3, 160)
        .monster(mon)
        .equip_set({{5, 100, 1}})
        .occlude(7)
        .wihh(1, pairs_with(0, 1, 1))
        .wihh_shapes(8)
        .write(root + "/static");
    Table t(8);
    Reader::read_all(t.info, t.num, false, false);
    EXPECT_TRUE(t[1].is_water());
    EXPECT_EQ(3, t[1].get_shape_class());
    EXPECT_EQ(2, t[1].get_3d_xtiles());
    EXPECT_EQ(2, t[1].get_3d_ytiles());
    EXPECT_EQ(5, t[2].get_weight());
    EXPECT_EQ(160, t[3].get_ready_type());
    ASSERT_NE(nullptr, t[4].get_monster_info());
    EXPECT_EQ(2, t[4].get_monster_info()->get_alignment());
    EXPECT_EQ(60, t[4].get_monster_info()->get_combat());
    EXPECT_EQ(1, Monster_data::get_equip_count());
    EXPECT_TRUE(t[7].get_occludes());
    EXPECT_NE(nullptr, t[1].get_weapon_offsets());
}

TEST_F(ShapeInfoFiles, PatchFileReplacesTheStaticOneWhole) {
    Shapeinfo_builder().tfa(0, 0, 1, 0).tfa(1, 0, 2, 0).wgtvol(0, 9, 9).write(root + "/static");
    // The patch holds only shape 0's tfa: shape 1 must not come from static.
    Shapeinfo_builder().tfa(0, 0, 5, 0).write_file(root + "/patch", "tfa.dat");
    add_path_key("<PATCH>", root + "/patch");
    Table t(4);
    Reader::read_all(t.info, t.num, false, false);
    // Class 5 comes from the patch. Shape 1 reads 0 and not the static 2, because the two files
    // are not merged record by record.
    EXPECT_EQ(5, t[0].get_shape_class());
    EXPECT_EQ(0, t[1].get_shape_class());
    EXPECT_EQ(9, t[0].get_weight()); // not patched: from static
}

TEST_F(ShapeInfoFiles, MissingFile) {
    Shapeinfo_builder()
        .tfa(0, 0, 4, 0)
        .omit("ready.dat")
        .omit("occlude.dat")
        .write(root + "/static");
    {
        Table t(4);
        // Outside editing, a file that cannot be opened ends the whole read. The table is dropped
        // with its scope, as it may be partly filled by then.
        EXPECT_THROW(Reader::read_all(t.info, t.num, false, false), file_open_exception);
    }
    // Editing skips the missing files and reads the rest.
    Table t(4);
    // The last argument turns editing on. Shape 0 gets its class from the tfa file, while its
    // ready type keeps the default 255 because that file was omitted.
    Reader::read_all(t.info, t.num, false, true);
    EXPECT_EQ(4, t[0].get_shape_class());
    EXPECT_EQ(255, t[0].get_ready_type());
}
