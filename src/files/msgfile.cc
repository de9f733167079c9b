/*
 * Parses numbered message lines into a table indexed by message number. Lines with a missing colon
 * or a number out of range are reported and skipped; an overlong line or one without a number
 * stops the read with -1, and the entries stored before it stay in the table.
 */
#include "files/msgfile.h"

#include <cstdlib>
#include <iostream>
#include <istream>
#include <string>

#include "files/utils.h"

namespace {

constexpr std::size_t max_line = 1023;

} // namespace

int read_text_msg_file(std::istream &in, Text_msg_table &strings) {
    strings.clear();
    strings.reserve(2000);
    using traits = std::char_traits<char>;
    if (traits::eq_int_type(in.peek(), traits::eof()))
        return -1;
    unsigned long line = 0;
    long lowest = -1;
    std::string buf;
    do {
        buf.clear();
        traits::int_type c = traits::eof();
        while (buf.size() < max_line) {
            c = in.get();
            if (traits::eq_int_type(c, traits::eof()) || c == '\n')
                break;
            buf += traits::to_char_type(c);
        }
        // A full buffer may be a line of exactly 1023 characters, so one more character is read to
        // see whether the line ends there.
        if (buf.size() == max_line)
            c = in.get();
        ++line;
        if (!traits::eq_int_type(c, traits::eof()) && c != '\n') {
            std::cerr << "Line #" << line << " is too long" << std::endl;
            return -1;
        }
        if (buf.empty())
            continue;
        const char *start = buf.c_str();
        char *end = nullptr;
        // Base 0 reads "0x10:" as 16 and "010:" as 8. A number too big for long becomes LONG_MAX
        // or LONG_MIN, and the range test drops it.
        long n = std::strtol(start, &end, 0);
        if (end == start) {
            if (buf[0] == '#')
                continue;
            std::cerr << "Line " << line << " doesn't start with a number" << std::endl;
            return -1;
        }
        if (*end != ':') {
            std::cerr << "Missing ':' in line " << line << ".  Ignoring line" << std::endl;
            continue;
        }
        if (n < 0 || n > max_text_msg_number) {
            std::cerr << "Message number " << buf.substr(0, static_cast<std::size_t>(end - start))
                      << " in line " << line << " is out of range.  Ignoring line" << std::endl;
            continue;
        }
        std::size_t index = static_cast<std::size_t>(n);
        if (strings.size() < index + 1)
            strings.resize(index + 1);
        // A later line with the same number replaces the earlier text, which is freed.
        strings[index].reset(newstrdup(end + 1));
        if (lowest < 0 || n < lowest)
            lowest = n;
    } while (!traits::eq_int_type(in.peek(), traits::eof()));
    return static_cast<int>(lowest);
}
