/*
 * Finds out what kind of archive a name refers to, caches the result and fetches objects from it.
 * J4object and QuarnDataSource hold just a name and number or the fetched bytes, and go through
 * the single J4FileManager. The manager owns the archive objects, so pointers from file_object()
 * last until reset() or its destruction.
 */
#include "files/j4file.h"

#include <cstdint>
#include <utility>

#include "files/atomic_file.h"
#include "files/exceptions.h"
#include "files/flat.h"
#include "files/flex.h"
#include "files/iff.h"
#include "files/table.h"
#include "files/utils.h"

// ---- Indexed_file ----

std::unique_ptr<unsigned char[]> Indexed_file::retrieve(uint32_t objnum, std::size_t &len) {
    if (objnum >= entries.size())
        throw quarn_exception(std::string("objnum too large in ") + kind_ + "::retrieve()");
    const Entry &e = entries[objnum];
    // The range is checked against the file's present size in there; len is set only after the
    // read succeeded.
    std::unique_ptr<unsigned char[]> bytes = read_game_file_range(filename, e.offset, e.length);
    len = e.length;
    return bytes;
}

// ---- J4object ----

std::unique_ptr<unsigned char[]> J4object::retrieve(std::size_t &len) {
    // A negative number turns into a huge one, -1 into 4294967295, which an indexed archive
    // refuses as too large.
    return J4FileManager::get_ptr()->file_object(filename)->retrieve(
        static_cast<uint32_t>(objnumber), len);
}

uint32_t J4object::object_count() const {
    return J4FileManager::get_ptr()->file_object(filename)->object_count();
}

bool J4object::save_to_file(const std::string &dest) {
    std::size_t len = 0;
    // This stands outside the try block, so errors in reading the source reach the caller instead
    // of becoming false.
    std::unique_ptr<unsigned char[]> bytes = retrieve(len);
    if (!bytes || len == 0)
        return false;
    try {
        replace_game_file(dest, bytes.get(), len);
    } catch (const file_write_exception &) {
        return false;
    }
    return true;
}

// ---- QuarnDataSource ----

namespace {

Quarn_object_bytes fetch_object(const std::string &name, int num) {
    J4object obj(name, num);
    Quarn_object_bytes got;
    got.bytes = obj.retrieve(got.len);
    // The buffer source takes a 32-bit length, so a larger object is refused before the cast could
    // cut it.
    if (got.len > UINT32_MAX)
        throw file_read_exception(name);
    if (!got.bytes)
        got.len = 0;
    return got;
}

} // namespace

QuarnDataSource::QuarnDataSource(const std::string &name, int num)
    : QuarnDataSource(fetch_object(name, num)) {}

QuarnDataSource::QuarnDataSource(Quarn_object_bytes obj)
    : Quarn_object_bytes(std::move(obj)),
      BufferDataSource(bytes.get(), static_cast<uint32_t>(len)) {}

// ---- J4FileManager ----

J4FileManager *J4FileManager::self = nullptr;

J4FileManager::J4FileManager() {
    // Throwing here leaves self alone: the destructor does not run for an object whose constructor
    // threw.
    if (self)
        throw exclusive();
    self = this;
}

J4FileManager::~J4FileManager() {
    if (self == this)
        self = nullptr;
}

J4FileManager *J4FileManager::get_ptr() {
    if (!self)
        new J4FileManager();
    return self;
}

namespace {

// Builds the kind, or null when the file is not of it; other exceptions
// (the file cannot be opened, it cannot be read) end the search.
template <class Kind>
std::unique_ptr<J4file> try_kind(const std::string &name) {
    try {
        return std::unique_ptr<J4file>(new Kind(name));
    } catch (const wrong_file_type_exception &) {
        return nullptr;
    }
}

} // namespace

J4file *J4FileManager::file_object(const std::string &name) {
    auto it = file_list.find(name);
    if (it != file_list.end())
        return it->second.get();

    // Flat accepts any file that opens, so it must come last. The cache is filled only once a kind
    // was built.
    std::unique_ptr<J4file> file = try_kind<IFF>(name);
    if (!file)
        file = try_kind<Flex>(name);
    if (!file)
        file = try_kind<Table>(name);
    if (!file)
        file.reset(new Flat(name));
    J4file *result = file.get();
    file_list.emplace(name, std::move(file));
    return result;
}

void J4FileManager::reset() {
    file_list.clear();
}
