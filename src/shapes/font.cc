/*
 * Turns archive bytes into a glyph shape, then measures and paints text with it. Loading keeps a
 * private copy of the bytes, reads the shape through a source over that copy, and derives the
 * extents that set baseline and line height. Proportional painting and measuring both find glyphs
 * through get_glyph, so they agree on widths. Both box functions end in text_box, which splits the
 * text into lines before it paints any of them.
 */
#include "shapes/font.h"

#include <cstring>
#include <string>
#include <vector>

#include "files/databuf.h"
#include "files/exceptions.h"
#include "files/j4file.h"
#include "shapes/shapes.h"
#include "video/ibuf8.h"

Font::Font() = default;

Font::Font(const char *fname, int index, int hlead, int vlead) {
    load(fname, index, hlead, vlead);
}

Font::~Font() = default;

// Releases in order of use: the shape file, then the source it was built on, then the bytes that
// source points into. Extents of 0 make get_text_height answer 1 for an empty font.
void Font::clean_up() {
    font_shapes.reset();
    font_buf_source.reset();
    font_buf.reset();
    hor_lead = ver_lead = 0;
    highest = lowest = 0;
}

void Font::load(const char *fname, int index, int hlead, int vlead) {
    clean_up();
    if (!fname)
        return;
    try {
        J4object font_obj(fname, index);
        std::size_t len = 0;
        std::unique_ptr<unsigned char[]> bytes(font_obj.retrieve(len));
        if (!bytes || !len)
            throw quarn_exception("Unable to retrieve data");
        // The retrieved bytes are freed when this block ends, so the font must work from its own
        // copy.
        load_from_bytes(bytes.get(), len, hlead, vlead);
    } catch (const quarn_exception &) {
        clean_up();
    }
}

void Font::load_from_bytes(const unsigned char *data, size_t len, int hlead, int vlead) {
    clean_up();
    if (!data || !len)
        return;
    try {
        font_buf.reset(new unsigned char[len]);
        std::memcpy(font_buf.get(), data, len);
        size_t start = 0;
        if (len >= 4 && std::memcmp(data, "font", 4) == 0) {
            // Bytes 4-7 of such an entry carry nothing we use.
            if (len <= 8)
                throw quarn_exception("Unable to retrieve data");
            start = 8;
        }
        // The source covers font_buf, not the caller's data, which may be gone later. With the
        // prefix skipped, an entry of 100 bytes leaves 92 for the shape.
        font_buf_source.reset(new BufferDataSource(font_buf.get() + start, len - start));
        font_shapes.reset(new Shape_file(font_buf_source.get()));
        hor_lead = hlead;
        ver_lead = vlead;
        calc_highlow();
    } catch (const quarn_exception &) {
        clean_up();
    }
}

// Both extents start from 0, so neither ends up negative. A maximum of 7 above and 2 below gives a
// text height of 7 + 2 + 1 = 10.
void Font::calc_highlow() {
    highest = lowest = 0;
    if (!font_shapes)
        return;
    for (int i = 0; i < font_shapes->get_frames_size(); i++) {
        Shape_frame *f = font_shapes->get_frame(i);
        if (!f)
            continue;
        if (f->get_yabove() > highest)
            highest = f->get_yabove();
        if (f->get_ybelow() > lowest)
            lowest = f->get_ybelow();
    }
}

// A frame that exists but is empty counts as no glyph, so callers pass over it without moving the
// pen.
Shape_frame *Font::get_glyph(unsigned char c) const {
    if (!font_shapes)
        return nullptr;
    Shape_frame *f = font_shapes->get_frame(c);
    return (f && !f->is_empty()) ? f : nullptr;
}

int Font::get_text_width(const char *text) const {
    return text ? get_text_width(text, static_cast<int>(std::strlen(text))) : 0;
}

// The lead is added after the last glyph too: two glyphs 6 wide with a lead of -1 measure 10, not
// 11.
int Font::get_text_width(const char *text, int textlen) const {
    if (!font_shapes || !text)
        return 0;
    int width = 0;
    for (int i = 0; i < textlen; i++) {
        Shape_frame *f = get_glyph(static_cast<unsigned char>(text[i]));
        if (f)
            width += f->get_width() + hor_lead;
    }
    return width;
}

int Font::paint_text(Image_buffer8 *win, const char *text, int xoff, int yoff) {
    return text ? paint_text(win, text, static_cast<int>(std::strlen(text)), xoff, yoff) : 0;
}

// One glyph after another; with fixed set each glyph is centred in a cell
// of that width, otherwise glyphs advance by their own width and the lead.
int Font::paint_glyphs(Image_buffer8 *win, const char *text, int textlen, int xoff, int yoff,
                       bool fixed, int cell) {
    if (!font_shapes || !text)
        return 0;
    int x = xoff;
    // yoff comes in as the top of the line; adding highest moves it down to the baseline.
    yoff += highest;
    for (int i = 0; i < textlen; i++) {
        Shape_frame *f = get_glyph(static_cast<unsigned char>(text[i]));
        if (!f)
            continue;
        const int w = f->get_width();
        // Without a window the pen still advances, so the call only measures. In a cell of 8, a
        // glyph 5 wide starts (8 - 5) / 2 = 1 pixel in.
        if (win && f->is_rle())
            f->paint_rle(win, fixed ? x + (cell - w) / 2 : x, yoff);
        x += fixed ? cell : w + hor_lead;
    }
    return x - xoff;
}

int Font::paint_text(Image_buffer8 *win, const char *text, int textlen, int xoff, int yoff) {
    return paint_glyphs(win, text, textlen, xoff, yoff, false, 0);
}

int Font::paint_text_fixedwidth(Image_buffer8 *win, const char *text, int xoff, int yoff,
                                int width) {
    return text ? paint_text_fixedwidth(win, text, static_cast<int>(std::strlen(text)), xoff, yoff,
                                        width)
                : 0;
}

int Font::paint_text_fixedwidth(Image_buffer8 *win, const char *text, int textlen, int xoff,
                                int yoff, int width) {
    return paint_glyphs(win, text, textlen, xoff, yoff, true, width);
}

int Font::center_text(Image_buffer8 *win, int x, int y, const char *text) {
    return paint_text(win, text, x - get_text_width(text) / 2, y);
}

int Font::paint_text_box(Image_buffer8 *win, const char *text, int x, int y, int w, int h,
                         int vert_lead, bool pbreak) {
    return text_box(win, text, x, y, w, h, vert_lead, pbreak, 0);
}

int Font::paint_text_box_fixedwidth(Image_buffer8 *win, const char *text, int x, int y, int w,
                                    int h, int char_width, int vert_lead, bool pbreak) {
    // A cell of no width would make every byte free; give it one pixel.
    return text_box(win, text, x, y, w, h, vert_lead, pbreak, char_width > 0 ? char_width : 1);
}

// Lays the text out in lines of at most w pixels and paints as many as fit
// in h. char_width 0 measures by glyph; above 0 every byte is a cell wide.
int Font::text_box(Image_buffer8 *win, const char *text, int x, int y, int w, int h, int vert_lead,
                   bool pbreak, int char_width) {
    if (!text)
        return 0;
    const bool fixed = char_width > 0;
    auto width_of = [&](const char *s, int len) {
        return fixed ? len * char_width : get_text_width(s, len);
    };
    int line_height = get_text_height() + ver_lead + vert_lead;
    if (line_height < 1)
        line_height = 1; // negative leads must not divide by zero
    // Only whole lines count: h 25 with a line height of 10 gives 2.
    const int max_lines = h > 0 ? h / line_height : 0;
    const int space_width = width_of(" ", 1);

    // Lines are added as the walk reaches them, so a tall box costs nothing.
    std::vector<std::string> lines(max_lines > 0 ? 1 : 0);
    int cur_line = 0;
    int cur_x = x;
    // These three record where the last word ending in punctuation stopped: in the text, on which
    // line, and at what length of that line.
    const char *last_punct_end = nullptr;
    int last_punct_line = -1;
    std::size_t last_punct_len = 0;
    const char *p = text;
    bool stopped = max_lines == 0; // nothing fits in a box below one line

    // Moves the pen to the start of the next line; false when the box has
    // no more lines.
    auto new_line = [&]() -> bool {
        cur_line++;
        cur_x = x;
        if (cur_line >= max_lines)
            return false;
        lines.emplace_back();
        return true;
    };

    auto place_word = [&]() -> bool {
        const char *wrd = p;
        while (*p && *p != ' ' && *p != '\t' && *p != '\n')
            p++;
        if (p == wrd)
            return true;
        int width = width_of(wrd, static_cast<int>(p - wrd));
        // The lead after the last glyph need not fit: with x 0, w 50, cur_x 40, width 12 and
        // hor_lead 2, the right side is 50 and the word stays. A word wider than the box is never
        // split; it moves down a line and the clip cuts it.
        if (x + w < cur_x + width - hor_lead) {
            if (!new_line()) {
                p = wrd; // the word stays unplaced
                return false;
            }
        }
        lines[cur_line].append(wrd, static_cast<std::size_t>(p - wrd));
        cur_x += width;
        char last = p[-1];
        if (last == '?' || last == '.' || last == '!' || last == ',') {
            last_punct_end = p;
            last_punct_line = cur_line;
            last_punct_len = lines[cur_line].size();
        }
        return true;
    };

    while (!stopped && *p) {
        switch (*p) {
            case ' ':
            case '\t': {
                // A run of whitespace, newlines included, becomes blanks.
                const char *run = p;
                while (*p == ' ' || *p == '\t' || *p == '\n')
                    p++;
                // In a fixed box with cells of 8, three whitespace bytes measure 24 and become 24
                // / 8 = 3 blanks.
                int ww = width_of(run, static_cast<int>(p - run));
                if (ww <= 0)
                    ww = space_width;
                // A blank without width still separates the words.
                int nsp = space_width > 0 ? ww / space_width : 1;
                lines[cur_line].append(static_cast<std::size_t>(nsp), ' ');
                cur_x += nsp * space_width;
                stopped = !place_word();
                break;
            }
            case '\n':
                // The newline is consumed before a line is opened for it, so a text whose final
                // newline ends the last line that fits still counts as fully placed.
                p++;
                stopped = !new_line();
                break;
            case '\r':
                if (!fixed) {
                    p++;
                    break;
                }
                // In fixed-width boxes a carriage return is part of a word.
                stopped = !place_word();
                break;
            default:
                stopped = !place_word();
                break;
        }
    }

    const char *resume = p;
    // A failed new_line leaves cur_line equal to max_lines, one past the last line. With no lines
    // at all this becomes -1 and nothing is painted.
    int last_drawn = cur_line < max_lines ? cur_line : max_lines - 1;
    // Cutting at punctuation matters only when text is left over. If "Hi. Go" fits and "on" does
    // not, resume moves past the blank to offset 4, the line shrinks to the 3 bytes of "Hi.", and
    // the result is -4.
    bool use_break = *p && pbreak && last_punct_end;
    if (use_break) {
        resume = last_punct_end;
        while (*resume == ' ' || *resume == '\t' || *resume == '\n')
            resume++;
        last_drawn = last_punct_line;
        lines[last_punct_line].resize(last_punct_len);
    }

    if (win) {
        // Paint inside the box (never outside the buffer), then give the
        // caller's clip rectangle back.
        int cx, cy, cw, ch;
        win->get_clip(cx, cy, cw, ch);
        win->set_clip(x, y, w, h);
        for (int i = 0; i <= last_drawn; i++) {
            const std::string &line = lines[i];
            if (fixed)
                paint_text_fixedwidth(win, line.data(), static_cast<int>(line.size()), x,
                                      y + i * line_height, char_width);
            else
                paint_text(win, line.data(), static_cast<int>(line.size()), x, y + i * line_height);
        }
        win->set_clip(cx, cy, cw, ch);
    }

    // With text left over, the caller can continue at text minus the result. A box too low for one
    // line gives 0, while an empty text in a large enough box still counts as one line high.
    if (*p)
        return static_cast<int>(text - resume);
    return (last_drawn + 1) * line_height;
}
