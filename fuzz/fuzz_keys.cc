// Key-binding text: every line parsed, whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "input/keys.h"

// Parses the same bytes twice into one Keybinder, as a buffer and as a single line, then requires
// every binding to have an action with a nonempty name.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static std::ostringstream sink;
    std::streambuf *was = std::cerr.rdbuf(sink.rdbuf());
    Keybinder kb;
    kb.parse_buffer(reinterpret_cast<const char *>(data), size);
    kb.parse_line(std::string(reinterpret_cast<const char *>(data), size));
    std::cerr.rdbuf(was);
    // The static sink would otherwise grow from input to input.
    sink.str("");
    for (const auto &b : kb.get_bindings())
        if (!b.second.action || !b.second.action->name[0])
            abort();
    return 0;
}
