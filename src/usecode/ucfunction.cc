/*
 * Turns the bytes of a script file into function objects, one record per call of read. The record
 * header is decoded first, then parse_body checks and locates the parts of the body, and only then
 * is the object built with its own copy of the bytes. Layout offsets count from the start of the
 * body, so they hold for that copy too.
 */
#include "usecode/ucfunction.h"

#include <cstdio>
#include <cstring>

#include "files/exceptions.h"

namespace {

// Low byte first, whatever the byte order of the host.
uint32_t get_u16(const unsigned char *p) {
    return p[0] | (static_cast<uint32_t>(p[1]) << 8);
}

uint32_t get_u32(const unsigned char *p) {
    return get_u16(p) | (get_u16(p + 2) << 16);
}

} // namespace

// Writes out only on success. With a 2-byte length field, 10 data bytes and 3 externs, the counts
// lie at 12, the extern list at 18 and the code at 24.
const char *Usecode_function::parse_body(const unsigned char *body, uint32_t len, bool extended,
                                         Layout &out) {
    const uint32_t field = extended ? 4 : 2;
    if (len < field)
        return "no room for the data length";
    // d comes straight from the file, so the test below subtracts from len; adding to d could wrap
    // round in 32 bits.
    const uint32_t d = extended ? get_u32(body) : get_u16(body);
    // The data segment, then the three counts.
    if (d > len - field || len - field - d < 6)
        return "data segment runs past the body";
    Layout l;
    l.data = field;
    l.data_size = d;
    const unsigned char *counts = body + field + d;
    l.num_args = get_u16(counts);
    l.num_locals = get_u16(counts + 2);
    l.num_externs = get_u16(counts + 4);
    l.externs = field + d + 6;
    if (2 * l.num_externs > len - l.externs)
        return "extern list runs past the body";
    l.code = l.externs + 2 * l.num_externs;
    out = l;
    return nullptr;
}

// pos must not exceed size, because size - pos is unsigned. After a throw pos may already stand
// past the header, so the message uses start.
std::unique_ptr<Usecode_function> Usecode_function::read(const unsigned char *data, size_t size,
                                                         size_t &pos, const std::string &file) {
    const size_t start = pos;
    auto fail = [&](int id, const char *why) {
        char where[96];
        if (id < 0)
            std::snprintf(where, sizeof where, " (record at offset %zu: ", start);
        else
            std::snprintf(where, sizeof where, " (function 0x%04x at offset %zu: ", id, start);
        throw file_read_exception(file + where + why + ")");
    };
    size_t left = size - pos;
    if (left < 4)
        fail(-1, "truncated record header");
    int id = static_cast<int>(get_u16(data + pos));
    uint32_t len;
    bool extended = false;
    // 0xffff marks the long header: the marker, a 16-bit function number and a 32-bit length, 8
    // bytes against 4.
    if (id == 0xffff) {
        if (left < 8)
            fail(-1, "truncated record header");
        extended = true;
        id = static_cast<int>(get_u16(data + pos + 2));
        len = get_u32(data + pos + 4);
        pos += 8;
    } else {
        len = get_u16(data + pos + 2);
        pos += 4;
    }
    if (len > size - pos)
        fail(id, "body longer than the bytes left");
    Layout layout;
    if (const char *why = parse_body(data + pos, len, extended, layout))
        fail(id, why);
    auto fn = std::make_unique<Usecode_function>(id, extended, data + pos, len, layout);
    pos += len;
    return fn;
}

Usecode_function::Usecode_function(int id_, bool ext, const unsigned char *b, uint32_t length,
                                   const Layout &l)
    : id(id_), len(length), extended(ext), body(new unsigned char[length ? length : 1]), layout(l) {
    if (length)
        std::memcpy(body.get(), b, length);
}
