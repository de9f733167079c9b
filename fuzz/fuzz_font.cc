// Font entries over arbitrary bytes: loading, measuring, painting and text
// boxes. The first byte picks the leads; the rest is the entry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shapes/font.h"
#include "video/ibuf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    const int hlead = static_cast<int>(data[0] & 7) - 4;
    const int vlead = static_cast<int>((data[0] >> 3) & 7) - 4;
    Font font;
    font.load_from_bytes(data + 1, size - 1, hlead, vlead);

    static const std::string text = [] {
        std::string t = "The quick brown fox.  Jumps!\n over\tthe lazy dog, twice? \r\n";
        for (int c = 1; c < 256; c++)
            t += static_cast<char>(c);
        return t;
    }();
    Image_buffer8 buf(64, 40, true);
    buf.fill_all(0);
    font.get_text_width(text.c_str());
    font.paint_text(&buf, text.c_str(), -20, -5);
    font.paint_text_fixedwidth(&buf, text.c_str(), 3, 30, 7);
    font.center_text(&buf, 32, 20, "centred");
    buf.set_clip(5, 5, 40, 20);
    int r = font.paint_text_box(&buf, text.c_str(), -8, 2, 90, 50, 1, true);
    if (r < 0 && static_cast<size_t>(-r) > text.size())
        abort(); // consumed more than the text holds
    int cx, cy, cw, ch;
    buf.get_clip(cx, cy, cw, ch);
    if (cx != 5 || cy != 5 || cw != 40 || ch != 20)
        abort(); // the caller's clip must come back
    font.paint_text_box_fixedwidth(&buf, text.c_str(), 10, 10, 30, 30, 0, -3, false);
    return 0;
}
