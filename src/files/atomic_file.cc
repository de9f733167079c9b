#include "files/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <streambuf>
#include <vector>

#include "files/exceptions.h"
#include "files/utils.h"

namespace {

// Countdown per operation: 0 disarmed, else the number of calls left
// until (and including) the one that fails.
std::array<int, 7> armed_faults{};
void (*op_hook)(File_op) = nullptr;

bool injected_failure(File_op op) {
    if (op_hook)
        op_hook(op);
    int &left = armed_faults[static_cast<std::size_t>(op)];
    if (left == 0 || --left != 0)
        return false;
    errno = EIO;
    return true;
}

bool write_all(int fd, const char *data, std::size_t len) {
    if (injected_failure(File_op::write))
        return false;
    return write_fully(fd, data, len);
}

// A name no other writer uses at the same time: the process id and a
// count, created exclusively, so a stale or foreign file is never reused.
int create_temporary(const std::string &target, std::string &temp) {
    static std::atomic<unsigned> serial{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = target + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(serial++);
        if (injected_failure(File_op::create))
            return -1;
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

// Buffers the stream's bytes and writes them to the descriptor; a failed
// write makes the stream bad.
class Atomic_file::Buffer : public std::streambuf {
public:
    // The space is not cleared: only what the stream puts there is written.
    explicit Buffer(int fd) : fd_(fd), space_(new char[space_size]) {
        setp(space_.get(), space_.get() + space_size);
    }
    bool failed() const { return failed_; }

protected:
    int_type overflow(int_type ch) override {
        if (!drain())
            return traits_type::eof();
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(ch);
            pbump(1);
        }
        return traits_type::not_eof(ch);
    }
    int sync() override { return drain() ? 0 : -1; }
    // Writers of tables seek back over what they wrote (a Flex index).
    pos_type seekoff(off_type off, std::ios_base::seekdir dir,
                     std::ios_base::openmode which) override {
        if (!(which & std::ios_base::out) || failed_)
            return pos_type(off_type(-1));
        const off_type pending = pptr() - pbase();
        if (dir == std::ios_base::cur && off == 0) {
            const off_t here = ::lseek(fd_, 0, SEEK_CUR);
            return here < 0 ? pos_type(off_type(-1)) : pos_type(off_type(here) + pending);
        }
        if (!drain())
            return pos_type(off_type(-1));
        const int whence = dir == std::ios_base::beg   ? SEEK_SET
                           : dir == std::ios_base::cur ? SEEK_CUR
                                                       : SEEK_END;
        const off_t to = ::lseek(fd_, static_cast<off_t>(off), whence);
        return to < 0 ? pos_type(off_type(-1)) : pos_type(off_type(to));
    }
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override {
        return seekoff(off_type(pos), std::ios_base::beg, which);
    }

private:
    bool drain() {
        if (failed_)
            return false;
        const std::size_t n = static_cast<std::size_t>(pptr() - pbase());
        if (n && !write_all(fd_, pbase(), n))
            failed_ = true;
        setp(space_.get(), space_.get() + space_size);
        return !failed_;
    }

    int fd_;
    bool failed_ = false;
    static constexpr std::size_t space_size = 64 * 1024;
    std::unique_ptr<char[]> space_;
};

Atomic_file::Atomic_file(const std::string &name) : name_(name), target_(game_output_path(name)) {
    fd_ = create_temporary(target_, temp_);
    if (fd_ < 0) {
        // Named after the path asked for, as every failed open is.
        const int err = errno;
        const std::string shown = resolve_path_key(name);
        errno = err;
        throw file_open_exception(shown);
    }
    // The new file keeps the old one's permissions (settings may be private).
    struct stat st;
    if (::stat(target_.c_str(), &st) == 0)
        (void)::fchmod(fd_, st.st_mode & 07777);
    buffer_.reset(new Buffer(fd_));
    stream_.reset(new std::ostream(buffer_.get()));
}

Atomic_file::~Atomic_file() {
    if (!committed_)
        discard();
}

std::ostream &Atomic_file::stream() {
    return *stream_;
}

const std::string &Atomic_file::temp_path() const {
    return temp_;
}

const std::string &Atomic_file::target_path() const {
    return target_;
}

void Atomic_file::discard() noexcept {
    const int err = errno;
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temp_.empty())
        std::remove(temp_.c_str());
    temp_.clear();
    errno = err;
}

void Atomic_file::commit() {
    if (committed_ || fd_ < 0)
        throw file_write_exception(name_);
    stream_->flush();
    bool ok = !stream_->bad() && !buffer_->failed();
    if (ok && (injected_failure(File_op::fsync) || ::fsync(fd_) != 0))
        ok = false;
    const int fd = fd_;
    fd_ = -1;
    // A failed close can lose written bytes just like a failed write.
    if (injected_failure(File_op::close)) {
        ::close(fd);
        ok = false;
    } else if (::close(fd) != 0) {
        ok = false;
    }
    if (ok &&
        (injected_failure(File_op::rename) || std::rename(temp_.c_str(), target_.c_str()) != 0))
        ok = false;
    if (!ok) {
        const int err = errno;
        discard();
        errno = err;
        throw file_write_exception(name_);
    }
    committed_ = true;
    sync_directory(directory_of(target_));
}

void replace_game_file(const std::string &name, const void *data, std::size_t len) {
    Atomic_file out(name);
    out.stream().write(static_cast<const char *>(data), static_cast<std::streamsize>(len));
    out.commit();
}

void replace_game_file(const std::string &name, const std::string &bytes) {
    replace_game_file(name, bytes.data(), bytes.size());
}

void fail_file_op(File_op op, int n) {
    armed_faults[static_cast<std::size_t>(op)] = n < 0 ? 0 : n;
}

void clear_file_faults() {
    armed_faults.fill(0);
    op_hook = nullptr;
}

void set_file_op_hook(void (*hook)(File_op)) {
    op_hook = hook;
}

bool injected_file_failure(File_op op) {
    return injected_failure(op);
}
