/*
 * Owns named fonts in a map and hands out plain pointers, which stay valid until that name is
 * replaced or removed.
 */
#include "shapes/fontmanager.h"

Font_manager font_manager;

void Font_manager::add_font(const char *name, const char *fname, int index, int hlead, int vlead) {
    if (!name)
        return;
    std::unique_ptr<Font> &slot = fonts[name];
    slot.reset(); // the old font goes before the new one is read
    // A failed load still registers the name, with an empty font.
    slot.reset(new Font(fname, index, hlead, vlead));
}

Font *Font_manager::get_font(const char *name) {
    if (!name)
        return nullptr;
    auto it = fonts.find(name);
    return it == fonts.end() ? nullptr : it->second.get();
}

void Font_manager::remove_font(const char *name) {
    if (name)
        fonts.erase(name);
}
