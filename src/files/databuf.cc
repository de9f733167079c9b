/*
 * Carries bytes and 16- or 32-bit integers between callers and a memory block, a C++ stream or a C
 * file. The base class builds wider values from virtual single-byte calls, so a source that
 * supplies those gets both byte orders. The block and stream sources replace the little-endian
 * reads with bulk ones. Each transfer starts at the source's current position and moves it on, so
 * fields must be handled in their layout order.
 */
#include "files/databuf.h"

#include <cstring>
#include <istream>
#include <ostream>

// ---- DataSource ----

uint32_t DataSource::read_u16le() {
    // Separate statements fix the order of the reads; within one expression either call could run
    // first. Bytes 34 12 give 0x1234.
    uint32_t b0 = read_u8();
    uint32_t b1 = read_u8();
    return b0 | (b1 << 8);
}

uint32_t DataSource::read_u16be() {
    uint32_t b0 = read_u8();
    uint32_t b1 = read_u8();
    return (b0 << 8) | b1;
}

uint32_t DataSource::read_u32le() {
    uint32_t lo = read_u16le();
    uint32_t hi = read_u16le();
    return lo | (hi << 16);
}

uint32_t DataSource::read_u32be() {
    // The high half comes first: bytes 12 34 56 78 give 0x1234 and 0x5678, joined as 0x12345678.
    uint32_t hi = read_u16be();
    uint32_t lo = read_u16be();
    return (hi << 16) | lo;
}

void DataSource::write_u16le(uint32_t val) {
    // No mask is needed here, as each write_u8 below keeps just the low eight bits: 0x1234 goes
    // out as 34 12.
    write_u8(val);
    write_u8(val >> 8);
}

void DataSource::write_u16be(uint32_t val) {
    write_u8(val >> 8);
    write_u8(val);
}

void DataSource::write_u32le(uint32_t val) {
    write_u16le(val);
    write_u16le(val >> 16);
}

void DataSource::write_u32be(uint32_t val) {
    write_u16be(val >> 16);
    write_u16be(val);
}

// ---- BufferDataSource ----

BufferDataSource::BufferDataSource(const void *data, uint32_t len)
    : buf(static_cast<unsigned char *>(const_cast<void *>(data))), buf_ptr(buf), size_(len) {
    // A length without a block comes from a failed read: nothing is there.
    if (!buf)
        size_ = 0;
}

// The 0 given at the end looks like a real zero byte; at_end tells them apart.
uint32_t BufferDataSource::peek_u8() {
    return remaining() ? *buf_ptr : 0;
}

uint32_t BufferDataSource::read_u8() {
    if (!remaining())
        return 0;
    return *buf_ptr++;
}

// The wider values straight from the block while it holds them whole; near
// the end, byte by byte with zeros for what is missing.
uint32_t BufferDataSource::read_u16le() {
    // The qualified name bypasses virtual dispatch, which would call this same method again
    // without end.
    if (remaining() < 2)
        return DataSource::read_u16le();
    const uint32_t v = buf_ptr[0] | (uint32_t(buf_ptr[1]) << 8);
    buf_ptr += 2;
    return v;
}

uint32_t BufferDataSource::read_u32le() {
    // With 78 56 34 left, the base version gets 0x5678 from the fast path, then 0x0034, giving
    // 0x00345678.
    if (remaining() < 4)
        return DataSource::read_u32le();
    const uint32_t v = buf_ptr[0] | (uint32_t(buf_ptr[1]) << 8) | (uint32_t(buf_ptr[2]) << 16) |
                       (uint32_t(buf_ptr[3]) << 24);
    buf_ptr += 4;
    return v;
}

void BufferDataSource::read_bytes(char *b, uint32_t len) {
    uint32_t n = len < remaining() ? len : remaining();
    // An empty source may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (n)
        std::memcpy(b, buf_ptr, n);
    buf_ptr += n;
}

void BufferDataSource::write_u8(uint32_t val) {
    if (!remaining())
        return;
    *buf_ptr++ = static_cast<unsigned char>(val & 0xff);
}

void BufferDataSource::write_bytes(const char *b, uint32_t len) {
    uint32_t n = len < remaining() ? len : remaining();
    if (n)
        std::memcpy(buf_ptr, b, n);
    buf_ptr += n;
}

void BufferDataSource::seek(uint32_t pos) {
    // The pointer may stand at the end but not beyond it, or the unsigned subtraction in remaining
    // would wrap to a huge count.
    buf_ptr = buf + (pos < size_ ? pos : size_);
}

void BufferDataSource::skip(int32_t dist) {
    // Signed 64-bit arithmetic keeps a step before the start negative: position 4 with dist -10
    // gives -6, then 0.
    int64_t p = static_cast<int64_t>(position()) + dist;
    if (p < 0)
        p = 0;
    seek(p > size_ ? size_ : static_cast<uint32_t>(p));
}

// ---- StreamDataSource ----

uint32_t StreamDataSource::peek_u8() {
    return static_cast<uint32_t>(in->peek());
}

uint32_t StreamDataSource::read_u8() {
    // At the end get returns a negative value, which the mask turns into 0xFF.
    return static_cast<uint32_t>(in->get()) & 0xff;
}

// One read for the bytes of a wider value; each one missing reads as 0xFF,
// as it would byte by byte.
uint32_t StreamDataSource::read_u16le() {
    unsigned char b[2] = {0xff, 0xff};
    // A short read replaces only the bytes it obtains: a lone 34 gives 0xFF34.
    in->read(reinterpret_cast<char *>(b), 2);
    return b[0] | (uint32_t(b[1]) << 8);
}

uint32_t StreamDataSource::read_u32le() {
    unsigned char b[4] = {0xff, 0xff, 0xff, 0xff};
    in->read(reinterpret_cast<char *>(b), 4);
    return b[0] | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

void StreamDataSource::read_bytes(char *b, uint32_t len) {
    in->read(b, len);
}

void StreamDataSource::write_u8(uint32_t val) {
    out->put(static_cast<char>(val & 0xff));
}

void StreamDataSource::write_bytes(const char *b, uint32_t len) {
    out->write(b, len);
}

void StreamDataSource::seek(uint32_t pos) {
    if (in) {
        // A seek must work again after a read ran into the end.
        in->clear(in->rdstate() & ~std::ios::eofbit);
        in->seekg(pos);
    } else {
        out->seekp(pos);
    }
}

void StreamDataSource::skip(int32_t dist) {
    if (!in) {
        // Writers of fixed-layout records step over fields they leave alone.
        out->seekp(dist, std::ios::cur);
        return;
    }
    in->clear(in->rdstate() & ~std::ios::eofbit);
    in->seekg(dist, std::ios::cur);
}

uint32_t StreamDataSource::size() {
    if (in) {
        // Keep the flags as they were, so at_end still answers afterwards.
        std::ios::iostate st = in->rdstate();
        // tellg reports -1 on a failed stream, so the flags are cleared before asking.
        in->clear();
        std::streampos pos = in->tellg();
        in->seekg(0, std::ios::end);
        std::streampos len = in->tellg();
        in->seekg(pos);
        in->clear(st);
        return len < 0 ? 0 : static_cast<uint32_t>(len);
    }
    std::streampos pos = out->tellp();
    out->seekp(0, std::ios::end);
    std::streampos len = out->tellp();
    out->seekp(pos);
    return len < 0 ? 0 : static_cast<uint32_t>(len);
}

uint32_t StreamDataSource::position() {
    std::streampos p;
    if (in) {
        std::ios::iostate st = in->rdstate();
        in->clear();
        p = in->tellg();
        in->clear(st);
    } else {
        p = out->tellp();
    }
    return p < 0 ? 0 : static_cast<uint32_t>(p);
}

bool StreamDataSource::at_end() {
    // Reading exactly the last byte leaves this false; the flag needs an attempt beyond it. A
    // block source answers true at once.
    return in->eof();
}

// ---- FileDataSource ----

uint32_t FileDataSource::peek_u8() {
    int c = std::fgetc(f);
    if (c == EOF)
        return 0xff;
    // The pushed-back byte is what the next read returns, so the position stays unchanged.
    std::ungetc(c, f);
    return static_cast<uint32_t>(c);
}

uint32_t FileDataSource::read_u8() {
    return static_cast<uint32_t>(std::fgetc(f)) & 0xff;
}

void FileDataSource::read_bytes(char *b, uint32_t len) {
    if (len)
        (void)std::fread(b, 1, len, f);
}

void FileDataSource::write_u8(uint32_t val) {
    std::fputc(static_cast<int>(val & 0xff), f);
}

void FileDataSource::write_bytes(const char *b, uint32_t len) {
    if (len)
        (void)std::fwrite(b, 1, len, f);
}

void FileDataSource::seek(uint32_t pos) {
    std::fseek(f, static_cast<long>(pos), SEEK_SET);
}

void FileDataSource::skip(int32_t dist) {
    std::fseek(f, dist, SEEK_CUR);
}

uint32_t FileDataSource::size() {
    long pos = std::ftell(f);
    // A successful fseek clears the end-of-file flag, so at_end is false after this until another
    // read runs past the end.
    std::fseek(f, 0, SEEK_END);
    long len = std::ftell(f);
    std::fseek(f, pos, SEEK_SET);
    return len < 0 ? 0 : static_cast<uint32_t>(len);
}

uint32_t FileDataSource::position() {
    long p = std::ftell(f);
    return p < 0 ? 0 : static_cast<uint32_t>(p);
}

bool FileDataSource::at_end() {
    return std::feof(f) != 0;
}
