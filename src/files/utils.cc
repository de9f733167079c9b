/*
 * Maps game paths to real files and holds the file, checksum and string helpers built on that. A
 * leading key in angle brackets is replaced from a process-wide table, so keys must be set before
 * the paths that use them are opened. Lookups then try the path as given and, if that fails,
 * versions upper-cased from the last part backwards. The open_game and read_game functions throw
 * on failure.
 */
#include "files/utils.h"

#include <fcntl.h>
#include <glob.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <map>
#include <stdexcept>

#include "files/exceptions.h"
#include "files/file_handle.h"

namespace {

using Path_key_table = std::map<std::string, std::string>;

Path_key_table &path_keys() {
    // A local static is built at first use, so keys can be set even while other globals are being
    // constructed.
    static Path_key_table table;
    return table;
}

Path_key_table &stored_path_keys() {
    static Path_key_table table;
    return table;
}

// The resolved path followed by each case variant in the order the
// retries use them (the last ones may repeat).
std::vector<std::string> case_variants(const std::string &name) {
    std::vector<std::string> out;
    std::string p = resolve_path_key(name);
    out.push_back(p);
    // p keeps its changes from round to round: data/maps/a.dat gives data/maps/A.DAT,
    // data/MAPS/A.DAT and DATA/MAPS/A.DAT, then the call for 4 parts returns false.
    for (int m = 1; uppercase_path_tail(p, m); ++m)
        out.push_back(p);
    return out;
}

// Tries the resolved path, then the case variants in the same order, until
// `attempt` succeeds; the variants are made only when the path before fails
// (mostly the first one is there).
template <class Attempt>
bool try_case_variants(const std::string &name, Attempt attempt) {
    std::string p = resolve_path_key(name);
    if (attempt(p))
        return true;
    for (int m = 1; uppercase_path_tail(p, m); ++m)
        if (attempt(p))
            return true;
    return false;
}

bool stat_ok(const std::string &p, struct stat *st) {
    return ::stat(p.c_str(), st) == 0;
}

bool is_regular_file(const std::string &p) {
    struct stat st;
    return stat_ok(p, &st) && S_ISREG(st.st_mode);
}

bool exists(const std::string &p) {
    struct stat st;
    return stat_ok(p, &st);
}

bool is_write_mode(const char *mode) {
    // "r+" does not count as writing here: it needs an existing file, so it goes through the
    // lookup used for reading.
    return std::strchr(mode, 'w') != nullptr || std::strchr(mode, 'a') != nullptr;
}

} // namespace

// ---- Path keys ----

void add_path_key(const std::string &key, const std::string &value) {
    if (value.empty())
        path_keys().erase(key);
    else
        path_keys()[key] = value;
}

void clone_path_key(const std::string &new_key, const std::string &existing_key) {
    auto it = path_keys().find(existing_key);
    // Cloning a key that is not defined removes new_key, so both end up undefined.
    if (it == path_keys().end()) {
        path_keys().erase(new_key);
    } else {
        std::string value = it->second;
        path_keys()[new_key] = value;
    }
}

void clear_path_key(const std::string &key) {
    path_keys().erase(key);
}

bool is_path_key_defined(const std::string &key) {
    return path_keys().count(key) != 0;
}

void store_path_keys() {
    stored_path_keys() = path_keys();
}

void reset_path_keys() {
    // The whole table is replaced, so keys added since the last store_path_keys() vanish. With
    // nothing stored, the table becomes empty.
    path_keys() = stored_path_keys();
}

Path_key_table path_key_table() {
    return path_keys();
}

void set_path_key_table(const Path_key_table &table) {
    path_keys() = table;
}

std::string resolve_path_key(const std::string &path) {
    if (path.empty() || path[0] != '<')
        return path;
    std::size_t close = path.find('>');
    if (close == std::string::npos)
        return path;
    // The key is looked up with its brackets: if <STATIC> stands for dat, then <STATIC>/a becomes
    // dat/a. An unknown key stays in the path, and the inserted value is not resolved again.
    auto it = path_keys().find(path.substr(0, close + 1));
    if (it == path_keys().end())
        return path;
    return it->second + path.substr(close + 1);
}

// Upper-cases the last n parts in place and returns false when the path has too few, which ends
// the callers' loops. The path is changed even then.
bool uppercase_path_tail(std::string &path, int n) {
    if (n < 1)
        return true;
    // Testing before the decrement lets the unsigned index stop at 0 and copes with an empty path.
    for (std::size_t i = path.size(); i-- > 0;) {
        char c = path[i];
        if (c == '/' || c == '\\' || c == ':') {
            if (--n == 0)
                return true;
        } else {
            path[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    // The first part has no separator before it, so one part still to go means it was just
    // finished.
    return n == 1;
}

// ---- Files ----

namespace {

bool is_directory(const std::string &p) {
    struct stat st;
    return stat_ok(p, &st) && S_ISDIR(st.st_mode);
}

} // namespace

// An existing file is rewritten where it is. A new file goes under the
// first case variant whose directory exists, so data copied from
// case-insensitive media (an upper-case directory) can still be written,
// yet a file that exists but cannot be opened never gets a sibling.
std::string game_output_path(const std::string &name) {
    std::string found;
    // Notes the path and returns true, which ends the search at this variant.
    auto take = [&found](const std::string &v) {
        found = v;
        return true;
    };
    // All variants are tried for an existing file before a directory alone is enough; otherwise a
    // new file could appear beside an upper-case one.
    if (try_case_variants(name,
                          [&](const std::string &v) { return is_regular_file(v) && take(v); }))
        return found;
    // With only DATA present, a new data/new.dat gets the path DATA/NEW.DAT, since the earlier
    // variants lie in a missing directory.
    if (try_case_variants(name, [&](const std::string &v) {
            return (exists(v) || is_directory(directory_of(v))) && take(v);
        }))
        return found;
    // No directory fits, so opening this path will fail and report the name as it was asked for.
    return resolve_path_key(name);
}

std::FILE *open_game_file(const std::string &name, const char *mode) {
    std::FILE *f = nullptr;
    if (is_write_mode(mode))
        f = std::fopen(game_output_path(name).c_str(), mode);
    else
        try_case_variants(name, [&](const std::string &v) {
            return (f = std::fopen(v.c_str(), mode)) != nullptr;
        });
    // For reading, errno here comes from the last variant tried.
    if (!f)
        throw file_open_exception(resolve_path_key(name));
    return f;
}

bool open_game_istream(std::ifstream &in, const std::string &name, bool is_text) {
    std::ios::openmode mode = std::ios::in;
    if (!is_text)
        mode |= std::ios::binary;
    if (try_case_variants(name, [&](const std::string &v) {
            // A failed open leaves the stream in an error state, which must be cleared before the
            // next variant.
            in.clear();
            in.open(v.c_str(), mode);
            return in.good();
        }))
        return true;
    throw file_open_exception(resolve_path_key(name));
}

bool open_game_ostream(std::ofstream &out, const std::string &name, bool is_text) {
    // Opening empties an existing file at once, before anything is written.
    std::ios::openmode mode = std::ios::out | std::ios::trunc;
    if (!is_text)
        mode |= std::ios::binary;
    std::string path = game_output_path(name);
    out.clear();
    out.open(path.c_str(), mode);
    if (out.good())
        return true;
    throw file_open_exception(resolve_path_key(name));
}

namespace {

// The bytes [offset, offset + length) of an open file; the range has been
// checked against the file's size.
std::unique_ptr<unsigned char[]> read_open_range(std::FILE *f, const std::string &name,
                                                 uint64_t offset, uint64_t length) {
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[length]);
    // An empty range gives an array of no elements, not null, so callers can still tell it from a
    // missing result.
    if (length == 0)
        return bytes;
    // fseek takes a long, so a larger offset is refused before the cast.
    if (offset > static_cast<uint64_t>(LONG_MAX) ||
        std::fseek(f, static_cast<long>(offset), SEEK_SET) != 0 ||
        std::fread(bytes.get(), 1, length, f) != length)
        throw file_read_exception(name);
    return bytes;
}

} // namespace

std::unique_ptr<unsigned char[]> read_game_file(const std::string &name, std::size_t &len,
                                                uint64_t max_size) {
    File_handle file(open_game_file(name, "rb"));
    // A directory opens but has no length to read.
    struct stat st;
    if (::fstat(::fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode))
        throw file_read_exception(name);
    const uint64_t size = file.size();
    // The limit is applied before any memory is reserved for the contents.
    if (size > max_size || size > SIZE_MAX)
        throw file_read_exception(name);
    std::unique_ptr<unsigned char[]> bytes = read_open_range(file.get(), name, 0, size);
    len = static_cast<std::size_t>(size);
    return bytes;
}

std::unique_ptr<unsigned char[]> read_game_file_range(const std::string &name, uint64_t offset,
                                                      uint32_t length) {
    File_handle file(open_game_file(name, "rb"));
    const uint64_t size = file.size();
    // Testing the offset first keeps size - offset from wrapping. For 100 bytes, offset 90 and
    // length 20 fail because only 10 are left.
    if (offset > size || length > size - offset)
        throw file_read_exception(name);
    return read_open_range(file.get(), name, offset, length);
}

std::string patch_file(const std::string &name) {
    if (!is_path_key_defined("<PATCH>"))
        return std::string();
    std::string path = "<PATCH>/" + name;
    // An empty result means there is no patch. Otherwise the path keeps its key, and the function
    // that opens it resolves it again.
    return game_path_exists(path) ? path : std::string();
}

std::string patch_or_static(const std::string &name) {
    std::string path = patch_file(name);
    // The fallback path is not tested for existence; a missing file shows up when it is opened.
    return path.empty() ? "<STATIC>/" + name : path;
}

bool game_path_exists(const std::string &name) {
    return try_case_variants(name, [](const std::string &v) { return exists(v); });
}

void remove_game_file(const std::string &name) {
    // Every variant that is a regular file goes, not just the first; otherwise a later lookup
    // would find the next one.
    for (const std::string &v : case_variants(name))
        if (is_regular_file(v))
            std::remove(v.c_str());
}

int make_game_dir(const std::string &name, int mode) {
    // Only the resolved path is used, without case variants. The result is that of mkdir: 0, or -1
    // with errno set.
    return ::mkdir(resolve_path_key(name).c_str(), static_cast<mode_t>(mode));
}

int list_game_files(const std::string &mask, std::vector<std::string> &names) {
    std::string path = resolve_path_key(mask);
    glob_t globbuf;
    // The cleared structure lets globfree run on the failure path as well.
    std::memset(&globbuf, 0, sizeof(globbuf));
    int err = ::glob(path.c_str(), GLOB_NOSORT, nullptr, &globbuf);
    if (err == 0) {
        // Names are added behind those already in the list, in no set order because of
        // GLOB_NOSORT.
        for (std::size_t i = 0; i < globbuf.gl_pathc; ++i)
            names.emplace_back(globbuf.gl_pathv[i]);
        ::globfree(&globbuf);
        return 0;
    }
    ::globfree(&globbuf);
    // A mask that matches nothing is an empty listing, not an error.
    if (err == GLOB_NOMATCH)
        return 0;
    std::cerr << "Glob error " << err << std::endl;
    return err;
}

namespace {

// The byte table and three more for four bytes at a time: entry i of table
// k is the register after byte i and k zero bytes.
struct Crc_table {
    uint32_t t[4][256];
    Crc_table() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            // One step per bit, lowest first. For i = 128 seven shifts leave 1, and the eighth
            // gives 0xEDB88320.
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
            t[0][i] = c;
        }
        for (int k = 1; k < 4; ++k)
            for (uint32_t i = 0; i < 256; ++i)
                t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xff];
    }
};

const Crc_table &crc_table() {
    static const Crc_table table;
    return table;
}

} // namespace

uint32_t crc32_update(uint32_t crc, const unsigned char *data, std::size_t len) {
    const Crc_table &c = crc_table();
    std::size_t i = 0;
    for (; i + 4 <= len; i += 4) {
        // The bytes are joined lowest first by shifting, so the result does not depend on the
        // machine's byte order.
        crc ^= uint32_t(data[i]) | (uint32_t(data[i + 1]) << 8) | (uint32_t(data[i + 2]) << 16) |
               (uint32_t(data[i + 3]) << 24);
        // The lowest byte is the first of the four and has three more behind it, so it uses table
        // 3; the last one uses table 0.
        crc = c.t[3][crc & 0xff] ^ c.t[2][(crc >> 8) & 0xff] ^ c.t[1][(crc >> 16) & 0xff] ^
              c.t[0][crc >> 24];
    }
    // Up to three leftover bytes go one at a time. The register is not inverted at either end, so
    // a result can be passed back in to continue with the next block.
    for (; i < len; ++i)
        crc = c.t[0][(crc ^ data[i]) & 0xff] ^ (crc >> 8);
    return crc;
}

uint32_t compute_file_crc32(const std::string &name) {
    std::ifstream in(resolve_path_key(name).c_str(), std::ios::in | std::ios::binary);
    // A file that cannot be opened gives 0, the same as an empty one. Case variants are not tried.
    if (!in.good())
        return 0;
    uint32_t crc = 0;
    char block[8192];
    while (in) {
        in.read(block, sizeof(block));
        // The last, short block sets the stream's fail state but still holds data, so the count
        // decides and not the state.
        std::streamsize n = in.gcount();
        if (n <= 0)
            break;
        crc = crc32_update(crc, reinterpret_cast<unsigned char *>(block),
                           static_cast<std::size_t>(n));
    }
    return crc;
}

// ---- Strings ----

char *newstrdup(const char *s) {
    if (!s)
        throw std::invalid_argument("NULL pointer passed to newstrdup");
    std::size_t n = std::strlen(s) + 1;
    // The caller owns the copy and must free it with delete[], as the message table's
    // unique_ptr<char[]> does.
    char *copy = new char[n];
    std::memcpy(copy, s, n);
    return copy;
}

void to_uppercase(std::string &s) {
    // toupper is undefined for negative values other than EOF, hence the cast for characters above
    // 127.
    for (char &c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

void to_uppercase(char *s) {
    if (!s)
        return;
    for (; *s; ++s)
        *s = static_cast<char>(std::toupper(static_cast<unsigned char>(*s)));
}

std::string to_uppercase_copy(const std::string &s) {
    std::string copy(s);
    to_uppercase(copy);
    return copy;
}

int floor_log2(uint32_t n) {
    int k = 0;
    // 10 goes to 5, 2 and 1 in three halvings, giving 3. Both 0 and 1 give 0.
    while (n > 1) {
        n >>= 1;
        ++k;
    }
    return k;
}

bool write_fully(int fd, const void *data, std::size_t len) {
    const char *p = static_cast<const char *>(data);
    while (len > 0) {
        // write may take fewer bytes than asked, so the loop goes on from where it stopped. On
        // failure part of the data may already be written, and errno tells why.
        const ssize_t n = ::write(fd, p, len);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        len -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string directory_of(const std::string &path) {
    // "a/b.dat" gives "a", "b.dat" gives "." and "/b.dat" gives "/", so the result can be opened
    // as a directory path.
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

void sync_directory(const std::string &dir) {
    // O_DIRECTORY makes the open fail for anything but a directory; such a failure is passed over
    // silently.
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // Some file systems cannot sync a directory; callers have already
    // replaced their file by then, so that is not a failed write.
    (void)::fsync(fd);
    ::close(fd);
}
