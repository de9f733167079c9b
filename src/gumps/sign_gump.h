// A sign: a few centred lines on a wooden sign, a tombstone, a gold plaque
// or a scroll-shaped sign.
#pragma once

#include <string>
#include <vector>

#include "gumps/gump.h"

class Sign_gump : public Gump {
public:
    Sign_gump(int shnum, int nlines);
    // Sets line i (ignored outside the sign); with the avatar able to read
    // a legible sign, the runes are spelled out in capitals.
    void set_line(int i, const char *txt);
    const std::string &get_line(int i) const { return lines[i]; }
    int get_num_lines() const { return static_cast<int>(lines.size()); }
    bool is_illegible() const { return illegible; }
    // The letters of the rune text as the avatar reads them.
    static std::string transliterate(const char *txt);
    void paint() override;
    // The sign has no close box.
    Gump_button *on_button(int, int) override { return nullptr; }

private:
    // The font of the sign's shape.
    int font() const;
    std::vector<std::string> lines;
    bool illegible = false;
};
