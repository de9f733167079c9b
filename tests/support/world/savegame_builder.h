// Saved-game fixtures: snapshots of a work directory, and zip archives
// made entry by entry with the zip library, for archives that the engine's
// own writer would never make (hostile names, damaged records).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/archive_builder.h"

// The regular files of a directory by name.
using Dir_snapshot = std::map<std::string, Byte_vector>;
Dir_snapshot snapshot_dir(const std::string &dir);
// Every file of a directory tree below dir, as paths relative to it.
std::vector<std::string> list_tree(const std::string &dir);

struct Zip_entry {
    std::string name;
    Byte_vector data;
};
// A zip of the entries, deflated, after an 80-byte title; the comment is
// the zip's global comment (none when empty).
Byte_vector zip_bytes(const std::vector<Zip_entry> &entries, const std::string &title,
                      const std::string &comment = "");
// The content of a level-2 "GAMEDAT" entry: {12-byte name, u32 length,
// bytes} records, ended by 12 zero bytes unless unterminated.
Byte_vector level2_records(const std::vector<Zip_entry> &files, bool terminated = true);
