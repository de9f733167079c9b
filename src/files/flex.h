// Flex archives: a 128-byte header (80-byte title, magic 0xFFFF1A00,
// count, version word, nine reserved words), a table of {offset, length}
// pairs and the objects' bytes. All numbers little-endian.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "files/j4file.h"

class DataSource;

class Flex : public Indexed_file {
public:
    static constexpr uint32_t magic_value = 0xFFFF1A00u;
    static constexpr uint32_t header_size = 128;
    static constexpr uint32_t version_value = 0xCC;

    // Reads the header and the table. Throws file_open_exception when the
    // file cannot be opened, wrong_file_type_exception ("FLEX") for a wrong
    // magic and file_read_exception when the table does not fit the file.
    explicit Flex(const std::string &name);

    const char *type_name() const override { return "FLEX"; }

    // True when the source holds a Flex header; its position is kept.
    static bool is_flex(DataSource *in);
    // Throws file_open_exception when the file cannot be opened.
    static bool is_flex_file(const std::string &name);
    // The header, then zeros up to the end of the entry table. The sink's
    // position is taken as the file offset, so it must start at 0.
    static void write_header(DataSource *out, const std::string &title, uint32_t count);

    const char *get_title() const { return title; }
    uint32_t get_version() const { return version; }

private:
    char title[81]; // one more than stored, so it always ends in a zero
    uint32_t magic;
    uint32_t count;
    uint32_t version;
    uint32_t reserved[9];
};

// Writes a Flex object by object: the caller writes each object's bytes
// straight into the stream and calls end_object after each.
class Flex_writer {
public:
    // out is a file stream (closed by close) or any other output stream,
    // such as an Atomic_file's (left open for its owner to commit).
    Flex_writer(std::ostream &out, const std::string &title, uint32_t count);
    ~Flex_writer();
    Flex_writer(const Flex_writer &) = delete;
    Flex_writer &operator=(const Flex_writer &) = delete;

    // Throws quarn_exception when more objects end than were announced.
    void end_object();
    // Writes the table, flushes and closes a file stream. True when the
    // stream had no error; a second call does nothing and returns true.
    bool close();

private:
    std::ostream *dest;
    uint32_t count;
    std::streampos cur_start;
    std::unique_ptr<unsigned char[]> table;
    uint32_t next_entry = 0;
};

// Reads objects through a stream kept open for the reader's whole life.
class Stream_flex_reader {
public:
    // Throws file_open_exception, or file_read_exception when the header
    // cannot be read.
    explicit Stream_flex_reader(const std::string &name);

    uint32_t number_of_objects() const { return count; }
    // Throws quarn_exception for a number out of range, file_read_exception
    // for an empty object or one that does not fit the file.
    std::unique_ptr<unsigned char[]> read_object(int objnum, std::size_t &len);

private:
    std::string filename;
    std::ifstream in;
    uint32_t count;
    uint32_t file_size;
};
