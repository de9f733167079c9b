// Builds font entries for tests: one run-length shape whose frame c is the
// glyph of byte c, encoded by the engine's own encoder.
#pragma once

#include <map>
#include <vector>

class Font_builder {
public:
    using Bytes = std::vector<unsigned char>;

    // A solid w x h glyph of one colour whose origin is at its left column,
    // `above` rows below its top. Colour 255 makes a glyph that paints
    // nothing but still has its width (a blank).
    Font_builder &glyph(unsigned char c, int w, int h, int above, unsigned char color);
    // Gives every byte from `first` to `last` the same kind of glyph.
    Font_builder &glyphs(unsigned char first, unsigned char last, int w, int h, int above,
                         unsigned char color);

    // The shape entry: frames 0 .. highest glyph; bytes below the highest
    // glyph that were given none get a 1-pixel blank. With `font_header` the
    // entry starts with "font" and four further bytes.
    Bytes entry(bool font_header = false) const;

private:
    struct Glyph {
        int w, h, above;
        unsigned char color;
    };
    std::map<int, Glyph> glyph_map;
};
