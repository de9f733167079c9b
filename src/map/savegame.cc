/*
 * Packs the game's files into one saved-game archive, and unpacks an archive into a new directory
 * that replaces the work directory as a whole. Readers try the Flex header first and hand other
 * files to the zip library, which reads through Archive_file and writes through Memory_file.
 * Unpacking fills a Staging directory, and Gamedat_update points <GAMEDAT> at a similar one during
 * a save; both end in sync_staged, then swap_in. What a dead process left is recognised by its
 * name in recover_work_directory, which belongs before other use of the work directory.
 */
#include "map/savegame.h"

#include <dirent.h>
#include <fcntl.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <set>
#include <sstream>

#include "engine/game.h"
#include "files/atomic_file.h"
#include "files/databuf.h"
#include "files/exceptions.h"
#include "files/flex.h"
#include "files/utils.h"
#include "map/gamemap.h"

namespace Savegame {

namespace {

// Reads left until one fails on purpose; 0 switches this off.
int read_fault_countdown = 0;

bool injected_read_failure() {
    // Set to 3, the counter lets two reads pass (3 to 2, 2 to 1) and fails the third. It then
    // stays at 0, so one setting fails one read.
    if (read_fault_countdown == 0 || --read_fault_countdown != 0)
        return false;
    errno = EIO;
    return true;
}

uint32_t get_u32(const unsigned char *p) {
    // Low byte first: 34 12 00 00 gives 0x1234. The top byte is widened before the shift because
    // 0x80 or more shifted by 24 does not fit an int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Overwrites four bytes that must already be in the string; it does not extend it.
void put_u32(std::string &out, std::size_t pos, uint32_t v) {
    for (int i = 0; i < 4; i++)
        out[pos + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

bool same_name(const std::string &a, const std::string &b) {
    if (a.size() != b.size())
        return false;
    // The casts are needed because tolower is undefined for negative values, which a plain char
    // above 0x7f can be.
    for (std::size_t i = 0; i < a.size(); i++)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Where a seek of the zip library's file functions counts from.
uint64_t seek_origin(int origin, uint64_t pos, uint64_t size) {
    return origin == ZLIB_FILEFUNC_SEEK_SET ? 0 : origin == ZLIB_FILEFUNC_SEEK_CUR ? pos : size;
}

// A saved game opened for reading. Every read goes through read_at, where
// tests can make one fail.
class Archive_file {
public:
    explicit Archive_file(const std::string &name)
        : name_(name), file_(open_game_file(name, "rb")) {
        struct stat st;
        // The size taken here bounds every later read, so only a regular file will do. The
        // destructor does not run for a constructor that throws, hence the fclose.
        if (::fstat(::fileno(file_), &st) != 0 || !S_ISREG(st.st_mode)) {
            std::fclose(file_);
            throw file_read_exception(name);
        }
        size_ = static_cast<uint64_t>(st.st_size);
    }
    ~Archive_file() { std::fclose(file_); }
    Archive_file(const Archive_file &) = delete;
    Archive_file &operator=(const Archive_file &) = delete;

    const std::string &name() const { return name_; }
    uint64_t size() const { return size_; }
    // Whether a read of the zip library failed (rather than found no zip).
    void check_zip_reads() const {
        if (error_)
            throw file_read_exception(name_);
    }
    // The bytes read, which are fewer than asked only at the file's end;
    // -1 on an error. Small reads are served from a window of the file, so
    // the zip library's many small reads cost one read of the file each
    // time the window moves.
    long read_at(uint64_t offset, void *buf, std::size_t len) {
        // A read that starts at or past the end gives 0, and one that crosses the end is cut: in a
        // file of 20000 bytes, 64 bytes asked for at 19990 become 10.
        if (offset >= size_)
            return 0;
        len = static_cast<std::size_t>(std::min<uint64_t>(len, size_ - offset));
        // Larger reads go straight into the caller's buffer and leave the window as it was.
        if (len > window_size)
            return read_file(offset, buf, len);
        // The range must lie wholly inside the window, else the window moves to start at the
        // offset asked for. Reads that go on forward from there are then served from memory.
        if (offset < window_start_ || offset + len > window_start_ + window_.size()) {
            window_.resize(
                static_cast<std::size_t>(std::min<uint64_t>(window_size, size_ - offset)));
            long got = read_file(offset, window_.data(), window_.size());
            if (got != static_cast<long>(window_.size())) {
                // The buffer has been resized and perhaps overwritten while window_start_ still
                // names the old place. Emptied, it cannot serve wrong bytes to a later read.
                window_.clear();
                return -1;
            }
            window_start_ = offset;
        }
        std::memcpy(buf, window_.data() + (offset - window_start_), len);
        return static_cast<long>(len);
    }
    // Exactly len bytes or file_read_exception.
    void read_exact(uint64_t offset, void *buf, std::size_t len) {
        // Throws at the file's end too, where read_at gives fewer bytes without an error.
        if (read_at(offset, buf, len) != static_cast<long>(len))
            throw file_read_exception(name_);
    }

    // The zip library's view of the file: its own position over read_at.
    static zlib_filefunc64_def zip_functions();

private:
    static constexpr std::size_t window_size = 16384;

    long read_file(uint64_t offset, void *buf, std::size_t len) {
        if (injected_read_failure())
            return -1;
        // fseek takes a long, so an offset beyond its range fails here and is not cut by the cast.
        if (offset > static_cast<uint64_t>(LONG_MAX) ||
            std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0)
            return -1;
        // read_at has already cut len to the file's size, so a short count means an error or a
        // file that has shrunk since it was opened.
        std::size_t got = std::fread(buf, 1, len, file_);
        return got == len ? static_cast<long>(got) : -1;
    }

    std::string name_;
    std::FILE *file_;
    uint64_t size_ = 0;
    // The zip library's position. Direct calls of read_at bring their own offset and leave it
    // alone.
    uint64_t pos_ = 0;
    // Set by a failed zread and not cleared again.
    bool error_ = false;
    std::vector<unsigned char> window_;
    uint64_t window_start_ = 0;

    static voidpf ZCALLBACK zopen(voidpf, const void *file, int) {
        // The "file name" is the address of the Archive_file that Zip_reader gives to unzOpen2_64;
        // returned here, it comes back as the stream of the other callbacks. Nothing is opened,
        // and zclose closes nothing, because the Archive_file owns the FILE.
        return const_cast<void *>(file);
    }
    static uLong ZCALLBACK zread(voidpf, voidpf stream, void *buf, uLong size) {
        auto *f = static_cast<Archive_file *>(stream);
        long got = f->read_at(f->pos_, buf, size);
        if (got < 0) {
            // The library only sees that no bytes came. The flag lets zerror and check_zip_reads
            // tell a failed read from a file that is no zip.
            f->error_ = true;
            return 0;
        }
        f->pos_ += static_cast<uint64_t>(got);
        return static_cast<uLong>(got);
    }
    static uLong ZCALLBACK zwrite(voidpf, voidpf, const void *, uLong) { return 0; }
    static ZPOS64_T ZCALLBACK ztell(voidpf, voidpf stream) {
        return static_cast<Archive_file *>(stream)->pos_;
    }
    static long ZCALLBACK zseek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
        auto *f = static_cast<Archive_file *>(stream);
        uint64_t base = seek_origin(origin, f->pos_, f->size_);
        // The offset is compared alone first, so that the sum cannot wrap. The position therefore
        // stays between 0 and size_.
        if (offset > f->size_ || base + offset > f->size_)
            return -1;
        f->pos_ = base + offset;
        return 0;
    }
    static int ZCALLBACK zclose(voidpf, voidpf) { return 0; }
    static int ZCALLBACK zerror(voidpf, voidpf stream) {
        return static_cast<Archive_file *>(stream)->error_ ? 1 : 0;
    }
};

zlib_filefunc64_def Archive_file::zip_functions() {
    zlib_filefunc64_def f;
    f.zopen64_file = zopen;
    f.zread_file = zread;
    f.zwrite_file = zwrite;
    f.ztell64_file = ztell;
    f.zseek64_file = zseek;
    f.zclose_file = zclose;
    f.zerror_file = zerror;
    f.opaque = nullptr;
    return f;
}

// A zip archive opened for reading over an Archive_file; closed with it.
class Zip_reader {
public:
    // Null handle() when the file is not a zip.
    explicit Zip_reader(Archive_file &file) {
        // The file is passed where the library expects a name. It must outlive this reader, whose
        // destructor makes the library call back into it.
        zlib_filefunc64_def funcs = Archive_file::zip_functions();
        zip_ = unzOpen2_64(&file, &funcs);
        try {
            // unzOpen2_64 gives null both for a failed read and for a file that is no zip, and
            // only the first may throw. The handle is closed by hand because the destructor does
            // not run for a constructor that throws.
            file.check_zip_reads();
        } catch (...) {
            if (zip_)
                unzClose(zip_);
            throw;
        }
    }
    ~Zip_reader() {
        if (zip_)
            unzClose(zip_);
    }
    Zip_reader(const Zip_reader &) = delete;
    Zip_reader &operator=(const Zip_reader &) = delete;
    unzFile handle() const { return zip_; }

private:
    unzFile zip_ = nullptr;
};

// Reads the current zip entry whole, up to max_size bytes; false when it
// cannot be opened, read or closed cleanly (a damaged entry).
bool read_current_entry(unzFile zip, std::vector<unsigned char> &out, uint64_t max_size) {
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    // Checked before the buffer is sized from a number that stands in the archive.
    if (info.uncompressed_size > max_size)
        return false;
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return false;
    out.assign(static_cast<std::size_t>(info.uncompressed_size), 0);
    std::size_t got = 0;
    bool ok = true;
    while (got < out.size()) {
        int n = unzReadCurrentFile(zip, out.data() + got, static_cast<unsigned>(out.size() - got));
        // A 0 before the buffer is full means the entry holds less than it declares.
        if (n <= 0) {
            ok = false;
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    // Reading past the end checks the entry's CRC at the close.
    unsigned char extra;
    // A byte returned here means the entry is longer than its declared size.
    if (ok && unzReadCurrentFile(zip, &extra, 1) != 0)
        ok = false;
    if (unzCloseCurrentFile(zip) != UNZ_OK)
        ok = false;
    return ok;
}

// ---- Staging directory ----

// Removes a directory tree without following links. Each removal is a step
// a test can stop at; a removal that fails leaves the rest for start-up.
void remove_tree(const std::string &path) {
    if (DIR *dir = ::opendir(path.c_str())) {
        while (struct dirent *e = ::readdir(dir)) {
            std::string n = e->d_name;
            if (n == "." || n == "..")
                continue;
            std::string p = path + "/" + n;
            struct stat st;
            // lstat reports a link as a link, so a link to a directory is unlinked itself and the
            // directory it points to keeps its files.
            if (::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                remove_tree(p);
            } else {
                (void)injected_file_failure(File_op::remove);
                ::unlink(p.c_str());
            }
        }
        ::closedir(dir);
    }
    (void)injected_file_failure(File_op::remove);
    ::rmdir(path.c_str());
}

// A name into a zeroed field of n bytes: as much of it as fits, the rest
// left zero (no terminator when it fills the field).
void put_name(char *field, std::size_t n, const char *name) {
    std::memcpy(field, name, strnlen(name, n));
}

bool copy_file(const std::string &from, const std::string &to) {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    // With O_EXCL an existing target makes the copy fail; it is not written over.
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    bool ok = out >= 0;
    unsigned char buf[65536];
    while (ok) {
        ssize_t n = ::read(in, buf, sizeof(buf));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Only a count of 0, the end of the source, makes the copy whole; a negative one is an
            // error.
            ok = n == 0;
            break;
        }
        ok = write_fully(out, buf, static_cast<std::size_t>(n));
    }
    // close can report a write error that came late, so its result counts. It stands before ok in
    // the test so that the descriptor is released after a failure as well.
    if (out >= 0)
        ok = ::close(out) == 0 && ok;
    ::close(in);
    return ok;
}

// Whether a system without the atomic exchange of two directories is
// played (tests); the swap then takes two renames.
bool exchange_allowed = true;

bool do_rename(const std::string &from, const std::string &to) {
    // An injected failure keeps the rename from being tried at all.
    return !injected_file_failure(File_op::rename) && ::rename(from.c_str(), to.c_str()) == 0;
}

[[noreturn]] void fail_with(const char *format, const std::string &name) {
    // Building the text may change errno, which is put back for whoever catches the exception. The
    // format must contain %s: without it, at would be npos and replace would throw out_of_range.
    int err = errno;
    std::string text = format;
    std::size_t at = text.find("%s");
    text.replace(at, 2, name);
    errno = err;
    throw file_exception(text);
}

// A new directory beside the work directory: its name, then the kind
// ("save", "restore"), the process id and a count, so that start-up can
// tell what a dead process left.
std::string make_staging_dir(const std::string &gamedat, const char *kind) {
    // Runs on across calls and is shared by both kinds, so one process does not give the same
    // number twice: the first directory of process 812 might be gamedat.restore812_0, the next
    // gamedat.save812_1.
    static std::atomic<unsigned> serial{0};
    for (int attempt = 0;; attempt++) {
        std::string path =
            gamedat + "." + kind + std::to_string(::getpid()) + "_" + std::to_string(serial++);
        if (!injected_file_failure(File_op::create) && ::mkdir(path.c_str(), 0755) == 0)
            return path;
        // Only a name already taken, such as one left by a dead process with the same id, is worth
        // another try, and serial has moved on by then. After 102 tries (attempt 0 to 101) it
        // gives up; any other error fails at once.
        if (errno != EEXIST || attempt > 100)
            fail_with("Error writing to '%s'.", gamedat + "." + kind);
    }
}

// Everything in the staged directory on disk before it becomes the work
// directory: one flush of its file system instead of one per file.
void sync_staged(const std::string &path) {
    int dirfd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The flush has to come before the swap. Otherwise a crash could leave the new directory in
    // place with files whose bytes never reached the disk.
    bool synced = dirfd >= 0 && !injected_file_failure(File_op::fsync) && ::syncfs(dirfd) == 0;
    if (dirfd >= 0)
        ::close(dirfd);
    if (!synced)
        fail_with("Error writing to '%s'.", path);
}

// Puts the staged directory in the work directory's place in one step; the
// old work directory (when there was one) ends up at the staged path.
// Without an atomic exchange the old one is first moved to staged + ".old";
// start-up finishes or undoes a swap that stopped between the renames.
void swap_in(const std::string &staged, const std::string &gamedat, bool have_old) {
    // There is nothing to move aside, so one plain rename does it.
    if (!have_old) {
        if (!do_rename(staged, gamedat))
            fail_with("Error writing to '%s'.", gamedat);
    } else if (exchange_allowed && !injected_file_failure(File_op::rename) &&
               ::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, gamedat.c_str(), RENAME_EXCHANGE) ==
                   0) {
    } else if (exchange_allowed && errno != EINVAL && errno != ENOSYS) {
        // A real failure of the exchange, with both directories still where they were. EINVAL and
        // ENOSYS say that the file system or the kernel has no such exchange, and these go on to
        // the two renames.
        fail_with("Error writing to '%s'.", gamedat);
    } else {
        // Between the two renames no directory has the work directory's name. A stop there leaves
        // staged and staged.old side by side, the pair recover_work_directory looks for.
        std::string aside = staged + ".old";
        if (!do_rename(gamedat, aside))
            fail_with("Error writing to '%s'.", gamedat);
        if (!do_rename(staged, gamedat)) {
            // The old directory gets its name back, so the game still has its files. The errno of
            // the failed rename is kept, because the one that undoes the move may change it.
            int err = errno;
            ::rename(aside.c_str(), gamedat.c_str());
            errno = err;
            fail_with("Error writing to '%s'.", gamedat);
        }
        // Not fatal: start-up removes it by its name.
        do_rename(aside, staged);
    }
    // The renames are changes to the parent directory, so it is the parent that has to be flushed
    // for them to outlast a crash.
    sync_directory(directory_of(gamedat));
}

bool is_directory(const std::string &path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The regular files of a directory that belong to the game: temporary
// files of unfinished writes are no part of it.
std::vector<std::string> game_files_in(const std::string &dirpath) {
    std::vector<std::string> names;
    DIR *dir = ::opendir(dirpath.c_str());
    if (!dir)
        fail_with("Error opening current from zipfile '%s'.", dirpath);
    while (struct dirent *e = ::readdir(dir)) {
        std::string n = e->d_name;
        struct stat st;
        // Links and subdirectories are left out as well. What is not listed here is not carried
        // into a new directory, and goes with the old one after the swap.
        if (::lstat((dirpath + "/" + n).c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            is_temporary_name(n))
            continue;
        names.push_back(n);
    }
    ::closedir(dir);
    return names;
}

// A file of the old work directory in the new one: a second link (the
// writers replace files by rename, never in place), else a copy.
void carry_file(const std::string &from, const std::string &to) {
    // After a link both directories share one file, so a writer that changed it in place would
    // also change the old work directory. An injected failure is reported at once, without trying
    // the copy.
    if (injected_file_failure(File_op::link) ||
        (::link(from.c_str(), to.c_str()) != 0 && !copy_file(from, to)))
        fail_with("Error writing to '%s'.", to);
}

// The new work directory, built beside <GAMEDAT>; swapped in by commit,
// removed when dropped without it.
class Staging {
public:
    explicit Staging(const std::string &archive) : archive_(archive) {
        gamedat_ = work_directory();
        path_ = make_staging_dir(gamedat_, "restore");
    }
    ~Staging() {
        // Still open only when something threw between begin_file and end_file.
        if (fd_ >= 0)
            ::close(fd_);
        // Set unless commit ran to its end, so an archive that fails halfway takes its staged
        // files with it.
        if (!path_.empty())
            remove_tree(path_);
    }
    Staging(const Staging &) = delete;
    Staging &operator=(const Staging &) = delete;

    // A file of the new work directory, created or replaced; name has
    // been checked by entry_name.
    void begin_file(const std::string &name) {
        current_ = path_ + "/" + name;
        // O_TRUNC lets a name that occurs twice in an archive replace its first version.
        // O_NOFOLLOW refuses to write through a link.
        fd_ = injected_file_failure(File_op::create)
                  ? -1
                  : ::open(current_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                           0644);
        if (fd_ < 0)
            fail("Error writing to '%s'.", current_);
        // carry_over compares the old files with these names.
        written_.insert(name);
    }
    void write(const unsigned char *data, std::size_t len) {
        // The sum runs over all files of the archive and is tested before the bytes are written,
        // so a small archive cannot unpack without limit.
        total_ += len;
        if (total_ > max_unpacked_size)
            fail("Error reading current from zip '%s'.", archive_);
        if (injected_file_failure(File_op::write) || !write_fully(fd_, data, len))
            fail("Error writing to '%s'.", current_);
    }
    void end_file() {
        int fd = fd_;
        // Forgotten before the close, so that the destructor does not close the same number again
        // when fail throws.
        fd_ = -1;
        bool failed = injected_file_failure(File_op::close);
        // The close stands first in the test and therefore happens under an injected failure too.
        if (::close(fd) != 0 || failed)
            fail("Error writing to '%s'.", current_);
    }

    // Keeps the old files that nothing replaced, then swaps the staging
    // directory in for <GAMEDAT>.
    void commit() {
        // The order is fixed: the old files join the new directory before the flush, and the flush
        // precedes the swap. have_old is asked once, so that the carrying, the swap and the
        // removal agree.
        bool have_old = is_directory(gamedat_);
        if (have_old)
            carry_over();
        sync_staged(path_);
        swap_in(path_, gamedat_, have_old);
        // The old work directory now lies at the staging path.
        if (have_old)
            remove_tree(path_);
        // Tells the destructor that nothing is left to remove.
        path_.clear();
    }

    [[noreturn]] void fail(const char *format, const std::string &name) { fail_with(format, name); }

private:
    void carry_over() {
        // An old file stays only when the archive did not write it and replaced_files does not
        // name it. An archive entry NPC.DAT thus keeps out an old npc.dat, and an old keyring.dat
        // is dropped even when the archive has none.
        for (const std::string &n : game_files_in(gamedat_)) {
            bool replaced = false;
            for (const std::string &w : written_)
                replaced = replaced || same_name(w, n);
            for (const std::string &r : replaced_files())
                replaced = replaced || same_name(base_name(r), n);
            if (!replaced)
                carry_file(gamedat_ + "/" + n, path_ + "/" + n);
        }
    }

    std::string archive_;
    std::string gamedat_;
    std::string path_;
    std::string current_;
    int fd_ = -1;
    uint64_t total_ = 0;
    std::set<std::string> written_;
};

// ---- Unpacking ----

// Copies len bytes of the archive from offset into the staging file.
void copy_range(Archive_file &file, uint64_t offset, uint64_t len, Staging &out) {
    // Holds at most 64 KiB at a time: 150000 bytes go as 65536, 65536 and 18928. A len of 0 gives
    // an empty buffer and no pass through the loop.
    std::vector<unsigned char> buf(static_cast<std::size_t>(std::min<uint64_t>(len, 65536)));
    while (len > 0) {
        std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(len, buf.size()));
        file.read_exact(offset, buf.data(), n);
        out.write(buf.data(), n);
        offset += n;
        len -= n;
    }
}

// The table as it lies in the file, eight bytes an entry and low byte first, decoded when asked.
// The index must be below count. The values are not checked here, so whoever uses them first
// compares them with the file's size.
struct Flex_table {
    uint32_t count = 0;
    std::vector<unsigned char> entries; // {offset, length} pairs
    uint32_t offset(uint32_t i) const { return get_u32(&entries[8 * i]); }
    uint32_t length(uint32_t i) const { return get_u32(&entries[8 * i + 4]); }
};

// False when the file holds no Flex header.
bool read_flex_table(Archive_file &file, Flex_table &table) {
    unsigned char header[Flex::header_size];
    // Too short for a header means not Flex, which is no error: callers may still try the file as
    // a zip.
    if (file.size() < Flex::header_size)
        return false;
    file.read_exact(0, header, sizeof(header));
    if (get_u32(header + 80) != Flex::magic_value)
        return false;
    // The test below divides the room instead of multiplying the count, so a huge count cannot
    // overflow it. With 80 bytes after the header, a count of 10 passes and 11 throws.
    table.count = get_u32(header + 84);
    // The table must lie in the file before anything is sized from it.
    if ((file.size() - Flex::header_size) / 8 < table.count)
        throw file_read_exception(file.name());
    table.entries.resize(8ull * table.count);
    if (table.count)
        file.read_exact(Flex::header_size, table.entries.data(), table.entries.size());
    return true;
}

// The name of a saved game's Flex entry i; false for an entry that holds
// no more than its name or reaches past the file.
bool read_entry_name(Archive_file &file, const Flex_table &table, uint32_t i, std::string &name) {
    // Held in 64 bits so that the sum of two 32-bit values cannot wrap past the test below.
    const uint64_t off = table.offset(i), len = table.length(i);
    if (len < flex_name_size + 1 || off + len > file.size())
        return false;
    char field[flex_name_size];
    file.read_exact(off, field, sizeof(field));
    name.assign(field, strnlen(field, sizeof(field)));
    return true;
}

void unpack_flex(Archive_file &file, const std::function<void()> &after_file) {
    Flex_table table;
    if (!read_flex_table(file, table))
        throw wrong_file_type_exception(file.name(), "FLEX");
    // Made only once the header has proved to be Flex. From here on an exception drops the staged
    // files through the destructor.
    Staging out(file.name());
    for (uint32_t i = 0; i < table.count; i++) {
        uint64_t off = table.offset(i), len = table.length(i);
        // No bytes follow the name. pack_flex writes such an entry, with length 0, for a file that
        // was missing in editing mode.
        if (len <= flex_name_size)
            continue;
        // A range that reaches past the file is damage, unlike the entry skipped above, and ends
        // the whole restore.
        if (off + len > file.size() || len - flex_name_size > max_file_size)
            throw file_read_exception(file.name());
        char field[flex_name_size];
        file.read_exact(off, field, sizeof(field));
        std::string name = entry_name(field, sizeof(field));
        if (name.empty())
            continue;
        out.begin_file(name);
        copy_range(file, off + flex_name_size, len - flex_name_size, out);
        out.end_file();
        if (after_file)
            after_file();
    }
    // Reached only when every entry has been dealt with, so a damaged archive leaves the old work
    // directory in place.
    out.commit();
}

// Reads exactly len bytes of the current zip entry; false when it ends or
// fails first.
bool read_zip_bytes(unzFile zip, unsigned char *buf, std::size_t len) {
    while (len > 0) {
        int n = unzReadCurrentFile(zip, buf, static_cast<unsigned>(len));
        // 0 is the end of the entry and a negative number an error; with bytes still wanted, both
        // are failures.
        if (n <= 0)
            return false;
        buf += n;
        len -= static_cast<std::size_t>(n);
    }
    return true;
}

// Streams len bytes of the current entry into the staging file (or drops
// them when out is null).
bool copy_zip_bytes(unzFile zip, uint64_t len, Staging *out) {
    std::vector<unsigned char> buf(static_cast<std::size_t>(std::min<uint64_t>(len, 65536)));
    while (len > 0) {
        std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(len, buf.size()));
        if (!read_zip_bytes(zip, buf.data(), n))
            return false;
        if (out)
            out->write(buf.data(), n);
        len -= n;
    }
    return true;
}

// The records of the level-2 entry "GAMEDAT"; false (with a message) when
// they are damaged.
bool unpack_level2(unzFile zip, uint64_t size, Staging &out,
                   const std::function<void()> &after_file) {
    if (unzOpenCurrentFile(zip) != UNZ_OK) {
        std::cerr << "Couldn't open current file" << std::endl;
        return false;
    }
    bool ok = true;
    // Bytes of the entry not yet accounted for; each record's length is tested against it.
    uint64_t left = size;
    while (ok && !unzeof(zip)) {
        char field[zip_name_size];
        if (!read_zip_bytes(zip, reinterpret_cast<unsigned char *>(field), sizeof(field))) {
            std::cerr << "Couldn't read for filename" << std::endl;
            ok = false;
            break;
        }
        // pack_zip closes the list of records with a name of zeros.
        if (!field[0])
            break;
        unsigned char lenbytes[4];
        if (!read_zip_bytes(zip, lenbytes, sizeof(lenbytes))) {
            std::cerr << "Couldn't read for size" << std::endl;
            ok = false;
            break;
        }
        uint32_t len = get_u32(lenbytes);
        // Stops at 0 where a subtraction would wrap. If 100 bytes are left after the record's name
        // and length, a len of 101 is refused and 100 is accepted.
        left = left >= sizeof(field) + 4 ? left - sizeof(field) - 4 : 0;
        // A length beyond what the entry holds is damage, caught before
        // anything is written for it.
        if (len > left || len > max_file_size) {
            std::cerr << "Couldn't read for buf" << std::endl;
            ok = false;
            break;
        }
        left -= len;
        if (len == 0)
            continue;
        std::string name = entry_name(field, sizeof(field));
        if (!name.empty())
            out.begin_file(name);
        // The bytes of a refused name are read all the same, with null for the target, because the
        // next record starts right behind them.
        if (!copy_zip_bytes(zip, len, name.empty() ? nullptr : &out)) {
            std::cerr << "Couldn't read for buf" << std::endl;
            ok = false;
            break;
        }
        if (!name.empty()) {
            out.end_file();
            if (after_file)
                after_file();
        }
    }
    // Reading to the end checks the entry's CRC at the close.
    if (ok) {
        unsigned char extra[64];
        while (unzReadCurrentFile(zip, extra, sizeof(extra)) > 0)
            ;
    }
    if (unzCloseCurrentFile(zip) != UNZ_OK)
        ok = false;
    return ok;
}

void unpack_zip(Archive_file &file, unzFile zip, const std::function<void()> &after_file) {
    Staging out(file.name());
    // out.fail throws, so nothing after a call of this runs; the tests below rely on that and have
    // no return.
    auto fail = [&](const char *format) { out.fail(format, file.name()); };
    int err;
    for (err = unzGoToFirstFile(zip); err == UNZ_OK; err = unzGoToNextFile(zip)) {
        unz_file_info64 info;
        char namebuf[256];
        if (unzGetCurrentFileInfo64(zip, &info, namebuf, sizeof(namebuf) - 1, nullptr, 0, nullptr,
                                    0) != UNZ_OK)
            fail("Error reading current from zip '%s'.");
        // The library adds a zero only when the name is shorter than the buffer, so the end is set
        // here; a longer name is cut at 255 characters.
        namebuf[std::min<uLong>(info.size_filename, sizeof(namebuf) - 1)] = 0;
        if (info.uncompressed_size == 0)
            continue;
        // Cut to the width that names have in level-2 records. The extra zeroed byte ends the text
        // for strcmp even when the name fills the field.
        char field[zip_name_size + 1] = {};
        put_name(field, zip_name_size, namebuf);
        // pack_zip gives this name to the entry that holds many files as records. The comparison
        // heeds case, so another spelling is unpacked as an ordinary file.
        if (std::strcmp(field, "GAMEDAT") == 0) {
            if (!unpack_level2(zip, info.uncompressed_size, out, after_file))
                fail("Error reading level2 from zip '%s'.");
            continue;
        }
        std::string name = entry_name(field, zip_name_size);
        if (name.empty())
            continue;
        if (info.uncompressed_size > max_file_size)
            fail("Error reading current from zip '%s'.");
        if (unzOpenCurrentFile(zip) != UNZ_OK)
            fail("Error opening current from zipfile '%s'.");
        out.begin_file(name);
        if (!copy_zip_bytes(zip, info.uncompressed_size, &out)) {
            unzCloseCurrentFile(zip);
            fail("Error reading current from zip '%s'.");
        }
        out.end_file();
        // Asking for one more byte takes the library to the end of the entry, where the close can
        // check its CRC. A byte returned means the entry is longer than declared.
        unsigned char extra;
        bool clean = unzReadCurrentFile(zip, &extra, 1) == 0;
        if (unzCloseCurrentFile(zip) != UNZ_OK || !clean)
            fail("Error closing current in zip '%s'.");
        if (after_file)
            after_file();
    }
    // The loop also stops on an error in the zip's directory. Only the proper end of the list may
    // lead to the commit, or a partly read archive would replace the game.
    if (err != UNZ_END_OF_LIST_OF_FILE)
        fail("Error reading current from zip '%s'.");
    out.commit();
}

// ---- Packing ----

// The file's bytes, or false in editing mode for a file that is missing.
bool read_game_file_for_save(const std::string &path, std::unique_ptr<unsigned char[]> &data,
                             std::size_t &len) {
    // A failed open is forgiven in editing mode only, where callers go on without the file. Any
    // other exception passes through and ends the save.
    try {
        data = read_game_file(path, len, max_file_size);
        return true;
    } catch (const file_open_exception &) {
        if (Game::is_editing())
            return false;
        throw;
    }
}

std::string pack_flex(const std::vector<std::string> &files, const std::string &title) {
    std::ostringstream header;
    {
        StreamDataSource ds(&header);
        // The header must already hold an eight-byte slot for each file, since put_u32 below fills
        // the slots in place.
        Flex::write_header(&ds, title, static_cast<uint32_t>(files.size()));
    }
    std::string out = header.str();
    for (std::size_t i = 0; i < files.size(); i++) {
        std::size_t start = out.size();
        std::unique_ptr<unsigned char[]> data;
        std::size_t len = 0;
        // A file missing in editing mode adds no bytes but keeps its slot, with length 0, so that
        // slot i still belongs to files[i].
        if (read_game_file_for_save(files[i], data, len)) {
            char field[flex_name_size] = {};
            put_name(field, sizeof(field), base_name(files[i]).c_str());
            out.append(field, sizeof(field));
            out.append(reinterpret_cast<const char *>(data.get()), len);
        }
        // Offsets and lengths have 32 bits in the table; beyond that the casts below would cut
        // them.
        if (out.size() > UINT32_MAX)
            throw file_write_exception(title);
        // For i = 2 the offset goes to header_size + 16 and the length to header_size + 20. The
        // length includes the name field, which unpack_flex takes off again.
        put_u32(out, Flex::header_size + 8 * i, static_cast<uint32_t>(start));
        put_u32(out, Flex::header_size + 8 * i + 4, static_cast<uint32_t>(out.size() - start));
    }
    return out;
}

// The zip library writes into memory; the caller then writes the whole
// archive through one checked, atomic replacement.
struct Memory_file {
    std::string *data;
    // Counted from the start of the string, title included, since the zip follows the title in the
    // same buffer.
    uint64_t pos;

    static voidpf ZCALLBACK zopen(voidpf, const void *file, int) {
        return const_cast<void *>(file);
    }
    static uLong ZCALLBACK zread(voidpf, voidpf stream, void *buf, uLong size) {
        auto *m = static_cast<Memory_file *>(stream);
        uint64_t n =
            m->pos < m->data->size() ? std::min<uint64_t>(size, m->data->size() - m->pos) : 0;
        std::memcpy(buf, m->data->data() + m->pos, static_cast<std::size_t>(n));
        m->pos += n;
        return static_cast<uLong>(n);
    }
    static uLong ZCALLBACK zwrite(voidpf, voidpf stream, const void *buf, uLong size) {
        auto *m = static_cast<Memory_file *>(stream);
        // The string grows only when a write passes its end: 20 bytes at position 90 of 100 make
        // it 110 long. A write further back replaces bytes, which the library needs to complete an
        // entry's header once the CRC and sizes are known.
        if (m->pos + size > m->data->size())
            m->data->resize(static_cast<std::size_t>(m->pos + size));
        std::memcpy(&(*m->data)[static_cast<std::size_t>(m->pos)], buf, size);
        m->pos += size;
        return size;
    }
    static ZPOS64_T ZCALLBACK ztell(voidpf, voidpf stream) {
        return static_cast<Memory_file *>(stream)->pos;
    }
    static long ZCALLBACK zseek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
        auto *m = static_cast<Memory_file *>(stream);
        uint64_t base = seek_origin(origin, m->pos, m->data->size());
        m->pos = base + offset;
        return 0;
    }
    static int ZCALLBACK zclose(voidpf, voidpf) { return 0; }
    static int ZCALLBACK zerror(voidpf, voidpf) { return 0; }
};

// Appends one zip archive to a string. For each entry the order is open_entry, write as often as
// needed, close_entry; close comes once at the end. A library error becomes file_write_exception
// in check. The string must outlive the writer, and copying is barred because the library keeps
// the address of mem_.
class Zip_writer {
public:
    Zip_writer(std::string &out, const std::string &title) : mem_{&out, out.size()}, title_(title) {
        zlib_filefunc64_def f;
        f.zopen64_file = Memory_file::zopen;
        f.zread_file = Memory_file::zread;
        f.zwrite_file = Memory_file::zwrite;
        f.ztell64_file = Memory_file::ztell;
        f.zseek64_file = Memory_file::zseek;
        f.zclose_file = Memory_file::zclose;
        f.zerror_file = Memory_file::zerror;
        f.opaque = nullptr;
        // The archive starts after the title already in the buffer.
        zip_ = zipOpen2_64(&mem_, APPEND_STATUS_CREATEAFTER, nullptr, &f);
        if (!zip_)
            throw file_write_exception(title);
    }
    ~Zip_writer() {
        // A handle is left only when something threw before close. The result is ignored, as the
        // unfinished archive is dropped with the exception.
        if (zip_)
            zipClose(zip_, nullptr);
    }
    Zip_writer(const Zip_writer &) = delete;
    Zip_writer &operator=(const Zip_writer &) = delete;

    void open_entry(const std::string &name) {
        check(zipOpenNewFileInZip(zip_, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr,
                                  Z_DEFLATED, 9));
    }
    void write(const void *data, std::size_t len) {
        const char *p = static_cast<const char *>(data);
        while (len > 0) {
            // The library takes the length as an unsigned, so a longer buffer goes in pieces of at
            // most 1 GiB.
            unsigned n = static_cast<unsigned>(std::min<std::size_t>(len, 1u << 30));
            check(zipWriteInFileInZip(zip_, p, n));
            p += n;
            len -= n;
        }
    }
    void close_entry() { check(zipCloseFileInZip(zip_)); }
    void close(const std::string &comment) {
        zipFile z = zip_;
        // Given up before the check, so that the destructor does not close the handle a second
        // time when check throws.
        zip_ = nullptr;
        check(zipClose(z, comment.c_str()));
    }

private:
    void check(int err) {
        if (err != ZIP_OK)
            throw file_write_exception(title_);
    }
    Memory_file mem_;
    std::string title_;
    zipFile zip_ = nullptr;
};

std::string pack_zip(const std::vector<std::string> &files, const std::string &title, int level) {
    // The title sits in a zeroed field of fixed width in front of the zip, where read_title finds
    // it; a longer title is cut. Zip readers look for the directory from the file's end, so bytes
    // in front do not hide it.
    std::string out(title_size, '\0');
    title.copy(&out[0], std::min<std::size_t>(title.size(), title_size));
    Zip_writer zip(out, title);
    // At level 2 the first level2_separate files get entries of their own and the others share
    // one; at any other level nothing is left to share. The minimum covers a list shorter than
    // that number.
    std::size_t separate = level == 2 ? std::min(level2_separate, files.size()) : files.size();
    for (std::size_t i = 0; i < separate; i++) {
        std::unique_ptr<unsigned char[]> data;
        std::size_t len = 0;
        if (!read_game_file_for_save(files[i], data, len))
            continue;
        zip.open_entry(base_name(files[i]));
        zip.write(data.get(), len);
        zip.close_entry();
    }
    if (level == 2) {
        zip.open_entry("GAMEDAT");
        for (std::size_t i = separate; i < files.size(); i++) {
            std::unique_ptr<unsigned char[]> data;
            std::size_t len = 0;
            if (!read_game_file_for_save(files[i], data, len))
                continue;
            char record[zip_name_size + 4] = {};
            put_name(record, zip_name_size, base_name(files[i]).c_str());
            // The length goes in low byte first, as unpack_level2 reads it back with get_u32: 300
            // becomes 2c 01 00 00.
            for (int b = 0; b < 4; b++)
                record[zip_name_size + b] = static_cast<char>((len >> (8 * b)) & 0xff);
            zip.write(record, sizeof(record));
            zip.write(data.get(), len);
        }
        // The empty name that ends the record loop in unpack_level2.
        const char end[zip_name_size] = {};
        zip.write(end, sizeof(end));
        zip.close_entry();
    }
    // Writes the zip's directory into out, so it has to come before the return. The title, uncut,
    // becomes the comment that read_zip_comment looks for.
    zip.close(title);
    return out;
}

} // namespace

// ---- Names and lists ----

std::string slot_file_name(int slot) {
    char buf[50];
    // Slot 7 of the first part gives <SAVEGAME>/quarn07tq.sav. Any other value of Quarn_Game gives
    // the ending qm.
    std::snprintf(buf, sizeof(buf), "<SAVEGAME>/quarn%02d%s.sav", slot,
                  Quarn_Game == FIRST_GAME_PART ? "tq" : "qm");
    return buf;
}

// The order matters. pack_zip gives the front of the list entries of its own at level 2, and
// read_entry can be told to look at only the first Flex entries, so a name put in near the front
// shifts what both of them reach.
std::vector<std::string> file_list() {
    std::vector<std::string> files = {
        "<GAMEDAT>/scrnshot.shp", "<GAMEDAT>/saveinfo.dat", "<GAMEDAT>/identity",
        "<GAMEDAT>/quarn.ver",    "<GAMEDAT>/newgame.ver",  "<GAMEDAT>/npc.dat",
        "<GAMEDAT>/monsnpcs.dat", "<GAMEDAT>/usecode.var",  "<GAMEDAT>/usecode.dat",
        "<GAMEDAT>/flaginit",     "<GAMEDAT>/gamewin.dat",  "<GAMEDAT>/schedule.dat"};
    if (Quarn_Game == SECOND_GAME_PART)
        files.push_back("<GAMEDAT>/keyring.dat");
    for (int s = 0; s < c_num_superchunks; s++)
        files.push_back(superchunk_file_name("<GAMEDAT>/j4ireg", s));
    return files;
}

// Names a restore does not take over from the old work directory, whether or not the archive
// brings a new version. j4nbuf.dat is among them although file_list does not save it, so a restore
// leaves the game without the old one.
const std::vector<std::string> &replaced_files() {
    static const std::vector<std::string> files = {
        "<GAMEDAT>/usecode.dat",  "<GAMEDAT>/usecode.var",  "<GAMEDAT>/j4nbuf.dat",
        "<GAMEDAT>/npc.dat",      "<GAMEDAT>/monsnpcs.dat", "<GAMEDAT>/flaginit",
        "<GAMEDAT>/gamewin.dat",  "<GAMEDAT>/identity",     "<GAMEDAT>/schedule.dat",
        "<GAMEDAT>/scrnshot.shp", "<GAMEDAT>/saveinfo.dat", "<GAMEDAT>/newgame.ver",
        "<GAMEDAT>/quarn.ver",    "<GAMEDAT>/keyring.dat"};
    return files;
}

std::string base_name(const std::string &path) {
    // A backslash counts only when there is no slash at all: a\b gives b, but x/a\b gives a\b.
    std::size_t at = path.find_last_of('/');
    if (at == std::string::npos)
        at = path.find_last_of('\\');
    return at == std::string::npos ? path : path.substr(at + 1);
}

std::string entry_name(const char *field, std::size_t width) {
    // The name "identity." becomes "identity", while "a..b" and "x/y" are refused. Callers append
    // the result to the staging path, so it must not lead out of that directory; an empty result
    // tells them to skip the entry.
    std::string name(field, strnlen(field, width));
    if (!name.empty() && name.back() == '.')
        name.pop_back();
    // Checked before and after the dot is dropped: ".." must not become ".".
    std::string raw(field, strnlen(field, width));
    if (name.empty() || name == "." || name.find_first_of("/\\") != std::string::npos ||
        raw.find("..") != std::string::npos) {
        std::cerr << "Skipping saved-game entry '" << name << "': not a plain file name"
                  << std::endl;
        return std::string();
    }
    return name;
}

std::string cut_identity(const unsigned char *data, std::size_t len) {
    std::size_t n = 0;
    // Ends at the first 0x1a, carriage return or zero byte, or at len. The text abc followed by CR
    // and LF gives abc; a line feed alone does not end it.
    while (n < len && data[n] != 0x1a && data[n] != 0x0d && data[n] != 0)
        n++;
    return std::string(reinterpret_cast<const char *>(data), n);
}

// ---- Packing and unpacking ----

std::string pack(const std::vector<std::string> &files, const std::string &title, int level) {
    // Level 0 or below makes a Flex, level 2 a zip with the shared GAMEDAT entry, and any other
    // level a zip with one entry a file.
    return level > 0 ? pack_zip(files, title, level) : pack_flex(files, title);
}

void fail_read(int n) {
    // The nth read from now fails, and a negative n switches this off like 0. Only reads of the
    // file itself count, not those read_at answers from its window.
    read_fault_countdown = n < 0 ? 0 : n;
}

Form archive_form(const std::string &archive) {
    Archive_file file(archive);
    unsigned char header[Flex::header_size];
    if (file.size() >= Flex::header_size) {
        file.read_exact(0, header, sizeof(header));
        if (get_u32(header + 80) == Flex::magic_value)
            return Form::flex;
    }
    // A failed read throws, here as in the header test above, so neither means that the file could
    // be read and is no saved game.
    Zip_reader zip(file);
    return zip.handle() ? Form::zip : Form::neither;
}

void unpack(const std::string &archive, const std::function<void()> &after_file) {
    Archive_file file(archive);
    Flex_table table;
    // Read here to choose the form; unpack_flex reads the table again for itself.
    if (read_flex_table(file, table)) {
        unpack_flex(file, after_file);
        return;
    }
    // Declared after file and therefore closed before it, as closing the zip calls back into file.
    Zip_reader zip(file);
    if (!zip.handle())
        throw wrong_file_type_exception(file.name(), "saved game");
    unpack_zip(file, zip.handle(), after_file);
}

bool read_identity(const std::string &archive, std::string &identity) {
    Archive_file file(archive);
    Flex_table table;
    if (!read_flex_table(file, table)) {
        Zip_reader zip(file);
        if (!zip.handle())
            return false;
        // The 2 makes the library ignore case. A failed read during the search can look like a
        // missing entry, so it is ruled out before found is used.
        int found = unzLocateFile(zip.handle(), "identity", 2);
        file.check_zip_reads();
        if (found != UNZ_OK) {
            // A zip without an identity still counts as read and gives "*", whereas a Flex without
            // one gives false.
            identity = "*";
            return true;
        }
        unsigned char buf[255];
        int n = -1;
        if (unzOpenCurrentFile(zip.handle()) == UNZ_OK) {
            n = unzReadCurrentFile(zip.handle(), buf, sizeof(buf));
            unzCloseCurrentFile(zip.handle());
        }
        if (n <= 0)
            throw file_read_exception(file.name());
        identity = cut_identity(buf, static_cast<std::size_t>(n));
        return true;
    }
    for (uint32_t i = 0; i < table.count; i++) {
        std::string entry;
        if (!read_entry_name(file, table, i, entry) || entry != "identity")
            continue;
        // read_entry_name has made sure that the range lies in the file and len exceeds
        // flex_name_size, so the subtraction below cannot wrap.
        uint64_t off = table.offset(i), len = table.length(i);
        // An identity is a short text; the cut ends it long before this.
        std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(len - flex_name_size, 4096));
        std::vector<unsigned char> buf(n);
        file.read_exact(off + flex_name_size, buf.data(), n);
        identity = cut_identity(buf.data(), n);
        return true;
    }
    return false;
}

bool read_title(const std::string &archive, std::string &title) {
    try {
        Archive_file file(archive);
        char field[title_size] = {};
        // One byte less than the field is read, so the zero at its end stays and the title is
        // always terminated. A file shorter than that gives false.
        long got = file.read_at(0, field, title_size - 1);
        if (got != title_size - 1)
            return false;
        title = field;
        return true;
    } catch (const file_exception &) {
        // A file that cannot be opened or read counts as one without a title; read_identity and
        // read_entry let the same exception out.
        return false;
    }
}

bool read_entry(const std::string &archive, const std::string &name,
                std::vector<unsigned char> &out, std::size_t flex_entries, uint64_t max_size) {
    Archive_file file(archive);
    Flex_table table;
    if (!read_flex_table(file, table)) {
        Zip_reader zip(file);
        if (!zip.handle())
            return false;
        int found = unzLocateFile(zip.handle(), name.c_str(), 2);
        file.check_zip_reads();
        if (found != UNZ_OK)
            return false;
        // Damage in a zip entry gives false here, while a failed read of a Flex entry throws.
        return read_current_entry(zip.handle(), out, max_size);
    }
    // flex_entries limits the search in a Flex only; in a zip the library searches the whole
    // directory.
    for (uint32_t i = 0; i < table.count && i < flex_entries; i++) {
        std::string n;
        if (!read_entry_name(file, table, i, n))
            continue;
        uint64_t off = table.offset(i), len = table.length(i);
        // One trailing dot is dropped, as entry_name does, so an entry "saveinfo.dat." is found as
        // saveinfo.dat.
        if (!n.empty() && n.back() == '.')
            n.pop_back();
        if (n != name)
            continue;
        if (len - flex_name_size > max_size)
            return false;
        out.resize(static_cast<std::size_t>(len - flex_name_size));
        file.read_exact(off + flex_name_size, out.data(), out.size());
        return true;
    }
    return false;
}

bool read_zip_comment(const std::string &archive, std::string &comment) {
    Archive_file file(archive);
    Flex_table table;
    if (read_flex_table(file, table))
        return false;
    Zip_reader zip(file);
    if (!zip.handle())
        return false;
    char buf[title_size + 1] = {};
    // Gives the number of bytes copied, so a longer comment is cut to title_size. 0 means the zip
    // has no comment, a negative number an error.
    int n = unzGetGlobalComment(zip.handle(), buf, title_size);
    if (n <= 0)
        return false;
    comment.assign(buf, strnlen(buf, static_cast<std::size_t>(n)));
    return true;
}

// ---- The work directory as one unit ----

std::string work_directory() {
    // The text after the last slash must be the directory's own name, because staging names are
    // made by adding to it. During a Gamedat_update the key names the staged directory, and so
    // does this result.
    std::string path = resolve_path_key("<GAMEDAT>");
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    char real[PATH_MAX];
    // With links resolved, staging directories are made beside the real directory, and a swap
    // exchanges that directory and not a link to it.
    if (::realpath(path.c_str(), real))
        return real;
    // Missing (between the two renames of a swap): its directory's real path.
    std::string dir = directory_of(path), base = base_name(path);
    if (::realpath(dir.c_str(), real))
        return std::string(real) + "/" + base;
    return path;
}

namespace {

// "<digits>_<digits>" from at to the end of name (or to the end less
// ".old" when old may be given); the first digits are the process id.
bool parse_owner(const std::string &name, std::size_t at, long &pid, bool *old) {
    // For gamedat.save123_4.old, with at = 12 just behind "save", the ending moves end from 21 to
    // 17 and the underscore is found at 15. The digits 123 are the process id, and the 4 only has
    // to be a digit.
    std::size_t end = name.size();
    if (old) {
        *old = name.size() > 4 && name.compare(name.size() - 4, 4, ".old") == 0;
        if (*old)
            end -= 4;
    }
    std::size_t us = name.find('_', at);
    if (us == std::string::npos || us == at || us + 1 >= end || us > end)
        return false;
    for (std::size_t i = at; i < end; i++)
        if (i != us && !std::isdigit(static_cast<unsigned char>(name[i])))
            return false;
    // Nine digits fit a 32-bit process id and cannot make stol throw.
    if (us - at > 9)
        return false;
    pid = std::stol(name.substr(at, us - at));
    // 0 is refused because kill would take it for the caller's own process group and report it
    // alive.
    return pid > 0;
}

bool process_alive(long pid) {
    // Signal 0 only asks whether the process exists, and EPERM means that it does but belongs to
    // another user. An id that a new process has since been given also counts as alive, so such a
    // leftover is kept.
    return pid == static_cast<long>(::getpid()) || ::kill(static_cast<pid_t>(pid), 0) == 0 ||
           errno == EPERM;
}

// Removes the temporary files of dead processes from one directory.
int remove_dead_temporaries(const std::string &dirpath) {
    int removed = 0;
    DIR *dir = ::opendir(dirpath.c_str());
    if (!dir)
        return 0;
    // Collected first and removed after the scan, so that the directory does not change under
    // readdir.
    std::vector<std::string> dead;
    while (struct dirent *e = ::readdir(dir)) {
        long pid = 0;
        std::string n = e->d_name;
        struct stat st;
        if (is_temporary_name(n, &pid) && !process_alive(pid) &&
            ::lstat((dirpath + "/" + n).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            dead.push_back(dirpath + "/" + n);
    }
    ::closedir(dir);
    for (const std::string &p : dead)
        if (::unlink(p.c_str()) == 0)
            removed++;
    return removed;
}

} // namespace

bool is_temporary_name(const std::string &name, long *pid) {
    // In npc.dat.tmp812_3 the last ".tmp" is at 7 and the owner is 812. A name that starts with
    // ".tmp" does not count, and *pid is set only when the answer is true.
    std::size_t at = name.rfind(".tmp");
    long owner = 0;
    if (at == std::string::npos || at == 0 || !parse_owner(name, at + 4, owner, nullptr))
        return false;
    if (pid)
        *pid = owner;
    return true;
}

Gamedat_update::Gamedat_update() {
    // Has to come before the key is changed below, as work_directory resolves that same key.
    gamedat_ = work_directory();
    had_key_ = is_path_key_defined("<GAMEDAT>");
    key_ = resolve_path_key("<GAMEDAT>");
    path_ = make_staging_dir(gamedat_, "save");
    try {
        // Every game file of the old directory is carried over here, so a save that writes only
        // some of them keeps the others.
        if (is_directory(gamedat_))
            for (const std::string &n : game_files_in(gamedat_))
                carry_file(gamedat_ + "/" + n, path_ + "/" + n);
    } catch (...) {
        // The destructor does not run for a constructor that throws, so the half-filled directory
        // is removed here.
        remove_tree(path_);
        throw;
    }
    // From here on, what is written under <GAMEDAT> lands in the staged directory. It comes last
    // so that a failure above leaves the key as it was.
    add_path_key("<GAMEDAT>", path_);
}

Gamedat_update::~Gamedat_update() {
    // commit empties path_ whether it succeeds or throws from the swap. Otherwise the save was
    // given up: the key goes back to the old directory, and the staged one is removed.
    if (path_.empty())
        return;
    restore_key();
    remove_tree(path_);
}

void Gamedat_update::restore_key() {
    // had_key_ keeps a key that was not defined from coming back as a defined one.
    if (had_key_)
        add_path_key("<GAMEDAT>", key_);
    else
        clear_path_key("<GAMEDAT>");
}

void Gamedat_update::commit() {
    // Comes first, so that the key names the work directory again even if the swap throws. The
    // staged files must all be written by now, since later writes under <GAMEDAT> no longer reach
    // them.
    restore_key();
    const bool have_old = is_directory(gamedat_);
    try {
        sync_staged(path_);
        swap_in(path_, gamedat_, have_old);
    } catch (...) {
        remove_tree(path_);
        // Keeps the destructor from restoring the key and removing the directory a second time.
        path_.clear();
        throw;
    }
    if (have_old)
        remove_tree(path_); // the old work directory
    path_.clear();
}

void set_directory_exchange(bool allowed) {
    exchange_allowed = allowed;
}

void recover_work_directory() {
    const std::string gamedat = work_directory();
    const std::string parent = directory_of(gamedat), base = base_name(gamedat);
    struct Leftover {
        std::string path;
        bool old;
    };
    std::vector<Leftover> dead;
    if (DIR *dir = ::opendir(parent.c_str())) {
        while (struct dirent *e = ::readdir(dir)) {
            std::string n = e->d_name;
            // Only names that start with the work directory's own name and a dot are considered.
            // parse_owner then wants an id and a count, so gamedat.save_old is left alone.
            if (n.compare(0, base.size() + 1, base + ".") != 0)
                continue;
            for (const char *kind : {"save", "restore"}) {
                std::string prefix = base + "." + kind;
                long pid = 0;
                bool old = false;
                if (n.compare(0, prefix.size(), prefix) == 0 &&
                    parse_owner(n, prefix.size(), pid, &old) && !process_alive(pid))
                    dead.push_back({parent + "/" + n, old});
            }
        }
        ::closedir(dir);
    }
    struct stat st;
    // Must run before the removal below, which would otherwise delete both halves of a stopped
    // swap.
    if (::lstat(gamedat.c_str(), &st) != 0 && errno == ENOENT) {
        // A swap stopped between its two renames: the new directory was
        // whole before the old one was moved aside, so it is finished;
        // without it the old one goes back.
        for (const Leftover &l : dead) {
            if (!l.old)
                continue;
            // Takes off ".old": gamedat.save812_0.old was moved aside for gamedat.save812_0.
            std::string staged = l.path.substr(0, l.path.size() - 4);
            const bool finish = is_directory(staged);
            if (::rename((finish ? staged : l.path).c_str(), gamedat.c_str()) == 0) {
                std::cout << (finish ? "Finished" : "Undid") << " the interrupted swap of "
                          << gamedat << std::endl;
                sync_directory(parent);
            }
            // Only the first directory found aside is tried; the removal below deals with the
            // rest.
            break;
        }
    }
    // The check passes over a directory that was just renamed into place but still stands in the
    // list under its former name.
    for (const Leftover &l : dead)
        if (::lstat(l.path.c_str(), &st) == 0) {
            remove_tree(l.path);
            std::cout << "Removed " << l.path << ", left by an interrupted save or restore"
                      << std::endl;
        }
    int removed = 0;
    // A set, so that keys giving the same path lead to one scan.
    std::set<std::string> dirs = {gamedat};
    for (const char *key : {"<SAVEGAME>", "<PATCH>"})
        if (is_path_key_defined(key))
            dirs.insert(resolve_path_key(key));
    for (const std::string &d : dirs)
        removed += remove_dead_temporaries(d);
    if (removed)
        std::cout << "Removed " << removed << " temporary file" << (removed == 1 ? "" : "s")
                  << " of interrupted writes" << std::endl;
}

} // namespace Savegame
