// The eleven numbered fonts of the game's fonts file.
#pragma once

#include "shapes/font.h"
#include "shapes/vgafile.h"

class Fonts_vga_file : public Vga_file {
public:
    enum {
        num_fonts = 11
    };

    Fonts_vga_file() = default;
    ~Fonts_vga_file() override = default;

    // Loads font i from entry i of "<PATCH>/fonts.vga" when that exists, else
    // of "<STATIC>/fonts.vga".
    void init();
    // Loads the eleven fonts from entries 0-10 of the named archive.
    void load_fonts(const char *fname);

    // Font 0-10, or null for another number.
    Font *get_font(int fontnum) {
        return (fontnum >= 0 && fontnum < num_fonts) ? &fonts[fontnum] : nullptr;
    }
    // Pixels added after every glyph of font n.
    static int hor_lead(int fontnum);

private:
    Font fonts[num_fonts];
};
