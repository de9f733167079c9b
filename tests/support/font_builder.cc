/*
 * Keeps glyph descriptions in a map ordered by byte and encodes nothing until entry() turns them
 * into a shape with one frame per byte. Setting a byte again replaces its glyph.
 */
#include "font_builder.h"

#include "shape_builder.h"

Font_builder &Font_builder::glyph(unsigned char c, int w, int h, int above, unsigned char color) {
    glyph_map[c] = Glyph{w, h, above, color};
    return *this;
}

Font_builder &Font_builder::glyphs(unsigned char first, unsigned char last, int w, int h, int above,
                                   unsigned char color) {
    // The counter is an int because an unsigned char could never pass a `last` of 255.
    for (int c = first; c <= last; c++)
        glyph(static_cast<unsigned char>(c), w, h, above, color);
    return *this;
}

Font_builder::Bytes Font_builder::entry(bool font_header) const {
    // A lone glyph for 'a' (97) gives 98 frames; no glyphs give none.
    const int count = glyph_map.empty() ? 0 : glyph_map.rbegin()->first + 1;
    Shape_builder shape;
    for (int c = 0; c < count; c++) {
        auto it = glyph_map.find(c);
        Glyph g = it != glyph_map.end() ? it->second : Glyph{1, 1, 0, 255};
        shape.rle_frame(Shape_builder::Block::solid(g.w, g.h, g.color, 0, g.above));
    }
    Bytes out = shape.entry();
    if (font_header) {
        const Bytes head = {'f', 'o', 'n', 't', 0, 0, 0, 0};
        out.insert(out.begin(), head.begin(), head.end());
    }
    return out;
}
