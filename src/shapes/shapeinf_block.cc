/*
 * Bounds reads by what the source still holds; a position at or past the end leaves 0, so the
 * unsigned subtraction cannot wrap.
 */
#include "shapes/shapeinf_block.h"

#include <cstring>

#include "files/databuf.h"

std::size_t bytes_left(DataSource &in) {
    const uint32_t size = in.size();
    const uint32_t pos = in.position();
    return pos < size ? size - pos : 0;
}

std::size_t read_record_block(DataSource &in, unsigned char *buf, std::size_t len) {
    std::memset(buf, 0, len);
    std::size_t n = bytes_left(in);
    if (n > len)
        n = len;
    if (n)
        in.read_bytes(reinterpret_cast<char *>(buf), static_cast<uint32_t>(n));
    return n;
}
