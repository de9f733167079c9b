// How the fuzz targets damage a good file in place: the input from its
// fifth byte on is laid over the file at the offset its bytes 1-3 give
// (modulo one past the file's end), growing the file where it runs past.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// The file with the input laid over it; `at` is the offset used. The input
// is at least 4 bytes long.
inline std::vector<unsigned char> fuzz_overlay(std::vector<unsigned char> file, const uint8_t *data,
                                               size_t size, size_t &at) {
    at = (data[1] | (data[2] << 8) | (data[3] << 16)) % (file.size() + 1);
    if (at + size - 4 > file.size())
        file.resize(at + size - 4);
    std::copy(data + 4, data + size, file.begin() + static_cast<std::ptrdiff_t>(at));
    return file;
}
