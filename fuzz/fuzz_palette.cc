// Palette archives over arbitrary bytes. The first byte picks the form:
// even, the input is the archive file itself; odd, the rest is cut into
// entries of a well-formed Flex (so entry lengths and remaps get reached).
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "files/exceptions.h"
#include "files/flex.h"
#include "files/j4file.h"
#include "files/utils.h"
#include "video/palette.h"

namespace {

std::string dir;

void setup() {
    if (!dir.empty())
        return;
    char tmpl[] = "/tmp/fuzz_palette_XXXXXX";
    if (!mkdtemp(tmpl))
        std::abort();
    dir = tmpl;
    add_path_key("<STATIC>", dir.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    setup();
    if (size < 3)
        return 0;
    const int mode = data[0];
    const int index = data[1] % 8;
    const int remap = static_cast<int>(data[2] % 9) - 1;
    data += 3;
    size -= 3;
    const std::string path = dir + "/palettes.flx";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (mode % 2 == 0) {
            out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
        } else {
            // Entries: a 16-bit length, then that many bytes (cut at the end).
            const int count = 1 + (mode >> 1) % 8;
            Flex_writer writer(out, "fuzz", count);
            for (int n = 0; n < count; n++) {
                size_t len = 0;
                if (size >= 2) {
                    len = (data[0] | (data[1] << 8)) % 2048;
                    data += 2;
                    size -= 2;
                }
                if (len > size)
                    len = size;
                out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(len));
                data += len;
                size -= len;
                writer.end_object();
            }
            writer.close();
        }
    }
    J4FileManager::get_ptr()->reset();
    Game_palette pal;
    try {
        pal.load("<STATIC>/palettes.flx", index, "<STATIC>/palettes.flx", remap);
        unsigned char table[256];
        pal.build_blend_table(pal.get_red(1), 10, 20, 128, table);
    } catch (const quarn_exception &) {
    }
    J4FileManager::get_ptr()->reset();
    return 0;
}
