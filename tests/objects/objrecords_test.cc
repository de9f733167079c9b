// The record layouts: every field comes back from its bytes as written,
// at the bytes and bits the files give it.
#include "objects/objrecords.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// The buffer takes its size from Record::length and starts as zeros, so an expected 0 would also
// show for a byte the encoder never wrote.
template <class Record>
Bytes bytes_of(const Record &r) {
    Bytes b(Record::length);
    encode_record(r, b.data());
    return b;
}

Ireg_common common(int cx16, int tx, int cy16, int ty, int shape, int frame) {
    Ireg_common c;
    c.cx16 = cx16;
    c.tx = tx;
    c.cy16 = cy16;
    c.ty = ty;
    c.shape = shape;
    c.frame = frame;
    return c;
}

bool same(const Ireg_common &a, const Ireg_common &b) {
    return a.cx16 == b.cx16 && a.tx == b.tx && a.cy16 == b.cy16 && a.ty == b.ty &&
           a.shape == b.shape && a.frame == b.frame;
}

TEST(Objrecords, CommonBytesHoldPlaceShapeAndFrame) {
    Plain_record r;
    r.c = common(15, 1, 2, 14, 1023, 63);
    r.lift = 15;
    r.q.quality = 0xab;
    r.temporary = true;
    // The first byte packs cx16 15 over tx 1 as 0xf1, the second cy16 2 over ty 14 as 0x2e. Shape
    // 1023 fills the third byte and the low two bits of the fourth, with frame 63 in the six bits
    // above them. Lift takes the high half of the fifth.
    EXPECT_EQ(bytes_of(r), (Bytes{0xf1, 0x2e, 0xff, 0xff, 0xf0, 0xab, 1, 0, 0, 0}));
    Plain_record back;
    decode_record(bytes_of(r).data(), back);
    EXPECT_TRUE(same(back.c, r.c));
    EXPECT_EQ(back.lift, 15);
    EXPECT_EQ(back.q.quality, 0xab);
    EXPECT_TRUE(back.temporary);
}

TEST(Objrecords, TheQualityByteByKind) {
    struct Case {
        Quality_kind kind;
        Quality_byte q;
        unsigned char byte;
        Quality_byte back;
    };
    const Case cases[] = {
        // A quantity above 127 never sets the okay-to-take bit.
        {Quality_kind::quantity, {200, false, false}, 200 & 0x7f, {200 & 0x7f, false, false}},
        {Quality_kind::quantity, {5, false, true}, 0x85, {5, false, true}},
        // The flags kind keeps no quality.
        {Quality_kind::flags, {7, true, true}, 0x09, {0, true, true}},
        {Quality_kind::plain, {0x1ff, true, true}, 0xff, {0xff, false, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        Plain_record r;
        r.kind = c.kind;
        r.q = c.q;
        Bytes b = bytes_of(r);
        EXPECT_EQ(b[5], c.byte);
        Plain_record back;
        // The bytes do not tell their kind, so it must be set before decoding. 0x85 is a quantity
        // of 5 with okay-to-take under one kind and would be a plain quality of 0x85 under
        // another.
        back.kind = c.kind;
        decode_record(b.data(), back);
        EXPECT_EQ(back.q.quality, c.back.quality);
        EXPECT_EQ(back.q.invisible, c.back.invisible);
        EXPECT_EQ(back.q.okay_to_take, c.back.okay_to_take);
    }
}

TEST(Objrecords, EggWordAndSignedData) {
    Egg_record r;
    r.c = common(0, 0, 0, 0, 275, 1);
    // 0x8ab3 from the low end: four bits of type give 3, three of criteria 3, bit 7 nocturnal, bit
    // 8 once (clear), bit 9 hatched, five bits of distance from bit 10 give 2, and bit 15 is
    // auto_reset.
    r.word = egg_word_of(0x8ab3);
    EXPECT_EQ(r.word.type, 3);
    EXPECT_EQ(r.word.criteria, 3);
    EXPECT_TRUE(r.word.nocturnal);
    EXPECT_FALSE(r.word.once);
    EXPECT_TRUE(r.word.hatched);
    EXPECT_EQ(r.word.distance, 2);
    EXPECT_TRUE(r.word.auto_reset);
    EXPECT_EQ(egg_word_value(r.word), 0x8ab3u);
    r.probability = 80;
    r.data1 = -2;
    r.data2 = 1234;
    r.lift = 4;
    Bytes b = bytes_of(r);
    // Words go low byte first, and a negative data1 is stored in two's complement, so -2 becomes
    // 0xfe 0xff. The lift byte separates the two data words.
    EXPECT_EQ(Bytes(b.begin() + 4, b.end()), (Bytes{0xb3, 0x8a, 80, 0xfe, 0xff, 0x40, 0xd2, 0x04}));
    Egg_record back;
    decode_record(b.data(), back);
    EXPECT_EQ(back.data1, -2);
    EXPECT_EQ(back.data2, 1234);
    EXPECT_EQ(egg_word_value(back.word), 0x8ab3u);
}

TEST(Objrecords, TwelveByteKindsShareTheirBytes) {
    Container_record c;
    c.marker = 0x1234;
    c.quality = 7;
    c.body = body_byte(5, true);
    c.lift = 3;
    c.resistance = -1;
    c.invisible = c.okay_to_take = true;
    Bytes b = bytes_of(c);
    // A body's NPC number is stored with 128 added, so 5 becomes 133.
    EXPECT_EQ(Bytes(b.begin() + 4, b.end()), (Bytes{0x34, 0x12, 0, 7, 133, 0x30, 0xff, 0x09}));
    EXPECT_EQ(body_npc_of(b[8]), 5);
    EXPECT_EQ(body_byte(-1, true), 0);
    EXPECT_EQ(body_byte(-1, false), 127);
    EXPECT_EQ(body_byte(149, false), (149 + 128) & 0xff);

    Barge_record g;
    g.xtiles = 2;
    g.ytiles = 3;
    g.dir = 3;
    g.moving = true;
    g.lift = 1;
    b = bytes_of(g);
    // Direction and motion share the byte 0x0e, which lies where a container keeps its quality.
    EXPECT_EQ(Bytes(b.begin() + 4, b.end()), (Bytes{2, 3, 0, 0x0e, 0, 0x10, 0, 0}));
    // Read as the container kind, the extents are its marker.
    decode_record(b.data(), c);
    EXPECT_EQ(c.marker, 0x0302);
    EXPECT_EQ(c.quality, 0x0e);

    Virtue_stone_record v;
    v.x = 0x110;
    v.y = 0x20;
    v.schunk = 13;
    v.tlift = 3;
    v.lift = 2;
    b = bytes_of(v);
    // One byte of x is kept, so 0x110 is written as 0x10.
    EXPECT_EQ(Bytes(b.begin() + 4, b.end()), (Bytes{0x10, 0x20, 13, 3, 0, 0x20, 0, 0}));
}

TEST(Objrecords, SpellbookFixedRecordAndFlat) {
    Spellbook_record s;
    for (int i = 0; i < 9; i++)
        s.spells[i] = i + 1;
    s.lift = 6;
    s.bookmark = 255;
    Bytes b = bytes_of(s);
    // The nine spell bytes are split five and four around the lift byte, and the bookmark is the
    // last byte of the record.
    EXPECT_EQ(Bytes(b.begin() + 4, b.end()),
              (Bytes{1, 2, 3, 4, 5, 0x60, 6, 7, 8, 9, 0, 0, 0, 255}));

    Ifix_record f;
    f.tx = 3;
    f.ty = 4;
    f.lift = 5;
    f.shape = 800;
    f.frame = 7;
    // Here the shape is 800, or 0x320: 0x20 goes in the third byte, and the remaining 3 shares the
    // fourth with the frame shifted up by two.
    EXPECT_EQ(bytes_of(f), (Bytes{0x34, 5, 800 & 0xff, (800 >> 8) | (7 << 2)}));

    // A flat's frame has five bits: bit 7 of its second byte is not read.
    Flat_record t;
    const unsigned char flat[2] = {0x10, 0x80 | (31 << 2) | 2};
    decode_record(flat, t);
    EXPECT_EQ(t.shape, 0x210);
    EXPECT_EQ(t.frame, 31);
    EXPECT_EQ(bytes_of(t), (Bytes{0x10, (31 << 2) | 2}));
}

} // namespace
