// Message text files: lines "N:text" numbered by strtol (base 0), '#'
// comments, at most 1023 characters a line.
#pragma once

#include <iosfwd>
#include <memory>
#include <vector>

// Entries indexed by message number; numbers no line set hold null.
using Text_msg_table = std::vector<std::unique_ptr<char[]>>;

// Numbers above this are refused: a message table is never sized from a
// number beyond it.
constexpr long max_text_msg_number = 65535;

// Fills the table from the stream (what it held before is freed) and
// returns the lowest message number read, or -1 when none was read or a
// line was too long or did not start with a number.
int read_text_msg_file(std::istream &in, Text_msg_table &strings);
