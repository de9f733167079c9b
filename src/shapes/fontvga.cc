/*
 * Loads each numbered font from the entry of the same number, with its own horizontal lead.
 */
#include "shapes/fontvga.h"

#include "files/utils.h"

namespace {

const int font_hlead[Fonts_vga_file::num_fonts] = {-2, -1, 0, -1, 0, 0, -1, -2, -1, -1, 0};

} // namespace

int Fonts_vga_file::hor_lead(int fontnum) {
    return (fontnum >= 0 && fontnum < num_fonts) ? font_hlead[fontnum] : 0;
}

void Fonts_vga_file::init() {
    load_fonts(patch_or_static("fonts.vga").c_str());
}

// A failed entry leaves only its own font empty.
void Fonts_vga_file::load_fonts(const char *fname) {
    for (int i = 0; i < num_fonts; i++)
        fonts[i].load(fname, i, font_hlead[i], 0);
}
