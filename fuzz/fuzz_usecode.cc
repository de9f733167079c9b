// Script file reader over arbitrary bytes: the first byte splits the rest
// into a base file and a patch file read over it. Whatever the bytes, the
// disassembler's text assembles back to them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/exceptions.h"
#include "support/usecode/ucasm.h"
#include "usecode/opcodes.h"
#include "usecode/uctable.h"

namespace {

void check(const Usecode_function &f) {
    const Usecode_function::Layout &l = f.get_layout();
    if (l.data + l.data_size + 6 > l.externs || l.externs + 2 * l.num_externs != l.code ||
        l.code > f.get_length())
        abort();
    for (uint32_t i = 0; i < l.num_externs; ++i)
        if (f.get_extern(i) < 0 || f.get_extern(i) > 0xffff)
            abort();
    // Walking the code by the opcode table stays inside the body.
    const unsigned char *code = f.get_body() + l.code;
    const uint32_t n = f.get_length() - l.code;
    for (uint32_t p = 0; p < n;) {
        const int len = get_opcode_length(code[p]);
        p += len > 0 ? static_cast<uint32_t>(len) : 1u;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    const size_t split = 1 + (size - 1) * data[0] / 256;
    Usecode_function_table table;
    for (bool patch : {false, true}) {
        const unsigned char *from = data + (patch ? split : 1);
        const size_t n = patch ? size - split : split - 1;
        try {
            table.read(from, n, patch, "usecode");
        } catch (const file_read_exception &) {
        }
    }
    table.for_each([](const Usecode_function &f) {
        if (f.get_id() < 0 || f.get_id() >= Usecode_function_table::c_num_functions)
            abort();
        check(f);
        if (const Usecode_function *r = f.get_replaced()) {
            check(*r);
            if (r->get_replaced())
                abort();
        }
    });
    const std::vector<unsigned char> bytes(data + 1, data + size);
    if (usecode_assemble(usecode_disassemble(bytes)) != bytes)
        abort();
    return 0;
}
