// Any file that opens, seen as one object: the whole file.
#pragma once

#include <memory>

#include <string>

#include "files/j4file.h"

class Flat : public virtual J4file {
public:
    // Throws file_open_exception when the file cannot be opened.
    explicit Flat(const std::string &name);

    uint32_t object_count() const override { return 1; }
    // The whole file, whatever the number.
    std::unique_ptr<unsigned char[]> retrieve(uint32_t objnum, std::size_t &len) override;
    const char *type_name() const override { return "FLAT"; }
};
