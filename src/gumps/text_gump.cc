/*
 * Shows a long text page by page. The whole text is one string, and a page is just an index into
 * it: paint_page fills one box and returns the index where the next begins. Each paint stores that
 * index in next_page_start, so a page must be painted before next_page can turn it.
 */
#include "gumps/text_gump.h"

#include "engine/game.h"
#include "engine/gamewin.h"
#include "shapes/shapeman.h"

namespace {
int shape_named(const char *name) {
    Game *game = Game::get_current();
    return game ? game->get_shape_by_name(name) : 0;
}
} // namespace

Text_gump::Text_gump(int shnum, bool alt) : Gump(nullptr, shnum), alt_font(alt) {}

void Text_gump::add_text(const char *str) {
    if (!text.empty() && text.back() != '*')
        text += '~';
    text += str;
}

int Text_gump::paint_page(int bx, int by, int bw, int bh, int start) {
    const int font = alt_font ? 8 : 4;
    const int lh = (sman ? sman->get_text_height(font) : 0) + 1;
    const int len = static_cast<int>(text.size());
    // Reads past the end give '\0', which the loop takes as the end of the text.
    auto at = [&](int i) { return i >= 0 && i < len ? text[i] : '\0'; };
    int p = start;
    int used = 0;
    if (sman && at(p) != '\0' && at(p) != '*' && bh >= lh) {
        for (;;) {
            if (at(p) == '~') {
                p++;
                used += lh;
            } else {
                int end = p;
                while (end < len && text[end] != '*' && text[end] != '~')
                    end++;
                std::string chunk = text.substr(p, end - p);
                int r = sman->paint_text_box(font, chunk.c_str(), x + bx, y + by + used, bw,
                                             bh - used, 1, false, -1);
                if (r < 0) {
                    // A negative result counts the characters that fitted: at p = 10, a result of
                    // -25 moves p to 35.
                    p -= r; // the box is full: the page ends mid-chunk
                    break;
                }
                used += r;
                p = end;
                // The break that ends this chunk is used up here, so in "a~~b" only the second '~'
                // adds a blank line.
                if (at(p) == '~')
                    p++;
            }
            if (at(p) == '\0' || at(p) == '*' || used + lh > bh)
                break;
        }
    }
    if (gwin)
        gwin->set_painted();
    return at(p) == '*' ? p + 1 : p;
}

bool Text_gump::next_page() {
    // A page that painted nothing would be turned forever.
    if (next_page_start >= static_cast<int>(text.size()) || next_page_start <= page_start)
        return false;
    // Must be set before paint, which lays out from page_start and overwrites next_page_start.
    page_start = next_page_start;
    paint();
    return true;
}

void Text_gump::show_pages() {
    if (!gwin)
        return;
    paint();
    // The wait comes before the turn, so the last page also stays up until its wait is over.
    do {
        int mx, my;
        wait_for_click(mx, my, 1000, nullptr, false, this);
    } while (next_page());
    gwin->paint();
}

Book_gump::Book_gump(bool alt) : Text_gump(shape_named("gumps/book"), alt) {}

void Book_gump::paint() {
    paint_shape(x, y);
    // The right page goes on where the left one ended, so a '*' on the left moves the text to the
    // right page.
    int next = paint_page(36, 10, 122, 130, page_start);
    next_page_start = paint_page(174, 10, 122, 130, next);
}

Scroll_gump::Scroll_gump(bool alt) : Text_gump(shape_named("gumps/scroll"), alt) {}

void Scroll_gump::paint() {
    paint_shape(x, y);
    next_page_start = paint_page(52, 30, 142, 118, page_start);
}
