// Script files as text. The assembler turns text into exactly the records
// the engine reads; the disassembler turns records back into text that
// assembles to the same bytes.
//
// The text, one statement a line, ';' starting a comment:
//
//   function 0x0401 [extended] [raw]   a record: short or 32-bit form; a raw
//                                      one's body is only its bytes lines
//     args 2                           argument count A (default 0)
//     locals 1                         further locals L (default 0)
//     extern 0x0402                    the next extern index names 0x0402
//     data greeting "Hello\n"          a NUL-terminated text, named
//     databytes 0x41 0x42              data bytes as they stand
//   top:                               a label for jumps
//     pushs greeting                   data operands: a name or an offset
//     callis 0x0023, 1                 intrinsic number, argument count
//     loop 0, 1, 2, 3, done            counter, count, variable, array locals
//     jne top                          jumps: a label or a raw offset
//     push true                        two-word mnemonics take a space
//     func 0x01, 0x02, 0x03, 0x04      opaque operand bytes
//     bytes 0x03 0xff                  code bytes as they stand
//   filebytes 0x01 0x02                bytes after the records (ends the
//                                      function before it)
//
// Numbers are decimal or 0x-hexadecimal, optionally negative; texts take
// \n, \t, \\, \" and \xHH.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// Thrown for text that does not assemble; the message names the line.
class Usecode_asm_error : public std::runtime_error {
public:
    Usecode_asm_error(int line, const std::string &what)
        : std::runtime_error("line " + std::to_string(line) + ": " + what), line_(line) {}
    int line() const { return line_; }

private:
    int line_;
};

std::vector<unsigned char> usecode_assemble(const std::string &text);

std::string usecode_disassemble(const unsigned char *data, size_t size);
inline std::string usecode_disassemble(const std::vector<unsigned char> &bytes) {
    return usecode_disassemble(bytes.data(), bytes.size());
}
// One function's text from its body alone.
std::string usecode_disassemble_function(int id, bool extended, const unsigned char *body,
                                         uint32_t len);
