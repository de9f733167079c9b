// The byte layouts of the object files' records, each written once. A
// layout function names the bytes and bits of every field of a record; a
// Record_io takes the fields from the bytes when reading and puts them
// there when writing, so the readers and the writers cannot drift apart.
//
//     Plain_record r;
//     decode_record(entry, r);       // reading an entry's bytes
//     write_ireg_entry(out, r);      // its length byte and bytes
#pragma once

#include <cstdint>
#include <vector>

class DataSource;
class Shape_info;

class Record_io {
public:
    enum Direction {
        reading,
        writing
    };
    // Writing clears the `len` bytes first: bits that no field names are 0.
    Record_io(Direction dir, unsigned char *bytes, int len);
    bool is_reading() const { return dir == reading; }

    // Bits from..from+width-1 of the value are bits shift..shift+width-1 of
    // byte `at`.
    void bits(int at, int shift, int width, int &value, int from = 0);
    void flag(int at, int bit, bool &value);
    void u8(int at, int &value) { bits(at, 0, 8, value); }
    // Little-endian, unsigned and signed.
    void u16(int at, int &value);
    void s16(int at, int &value);

private:
    Direction dir;
    unsigned char *bytes;
};

// --- The parts that every record shares. ---

// Shape bits 0-7 in byte `at`, bits 8-9 in bits 0-1 of the next byte and
// the frame in that byte's bits 2 and up (6 bits, or 5 for ground flats).
void shape_frame_layout(Record_io &io, int at, int &shape, int &frame, int frame_bits = 6);

// The first four bytes of every movable entry: the chunk's place in its
// superchunk and the tile in the chunk, then shape and frame.
struct Ireg_common {
    int cx16 = 0, tx = 0; // byte 0: bits 4-7, 0-3
    int cy16 = 0, ty = 0; // byte 1: bits 4-7, 0-3
    int shape = 0, frame = 0;
};
void layout(Record_io &io, Ireg_common &r);

// The quality byte of a plain entry, read by the shape's class.
enum class Quality_kind {
    quantity, // bits 0-6 the quantity, bit 7 okay-to-take
    flags,    // bit 0 invisible, bit 3 okay-to-take; no quality
    plain     // the quality, 8 bits
};
struct Quality_byte {
    int quality = 0;
    bool invisible = false, okay_to_take = false;
};
void quality_layout(Record_io &io, int at, Quality_kind kind, Quality_byte &q);
Quality_kind quality_kind(const Shape_info &info);

// --- Movable entries (the bytes after the length byte). ---

struct Plain_record {
    static constexpr int length = 10; // a short form of 6 has bytes 0-5 only
    static constexpr int short_length = 6;
    Ireg_common c;
    int lift = 0;
    Quality_kind kind = Quality_kind::plain; // set before reading or writing
    Quality_byte q;
    bool temporary = false;
};
void layout(Record_io &io, Plain_record &r);

// The egg word: type, criteria and the egg's switches.
struct Egg_word {
    int type = 0, criteria = 0, distance = 0;
    bool nocturnal = false, once = false, hatched = false, auto_reset = false;
};
void egg_word_layout(Record_io &io, int at, Egg_word &w);
// The word as one number (bytes at, at + 1 of the entry, little-endian).
unsigned egg_word_value(Egg_word w);
Egg_word egg_word_of(unsigned value);

struct Egg_record {
    static constexpr int length = 12;
    Ireg_common c;
    Egg_word word;
    int probability = 0;
    int data1 = 0, data2 = 0; // signed 16 bits
    int lift = 0;
};
void layout(Record_io &io, Egg_record &r);

// Containers, dead bodies and the jawbone. Every 12-byte entry that is not
// an egg is read through this layout first.
struct Container_record {
    static constexpr int length = 12;
    Ireg_common c;
    int marker = 0;  // 0: empty; else the shape of the last content object
    int quality = 0; // the object's own quality field
    int body = 0;    // see body_byte
    int lift = 0;
    int resistance = 0; // the container's own quality byte
    bool invisible = false, okay_to_take = false;
};
void layout(Record_io &io, Container_record &r);
// The body byte: the character's number plus 128. The first game part
// writes 0 for a number outside 0..127.
int body_byte(int npc, bool first_part);
int body_npc_of(int body_byte);

struct Barge_record {
    static constexpr int length = 12;
    Ireg_common c;
    int xtiles = 0, ytiles = 0;
    int dir = 0;         // byte 7 bits 1-2
    bool moving = false; // byte 7 bit 3: the game window's moving barge
    int lift = 0;
};
void layout(Record_io &io, Barge_record &r);

struct Virtue_stone_record {
    static constexpr int length = 12;
    Ireg_common c;
    int x = 0, y = 0; // the target tile within its superchunk, low 8 bits
    int schunk = 0;   // the target's superchunk
    int tlift = 0;    // the target's lift, low 8 bits
    int lift = 0;
};
void layout(Record_io &io, Virtue_stone_record &r);

struct Spellbook_record {
    static constexpr int length = 18;
    Ireg_common c;
    int spells[9] = {};
    int lift = 0;
    int bookmark = 0; // 255: none
};
void layout(Record_io &io, Spellbook_record &r);

// --- Fixed records and ground flats. ---

struct Ifix_record {
    static constexpr int length = 4;
    int tx = 0, ty = 0; // byte 0: bits 4-7, 0-3
    int lift = 0;       // byte 1, of which a reader takes bits 0-3
    int shape = 0, frame = 0;
};
void layout(Record_io &io, Ifix_record &r);

struct Flat_record {
    static constexpr int length = 2;
    int shape = 0, frame = 0; // byte 1 bit 7 is ignored
};
void layout(Record_io &io, Flat_record &r);

// --- Reading and writing through the layouts. ---

void write_record_bytes(DataSource *out, const unsigned char *buf, uint32_t len);

template <class Record>
void decode_record(const unsigned char *bytes, Record &r) {
    Record_io io(Record_io::reading, const_cast<unsigned char *>(bytes), Record::length);
    layout(io, r);
}

template <class Record>
void encode_record(Record r, unsigned char *bytes) {
    Record_io io(Record_io::writing, bytes, Record::length);
    layout(io, r);
}

// The length byte, then the entry.
template <class Record>
void write_ireg_entry(DataSource *out, const Record &r) {
    unsigned char buf[1 + Record::length];
    buf[0] = Record::length;
    encode_record(r, buf + 1);
    write_record_bytes(out, buf, sizeof(buf));
}
// The record's bytes alone (fixed records).
template <class Record>
void write_record(DataSource *out, const Record &r) {
    unsigned char buf[Record::length];
    encode_record(r, buf);
    write_record_bytes(out, buf, sizeof(buf));
}
// --- Special entries: 255, a type byte, a u16 length and the data. ---

enum {
    special_entry_mark = 255,
    special_script = 1, // a scheduled script of the object read last
    special_end = 2     // the end of an actor record's special entries
};
struct Special_entry {
    unsigned type = 0;
    std::vector<unsigned char> data;
    bool whole = true; // false when its length reached past the data
};
// Reads a special entry after its leading 255.
Special_entry read_special_entry(DataSource *in);
void write_special_entry(DataSource *out, unsigned type, const unsigned char *data, uint32_t len);
// The end mark behind an actor record: 255, 2 and no length.
void write_special_end(DataSource *out);
