// Closes a C file when it goes out of scope, so every exit path of a
// reader closes what it opened.
#pragma once

#include <cstdint>
#include <cstdio>

class File_handle {
public:
    explicit File_handle(std::FILE *f) : f_(f) {}
    ~File_handle() {
        if (f_)
            std::fclose(f_);
    }
    File_handle(const File_handle &) = delete;
    File_handle &operator=(const File_handle &) = delete;

    std::FILE *get() const { return f_; }
    // Length of the file; the position goes back to where it was.
    uint64_t size() const {
        long pos = std::ftell(f_);
        std::fseek(f_, 0, SEEK_END);
        long len = std::ftell(f_);
        std::fseek(f_, pos, SEEK_SET);
        return len < 0 ? 0 : static_cast<uint64_t>(len);
    }

private:
    std::FILE *f_;
};
