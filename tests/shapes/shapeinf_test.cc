// Shape information: the tfa bits, footprints and the editing operations.
#include "shapes/shapeinf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// A size of 0 exists only before set_tfa, since the tfa bytes hold the width less one and even
// three zero bytes mean one tile by one.
TEST(ShapeInfo, DefaultsBeforeAnyFile) {
    Shape_info s;
    EXPECT_EQ(0, s.get_3d_xtiles());
    EXPECT_EQ(0, s.get_3d_ytiles());
    EXPECT_EQ(0, s.get_3d_height());
    EXPECT_EQ(0, s.get_weight());
    EXPECT_EQ(0, s.get_volume());
    EXPECT_EQ(255, s.get_ready_type());
    EXPECT_FALSE(s.get_occludes());
    EXPECT_EQ(nullptr, s.get_weapon_offsets());
    EXPECT_EQ(nullptr, s.get_armor_info());
    EXPECT_EQ(nullptr, s.get_weapon_info());
    EXPECT_EQ(nullptr, s.get_ammo_info());
    EXPECT_EQ(nullptr, s.get_monster_info());
    // Starting from 0 shows that the call itself writes 255 to both, even though it returns false
    // and no table exists.
    unsigned char x = 0, y = 0;
    EXPECT_FALSE(s.get_weapon_offset(0, x, y));
    EXPECT_EQ(255, x);
    EXPECT_EQ(255, y);
}

// Byte 2 holds x - 1 in bits 0 to 2 and y - 1 in bits 3 to 5; byte 0 holds the height in bits 5 to
// 7. 0x07 thus gives 8 by 1, and 0x40 >> 5 gives height 2.
TEST(ShapeInfo, FootprintFromTfa) {
    struct Case {
        int b0, b2;
        int x, y, z;
    };
    const Case cases[] = {
        {0x00, 0x00, 1, 1, 0}, {0x00, 0x3F, 8, 8, 0}, {0xE0, 0x0A, 3, 2, 7}, // x - 1 = 2, y - 1 = 1
        {0x1F, 0xC0, 1, 1, 0}, // the other bits leave the size alone
        {0x40, 0x07, 8, 1, 2},
    };
    for (const Case &c : cases) {
        Shape_info s;
        const unsigned char tfa[3] = {static_cast<unsigned char>(c.b0), 0,
                                      static_cast<unsigned char>(c.b2)};
        s.set_tfa(tfa);
        EXPECT_EQ(c.x, s.get_3d_xtiles()) << c.b2;
        EXPECT_EQ(c.y, s.get_3d_ytiles()) << c.b2;
        EXPECT_EQ(c.z, s.get_3d_height()) << c.b0;
        // The rotation bit of a frame swaps x and y.
        EXPECT_EQ(c.y, s.get_3d_xtiles(32 + 3));
        EXPECT_EQ(c.x, s.get_3d_ytiles(32 + 3));
        // Frame 31 has the five bits below the rotation bit set, and must not swap. Frame 35 above
        // is 32 + 3 and does.
        EXPECT_EQ(c.x, s.get_3d_xtiles(31));
    }
}

// Two pairs of names share a bit: poisonous and field are both bit 4 of byte 1, light source and
// roof both bit 6 of byte 2. Which meaning applies is left to the caller, as each test looks at
// its bit alone.
TEST(ShapeInfo, NamedTfaBits) {
    using Test = bool (Shape_info::*)() const;
    struct Case {
        const char *name;
        int byte, bit;
        Test test;
    };
    const Case cases[] = {
        {"animated", 0, 2, &Shape_info::is_animated},
        {"solid", 0, 3, &Shape_info::is_solid},
        {"water", 0, 4, &Shape_info::is_water},
        {"poisonous", 1, 4, &Shape_info::is_poisonous},
        {"light source", 2, 6, &Shape_info::is_light_source},
        {"translucent", 2, 7, &Shape_info::is_translucent},
        {"sound", 0, 0, &Shape_info::has_sfx},
        {"field", 1, 4, &Shape_info::is_field},
        {"door", 1, 5, &Shape_info::is_door},
        {"barge part", 1, 6, &Shape_info::is_barge_part},
        {"hidden from searches", 1, 7, &Shape_info::is_hidden_from_search},
        {"roof", 2, 6, &Shape_info::is_roof},
    };
    for (const Case &c : cases) {
        // Every single bit of the three bytes: only the right one answers.
        for (int byte = 0; byte < 3; byte++)
            for (int bit = 0; bit < 8; bit++) {
                unsigned char tfa[3] = {0, 0, 0};
                tfa[byte] = 1 << bit;
                Shape_info s;
                s.set_tfa(tfa);
                // Compares for equality, so the test fails both when the right bit is missed and
                // when a wrong one answers.
                EXPECT_EQ(byte == c.byte && bit == c.bit, (s.*c.test)())
                    << c.name << " byte " << byte << " bit " << bit;
            }
    }
    // The low four bits of byte 1 are the shape class: 0xFD gives 13. get_tfa returns the whole
    // byte with the flags above it.
    unsigned char tfa[3] = {0, 0xFD, 0};
    Shape_info s;
    s.set_tfa(tfa);
    EXPECT_EQ(13, s.get_shape_class());
    EXPECT_EQ(0xFD, s.get_tfa(1));
}

// The old size bits must be cleared before the new ones go in. Byte 2 starts as 0xFF, so merely
// adding bits would leave the size at 8 by 8; the right result is 0xFA, with the top two flags
// kept. Byte 0 becomes 0xA0 | 0x1B = 0xBB.
TEST(ShapeInfo, Set3dKeepsTheOtherBits) {
    Shape_info s;
    const unsigned char tfa[3] = {0x1B, 0x22, 0xFF};
    s.set_tfa(tfa);
    s.set_3d(3, 8, 5);
    EXPECT_EQ(3, s.get_3d_xtiles());
    EXPECT_EQ(8, s.get_3d_ytiles());
    EXPECT_EQ(5, s.get_3d_height());
    EXPECT_EQ(0xC0 | 2 | (7 << 3), s.get_tfa(2));
    EXPECT_EQ((5 << 5) | 0x1B, s.get_tfa(0));
    EXPECT_EQ(0x22, s.get_tfa(1));
    // Reading the bytes back gives the same sizes.
    const unsigned char back[3] = {s.get_tfa(0), s.get_tfa(1), s.get_tfa(2)};
    // A second shape knows only the bytes, so this catches sizes that were changed without the
    // bytes following.
    Shape_info t;
    t.set_tfa(back);
    EXPECT_EQ(3, t.get_3d_xtiles());
    EXPECT_EQ(8, t.get_3d_ytiles());
    EXPECT_EQ(5, t.get_3d_height());
}

// The pair 255, 255 stands for no offset, both when setting and when reading. Frames run from 0 to
// 31, and the table is made by the first real offset.
TEST(ShapeInfo, WeaponOffsetEditing) {
    Shape_info s;
    unsigned char x, y;
    // Clearing never creates a table; out-of-range frames are ignored.
    s.set_weapon_offset(3, 255, 255);
    s.set_weapon_offset(32, 1, 1);
    s.set_weapon_offset(-1, 1, 1);
    EXPECT_EQ(nullptr, s.get_weapon_offsets());

    s.set_weapon_offset(3, 10, 20);
    ASSERT_NE(nullptr, s.get_weapon_offsets());
    EXPECT_TRUE(s.get_weapon_offset(3, x, y));
    EXPECT_EQ(10, x);
    EXPECT_EQ(20, y);
    // The neighbours of frame 3 and both ends of the range: a new table must start out filled with
    // 255, as 0, 0 would read as a real offset.
    for (int f : {0, 2, 4, 31}) {
        EXPECT_FALSE(s.get_weapon_offset(f, x, y)) << f;
        EXPECT_EQ(255, x);
        EXPECT_EQ(255, y);
    }
    EXPECT_FALSE(s.get_weapon_offset(32, x, y));

    // Clearing the last offset empties the entry but keeps the table, so a table that exists need
    // not hold any offset.
    s.set_weapon_offset(3, 255, 255);
    EXPECT_NE(nullptr, s.get_weapon_offsets());
    EXPECT_FALSE(s.get_weapon_offset(3, x, y));
}

// Passing true returns the existing record or makes a blank one; passing false drops it and
// returns null. A pointer taken earlier should not be used after that.
TEST(ShapeInfo, RecordSetters) {
    Shape_info s;
    Weapon_data *w = s.set_weapon_info(true);
    ASSERT_NE(nullptr, w);
    EXPECT_EQ(0, w->get_damage());
    EXPECT_EQ(w, s.set_weapon_info(true)); // an existing record is kept
    EXPECT_EQ(nullptr, s.set_weapon_info(false));
    EXPECT_EQ(nullptr, s.get_weapon_info());

    ASSERT_NE(nullptr, s.set_ammo_info(true));
    EXPECT_EQ(0, s.get_ammo_info()->get_family_shape());
    ASSERT_NE(nullptr, s.set_armor_info(true));
    EXPECT_EQ(0, s.get_armor_info()->get_armour());
    Monster_data *m = s.set_monster_info(true);
    ASSERT_NE(nullptr, m);
    // A new record is all zero here, unlike Monster_data::get_default(), whose strength and move
    // flags are 4.
    EXPECT_EQ(0, m->get_strength());
    EXPECT_EQ(0, m->get_move_flags());
    s.set_ammo_info(false);
    s.set_armor_info(false);
    s.set_monster_info(false);
    EXPECT_EQ(nullptr, s.get_ammo_info());
    EXPECT_EQ(nullptr, s.get_armor_info());
    EXPECT_EQ(nullptr, s.get_monster_info());
}

// Tries all 16 values of the class against each test, so classes missing from a list must answer
// false. Class 6 appears twice: a container also has a quality.
TEST(ShapeInfo, ClassPredicates) {
    using Test = bool (Shape_info::*)() const;
    struct Case {
        const char *name;
        Test test;
        std::vector<int> classes;
    };
    const Case cases[] = {
        {"quantity", &Shape_info::has_quantity, {3}},
        {"quality", &Shape_info::has_quality, {4, 6}},
        {"quality flags", &Shape_info::has_quality_flags, {5}},
        {"container", &Shape_info::is_container_class, {6}},
        {"egg", &Shape_info::is_egg_class, {7}},
        {"barge", &Shape_info::is_barge_class, {9}},
        {"building", &Shape_info::is_building_class, {14}},
    };
    for (const Case &c : cases)
        for (int cls = 0; cls < 16; cls++) {
            // The high bits of the byte are other flags.
            const unsigned char tfa[3] = {0, static_cast<unsigned char>(0xF0 | cls), 0};
            Shape_info s;
            s.set_tfa(tfa);
            const bool want = std::find(c.classes.begin(), c.classes.end(), cls) != c.classes.end();
            EXPECT_EQ(want, (s.*c.test)()) << c.name << " class " << cls;
        }
}

// Bit 0 (sound) or bit 2 (animated) of byte 0 is enough. 0xFA is 1111 1010, every bit but those
// two, and needs no animator.
TEST(ShapeInfo, AnimatorForAnimatedOrSoundingShapes) {
    const int cases[][2] = {{0x00, 0}, {0x01, 1}, {0x04, 1}, {0x05, 1}, {0xFA, 0}};
    for (const auto &c : cases) {
        const unsigned char tfa[3] = {static_cast<unsigned char>(c[0]), 0, 0};
        Shape_info s;
        s.set_tfa(tfa);
        EXPECT_EQ(c[1] != 0, s.needs_animator()) << c[0];
    }
}
