// Item texts: the names of all items from the game's "text.flx", followed
// by the engine's numbered messages from its message file.
#pragma once

#include <iosfwd>
#include <memory>
#include <vector>

// Entry i names shape i; entries after the item names are messages by
// number. An entry may be null.
extern char **item_names;
// Entries of item_names (names and messages together).
extern int num_item_names;

// Builds item_names from a text.flx stream (binary) and a message-file
// stream; a message stream that is not in a good state yields no messages.
// A table built before is replaced once the new one is complete. Throws
// file_read_exception when text.flx is shorter than its header or entry
// table say; the previous table then stays.
void setup_item_text(std::istream &txtfile, std::istream &msgfile);

// Replaces the table by these texts (null entries allowed).
void set_item_text(std::vector<std::unique_ptr<char[]>> texts);

// Frees the table (num_item_names becomes 0).
void free_item_text();
