#pragma once

#include <cstddef>

class DataSource;

// Reads up to len bytes of a record into buf, never past the end of the
// source; buf is zeroed first, so a short record reads as zeros. Returns
// the number of bytes actually read.
std::size_t read_record_block(DataSource &in, unsigned char *buf, std::size_t len);

// Bytes left between the source's position and its end.
std::size_t bytes_left(DataSource &in);

inline int get_u16(const unsigned char *p) {
    return p[0] | (p[1] << 8);
}
inline int get_s16(const unsigned char *p) {
    int v = get_u16(p);
    return v >= 0x8000 ? v - 0x10000 : v;
}
inline void put_u16(unsigned char *p, int v) {
    p[0] = static_cast<unsigned char>(v & 0xff);
    p[1] = static_cast<unsigned char>((v >> 8) & 0xff);
}

// A bit field of a record: its byte, lowest bit and width in bits.
struct Record_bits {
    int byte, shift, width;

    constexpr int mask() const { return (1 << width) - 1; }
    int get(const unsigned char *rec) const { return (rec[byte] >> shift) & mask(); }
    // Stores the value's low bits; the byte's other bits stay.
    void put(unsigned char *rec, int v) const {
        rec[byte] =
            static_cast<unsigned char>((rec[byte] & ~(mask() << shift)) | ((v & mask()) << shift));
    }
};
