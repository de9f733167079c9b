/*
 * Makes and removes the files that tests work on. The byte helpers at the end append integers to a
 * vector, and the IFF and table images are put together from them in memory. Flex archives come in
 * two forms: one written to disk through Flex_writer, one laid out by hand in a vector that a test
 * can alter before saving. Failures to create, read or write a file throw, so a test stops at its
 * setup; clean-up and directory listing ignore errors.
 */
#include "support/archive_builder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "files/databuf.h"
#include "files/flex.h"

namespace {

// Works depth first, since rmdir only removes empty directories. A path that does not exist is
// left alone.
void remove_tree(const std::string &path) {
    struct stat st;
    // lstat does not follow symbolic links, so a link to a directory is unlinked itself and the
    // files it points to are kept.
    if (::lstat(path.c_str(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode)) {
        if (DIR *d = ::opendir(path.c_str())) {
            while (dirent *e = ::readdir(d)) {
                std::string n = e->d_name;
                // Following these two would recurse without end or climb out into the parent
                // directory.
                if (n != "." && n != "..")
                    remove_tree(path + "/" + n);
            }
            ::closedir(d);
        }
        ::rmdir(path.c_str());
    } else {
        ::unlink(path.c_str());
    }
}

} // namespace

Temp_dir::Temp_dir() {
    // An empty TMPDIR counts as unset; otherwise the path would start at the root directory.
    const char *base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/quarn_test_XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer with a closing
    // zero, and the final name is read back from it.
    buf.push_back('\0');
    if (!::mkdtemp(buf.data()))
        throw std::runtime_error("mkdtemp failed for " + templ);
    path_ = buf.data();
}

Temp_dir::~Temp_dir() {
    remove_tree(path_);
}

void write_bytes_file(const std::string &path, const Byte_vector &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A failed open also leaves the stream in a failed state, so this one check covers both
    // opening and writing.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

void write_text_file(const std::string &path, const std::string &text) {
    write_bytes_file(path, Byte_vector(text.begin(), text.end()));
}

Byte_vector read_bytes_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    // istreambuf_iterator hands over raw bytes; istream_iterator would skip those that look like
    // white space.
    return Byte_vector(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool file_exists(const std::string &path) {
    struct stat st;
    // True for directories as well, and false for a symbolic link whose target is gone.
    return ::stat(path.c_str(), &st) == 0;
}

std::vector<std::string> dir_entries(const std::string &path) {
    std::vector<std::string> names;
    if (DIR *d = opendir(path.c_str())) {
        while (dirent *e = readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..")
                names.push_back(n);
        }
        closedir(d);
    }
    // readdir promises no order, so sorting lets tests compare the list directly.
    std::sort(names.begin(), names.end());
    return names;
}

void make_dir(const std::string &path) {
    // Creates one level only: the parent must exist, and a directory that is already there is an
    // error.
    if (::mkdir(path.c_str(), 0755) != 0)
        throw std::runtime_error("cannot create " + path);
}

void write_flex_file(const std::string &path, const std::vector<Byte_vector> &objects,
                     const std::string &title) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::runtime_error("cannot write " + path);
    // The writer is told the number of objects first, so end_object must be called once for each,
    // empty ones included.
    Flex_writer writer(out, title, static_cast<uint32_t>(objects.size()));
    for (const Byte_vector &obj : objects) {
        out.write(reinterpret_cast<const char *>(obj.data()),
                  static_cast<std::streamsize>(obj.size()));
        writer.end_object();
    }
    if (!writer.close())
        throw std::runtime_error("Flex_writer failed for " + path);
}

Byte_vector flex_bytes(const std::vector<Byte_vector> &objects, const std::string &title) {
    // Header and index get their full size at once, so the first object starts right behind them.
    // With objects of 5 and 7 bytes this is 128 + 16 = 144, and the offsets are 144 and 149.
    Byte_vector out(128 + 8 * objects.size());
    BufferDataSource header(out.data(), static_cast<uint32_t>(out.size()));
    Flex::write_header(&header, title, static_cast<uint32_t>(objects.size()));
    BufferDataSource table(out.data() + 128, static_cast<uint32_t>(8 * objects.size()));
    uint32_t offset = static_cast<uint32_t>(out.size());
    for (const Byte_vector &obj : objects) {
        table.write_u32le(offset);
        table.write_u32le(static_cast<uint32_t>(obj.size()));
        offset += static_cast<uint32_t>(obj.size());
    }
    // The objects are appended only after the index is filled in, because growing the vector may
    // move its memory away from under header and table.
    for (const Byte_vector &obj : objects)
        out.insert(out.end(), obj.begin(), obj.end());
    return out;
}

// Bits above the low 16 are dropped, which put_u32le relies on when it passes the whole value for
// the low half.
void put_u16le(Byte_vector &b, uint32_t v) {
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}

void put_u32le(Byte_vector &b, uint32_t v) {
    put_u16le(b, v);
    put_u16le(b, v >> 16);
}

void put_u32be(Byte_vector &b, uint32_t v) {
    // Highest byte first: 0x11223344 is appended as 11 22 33 44.
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back(static_cast<unsigned char>(v >> shift));
}

Byte_vector iff_bytes(const std::vector<Iff_chunk> &chunks, bool pad_odd, int64_t form_length) {
    Byte_vector body;
    for (const Iff_chunk &c : chunks) {
        body.insert(body.end(), c.id.begin(), c.id.end());
        // The length excludes the pad byte. A 3-byte chunk with a four-letter id says 3 but takes
        // 4 + 4 + 3 + 1 = 12 bytes when padded.
        put_u32be(body, static_cast<uint32_t>(c.data.size()));
        body.insert(body.end(), c.data.begin(), c.data.end());
        if (pad_odd && (c.data.size() & 1))
            body.push_back(0);
    }
    Byte_vector out = {'F', 'O', 'R', 'M'};
    // The added 4 is for the TEST tag, so that 12-byte body gives 16. A form_length of zero or
    // more is written as given, which lets a test state a wrong length.
    put_u32be(out, form_length >= 0 ? static_cast<uint32_t>(form_length)
                                    : static_cast<uint32_t>(body.size() + 4));
    out.insert(out.end(), {'T', 'E', 'S', 'T'});
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Byte_vector table_bytes(const std::vector<Table_record> &records, const Byte_vector &data) {
    Byte_vector out;
    for (const Table_record &r : records) {
        // Offsets are copied as given, not worked out. Records take 6 bytes and the end mark 2, so
        // after two records the data starts at byte 14.
        put_u16le(out, r.length);
        put_u32le(out, r.offset);
    }
    put_u16le(out, 0xffff);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}
