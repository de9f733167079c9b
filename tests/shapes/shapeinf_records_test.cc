// Combat and monster records: each field from its bytes and bits.
#include <gtest/gtest.h>

#include <vector>

#include "files/databuf.h"
#include "shapes/ammoinf.h"
#include "shapes/armorinf.h"
#include "shapes/monsters.h"
#include "shapes/weaponinf.h"
#include "support/shapeinfo_builder.h"

using Bytes = Shapeinfo_builder::Bytes;

namespace {

// Reads one record from the bytes and hands back what its read returns: the owner's shape number,
// or -1 when there is no record. The extra arguments go straight to read, since a weapon also
// needs to know which game part it belongs to. An empty vector is passed as a null pointer with
// length 0, because its data() promises no usable address.
template <typename Rec, typename... Args>
int read_rec(Rec &rec, const Bytes &b, Args... args) {
    BufferDataSource src(b.empty() ? nullptr : b.data(), b.size());
    return rec.read(src, args...);
}

// A blank weapon record: the owner's number sits in bytes 0 and 1, and the tests fill in the rest
// by offset, starting at byte 2.
Bytes weapon_rec(int shape) {
    return Shapeinfo_builder::record(shape, Weapon_data::record_size);
}
Bytes monster_rec(int shape) {
    return Shapeinfo_builder::record(shape, Monster_data::record_size);
}

} // namespace

TEST(WeaponData, FieldsFromTheirBytesAndBits) {
    Bytes b = weapon_rec(600);
    Shapeinfo_builder::put_u16(b, 2, 722); // ammo
    Shapeinfo_builder::put_u16(b, 4, 554); // projectile
    b[6] = 12;                             // damage
    // 0xA6 is 1010 0110: bits 1 and 2 are set, bits 0 and 3 are clear, and the upper four bits
    // give 10.
    b[7] = 0xA6;                           // bits 1 and 2 (returns), high nibble 10
    // 0xB4 >> 1 is 0x5A, whose low two bits give 2, and 0xB4 >> 3 gives 22. Bit 0 belongs to
    // neither field.
    b[8] = 0xB4;                           // bits 1-2: use code 2, bits 3-7: range 22
    b[9] = 0xFF;                           // bit 0: passes obstacles
    b[10] = 0x37;                          // low nibble 7
    b[11] = 200;
    b[12] = 0x55;                              // ignored
    // The use code is a signed 16-bit value, so 0xFFFE must come back as -2 and not as 65534.
    Shapeinfo_builder::put_u16(b, 13, 0xFFFE); // -2
    Shapeinfo_builder::put_u16(b, 15, 40);
    Shapeinfo_builder::put_u16(b, 17, 50);
    Weapon_data w;
    // With false the sounds 40 and 50 come back as stored; the first game part would give 39 and
    // 49.
    EXPECT_EQ(600, read_rec(w, b, false));
    EXPECT_EQ(722, w.get_ammo());
    EXPECT_EQ(554, w.get_projectile());
    EXPECT_EQ(12, w.get_damage());
    EXPECT_TRUE(w.get_explodes());
    EXPECT_TRUE(w.get_returns());
    EXPECT_EQ(10, w.get_byte7_high());
    EXPECT_EQ(2, w.get_uses());
    EXPECT_EQ(22, w.get_range());
    EXPECT_TRUE(w.get_no_blocking());
    EXPECT_EQ(7, w.get_actor_frames());
    EXPECT_EQ(200, w.get_special());
    EXPECT_EQ(-2, w.get_usecode());
    EXPECT_EQ(40, w.get_sfx());
    EXPECT_EQ(50, w.get_hitsfx());

    // Neighbouring bits do not leak into the flags.
    b[7] = 0x09;
    // The one clear bit is the flag itself, just as 0x09 above sets only bits 0 and 3, on either
    // side of the two flags of byte 7.
    b[9] = 0xFE;
    Weapon_data w2;
    read_rec(w2, b, false);
    EXPECT_FALSE(w2.get_explodes());
    EXPECT_FALSE(w2.get_returns());
    EXPECT_EQ(0, w2.get_byte7_high());
    EXPECT_FALSE(w2.get_no_blocking());
}

// The reader normalises the projectile but not the ammo. A projectile equal to the owner's shape,
// or negative as a signed 16-bit number, becomes 0, while a negative ammo number is kept because
// its sign carries meaning.
TEST(WeaponData, ProjectileAndAmmoRules) {
    struct Case {
        int projectile, ammo, want_projectile, want_ammo;
    };
    // The owner is 600 in each case, so 600 reads as no projectile but 601 stays. 0x8000 is -32768
    // when signed and gives 0; 0x7FFF is the largest positive value and passes through as ammo.
    const Case cases[] = {
        {600, 0, 0, 0},          // its own shape: none
        {0xFFFF, 0xFFFF, 0, -1}, // negative projectile: none; ammo stays signed
        {0x8000, 5, 0, 5},
        {601, 0x7FFF, 601, 0x7FFF},
    };
    for (const Case &c : cases) {
        Bytes b = weapon_rec(600);
        Shapeinfo_builder::put_u16(b, 2, c.ammo);
        Shapeinfo_builder::put_u16(b, 4, c.projectile);
        Weapon_data w;
        read_rec(w, b, true);
        EXPECT_EQ(c.want_projectile, w.get_projectile()) << c.projectile;
        EXPECT_EQ(c.want_ammo, w.get_ammo()) << c.ammo;
    }
}

// The first game part stores sounds one too high, so the reader subtracts 1: 0 becomes -1 and 10
// becomes 9. The other part keeps the number as a signed value, except that hit sound 123 is
// replaced by 61; its neighbour 124 shows that the replacement is for that one number.
TEST(WeaponData, SoundNumbersOfEachGamePart) {
    struct Case {
        bool first_part;
        int sfx, hitsfx, want_sfx, want_hitsfx;
    };
    const Case cases[] = {
        {true, 0, 123, -1, 122},
        {false, 0, 123, 0, 61},
        {false, 0xFFFF, 124, -1, 124},
        {true, 10, 61, 9, 60},
    };
    for (const Case &c : cases) {
        Bytes b = weapon_rec(1);
        Shapeinfo_builder::put_u16(b, 15, c.sfx);
        Shapeinfo_builder::put_u16(b, 17, c.hitsfx);
        Weapon_data w;
        read_rec(w, b, c.first_part);
        EXPECT_EQ(c.want_sfx, w.get_sfx()) << c.first_part << " " << c.sfx;
        EXPECT_EQ(c.want_hitsfx, w.get_hitsfx()) << c.first_part << " " << c.hitsfx;
    }
}

TEST(AmmoData, FieldsFromTheirBytesAndBits) {
    Bytes b = Shapeinfo_builder::record(722, Ammo_data::record_size);
    // The same two bytes are read in two ways: 0xFFFF is 65535 as a family shape but -1 in the
    // next field.
    Shapeinfo_builder::put_u16(b, 2, 0xFFFF); // family is unsigned
    Shapeinfo_builder::put_u16(b, 4, 0xFFFF); // word4 is signed
    b[6] = 9;
    b[9] = 0xA8; // bit 3 (passes obstacles), high nibble 10
    b[10] = 77;
    Ammo_data a;
    EXPECT_EQ(722, read_rec(a, b));
    EXPECT_EQ(0xFFFF, a.get_family_shape());
    EXPECT_EQ(-1, a.get_word4());
    EXPECT_EQ(9, a.get_damage());
    EXPECT_TRUE(a.get_no_blocking());
    EXPECT_EQ(10, a.get_byte9_high());
    EXPECT_EQ(77, a.get_special());

    // The opposite pattern: 0xF7 has every bit but bit 3, so the flag must be off while the upper
    // four bits read 15.
    b[9] = 0xF7;
    Ammo_data a2;
    read_rec(a2, b);
    EXPECT_FALSE(a2.get_no_blocking());
    EXPECT_EQ(15, a2.get_byte9_high());
}

// The writer lays out what the reader takes: every stored bit comes back
// where it was, and the bytes the records leave unnamed stay zero.
TEST(WeaponData, RecordsRoundTripThroughTheWriter) {
    Bytes full = weapon_rec(600);
    Shapeinfo_builder::put_u16(full, 2, 0xFFFE);
    // The projectile is 601 and not the owner's 600, which the reader turns into 0. For the same
    // reason neither sound below is 123, which can read as 61.
    Shapeinfo_builder::put_u16(full, 4, 601);
    full[6] = 255;
    full[7] = 0xF6;  // every stored bit of byte 7
    full[8] = 0xFE;  // use code 3, range 31
    full[9] = 0x01;  // passes obstacles
    full[10] = 0x0F; // swing frames
    full[11] = 0xAB;
    Shapeinfo_builder::put_u16(full, 13, 0x8001);
    Shapeinfo_builder::put_u16(full, 15, 7);
    // Read for the first part this is -1 less 1, so -2, and the writer has to add the 1 back to
    // arrive at 0xFFFF again.
    Shapeinfo_builder::put_u16(full, 17, 0xFFFF);
    for (bool first_part : {true, false}) {
        for (const Bytes &b : {weapon_rec(600), full}) {
            // Reading and writing must use the same game part, or the sounds would shift by one.
            // The owner's number is passed to write separately, because read returns it.
            Weapon_data w;
            ASSERT_EQ(600, read_rec(w, b, first_part));
            // The buffer starts uninitialised and is compared over its full length, so write has
            // to fill every byte, including those no field uses.
            unsigned char out[Weapon_data::record_size];
            w.write(600, out, first_part);
            EXPECT_EQ(b, Bytes(out, out + sizeof(out))) << first_part;
        }
    }
}

// Starts from a fresh record and sets four fields, so a setter or writer that touches a
// neighbouring field shows up as a wrong byte.
TEST(WeaponData, CombatFieldsWriteOnlyTheirOwnBits) {
    struct Case {
        int uses, range;
        bool returns, no_blocking;
        int byte7, byte8, byte9;
    };
    // Byte 8 is uses << 1 | range << 3: uses 1 with range 4 gives 2 + 32 = 0x22, and uses 2 with
    // range 8 gives 4 + 64 = 0x44. Returns is bit 2 of byte 7, and no_blocking is bit 0 of byte 9.
    const Case cases[] = {
        {3, 0, false, false, 0x00, 0x06, 0x00},
        {0, 31, false, false, 0x00, 0xF8, 0x00},
        {1, 4, true, false, 0x04, 0x22, 0x00},
        {2, 8, false, true, 0x00, 0x44, 0x01},
    };
    for (const Case &c : cases) {
        Weapon_data w;
        w.set_uses(c.uses);
        w.set_range(c.range);
        w.set_returns(c.returns);
        w.set_no_blocking(c.no_blocking);
        unsigned char out[Weapon_data::record_size];
        // The first part would store the fresh record's sound 0 as 1, and bytes 15 to 18 would no
        // longer be blank.
        w.write(5, out, false);
        Bytes want = weapon_rec(5);
        want[7] = static_cast<unsigned char>(c.byte7);
        want[8] = static_cast<unsigned char>(c.byte8);
        want[9] = static_cast<unsigned char>(c.byte9);
        EXPECT_EQ(want, Bytes(out, out + sizeof(out))) << c.uses << " " << c.range;
        // Reads the expected bytes and not the written ones, so that a matching mistake in reader
        // and writer cannot cancel out.
        Weapon_data back;
        read_rec(back, want, false);
        EXPECT_EQ(c.uses, back.get_uses());
        EXPECT_EQ(c.range, back.get_range());
        EXPECT_EQ(c.returns, back.get_returns());
        EXPECT_EQ(c.no_blocking, back.get_no_blocking());
    }
}

TEST(AmmoData, RecordsRoundTripThroughTheWriter) {
    Bytes full = Shapeinfo_builder::record(722, Ammo_data::record_size);
    Shapeinfo_builder::put_u16(full, 2, 0xFFFF);
    Shapeinfo_builder::put_u16(full, 4, 0x8000);
    full[6] = 200;
    // Bit 3 and the upper four bits, which are the parts of byte 9 that the reader takes. The low
    // three bits stay 0.
    full[9] = 0xF8;
    full[10] = 0x81;
    for (const Bytes &b : {Shapeinfo_builder::record(722, Ammo_data::record_size), full}) {
        Ammo_data a;
        ASSERT_EQ(722, read_rec(a, b));
        unsigned char out[Ammo_data::record_size];
        a.write(722, out);
        EXPECT_EQ(b, Bytes(out, out + sizeof(out)));
    }
    // A fresh record with one flag set must write just the owner's number and bit 3 of byte 9,
    // which is 0x08.
    Ammo_data pass;
    pass.set_no_blocking(true);
    unsigned char out[Ammo_data::record_size];
    pass.write(3, out);
    Bytes want = Shapeinfo_builder::record(3, Ammo_data::record_size);
    want[9] = 0x08;
    EXPECT_EQ(want, Bytes(out, out + sizeof(out)));
}

TEST(ArmorData, Fields) {
    // The two bytes of the owner's number differ, so reading them in the wrong order would give
    // 0x3412.
    Bytes b = Shapeinfo_builder::record(0x1234, Armor_data::record_size);
    b[2] = 5;
    b[3] = 99; // ignored
    b[4] = 6;
    Armor_data a;
    EXPECT_EQ(0x1234, read_rec(a, b));
    EXPECT_EQ(5, a.get_armour());
    EXPECT_EQ(6, a.get_byte4());
}

TEST(MonsterData, FieldsFromTheirBytesAndBits) {
    Bytes b = monster_rec(504);
    // The statistics sit above two low bits: 30 << 2 | 3 is 123, and 123 >> 2 gives 30 again. In
    // byte 4 those low bits are flags, and in byte 5 they are the alignment: 0xF2 >> 2 is 60, with
    // 2 left over.
    b[2] = (30 << 2) | 3; // strength; low bits ignored
    b[3] = (20 << 2) | 1; // dexterity
    b[4] = (11 << 2) | 3; // intelligence, poison safe, no body
    b[5] = 0xF2;          // alignment 2, combat 60
    b[6] = (9 << 4) | 3;  // armour 9, invulnerable, splits
    b[8] = (7 << 4) | 5;  // weapon 7, low nibble 5
    b[9] = 0x0A;
    b[10] = 10;
    b[11] = 11;
    b[12] = 0x60; // cant_talk, no blood
    b[14] = 3;
    Monster_data m;
    EXPECT_EQ(504, read_rec(m, b));
    EXPECT_EQ(30, m.get_strength());
    EXPECT_EQ(20, m.get_dexterity());
    EXPECT_EQ(11, m.get_intelligence());
    EXPECT_TRUE(m.get_poison_safe());
    EXPECT_EQ(2, m.get_alignment());
    EXPECT_EQ(60, m.get_combat());
    EXPECT_EQ(9, m.get_armour());
    EXPECT_TRUE(m.get_invulnerable());
    EXPECT_TRUE(m.get_no_body());
    EXPECT_TRUE(m.get_splits());
    EXPECT_EQ(7, m.get_weapon());
    EXPECT_EQ(5, m.get_byte8_low());
    EXPECT_EQ(0x0A, m.get_move_flags());
    EXPECT_EQ(10, m.get_byte10());
    EXPECT_EQ(11, m.get_byte11());
    EXPECT_TRUE(m.get_cant_talk());
    EXPECT_TRUE(m.get_no_blood());
    EXPECT_EQ(3, m.get_equip_num());

    // The complementary bits set none of the flags.
    b[4] = 0xFC;
    // Bits 2 and 3 lie between the two flags and the armour value, so they must not count towards
    // either.
    b[6] = 0x0C;
    b[12] = 0x9F;
    Monster_data m2;
    read_rec(m2, b);
    EXPECT_FALSE(m2.get_poison_safe());
    EXPECT_FALSE(m2.get_invulnerable());
    EXPECT_FALSE(m2.get_no_body());
    EXPECT_FALSE(m2.get_splits());
    EXPECT_EQ(0, m2.get_armour());
    EXPECT_FALSE(m2.get_cant_talk());
    EXPECT_FALSE(m2.get_no_blood());
}

// The low four move flags map to type flags 4 to 7, but not by a plain shift: bits 1 and 2 change
// places. 0x05 therefore gives flags 4 and 5, or 0x30, where a shift by four would give 0x50. The
// upper four bits of 0xFF add nothing.
TEST(MonsterData, MoveFlagsBecomeTypeFlags) {
    struct Case {
        int move_flags;
        std::vector<int> flags;
    };
    const Case cases[] = {
        {0x00, {}},  {0x01, {4}},    {0x02, {6}},          {0x04, {5}},
        {0x08, {7}}, {0x05, {4, 5}}, {0xFF, {4, 5, 6, 7}},
    };
    for (const Case &c : cases) {
        Bytes b = monster_rec(1);
        b[9] = c.move_flags;
        Monster_data m;
        read_rec(m, b);
        int want = 0;
        for (int f : c.flags)
            want |= 1 << f;
        EXPECT_EQ(want, m.get_type_flags()) << c.move_flags;
    }
}

TEST(MonsterData, DefaultAndEditing) {
    const Monster_data *d = Monster_data::get_default();
    ASSERT_NE(nullptr, d);
    // Repeated calls return the same shared object, so callers can compare its address.
    EXPECT_EQ(d, Monster_data::get_default());
    EXPECT_EQ(4, d->get_strength());
    EXPECT_EQ(4, d->get_dexterity());
    EXPECT_EQ(4, d->get_intelligence());
    EXPECT_EQ(4, d->get_combat());
    EXPECT_EQ(4, d->get_move_flags());
    // Move flag 4 is bit 2, which maps to type flag 5.
    EXPECT_EQ(1 << 5, d->get_type_flags());
    EXPECT_EQ(0, d->get_alignment());
    EXPECT_EQ(0, d->get_armour());
    EXPECT_EQ(0, d->get_equip_num());

    Monster_data m;
    // Seven different values, so that two swapped arguments would be noticed.
    m.set_stats(1, 2, 3, 4, 5, 6, 7);
    EXPECT_EQ(1, m.get_strength());
    EXPECT_EQ(2, m.get_dexterity());
    EXPECT_EQ(3, m.get_intelligence());
    EXPECT_EQ(4, m.get_combat());
    EXPECT_EQ(5, m.get_armour());
    EXPECT_EQ(6, m.get_weapon());
    EXPECT_EQ(7, m.get_byte8_low());
}

// A record cut short reads as far as the bytes go, the rest zero; without
// a whole owner number there is no record.
TEST(Records, ShortRecordsReadAsFarAsTheyGo) {
    Bytes w = weapon_rec(600);
    w[6] = 9;
    w[15] = 1;
    Weapon_data wd;
    // Seven bytes end with the damage in byte 6; the 1 placed in byte 15 is cut off and the sound
    // reads 0. The first game part would turn that 0 into -1.
    EXPECT_EQ(600, read_rec(wd, Bytes(w.begin(), w.begin() + 7), false));
    EXPECT_EQ(9, wd.get_damage());
    EXPECT_EQ(0, wd.get_sfx());
    EXPECT_EQ(0, wd.get_hitsfx());

    Bytes m = monster_rec(7);
    m[2] = 0xFF;
    m[14] = 2;
    Monster_data md;
    // Byte 2 is the last one left, and 0xFF >> 2 gives 63.
    EXPECT_EQ(7, read_rec(md, Bytes(m.begin(), m.begin() + 3)));
    EXPECT_EQ(63, md.get_strength());
    EXPECT_EQ(0, md.get_equip_num());

    // Lengths 0 and 1 both fall short of the two-byte owner number. The weapon's bytes serve for
    // the other records too, since they all begin with that number.
    for (int len : {0, 1}) {
        Bytes cut(w.begin(), w.begin() + len);
        Weapon_data a;
        EXPECT_EQ(-1, read_rec(a, cut, false)) << len;
        Ammo_data b;
        EXPECT_EQ(-1, read_rec(b, cut)) << len;
        Armor_data c;
        EXPECT_EQ(-1, read_rec(c, cut)) << len;
        Monster_data d;
        EXPECT_EQ(-1, read_rec(d, cut)) << len;
    }
}

// Each read must consume a whole record, including bytes it ignores, or the next one would start
// in the wrong place. At the end of the source the result is -1, which lets a caller loop until
// then.
TEST(Records, ConsecutiveRecordsFromOneSource) {
    Bytes two = Shapeinfo_builder::record(10, Armor_data::record_size);
    two[2] = 1;
    Bytes second = Shapeinfo_builder::record(11, Armor_data::record_size);
    second[2] = 2;
    two.insert(two.end(), second.begin(), second.end());
    BufferDataSource src(two.data(), two.size());
    Armor_data a, b, c;
    EXPECT_EQ(10, a.read(src));
    EXPECT_EQ(11, b.read(src));
    EXPECT_EQ(-1, c.read(src));
    EXPECT_EQ(1, a.get_armour());
    EXPECT_EQ(2, b.get_armour());
}

// The table is static, shared by all monsters, and outlives this test. Valid numbers run from 1 to
// the count; 0, negative numbers and numbers past the end give null, so an equip number of 0 finds
// no set.
TEST(EquipTable, SetsAreNumberedFromOne) {
    Shapeinfo_builder sb;
    // The zero entry in the middle must keep its place: 101 is expected at index 2, not moved up
    // to 1. Entries after the last one given read as 0.
    sb.equip_set({{100, 50, 2}, {0, 0, 0}, {101, 100, 1}});
    sb.equip_set({{200, 10, 3}});
    const Bytes b = sb.bytes("equip.dat");
    BufferDataSource src(b.data(), b.size());
    Monster_data::read_equip(src);
    ASSERT_EQ(2, Monster_data::get_equip_count());
    EXPECT_EQ(nullptr, Monster_data::get_equip(0));
    EXPECT_EQ(nullptr, Monster_data::get_equip(3));
    EXPECT_EQ(nullptr, Monster_data::get_equip(-1));
    const Equip_record *e1 = Monster_data::get_equip(1);
    ASSERT_NE(nullptr, e1);
    EXPECT_EQ(100, e1->elements[0].shapenum);
    EXPECT_EQ(50, e1->elements[0].probability);
    EXPECT_EQ(2, e1->elements[0].quantity);
    EXPECT_EQ(0, e1->elements[1].shapenum);
    EXPECT_EQ(101, e1->elements[2].shapenum);
    EXPECT_EQ(0, e1->elements[9].shapenum);
    EXPECT_EQ(200, Monster_data::get_equip(2)->elements[0].shapenum);

    // A new read replaces the table.
    const Bytes empty = Shapeinfo_builder().bytes("equip.dat");
    BufferDataSource src2(empty.data(), empty.size());
    Monster_data::read_equip(src2);
    EXPECT_EQ(0, Monster_data::get_equip_count());
    EXPECT_EQ(nullptr, Monster_data::get_equip(1));
}
