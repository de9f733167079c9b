/*
 * Converts between record structs and their packed bytes. Each layout function names a record's
 * fields once, and the direction held by Record_io decides whether a call fills the value or the
 * bytes, so reading and writing share the same positions. Larger layouts are built from the
 * common, shape and quality ones. Special entries are handled apart, straight on the data source.
 */
#include "objects/objrecords.h"

#include <cstring>

#include "files/databuf.h"
#include "shapes/shapeinf.h"

Record_io::Record_io(Direction d, unsigned char *b, int len) : dir(d), bytes(b) {
    // Needed because bits only ORs into the buffer; it also makes bytes that no layout names come
    // out as 0.
    if (dir == writing)
        std::memset(bytes, 0, static_cast<size_t>(len));
}

// Moves width bits between bit shift of one byte and bit from of the value. A read leaves the
// value's other bits alone, which lets several calls build one number; a write drops what does not
// fit the width. A field must not cross the end of its byte.
void Record_io::bits(int at, int shift, int width, int &value, int from) {
    const unsigned mask = (1u << width) - 1;
    if (dir == reading) {
        unsigned part = (static_cast<unsigned>(bytes[at]) >> shift) & mask;
        value = static_cast<int>((static_cast<unsigned>(value) & ~(mask << from)) | (part << from));
    } else {
        unsigned part = (static_cast<unsigned>(value) >> from) & mask;
        bytes[at] = static_cast<unsigned char>(bytes[at] | (part << shift));
    }
}

void Record_io::flag(int at, int bit, bool &value) {
    int v = value ? 1 : 0;
    bits(at, bit, 1, v);
    value = v != 0;
}

void Record_io::u16(int at, int &value) {
    // Cleared because the two calls below replace only bits 0-15. The low byte comes first: 0x1234
    // is stored as 0x34, 0x12.
    if (dir == reading)
        value = 0;
    bits(at, 0, 8, value);
    bits(at + 1, 0, 8, value, 8);
}

void Record_io::s16(int at, int &value) {
    u16(at, value);
    // Extends the sign, so 0xffff reads as -1; writing needs no such step, as the low 16 bits are
    // the same.
    if (dir == reading)
        value = static_cast<int16_t>(value);
}

// The shape takes ten bits and the frame starts at bit 2 of the second byte: shape 559, frame 5
// gives 0x2f, 0x16.
void shape_frame_layout(Record_io &io, int at, int &shape, int &frame, int frame_bits) {
    if (io.is_reading())
        shape = frame = 0;
    io.bits(at, 0, 8, shape);
    io.bits(at + 1, 0, 2, shape, 8);
    io.bits(at + 1, 2, frame_bits, frame);
}

// Tile in the low half, chunk in the high half: tx 9 with cx16 5 is 0x59.
void layout(Record_io &io, Ireg_common &r) {
    io.bits(0, 0, 4, r.tx);
    io.bits(0, 4, 4, r.cx16);
    io.bits(1, 0, 4, r.ty);
    io.bits(1, 4, 4, r.cy16);
    shape_frame_layout(io, 2, r.shape, r.frame);
}

// The byte does not tell its own kind, so the caller must know it for reading too. A quantity of
// 200 is stored as 72; with the flags kind, q.quality is neither read nor written.
void quality_layout(Record_io &io, int at, Quality_kind kind, Quality_byte &q) {
    switch (kind) {
        case Quality_kind::quantity:
            // Bit 7 belongs to okay-to-take alone: a quantity above 127
            // never comes back as the flag.
            io.bits(at, 0, 7, q.quality);
            io.flag(at, 7, q.okay_to_take);
            break;
        case Quality_kind::flags:
            io.flag(at, 0, q.invisible);
            io.flag(at, 3, q.okay_to_take);
            break;
        case Quality_kind::plain:
            io.u8(at, q.quality);
            break;
    }
}

Quality_kind quality_kind(const Shape_info &info) {
    // Quantity wins for a shape that has both properties.
    if (info.has_quantity())
        return Quality_kind::quantity;
    if (info.has_quality_flags())
        return Quality_kind::flags;
    return Quality_kind::plain;
}

void layout(Record_io &io, Plain_record &r) {
    layout(io, r.c);
    io.bits(4, 4, 4, r.lift);
    quality_layout(io, 5, r.kind, r.q);
    io.flag(6, 0, r.temporary);
}

void egg_word_layout(Record_io &io, int at, Egg_word &w) {
    io.bits(at, 0, 4, w.type);
    io.bits(at, 4, 3, w.criteria);
    io.flag(at, 7, w.nocturnal);
    io.flag(at + 1, 0, w.once);
    io.flag(at + 1, 1, w.hatched);
    io.bits(at + 1, 2, 5, w.distance);
    io.flag(at + 1, 7, w.auto_reset);
}

// Goes through the same layout as the files. Type 3, criteria 2 and distance 5 with no flags give
// bytes 0x23, 0x14, thus 0x1423. The word is taken by value because the layout needs references it
// could write to.
unsigned egg_word_value(Egg_word w) {
    unsigned char b[2];
    Record_io io(Record_io::writing, b, 2);
    egg_word_layout(io, 0, w);
    return b[0] | (b[1] << 8u);
}

Egg_word egg_word_of(unsigned value) {
    unsigned char b[2] = {static_cast<unsigned char>(value & 0xff),
                          static_cast<unsigned char>((value >> 8) & 0xff)};
    Egg_word w;
    Record_io io(Record_io::reading, b, 2);
    egg_word_layout(io, 0, w);
    return w;
}

void layout(Record_io &io, Egg_record &r) {
    layout(io, r.c);
    egg_word_layout(io, 4, r.word);
    io.u8(6, r.probability);
    io.s16(7, r.data1);
    io.bits(9, 4, 4, r.lift);
    io.s16(10, r.data2);
}

void layout(Record_io &io, Container_record &r) {
    layout(io, r.c);
    // Zero means no contents follow, so a writer must not store 0 for a filled container.
    io.u16(4, r.marker);
    io.u8(7, r.quality);
    io.u8(8, r.body);
    io.bits(9, 4, 4, r.lift);
    io.u8(10, r.resistance);
    io.flag(11, 0, r.invisible);
    io.flag(11, 3, r.okay_to_take);
}

// NPC 5 becomes 133. In the first part only 0-127 are stored, as 128-255, which leaves 0 for no
// such body; otherwise the sum wraps, so 200 becomes 72.
int body_byte(int npc, bool first_part) {
    if (first_part && (npc < 0 || npc > 127))
        return 0;
    return (npc + 128) & 0xff;
}

int body_npc_of(int byte) {
    // The mask undoes the wrap: 133 gives 5 and 72 gives 200.
    return (byte - 128) & 0xff;
}

void layout(Record_io &io, Barge_record &r) {
    layout(io, r.c);
    io.u8(4, r.xtiles);
    io.u8(5, r.ytiles);
    // Direction and motion share the byte: direction 3 while moving is 0x0e.
    io.bits(7, 1, 2, r.dir);
    io.flag(7, 3, r.moving);
    io.bits(9, 4, 4, r.lift);
}

void layout(Record_io &io, Virtue_stone_record &r) {
    layout(io, r.c);
    io.u8(4, r.x);
    io.u8(5, r.y);
    io.u8(6, r.schunk);
    io.u8(7, r.tlift);
    io.bits(9, 4, 4, r.lift);
}

void layout(Record_io &io, Spellbook_record &r) {
    layout(io, r.c);
    // The nine spell bytes are split around the lift in byte 9: 0-4 go to bytes 4-8 and 5-8 to
    // bytes 10-13.
    for (int i = 0; i < 5; i++)
        io.u8(4 + i, r.spells[i]);
    io.bits(9, 4, 4, r.lift);
    for (int i = 5; i < 9; i++)
        io.u8(5 + i, r.spells[i]);
    io.u8(17, r.bookmark);
}

void layout(Record_io &io, Ifix_record &r) {
    // The halves are the other way round from movable records: tx 9, ty 5 is 0x95.
    io.bits(0, 4, 4, r.tx);
    io.bits(0, 0, 4, r.ty);
    io.u8(1, r.lift);
    shape_frame_layout(io, 2, r.shape, r.frame);
}

void layout(Record_io &io, Flat_record &r) {
    // Five frame bits leave the top bit of the second byte unused.
    shape_frame_layout(io, 0, r.shape, r.frame, 5);
}

void write_record_bytes(DataSource *out, const unsigned char *buf, uint32_t len) {
    out->write_bytes(reinterpret_cast<const char *>(buf), len);
}

// Starts at the type, so the caller must have read the mark already. With a length of 100 and 40
// bytes left, data holds those 40 and whole is false.
Special_entry read_special_entry(DataSource *in) {
    Special_entry sp;
    sp.type = in->read_u8();
    uint32_t len = in->read_u16le();
    uint32_t pos = in->position(), size = in->size();
    // Compared first, since the unsigned difference would wrap for a position past the end.
    uint32_t avail = size > pos ? size - pos : 0;
    // A damaged length is held to the bytes that are there.
    sp.whole = len <= avail;
    sp.data.resize(sp.whole ? len : avail);
    if (!sp.data.empty())
        in->read_bytes(reinterpret_cast<char *>(sp.data.data()),
                       static_cast<uint32_t>(sp.data.size()));
    return sp;
}

// The length field has 16 bits, so len must stay below 65536.
void write_special_entry(DataSource *out, unsigned type, const unsigned char *data, uint32_t len) {
    out->write_u8(special_entry_mark);
    out->write_u8(type);
    out->write_u16le(len);
    out->write_bytes(reinterpret_cast<const char *>(data), len);
}

// Has no length field, so a reader must recognise the end before calling read_special_entry.
void write_special_end(DataSource *out) {
    out->write_u8(special_entry_mark);
    out->write_u8(special_end);
}
