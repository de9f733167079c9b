// Small files for tests of the file layer: a temporary directory that
// cleans up after itself, raw files, Flex archives written with the
// engine's own writer, and IFF and Table images built byte by byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Byte_vector = std::vector<unsigned char>;

// mkdtemp under $TMPDIR (or /tmp); removed with its contents on
// destruction.
class Temp_dir {
public:
    Temp_dir();
    ~Temp_dir();
    Temp_dir(const Temp_dir &) = delete;
    Temp_dir &operator=(const Temp_dir &) = delete;

    const std::string &path() const { return path_; }
    // path() + "/" + name.
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

void write_bytes_file(const std::string &path, const Byte_vector &bytes);
void write_text_file(const std::string &path, const std::string &text);
Byte_vector read_bytes_file(const std::string &path);
bool file_exists(const std::string &path);
void make_dir(const std::string &path);
// The names in a directory but "." and "..", sorted.
std::vector<std::string> dir_entries(const std::string &path);

// A Flex archive of the objects, through Flex_writer.
void write_flex_file(const std::string &path, const std::vector<Byte_vector> &objects,
                     const std::string &title = "test archive");
Byte_vector flex_bytes(const std::vector<Byte_vector> &objects,
                       const std::string &title = "test archive");

// Appends little- and big-endian values.
void put_u16le(Byte_vector &b, uint32_t v);
void put_u32le(Byte_vector &b, uint32_t v);
void put_u32be(Byte_vector &b, uint32_t v);

// "FORM", the form length (by default the size after the first 8 bytes),
// "TEST", then each chunk as id, big-endian length, data, and a zero pad
// byte after odd-length data when pad_odd is set.
struct Iff_chunk {
    std::string id;
    Byte_vector data;
};
Byte_vector iff_bytes(const std::vector<Iff_chunk> &chunks, bool pad_odd = true,
                      int64_t form_length = -1);

// Table records {length, offset} ended by 0xFFFF, then the data.
struct Table_record {
    uint16_t length;
    uint32_t offset;
};
Byte_vector table_bytes(const std::vector<Table_record> &records, const Byte_vector &data);
