// Random function bodies through the script machine: the first bytes choose
// the game part, the counts and the data segment, the rest is code. Two
// functions call each other through the externs. Nothing may crash, hang or
// leave the machine running.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/game.h"
#include "usecode/ucinternal.h"

namespace {

void put16(std::string &s, uint32_t v) {
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>((v >> 8) & 0xff);
}

// A record whose body lays out the data, the counts, two externs and code.
std::string record(int id, const uint8_t *data, size_t dlen, int args, int locals,
                   const uint8_t *code, size_t clen) {
    std::string body;
    put16(body, static_cast<uint32_t>(dlen));
    body.append(reinterpret_cast<const char *>(data), dlen);
    put16(body, static_cast<uint32_t>(args));
    put16(body, static_cast<uint32_t>(locals));
    put16(body, 2);
    put16(body, 0x100);
    put16(body, 0x101);
    body.append(reinterpret_cast<const char *>(code), clen);
    std::string r;
    put16(r, static_cast<uint32_t>(id));
    put16(r, static_cast<uint32_t>(body.size()));
    return r + body;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 5 || size > 60000)
        return 0;
    static const bool quiet = [] {
        std::cerr.setstate(std::ios::failbit);
        return true;
    }();
    (void)quiet;
    Quarn_Game = (data[0] & 1) ? SECOND_GAME_PART : FIRST_GAME_PART;
    const int args = data[1] & 7, locals = data[2] & 15;
    const size_t dlen = std::min<size_t>(data[3], size - 5);
    const uint8_t *d = data + 5;
    const uint8_t *code = d + dlen;
    const size_t clen = size - 5 - dlen;
    // The second function runs the code from a later start.
    const size_t split = clen ? data[4] % (clen + 1) : 0;
    const std::string file = record(0x100, d, dlen, args, locals, code, clen) +
                             record(0x101, d, dlen, 1, 2, code + split, clen - split);
    Usecode_internal m{Usecode_internal::No_files{}};
    std::istringstream in(file);
    m.read_usecode(in, false);
    m.set_opcode_budget(5000);
    m.call_usecode(0x100, nullptr, 1);
    if (m.in_usecode())
        abort();
    return 0;
}
