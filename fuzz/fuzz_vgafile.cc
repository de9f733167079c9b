// Shape archive reader: the input is split into a main file and a patch
// (the first two bytes give the main file's length); both are opened as a
// shape archive and every frame of the first shapes is fetched and painted.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "files/exceptions.h"
#include "shapes/vgafile.h"
#include "video/ibuf8.h"

namespace {

std::string temp_name(const char *what) {
    return "/tmp/quarn_fuzz_vga_" + std::to_string(getpid()) + "_" + what;
}

void write(const std::string &name, const uint8_t *data, size_t size) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2 || size > (1u << 20))
        return 0;
    size_t main_len = data[0] | (data[1] << 8);
    data += 2;
    size -= 2;
    if (main_len > size)
        main_len = size;
    const std::string main_name = temp_name("main"), patch_name = temp_name("patch");
    write(main_name, data, main_len);
    const bool patched = main_len < size;
    if (patched)
        write(patch_name, data + main_len, size - main_len);
    else
        std::remove(patch_name.c_str());
    Image_buffer8 buf(40, 40, true);
    buf.fill_all(0);
    try {
        Vga_file vga(main_name.c_str(), -1, patched ? patch_name.c_str() : nullptr);
        const int shapes = vga.get_num_shapes() < 12 ? vga.get_num_shapes() : 12;
        for (int s = 0; s < shapes; ++s) {
            vga.get_num_frames(s);
            for (int f = 0; f < 64; f += (f < 4 || (f >= 32 && f < 36)) ? 1 : 7) {
                Shape_frame *frame = vga.get_shape(s, f);
                if (frame)
                    frame->paint(&buf, 20, 20);
            }
        }
        vga.new_shape(shapes + 1);
    } catch (const quarn_exception &) {
    }
    return 0;
}
