// IFF files: "FORM", a big-endian form length, a form type, then chunks of
// a 4-character id, a big-endian length and the data; each chunk's data is
// one object.
#pragma once

#include <memory>

#include <cstdint>
#include <string>
#include <vector>

#include "files/j4file.h"

class IFF : public J4file {
public:
    struct Entry {
        uint32_t offset; // of the chunk's data
        uint32_t length;
    };

    // Throws file_open_exception when the file cannot be opened and
    // wrong_file_type_exception ("IFF") when it does not start with "FORM"
    // or a chunk runs past the end of the file.
    explicit IFF(const std::string &name);

    uint32_t object_count() const override { return static_cast<uint32_t>(entries.size()); }
    std::unique_ptr<unsigned char[]> retrieve(uint32_t objnum, std::size_t &len) override;
    const char *type_name() const override { return "IFF"; }

    const Entry &get_entry(uint32_t n) const { return entries.at(n); }

private:
    std::vector<Entry> entries;
};
