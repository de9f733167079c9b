// Archive files behind one interface, and the cache that opens each named
// archive once. Objects are numbered from 0 and handed out as byte arrays
// the caller owns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "files/databuf.h"

class J4file {
public:
    explicit J4file(const std::string &name) : filename(name) {}
    virtual ~J4file() = default;
    J4file(const J4file &) = delete;
    J4file &operator=(const J4file &) = delete;

    virtual uint32_t object_count() const = 0;
    // The object's bytes; len receives their number.
    virtual std::unique_ptr<unsigned char[]> retrieve(uint32_t objnum, std::size_t &len) = 0;
    virtual const char *type_name() const = 0;

    const std::string &get_filename() const { return filename; }

protected:
    // As the caller passed it, path key included; every read reopens it.
    std::string filename;
};

// An archive whose objects are ranges of the file, listed in an index read
// by the constructor (Flex, IFF). Each retrieval reads its range from the
// file as it is on disk then.
class Indexed_file : public J4file {
public:
    struct Entry {
        uint32_t offset; // of the object's bytes from the start of the file
        uint32_t length;
    };

    uint32_t object_count() const override { return static_cast<uint32_t>(entries.size()); }
    // Throws quarn_exception "objnum too large in <kind>::retrieve()" for a
    // number out of range and file_read_exception for an object that
    // reaches past the end of the file.
    std::unique_ptr<unsigned char[]> retrieve(uint32_t objnum, std::size_t &len) override;
    const Entry &get_entry(uint32_t n) const { return entries.at(n); }

protected:
    // kind names the class in the out-of-range message.
    Indexed_file(const std::string &name, const char *kind) : J4file(name), kind_(kind) {}
    std::vector<Entry> entries;

private:
    const char *kind_;
};

// One object of a named archive.
class J4object {
public:
    J4object(const std::string &name, int num) : filename(name), objnumber(num) {}
    virtual ~J4object() = default;

    virtual std::unique_ptr<unsigned char[]> retrieve(std::size_t &len);
    uint32_t object_count() const;
    // Writes the object's bytes to dest (a game path) through Atomic_file.
    // False when the object is empty or the write failed; dest is then
    // untouched. A destination whose temporary file cannot be created
    // throws file_open_exception.
    bool save_to_file(const std::string &dest);

    const std::string &get_filename() const { return filename; }
    int get_objnumber() const { return objnumber; }

protected:
    std::string filename;
    int objnumber;
};

// The bytes of one archive object, kept by the source built over them.
struct Quarn_object_bytes {
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t len = 0;
};

// A memory source over one archive object; it owns the bytes (held in a
// base made before the buffer source that reads them).
class QuarnDataSource : private Quarn_object_bytes, public BufferDataSource {
public:
    QuarnDataSource(const std::string &name, int num);
    QuarnDataSource(const QuarnDataSource &) = delete;
    QuarnDataSource &operator=(const QuarnDataSource &) = delete;

private:
    explicit QuarnDataSource(Quarn_object_bytes obj);
};

// The one cache of opened archives, keyed by the name exactly as asked.
class J4FileManager {
public:
    struct exclusive {};

    // Throws exclusive when an instance already exists.
    J4FileManager();
    ~J4FileManager();
    J4FileManager(const J4FileManager &) = delete;
    J4FileManager &operator=(const J4FileManager &) = delete;

    static J4FileManager *get_ptr();

    // Opens and identifies the file on first request: IFF, Flex, Table,
    // then flat. A file that cannot be opened throws file_open_exception and
    // leaves nothing cached.
    J4file *file_object(const std::string &name);
    // Drops every cached archive, so changed files are read again.
    void reset();

    bool is_cached(const std::string &name) const { return file_list.count(name) != 0; }
    std::size_t cached_count() const { return file_list.size(); }

private:
    std::map<std::string, std::unique_ptr<J4file>> file_list;
    static J4FileManager *self;
};
