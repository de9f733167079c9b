// Item texts over arbitrary bytes: the first two bytes give the length of
// the text archive, the rest after it is the message file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "files/exceptions.h"
#include "shapes/items.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2)
        return 0;
    size_t flx_len = data[0] | (size_t(data[1]) << 8);
    const char *rest = reinterpret_cast<const char *>(data + 2);
    size -= 2;
    if (flx_len > size)
        flx_len = size;
    std::istringstream txt(std::string(rest, flx_len));
    std::istringstream msg(std::string(rest + flx_len, size - flx_len));
    try {
        setup_item_text(txt, msg);
    } catch (const quarn_exception &) {
        return 0;
    }
    for (int i = 0; i < num_item_names; i++)
        if (item_names[i])
            (void)std::string(item_names[i]).size(); // every entry ends inside its block
    free_item_text();
    return 0;
}
