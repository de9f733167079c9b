// Fonts loaded through an archive: the input is the fonts file, opened by
// the file manager (Flex, IFF, table or a plain file) and read by the font
// set of the game; every font is then measured and painted.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "files/j4file.h"
#include "files/utils.h"
#include "scratch.h"
#include "shapes/font.h"
#include "shapes/fontvga.h"
#include "video/ibuf8.h"

namespace {

const std::string &fonts_dir() {
    static const std::string dir = [] {
        std::string d = fuzz_scratch_dir("fonts");
        add_path_key("<STATIC>", d);
        return d;
    }();
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string name = fonts_dir() + "/fonts.vga";
    {
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    }
    // The file changes at every input: the manager must not keep the last.
    J4FileManager::get_ptr()->reset();
    static Fonts_vga_file fonts;
    fonts.init();
    static const char text[] = "Aa zz\tq.\n  mixed, text!\x01\xfe\xff";
    Image_buffer8 buf(48, 32, true);
    buf.fill_all(0);
    for (int i = 0; i < Fonts_vga_file::num_fonts; i++) {
        Font *font = fonts.get_font(i);
        font->get_text_width(text);
        font->get_text_height();
        font->paint_text(&buf, text, -4, 12);
        font->paint_text_box(&buf, text, 1, 1, 40, 30, 0, true);
    }
    // One font by entry number, as a gump's own font is loaded.
    Font one;
    one.load(name.c_str(), static_cast<int>(size % 13), 1, -1);
    one.paint_text_fixedwidth(&buf, text, 0, 20, 5);
    return 0;
}
