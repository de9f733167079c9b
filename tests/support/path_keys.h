// The path-key table as a test found it, put back when the object goes:
// keys a test points at its own or the demo's directories do not lead a
// later test's files astray.
#pragma once

#include <map>
#include <string>

#include "files/utils.h"

class Kept_path_keys {
public:
    Kept_path_keys() : keys(path_key_table()) {}
    ~Kept_path_keys() { set_path_key_table(keys); }
    Kept_path_keys(const Kept_path_keys &) = delete;
    Kept_path_keys &operator=(const Kept_path_keys &) = delete;

private:
    std::map<std::string, std::string> keys;
};
