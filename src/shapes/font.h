// A bitmap font: the glyph of byte c is frame c of one run-length shape.
// Measures texts, paints them, and lays them out word-wrapped in boxes.
#pragma once

#include <memory>

class DataSource;
class Image_buffer8;
class Shape_file;
class Shape_frame;

class Font {
public:
    Font();
    Font(const char *fname, int index, int hlead = 0, int vlead = 0);
    ~Font();
    Font(const Font &) = delete;
    Font &operator=(const Font &) = delete;

    // Loads the glyph shape from entry `index` of the archive `fname`. An entry
    // that cannot be read leaves the font empty (no glyphs, leads 0).
    void load(const char *fname, int index, int hlead = 0, int vlead = 0);
    // Loads from the bytes of an archive entry (the same forms as `load`);
    // `data` is copied. Bad bytes leave the font empty.
    void load_from_bytes(const unsigned char *data, size_t len, int hlead = 0, int vlead = 0);
    bool is_empty() const { return font_shapes == nullptr; }

    // The glyph of byte c, or null when it has none.
    Shape_frame *get_glyph(unsigned char c) const;

    int paint_text(Image_buffer8 *win, const char *text, int xoff, int yoff);
    int paint_text(Image_buffer8 *win, const char *text, int textlen, int xoff, int yoff);
    int paint_text_fixedwidth(Image_buffer8 *win, const char *text, int xoff, int yoff, int width);
    int paint_text_fixedwidth(Image_buffer8 *win, const char *text, int textlen, int xoff, int yoff,
                              int width);
    // Paints the text with its middle at x; returns its width.
    int center_text(Image_buffer8 *win, int x, int y, const char *text);

    // Word-wrapped text in the box (x, y, w, h). Returns the height used when
    // all of the text fitted, else minus the number of bytes placed (with
    // `pbreak` the cut falls after the last word ending in '.', '?', '!' or
    // ',' when there is one).
    int paint_text_box(Image_buffer8 *win, const char *text, int x, int y, int w, int h,
                       int vert_lead = 0, bool pbreak = false);
    int paint_text_box_fixedwidth(Image_buffer8 *win, const char *text, int x, int y, int w, int h,
                                  int char_width, int vert_lead = 0, bool pbreak = false);

    int get_text_width(const char *text) const;
    int get_text_width(const char *text, int textlen) const;
    int get_text_height() const { return highest + lowest + 1; }
    int get_text_baseline() const { return highest; }
    int get_hor_lead() const { return hor_lead; }
    int get_ver_lead() const { return ver_lead; }

private:
    int paint_glyphs(Image_buffer8 *win, const char *text, int textlen, int xoff, int yoff,
                     bool fixed, int cell);
    void clean_up();
    void calc_highlow();
    int text_box(Image_buffer8 *win, const char *text, int x, int y, int w, int h, int vert_lead,
                 bool pbreak, int char_width);

    int hor_lead = 0;
    int ver_lead = 0;
    std::unique_ptr<Shape_file> font_shapes;
    std::unique_ptr<DataSource> font_buf_source;
    std::unique_ptr<unsigned char[]> font_buf;
    int highest = 0;
    int lowest = 0;
};
