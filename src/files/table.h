// Table files: records of {u16 length, u32 offset} from offset 0, ended by
// a length of 0xFFFF. They can be identified and counted, not read.
#pragma once

#include <memory>

#include <cstdint>
#include <string>
#include <vector>

#include "files/j4file.h"

class Table : public J4file {
public:
    struct Entry {
        uint16_t length;
        uint32_t offset;
    };

    // Throws file_open_exception when the file cannot be opened and
    // wrong_file_type_exception ("Table") when the index does not read as a
    // table: a length or offset past the end of the file, or no end record.
    explicit Table(const std::string &name);

    uint32_t object_count() const override { return static_cast<uint32_t>(entries.size()); }
    // Always throws quarn_exception "Illegal call to Table::retrieve()".
    std::unique_ptr<unsigned char[]> retrieve(uint32_t objnum, std::size_t &len) override;
    const char *type_name() const override { return "TABLE"; }

    const Entry &get_entry(uint32_t n) const { return entries.at(n); }

private:
    std::vector<Entry> entries;
};
