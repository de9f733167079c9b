// Message-file reader over arbitrary text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "files/msgfile.h"

// Parses the input as message text and checks the table against the returned lowest number.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char *>(data), size));
    Text_msg_table table;
    int lowest = read_text_msg_file(in, table);
    if (lowest >= 0 && (static_cast<size_t>(lowest) >= table.size() || !table[lowest]))
        abort();
    // Indexes start at 0, so a table reaching max_text_msg_number has one entry more than that.
    if (table.size() > static_cast<size_t>(max_text_msg_number) + 1)
        abort();
    return 0;
}
