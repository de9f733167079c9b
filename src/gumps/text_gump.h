// Gumps that show text: the book (two pages side by side) and the scroll
// (one page) share a growing text with '~' line breaks and '*' page breaks,
// painted page by page into boxes.
#pragma once

#include <string>

#include "gumps/gump.h"

class Text_gump : public Gump {
public:
    Text_gump(int shnum, bool alt_font);
    // Appends the text, with a line break after old text that does not
    // end in a page break.
    void add_text(const char *str);
    const std::string &get_text() const { return text; }
    // Paints the text from `start` into the box (relative to the gump) and
    // answers where the next page begins.
    int paint_page(int bx, int by, int bw, int bh, int start);
    // Turns to the next page and paints it; false when the text is done.
    bool next_page();
    int get_page_start() const { return page_start; }
    int get_next_page_start() const { return next_page_start; }
    // Paints the first page, then turns a page on every click until the
    // text is done; the world is repainted afterwards.
    void show_pages();

protected:
    std::string text;
    int page_start = 0;
    int next_page_start = 0;
    bool alt_font;
};

class Book_gump : public Text_gump {
public:
    explicit Book_gump(bool alt_font = false);
    void paint() override;
};

class Scroll_gump : public Text_gump {
public:
    explicit Scroll_gump(bool alt_font = false);
    void paint() override;
};
