/*
 * Checks font loading, text measuring, painting, box layout and the font manager against small
 * fonts built by the tests themselves. basic_glyphs() describes the glyphs, make_font() encodes
 * and loads them, and the tests compare what the font returns with sums worked out by hand.
 * Painting goes to a Canvas, whose column and row probes look for ink, so a test sees where glyphs
 * landed without comparing whole images. Most expected numbers follow from the sizes in
 * basic_glyphs(), so changing a glyph there means working them out again.
 */
#include "shapes/font.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "shapes/fontmanager.h"
#include "support/archive_builder.h"
#include "support/font_builder.h"
#include "video/ibuf8.h"

namespace {

// The two colours must differ: the Canvas probes tell glyphs from background by colour alone.
const unsigned char kBg = 0;
const unsigned char kInk = 7;

// Lower-case letters 4 wide, '.', ',', '!', '?' 2 wide, a 3-pixel blank,
// 'W' 9 wide, 'g' with a descender, and glyph 0xE9; bytes above 0xE9 have
// none. Every glyph is 5 rows above its origin.
Font_builder basic_glyphs() {
    Font_builder b;
    b.glyphs('a', 'z', 4, 5, 4, kInk);
    // Comes after the a-z range because it replaces the 'g' made there. Its sixth row hangs below
    // the baseline and makes the text height 6 instead of 5.
    b.glyph('g', 4, 6, 4, kInk);
    for (unsigned char c : {'.', ',', '!', '?'})
        b.glyph(c, 2, 5, 4, kInk);
    // Colour 255 is the transparent one, so a blank moves the pen by 3 pixels and leaves no ink
    // for the probes to find.
    b.glyph(' ', 3, 5, 4, 255);
    b.glyph('W', 9, 5, 4, kInk);
    b.glyph(0xE9, 5, 5, 4, kInk);
    return b;
}

// The entry bytes die when this returns, so the tests rely on the font needing nothing from them
// after load_from_bytes().
std::unique_ptr<Font> make_font(const Font_builder &b, int hlead = 0, int vlead = 0,
                                bool header = false) {
    auto f = std::make_unique<Font>();
    Font_builder::Bytes e = b.entry(header);
    f->load_from_bytes(e.data(), e.size(), hlead, vlead);
    return f;
}

struct Canvas {
    explicit Canvas(int w = 128, int h = 32) : buf(w, h, true) { buf.fill_all(kBg); }
    // Both end columns are included. Each comparison adds 1 or 0, so the result is a number of
    // pixels, and a single column can be probed with x0 equal to x1.
    int inked_in_columns(int x0, int x1) const {
        int n = 0;
        for (int y = 0; y < buf.get_height(); y++)
            for (int x = x0; x <= x1; x++)
                n += buf.get_pixel8(x, y) == kInk;
        return n;
    }
    int inked() const { return inked_in_columns(0, buf.get_width() - 1); }
    // Leftmost inked column, -1 when none.
    int first_column() const {
        for (int x = 0; x < buf.get_width(); x++)
            if (inked_in_columns(x, x))
                return x;
        return -1;
    }
    // Scans from the right, so the first hit is the rightmost inked column; -1 when there is none.
    int last_column() const {
        for (int x = buf.get_width() - 1; x >= 0; x--)
            if (inked_in_columns(x, x))
                return x;
        return -1;
    }
    bool row_inked(int y) const {
        for (int x = 0; x < buf.get_width(); x++)
            if (buf.get_pixel8(x, y) == kInk)
                return true;
        return false;
    }
    Image_buffer8 buf;
};

// The lead is added once per glyph, the last one included: "ab cd" is 4 * 4 + 3 = 19, and 19 - 5 =
// 14 with a lead of -1. A byte without a glyph adds neither width nor lead, which is why the last
// case gives 8 and 6.
TEST(FontTest, TextWidths) {
    auto font = make_font(basic_glyphs());
    auto leaned = make_font(basic_glyphs(), -1);
    struct Case {
        const char *text;
        int width;
        int leaned_width;
    } cases[] = {
        {"", 0, 0},         {"abc", 12, 9}, {"ab cd", 19, 14},
        {"W", 9, 8},        {"\xE9", 5, 4}, // a byte above 0x7F is a glyph, not a negative index
        {"\xF0\xFF", 0, 0},                 // bytes without glyphs
        {"a\xF5z", 8, 6},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(font->get_text_width(c.text), c.width) << c.text;
        EXPECT_EQ(leaned->get_text_width(c.text), c.leaned_width) << c.text;
    }
    // The second argument limits how many bytes are measured: two letters of 4.
    EXPECT_EQ(font->get_text_width("abcdef", 2), 8);
}

TEST(FontTest, HeightAndBaselineCoverEveryGlyph) {
    auto font = make_font(basic_glyphs());
    // The baseline is counted from the top of the text: the letters' five rows are 0 to 4, and row
    // 4 is the one they stand on.
    EXPECT_EQ(font->get_text_baseline(), 4);
    EXPECT_EQ(font->get_text_height(), 4 + 1 + 1); // 'g' reaches one row lower
}

TEST(FontTest, FontHeaderFormReadsTheSameGlyphs) {
    auto plain = make_font(basic_glyphs());
    auto headed = make_font(basic_glyphs(), 0, 0, true);
    // Asserted first, since a font that failed to load would make the comparisons below say little
    // about the header.
    ASSERT_FALSE(headed->is_empty());
    EXPECT_EQ(headed->get_text_width("abc W"), plain->get_text_width("abc W"));
    EXPECT_EQ(headed->get_text_height(), plain->get_text_height());
}

// Every entry is offered with leads of -2 and 3, and both must read 0 afterwards: a font that
// failed to load keeps nothing of the request, and measuring or painting with it yields 0 and no
// ink.
TEST(FontTest, BadEntriesLeaveTheFontEmpty) {
    Font_builder::Bytes good = basic_glyphs().entry();
    Font_builder::Bytes truncated(good.begin(), good.begin() + good.size() / 2);
    Font_builder::Bytes long_length = good;
    // The low three bytes of the entry's length become FF FF 01, at least 131071 when read low
    // byte first, which is far more than the entry holds.
    long_length[0] = 0xFF;
    long_length[1] = 0xFF;
    long_length[2] = 0x01;
    struct Case {
        const char *name;
        Font_builder::Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"font tag only", {'f', 'o', 'n', 't'}},
        {"font header only", {'f', 'o', 'n', 't', 1, 2, 3, 4}},
        {"three bytes", {1, 2, 3}},
        {"truncated", truncated},
        {"length past end", long_length},
    };
    for (const Case &c : cases) {
        Font font;
        font.load_from_bytes(c.bytes.data(), c.bytes.size(), -2, 3);
        EXPECT_EQ(font.get_text_width("abc"), 0) << c.name;
        EXPECT_EQ(font.get_hor_lead(), 0) << c.name;
        EXPECT_EQ(font.get_ver_lead(), 0) << c.name;
        Canvas canvas;
        EXPECT_EQ(font.paint_text(&canvas.buf, "abc", 0, 0), 0) << c.name;
        EXPECT_EQ(canvas.inked(), 0) << c.name;
    }
}

TEST(FontTest, LoadFromArchive) {
    Temp_dir dir;
    const std::string path = dir.file("fonts.flx");
    write_flex_file(path, {basic_glyphs().entry(), {}, basic_glyphs().entry(true)});
    struct Case {
        const char *file;
        int index;
        bool loaded;
    } cases[] = {
        {path.c_str(), 0, true},
        {path.c_str(), 1, false}, // empty entry
        {path.c_str(), 2, true},
        {path.c_str(), 9, false}, // past the last entry
        {"/nonexistent/fonts.flx", 0, false},
    };
    for (const Case &c : cases) {
        // With a lead of -1, "ab" is 2 * (4 - 1) = 6 wide. The vertical lead of 2 must show up
        // only when the glyphs loaded.
        Font font(c.file, c.index, -1, 2);
        EXPECT_EQ(!font.is_empty(), c.loaded) << c.index;
        EXPECT_EQ(font.get_text_width("ab"), c.loaded ? 6 : 0) << c.index;
        EXPECT_EQ(font.get_ver_lead(), c.loaded ? 2 : 0) << c.index;
    }
}

TEST(FontTest, PaintTextPlacesGlyphsOnTheBaseline) {
    auto font = make_font(basic_glyphs(), 1);
    Canvas canvas;
    // The literal is split because a hex escape swallows every hex digit after it, and 'b' is one.
    // Byte 0xF0 has no glyph and takes no room, so the result is 2 * (4 + 1) = 10, with the lead
    // after 'b' counted too.
    EXPECT_EQ(font->paint_text(&canvas.buf,
                               "a\xF0"
                               "b",
                               2, 3),
              10);
    // 'a' covers columns 2-5, one blank column of lead, then 'b' at 7-10; the
    // glyphs' five rows end on the baseline, 3 + 4.
    EXPECT_EQ(canvas.first_column(), 2);
    EXPECT_EQ(canvas.last_column(), 10);
    EXPECT_EQ(canvas.inked_in_columns(6, 6), 0);
    EXPECT_FALSE(canvas.row_inked(2));
    EXPECT_TRUE(canvas.row_inked(3));
    EXPECT_TRUE(canvas.row_inked(7));
    EXPECT_FALSE(canvas.row_inked(8));
}

TEST(FontTest, CenterTextStartsHalfTheWidthLeft) {
    auto font = make_font(basic_glyphs());
    Canvas canvas;
    // Half the width is taken in whole pixels: 9 / 2 = 4, so 'W' starts at 100 - 4 = 96 and ends
    // at 96 + 8 = 104. The result is the width painted, not the end position.
    EXPECT_EQ(font->center_text(&canvas.buf, 100, 0, "W"), 9);
    EXPECT_EQ(canvas.first_column(), 96);
    EXPECT_EQ(canvas.last_column(), 104);
}

TEST(FontTest, FixedWidthCentresEachGlyphInItsCell) {
    auto font = make_font(basic_glyphs());
    Canvas canvas;
    // The byte without a glyph gets no cell, so two cells of 8 make 16. For 'W' the offset (8 - 9)
    // / 2 rounds towards zero; rounding down would start it at 17.
    EXPECT_EQ(font->paint_text_fixedwidth(&canvas.buf, "a\xF0W", 10, 0, 8), 16);
    EXPECT_EQ(canvas.inked_in_columns(12, 15), 4 * 5); // 'a' at 10 + (8 - 4) / 2
    EXPECT_EQ(canvas.inked_in_columns(10, 11), 0);
    EXPECT_EQ(canvas.first_column(), 12);
    EXPECT_EQ(canvas.last_column(), 18 + 8); // 'W' (9 wide) at 18 + (8 - 9) / 2 = 18
}

// Line height of basic_glyphs(): 6.
TEST(FontTest, TextBoxLayout) {
    // A result of zero or more is the height used; a negative one is minus the bytes consumed when
    // text is left over. In 26 pixels "ab. cd " takes 8 + 2 + 3 + 8 + 3 = 24 and "ef" would reach
    // 32, so the cut gives -7. With page breaks it moves back behind "ab. ", giving -4, and "cd"
    // is not painted. With no sentence end to go back to, the full line stands.
    auto font = make_font(basic_glyphs());
    struct Case {
        const char *name;
        const char *text;
        int w, h;
        bool pbreak;
        int result;
        int last_inked_column; // -1: nothing drawn
        bool second_line_inked;
    } cases[] = {
        {"fits on one line", "ab cd", 100, 30, false, 6, 18, false},
        {"wraps a word", "abcd efgh", 20, 30, false, 12, 15, true},
        {"box below one line", "ab", 100, 5, false, 0, -1, false},
        {"newline after blank joins the run", "ab \ncd", 100, 30, false, 6, 18, false},
        {"newline starts a line", "ab\ncd", 100, 30, false, 12, 7, true},
        {"carriage return skipped", "ab\r\ncd", 100, 30, false, 12, 7, true},
        // "hello." + 2 blanks fill line 0; "world" is left for the next page.
        {"break after full stop", "hello.  world", 30, 6, true, -8, 21, false},
        {"cut without page break", "ab. cd ef", 26, 6, false, -7, 20, false},
        {"cut at the last break point", "ab. cd ef", 26, 6, true, -4, 9, false},
        {"no break point", "ab cd ef", 22, 6, true, -6, 18, false},
        {"too small, page break", "ab.", 100, 3, true, 0, -1, false},
        // Room for millions of lines costs no more than the lines used.
        {"very tall box", "ab\ncd", 100, 1 << 30, false, 12, 7, true},
    };
    for (const Case &c : cases) {
        Canvas canvas;
        EXPECT_EQ(font->paint_text_box(&canvas.buf, c.text, 0, 0, c.w, c.h, 0, c.pbreak), c.result)
            << c.name;
        EXPECT_EQ(canvas.last_column(), c.last_inked_column) << c.name;
        // Row 8 is the third row of the second line. The first line ends at row 5, so ink here can
        // only come from the second.
        EXPECT_EQ(canvas.row_inked(6 + 2), c.second_line_inked) << c.name;
    }
}

TEST(FontTest, TextBoxPagesThroughALongText) {
    auto font = make_font(basic_glyphs());
    const std::string text = "one two. three four, five six! seven eight? nine ten";
    Canvas canvas;
    std::string pages;
    const char *p = text.c_str();
    // The limit keeps a painter that advances too slowly from looping for long.
    for (int guard = 0; guard < 20; guard++) {
        // The box holds two lines of 6 rows. A negative result says how far to move p for the next
        // page; otherwise the rest fitted, and it is appended after the loop.
        int r = font->paint_text_box(&canvas.buf, p, 0, 0, 40, 12, 0, true);
        if (r >= 0)
            break;
        ASSERT_LT(r, 0);
        pages += std::string(p, static_cast<size_t>(-r));
        p += -r;
    }
    pages += p;
    // Every page resumes where the last left off: nothing is lost or repeated.
    EXPECT_EQ(pages, text);
}

TEST(FontTest, TextBoxLeadsAddToTheLineHeight) {
    auto font = make_font(basic_glyphs(), 0, 2);
    Canvas canvas;
    // Each line is 6 rows plus the font's own lead of 2 and the call's lead of 1. The last line
    // counts in full, so two lines make 18.
    EXPECT_EQ(font->paint_text_box(&canvas.buf, "ab\ncd", 0, 0, 100, 30, 1), 2 * (6 + 2 + 1));
}

TEST(FontTest, TextBoxWithBlanksOfNoWidthDoesNotDivideByZero) {
    for (int lead : {-3, -4}) { // the blank is 3 wide: 0 and -1 with the lead
        auto font = make_font(basic_glyphs(), lead);
        Canvas canvas;
        // The text has a double blank and a tab, so the width of a blank matters to the layout.
        // Exactly one line height must come back for both leads.
        int r = font->paint_text_box(&canvas.buf, "ab  cd\t ef", 0, 0, 100, 30);
        EXPECT_EQ(r, font->get_text_height()) << lead;
    }
}

TEST(FontTest, TextBoxClipsToBoxAndBufferAndRestoresTheClip) {
    auto font = make_font(basic_glyphs());
    Canvas canvas(32, 16);
    // A clip smaller than the buffer, so that resetting it to the whole buffer would not pass for
    // restoring it.
    canvas.buf.set_clip(1, 1, 20, 10);
    // A box reaching past every edge of the buffer.
    font->paint_text_box(&canvas.buf, "abcd abcd abcd abcd abcd abcd", -10, -3, 200, 100);
    int x, y, w, h;
    canvas.buf.get_clip(x, y, w, h);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 10);

    Canvas boxed(64, 16);
    // The first word is 12 * 4 = 48 pixels wide with no blank to wrap at, so it has to be cut at
    // the box: ink from column 10 to 10 + 8 - 1 = 17.
    font->paint_text_box(&boxed.buf, "abcdabcdabcd abcd", 10, 0, 8, 16);
    EXPECT_GT(boxed.inked(), 0);
    EXPECT_EQ(boxed.first_column(), 10);
    EXPECT_EQ(boxed.last_column(), 17);
}

TEST(FontTest, FixedWidthTextBox) {
    auto font = make_font(basic_glyphs());
    Canvas canvas;
    // Every byte is 6 wide: "ab cd" is 30, so "cd" wraps in a 20-pixel box.
    EXPECT_EQ(font->paint_text_box_fixedwidth(&canvas.buf, "ab cd", 0, 0, 20, 30, 6), 12);
    EXPECT_TRUE(canvas.row_inked(6 + 2));
}

TEST(FontManagerTest, OwnsNamesAndReplacesFonts) {
    Temp_dir dir;
    const std::string narrow = dir.file("narrow.flx");
    const std::string wide = dir.file("wide.flx");
    write_flex_file(narrow, {basic_glyphs().entry()});
    write_flex_file(wide, {Font_builder().glyphs('a', 'z', 10, 5, 4, kInk).entry()});

    Font_manager mgr;
    {
        // The string also goes out of scope before the lookup, so a manager that kept the pointer
        // instead of the text could not rely on finding the name.
        std::string name = "MENU_FONT";
        mgr.add_font(name.c_str(), narrow.c_str(), 0);
        name = "SOMETHING_ELSE"; // the caller's text changes; the key must not
    }
    ASSERT_NE(mgr.get_font("MENU_FONT"), nullptr);
    EXPECT_EQ(mgr.get_font("MENU_FONT")->get_text_width("ab"), 8);
    EXPECT_EQ(mgr.get_font("SOMETHING_ELSE"), nullptr);

    // The same name replaces the font, so the size stays 1. A width of 2 * (10 + 1) = 22 shows
    // that both the new glyphs and the new lead are in use.
    mgr.add_font("MENU_FONT", wide.c_str(), 0, 1);
    EXPECT_EQ(mgr.size(), 1u);
    EXPECT_EQ(mgr.get_font("MENU_FONT")->get_text_width("ab"), 22);

    // A second font shows that remove_font() takes away just the one named, and gives reset()
    // something to clear.
    mgr.add_font("SMALL_FONT", narrow.c_str(), 0);
    mgr.remove_font("MENU_FONT");
    EXPECT_EQ(mgr.get_font("MENU_FONT"), nullptr);
    EXPECT_NE(mgr.get_font("SMALL_FONT"), nullptr);
    mgr.reset();
    EXPECT_EQ(mgr.get_font("SMALL_FONT"), nullptr);
    EXPECT_EQ(mgr.get_font(nullptr), nullptr);
}

} // namespace
