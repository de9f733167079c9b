// Byte sources and sinks. Multi-byte values are always assembled byte by
// byte in the stated order, so results never depend on the host's order.
#pragma once

#include <cstdint>
#include <cstdio>
#include <iosfwd>

class DataSource {
public:
    virtual ~DataSource() = default;

    virtual uint32_t peek_u8() = 0;
    virtual uint32_t read_u8() = 0;
    // The wider values default to single bytes in the stated order.
    virtual uint32_t read_u16le();
    virtual uint32_t read_u16be();
    virtual uint32_t read_u32le();
    virtual uint32_t read_u32be();
    virtual void read_bytes(char *b, uint32_t len) = 0;

    virtual void write_u8(uint32_t val) = 0;
    virtual void write_u16le(uint32_t val);
    virtual void write_u16be(uint32_t val);
    virtual void write_u32le(uint32_t val);
    virtual void write_u32be(uint32_t val);
    virtual void write_bytes(const char *b, uint32_t len) = 0;

    virtual void seek(uint32_t pos) = 0;
    virtual void skip(int32_t dist) = 0;
    // Total length; the position is left where it was.
    virtual uint32_t size() = 0;
    virtual uint32_t position() = 0;
    virtual bool at_end() = 0;
};

// A memory block, not owned. Unlike the stream kinds it stays inside its
// block whatever the caller asks: reads past the end give 0 for each
// missing byte (read_bytes copies only what is there and leaves the rest
// of the caller's buffer untouched), writes past the end are dropped, and
// seek and skip stop at the ends of the block.
class BufferDataSource : public DataSource {
public:
    // A null data pointer gives an empty source, whatever the length.
    BufferDataSource(const void *data, uint32_t len);

    uint32_t peek_u8() override;
    uint32_t read_u8() override;
    uint32_t read_u16le() override;
    uint32_t read_u32le() override;
    void read_bytes(char *b, uint32_t len) override;

    void write_u8(uint32_t val) override;
    void write_bytes(const char *b, uint32_t len) override;

    void seek(uint32_t pos) override;
    void skip(int32_t dist) override;
    uint32_t size() override { return size_; }
    uint32_t position() override { return static_cast<uint32_t>(buf_ptr - buf); }
    bool at_end() override { return position() >= size_; }

    const unsigned char *get_ptr() const { return buf_ptr; }
    uint32_t remaining() const { return size_ - static_cast<uint32_t>(buf_ptr - buf); }

protected:
    unsigned char *buf;
    unsigned char *buf_ptr;
    uint32_t size_;
};

// A file stream opened for raw bytes by the caller; not owned, not closed.
// A source serves one direction only (skip also moves an output source's
// put position). Past the end each missing byte reads as 0xFF and the
// stream's end-of-file flag is set.
class StreamDataSource : public DataSource {
public:
    explicit StreamDataSource(std::istream *i) : in(i), out(nullptr) {}
    explicit StreamDataSource(std::ostream *o) : in(nullptr), out(o) {}

    uint32_t peek_u8() override;
    uint32_t read_u8() override;
    uint32_t read_u16le() override;
    uint32_t read_u32le() override;
    void read_bytes(char *b, uint32_t len) override;

    void write_u8(uint32_t val) override;
    void write_bytes(const char *b, uint32_t len) override;

    void seek(uint32_t pos) override;
    void skip(int32_t dist) override;
    uint32_t size() override;
    uint32_t position() override;
    bool at_end() override;

private:
    std::istream *in;
    std::ostream *out;
};

// A C file opened and closed by the caller; it may both read and write.
// Past the end each missing byte reads as 0xFF.
class FileDataSource : public DataSource {
public:
    explicit FileDataSource(std::FILE *fp) : f(fp) {}

    uint32_t peek_u8() override;
    uint32_t read_u8() override;
    void read_bytes(char *b, uint32_t len) override;

    void write_u8(uint32_t val) override;
    void write_bytes(const char *b, uint32_t len) override;

    void seek(uint32_t pos) override;
    void skip(int32_t dist) override;
    uint32_t size() override;
    uint32_t position() override;
    bool at_end() override;

private:
    std::FILE *f;
};
