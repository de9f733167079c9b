// IFF files: "FORM", a big-endian form length, a form type, then chunks of
// a 4-character id, a big-endian length and the data; each chunk's data is
// one object.
#pragma once

#include <memory>

#include <cstdint>
#include <string>
#include <vector>

#include "files/j4file.h"

// Each entry's offset is that of the chunk's data.
class IFF : public Indexed_file {
public:
    // Throws file_open_exception when the file cannot be opened and
    // wrong_file_type_exception ("IFF") when it does not start with "FORM"
    // or a chunk runs past the end of the file.
    explicit IFF(const std::string &name);

    const char *type_name() const override { return "IFF"; }
};
