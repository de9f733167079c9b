// Fonts registered under names by the game flows and menus.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "shapes/font.h"

class Font_manager {
public:
    Font_manager() = default;
    ~Font_manager() = default;
    Font_manager(const Font_manager &) = delete;
    Font_manager &operator=(const Font_manager &) = delete;

    // Loads a font from entry `index` of `fname` and registers it under the
    // name, replacing a font of that name. The name is copied.
    void add_font(const char *name, const char *fname, int index, int hlead = 0, int vlead = 0);
    // The font registered under the name, or null.
    Font *get_font(const char *name);
    void remove_font(const char *name);
    // Deletes every font.
    void reset() { fonts.clear(); }
    size_t size() const { return fonts.size(); }

private:
    std::map<std::string, std::unique_ptr<Font>> fonts;
};

// The program's one table of named fonts.
extern Font_manager font_manager;
