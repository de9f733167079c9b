/*
 * Reads and writes Flex archives. Flex loads the entry table once and leaves retrieval to its base
 * class, while Stream_flex_reader keeps a stream open and looks up one entry per request.
 * Flex_writer reserves zeroed space for the table, notes each object's range in memory as the
 * caller ends it, and writes the real table over the zeros in close().
 */
#include "files/flex.h"

#include <cstring>

#include "files/databuf.h"
#include "files/exceptions.h"
#include "files/file_handle.h"
#include "files/utils.h"

// ---- Flex ----

Flex::Flex(const std::string &name) : Indexed_file(name, "Flex") {
    File_handle file(open_game_file(name, "rb"));
    const uint64_t file_size = file.size();
    FileDataSource in(file.get());

    std::memset(title, 0, sizeof(title));
    in.read_bytes(title, 80);
    magic = in.read_u32le();
    count = in.read_u32le();
    version = in.read_u32le();
    for (uint32_t &word : reserved)
        word = in.read_u32le();
    // The size test covers header reads that ran short. This exception type tells J4FileManager to
    // go on to the next kind of file.
    if (file_size < header_size || magic != magic_value)
        throw wrong_file_type_exception(name, "FLEX");

    // The table must be there before anything is sized from the count.
    if ((file_size - header_size) / 8 < count)
        throw file_read_exception(name);
    // The 80-byte title and twelve 4-byte words add up to 128, where the table starts.
    in.seek(header_size);
    entries.resize(count);
    for (Entry &e : entries) {
        e.offset = in.read_u32le();
        e.length = in.read_u32le();
    }
    // One test here covers the header and table reads together.
    if (std::ferror(file.get()))
        throw file_read_exception(name);
}

bool Flex::is_flex(DataSource *in) {
    const uint32_t pos = in->position();
    const uint32_t len = in->size();
    uint32_t magic = 0;
    // Testing len > pos first keeps the unsigned subtraction from wrapping. With less than a
    // header left, magic stays 0 and cannot match.
    if (len > pos && len - pos > 127) {
        in->seek(80);
        magic = in->read_u32le();
    }
    in->seek(pos);
    return magic == magic_value;
}

bool Flex::is_flex_file(const std::string &name) {
    std::ifstream in;
    open_game_istream(in, name);
    StreamDataSource ds(&in);
    return is_flex(&ds);
}

void Flex::write_header(DataSource *out, const std::string &title, uint32_t count) {
    char field[80];
    std::memset(field, 0, sizeof(field));
    // At most 79 bytes are copied, so the stored title ends in a zero.
    std::strncpy(field, title.c_str(), sizeof(field) - 1);
    out->write_bytes(field, sizeof(field));
    out->write_u32le(magic_value);
    out->write_u32le(count);
    out->write_u32le(version_value);
    // The zeros cover the reserved words and the table. For 3 objects the end is 128 + 24 = 152,
    // and 92 bytes are already written, so 60 zeros follow.
    const uint64_t end = header_size + 8ull * count;
    for (uint64_t pos = out->position(); pos < end; ++pos)
        out->write_u8(0);
}

// ---- Flex_writer ----

Flex_writer::Flex_writer(std::ostream &out, const std::string &title, uint32_t cnt)
    : dest(&out), count(cnt), table(new unsigned char[8ull * cnt]()) {
    StreamDataSource ds(dest);
    Flex::write_header(&ds, title, count);
    cur_start = dest->tellp();
}

Flex_writer::~Flex_writer() {
    // The result is lost here, so a caller who must know whether the write worked calls close()
    // first.
    close();
}

void Flex_writer::end_object() {
    if (!table)
        throw quarn_exception("Flex_writer::end_object() after close");
    if (next_entry >= count)
        throw quarn_exception("Flex_writer: more objects than announced");
    // The object is whatever was written since cur_start: from 152 to 252 gives the entry {152,
    // 100}.
    std::streampos pos = dest->tellp();
    const uint32_t start = static_cast<uint32_t>(static_cast<std::streamoff>(cur_start));
    const uint32_t len = static_cast<uint32_t>(static_cast<std::streamoff>(pos - cur_start));
    BufferDataSource entry(table.get() + 8ull * next_entry, 8);
    entry.write_u32le(start);
    entry.write_u32le(len);
    ++next_entry;
    cur_start = pos;
}

bool Flex_writer::close() {
    if (!table)
        return true;
    dest->seekp(Flex::header_size);
    dest->write(reinterpret_cast<const char *>(table.get()),
                static_cast<std::streamsize>(8ull * count));
    dest->flush();
    bool ok = !dest->fail();
    if (auto *file = dynamic_cast<std::ofstream *>(dest)) {
        file->close();
        // A failed close loses buffered bytes just like a failed write.
        ok = ok && !file->fail();
    }
    // A null table marks the writer as closed, for end_object() and for a second close().
    table.reset();
    return ok;
}

// ---- Stream_flex_reader ----

Stream_flex_reader::Stream_flex_reader(const std::string &name) : filename(name) {
    open_game_istream(in, name);
    StreamDataSource ds(&in);
    file_size = ds.size();
    // The count follows the 80-byte title and the 4-byte magic.
    ds.seek(84);
    count = ds.read_u32le();
    if (!in.good())
        throw file_read_exception(filename);
}

std::unique_ptr<unsigned char[]> Stream_flex_reader::read_object(int objnum, std::size_t &len) {
    if (objnum < 0 || static_cast<uint32_t>(objnum) >= count)
        throw quarn_exception("objnum too large in read_object()");
    const uint64_t entry_pos = Flex::header_size + 8ull * static_cast<uint32_t>(objnum);
    if (entry_pos + 8 > file_size)
        throw file_read_exception(filename);
    StreamDataSource ds(&in);
    // An error left by an earlier read would make this one fail too.
    in.clear();
    ds.seek(static_cast<uint32_t>(entry_pos));
    const uint32_t offset = ds.read_u32le();
    const uint32_t length = ds.read_u32le();
    // The sum is made in 64 bits, so a large offset plus length cannot wrap past the size test.
    if (!in.good() || length == 0 || static_cast<uint64_t>(offset) + length > file_size)
        throw file_read_exception(filename);
    ds.seek(offset);
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[length]);
    ds.read_bytes(reinterpret_cast<char *>(bytes.get()), length);
    if (in.fail())
        throw file_read_exception(filename);
    len = length;
    return bytes;
}
