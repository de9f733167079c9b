// Packs the engine's own archives from the text sources in data/: each
// archive has a manifest "<name>.txt" listing its entries. Pictures are
// drawn here (labels in the engine's small font, dialog panels, numbered
// boxes, the pointer from its text picture), so the archives hold nothing
// that the project did not make itself. After packing, the CRC-32 of each
// archive goes into a header of constants that start-up compares, so a
// changed source can never ship with a stale checksum.
//
//   quarn_mkflx SOURCE_DIR OUTPUT_DIR HEADER ARCHIVE...
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "files/exceptions.h"
#include "files/flex.h"
#include "files/utils.h"
#include "shapes/shapes.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Errors found while packing end up here. The exception unwinds to main, which prints the message
// and returns 1, so callers need no else branch after a failed check.
[[noreturn]] void fail(const std::string &where, const std::string &what) {
    throw std::runtime_error(where + ": " + what);
}

// Reads the whole file unchanged in binary mode. An empty file gives an empty string; only a file
// that cannot be opened is an error.
std::string read_text(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail(path, "cannot be read");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Palette: 16 greys, a 6 x 6 x 6 colour cube, 24 more greys (6-bit values).
unsigned char cube(int r, int g, int b) {
    // Each channel runs from 0 to 5, giving indices 16 to 231; cube(5, 4, 1) is 16 + 180 + 24 + 1
    // = 221. The blue step is 1 and the red step 36, which must match the loop order in
    // palette_bytes.
    return static_cast<unsigned char>(16 + r * 36 + g * 6 + b);
}
// The last palette index doubles as the see-through colour, so drawing code must not use it for a
// visible pixel.
constexpr unsigned char transparent = 255;
const unsigned char c_black = 0;
const unsigned char c_text = 15;
const unsigned char c_fill = cube(0, 1, 2);
const unsigned char c_border = cube(5, 4, 1);
const unsigned char c_highlight = cube(5, 5, 0);
const unsigned char c_shadow = cube(0, 0, 1);

// Yields 16 + 216 + 24 = 256 colours, 768 bytes, in the index order that cube() and the colour
// constants count on. Moving a loop would recolour the pictures without any error.
Bytes palette_bytes() {
    Bytes p;
    auto put = [&p](int r, int g, int b) {
        p.push_back(static_cast<unsigned char>(r));
        p.push_back(static_cast<unsigned char>(g));
        p.push_back(static_cast<unsigned char>(b));
    };
    // Integer scaling from 0..15 to 0..63: index 1 becomes 4 and index 15 becomes 63.
    for (int i = 0; i < 16; ++i)
        put(i * 63 / 15, i * 63 / 15, i * 63 / 15);
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                put(r * 63 / 5, g * 63 / 5, b * 63 / 5);
    for (int i = 0; i < 24; ++i)
        put(8 + i * 2, 8 + i * 2, 8 + i * 2);
    return p;
}

// A picture of w * h palette indices stored row by row from the top, see-through unless another
// colour is given.
struct Block {
    int w = 0, h = 0;
    Bytes px;
    Block(int w_, int h_, unsigned char c = transparent)
        : w(w_), h(h_), px(static_cast<size_t>(w_) * h_, c) {}
    // Pixels outside the block are dropped. fill, frame and the glyph drawing all end here, so
    // they may run over an edge without checking it themselves.
    void set(int x, int y, unsigned char c) {
        if (x >= 0 && y >= 0 && x < w && y < h)
            px[static_cast<size_t>(y) * w + x] = c;
    }
    void fill(int x0, int y0, int ww, int hh, unsigned char c) {
        for (int y = y0; y < y0 + hh; ++y)
            for (int x = x0; x < x0 + ww; ++x)
                set(x, y, c);
    }
    void frame(int x0, int y0, int ww, int hh, unsigned char c) {
        fill(x0, y0, ww, 1, c);
        fill(x0, y0 + hh - 1, ww, 1, c);
        fill(x0, y0, 1, hh, c);
        fill(x0 + ww - 1, y0, 1, hh, c);
    }
};

// The small font: 3 x 5 glyphs.
class Glyphs {
public:
    enum {
        gw = 3,
        gh = 5
    };
    // Replaces the whole font. A glyph line is a name, a blank and 15 dots; characters other than
    // '#' and '.' are skipped, so "A .#. #.# ### #.# #.#" may space out its rows. A character
    // listed twice keeps its last picture.
    void load(const std::string &path) {
        glyphs.clear();
        std::istringstream in(read_text(path));
        std::string line;
        int lineno = 0;
        while (std::getline(in, line)) {
            ++lineno;
            // ';' starts a comment: '#' is a glyph of its own.
            if (line.empty() || line[0] == ';')
                continue;
            const size_t sp = line.find(' ');
            if (sp == std::string::npos)
                fail(path + ":" + std::to_string(lineno), "no glyph rows");
            const std::string name = line.substr(0, sp);
            // A line that starts with a blank has an empty name; name[0] is then the terminating
            // zero, and the size check below rejects the line. The blank itself must therefore be
            // written as "space".
            const int c = name == "space" ? ' ' : static_cast<unsigned char>(name[0]);
            if (name != "space" && name.size() != 1)
                fail(path + ":" + std::to_string(lineno), "one character or \"space\" expected");
            const std::string rows = line.substr(sp + 1);
            std::vector<bool> bits;
            for (char ch : rows)
                if (ch == '#' || ch == '.')
                    bits.push_back(ch == '#');
            if (bits.size() != gw * gh)
                fail(path + ":" + std::to_string(lineno), "a glyph needs 5 rows of 3 pixels");
            glyphs[c] = bits;
        }
        if (!glyphs.count(' ') || !glyphs.count('A'))
            fail(path, "the font needs at least the blank and the letters");
    }
    // Looks up the folded character, so 'a' counts as present when 'A' is. Load keeps keys as
    // written, so letters must be listed as capitals to be found.
    bool has(int c) const { return glyphs.count(fold(c)) != 0; }
    bool loaded() const { return !glyphs.empty(); }
    // Draws one glyph with its top-left corner at (x, y), `scale` pixels a dot.
    void draw(Block &b, int c, int x, int y, unsigned char color, int scale = 1) const {
        // A character without a glyph draws nothing, but text() still advances past it and leaves
        // a gap one cell wide.
        auto it = glyphs.find(fold(c));
        if (it == glyphs.end())
            return;
        for (int gy = 0; gy < gh; ++gy)
            for (int gx = 0; gx < gw; ++gx)
                if (it->second[gy * gw + gx])
                    b.fill(x + gx * scale, y + gy * scale, scale, scale, color);
    }
    // Each character takes three columns plus one of spacing, and the spacing after the last is
    // taken off: "OK" at scale 2 is 2 * 4 * 2 - 2 = 14 pixels.
    int text_width(const std::string &s, int scale = 1) const {
        return s.empty() ? 0 : static_cast<int>(s.size()) * (gw + 1) * scale - scale;
    }
    void text(Block &b, const std::string &s, int x, int y, unsigned char color,
              int scale = 1) const {
        for (char ch : s) {
            draw(b, static_cast<unsigned char>(ch), x, y, color, scale);
            x += (gw + 1) * scale;
        }
    }

private:
    static int fold(int c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }
    std::map<int, std::vector<bool>> glyphs;
};

// One font shared by the whole run. Whatever was loaded last, by a "glyphs" line or by a "font"
// entry, draws the labels, panels and boxes that follow, also in archives packed later.
Glyphs &font() {
    static Glyphs g;
    return g;
}

// A picture with the offsets its shape frame is stored with: zero for labels, panels and boxes,
// the baseline for font glyphs, the hot spot for pointers.
struct Framed {
    Block block;
    int xoff, yoff;
};

Bytes shape_bytes(const std::vector<Framed> &frames) {
    Shape shape;
    // Inserting at the current frame count appends, so frame numbers follow the order of the
    // vector.
    for (const Framed &f : frames)
        shape.add_frame(std::make_unique<Shape_frame>(f.block.px.data(), f.block.w, f.block.h,
                                                      f.xoff, f.yoff, true),
                        shape.get_num_frames());
    std::ostringstream out(std::ios::binary);
    shape.write(out);
    const std::string s = out.str();
    return Bytes(s.begin(), s.end());
}

// A menu entry or button: frame 0 normal, frame 1 highlighted.
Bytes label_entry(const std::string &text) {
    const int scale = 2;
    // Leaves 4 pixels at either side and 3 above and below: "OK" gives a block of 22 x 16.
    const int w = font().text_width(text, scale) + 8, h = Glyphs::gh * scale + 6;
    std::vector<Framed> frames;
    for (int lit = 0; lit < 2; ++lit) {
        Block b(w, h, lit ? c_shadow : transparent);
        if (lit)
            b.frame(0, 0, w, h, c_highlight);
        // The shadow goes first, one pixel right and down, so that the text drawn next covers it
        // where they overlap.
        font().text(b, text, 5, 4, c_shadow, scale);
        font().text(b, text, 4, 3, lit ? c_highlight : c_text, scale);
        frames.push_back({b, 0, 0});
    }
    return shape_bytes(frames);
}

// A dialog background with a double border and its title.
Bytes panel_entry(int w, int h, const std::string &title) {
    // Needs w and h of at least 8, which read_manifest checks, so that the inner border, 6 pixels
    // smaller each way, still has a size.
    Block b(w, h, c_fill);
    b.frame(0, 0, w, h, c_black);
    b.frame(1, 1, w - 2, h - 2, c_border);
    b.frame(3, 3, w - 6, h - 6, c_border);
    // Tall panels get a title twice the size. With w = 200, h = 150 and a title of five letters,
    // tw is 38 and the title starts at x = 81. A title wider than the panel is cut at both sides.
    const int scale = h >= 150 ? 2 : 1;
    const int tw = font().text_width(title, scale);
    font().text(b, title, (w - tw) / 2, 6, c_highlight, scale);
    return shape_bytes({{b, 0, 0}});
}

// Placeholder pictures: n frames of w x h, each a bordered box in its own
// colour with its frame number.
Bytes boxes_entry(int n, int w, int h) {
    std::vector<Framed> frames;
    for (int i = 0; i < n; ++i) {
        // Red steps with each frame and green with every fourth, so colours repeat after 16
        // frames. Frame 5 gets cube(2, 2, 2), index 102.
        Block b(w, h, cube(1 + i % 4, 1 + (i / 4) % 4, 2));
        b.frame(0, 0, w, h, c_border);
        // A digit at (2, 2) reaches column 4 and row 6; smaller boxes go without a number.
        if (w >= 8 && h >= 7)
            font().text(b, std::to_string(i), 2, 2, c_text);
        frames.push_back({b, 0, 0});
    }
    return shape_bytes(frames);
}

// The font as the engines' font entries hold it: frame c is the glyph of
// byte c, its origin on the baseline at its left column.
Bytes font_entry(const std::string &path) {
    font().load(path);
    std::vector<Framed> frames;
    // Bytes without a glyph and control codes still get a see-through 1 x 1 frame. Skipping them
    // would shift later frames away from their byte values.
    for (int c = 0; c < 128; ++c) {
        if (!font().has(c) || c < ' ') {
            frames.push_back({Block(1, 1), 0, 0});
            continue;
        }
        Block b(Glyphs::gw, Glyphs::gh);
        font().draw(b, c, 0, 0, c_text);
        // The vertical offset of 4 is the bottom row of the five, which puts the origin on the
        // baseline.
        frames.push_back({b, 0, Glyphs::gh - 1});
    }
    return shape_bytes(frames);
}

// Reads pictures made of a "frame X Y" line, giving the hot spot, and the pixel rows below it. 'o'
// is black, '#' is the light text colour, and other characters stay see-through.
Bytes pointers_entry(const std::string &path) {
    std::istringstream in(read_text(path));
    std::string line;
    struct Pic {
        int hx, hy;
        std::vector<std::string> rows;
    };
    std::vector<Pic> pics;
    while (std::getline(in, line)) {
        // This test comes before rows are collected: a see-through row needs at least one
        // character, and a row may not begin with '#'.
        if (line.empty() || line[0] == '#')
            continue;
        if (line.compare(0, 6, "frame ") == 0) {
            Pic p{};
            if (std::sscanf(line.c_str() + 6, "%d %d", &p.hx, &p.hy) != 2)
                fail(path, "\"frame X Y\" expected: " + line);
            pics.push_back(p);
        } else if (pics.empty()) {
            fail(path, "rows before the first \"frame\" line");
        } else {
            pics.back().rows.push_back(line);
        }
    }
    if (pics.empty())
        fail(path, "no frames");
    std::vector<Framed> frames;
    for (const Pic &p : pics) {
        // The longest row sets the width; shorter rows stay see-through at their right end.
        size_t w = 1;
        for (const std::string &r : p.rows)
            w = std::max(w, r.size());
        Block b(static_cast<int>(w), static_cast<int>(p.rows.size()));
        for (size_t y = 0; y < p.rows.size(); ++y)
            for (size_t x = 0; x < p.rows[y].size(); ++x) {
                const char ch = p.rows[y][x];
                if (ch == 'o')
                    b.set(static_cast<int>(x), static_cast<int>(y), c_black);
                else if (ch == '#')
                    b.set(static_cast<int>(x), static_cast<int>(y), c_text);
            }
        // Also catches a frame without rows: its height is 0, so no hot spot fits.
        if (p.hx < 0 || p.hy < 0 || p.hx >= b.w || p.hy >= b.h)
            fail(path, "hot spot outside its frame");
        frames.push_back({b, p.hx, p.hy});
    }
    return shape_bytes(frames);
}

// The content of one archive before writing. count is the highest entry number plus one, and
// read_manifest makes sure that entries holds each number below it.
struct Archive {
    std::string title = "Quarn";
    std::map<int, Bytes> entries;
    int count = 0;
};

// Works through the manifest from top to bottom, so a "glyphs" line affects only what comes after
// it. The ".txt" is added to the full archive name: "quarn_tq.flx" is described by
// "quarn_tq.flx.txt".
Archive read_manifest(const std::string &dir, const std::string &name) {
    const std::string path = dir + "/" + name + ".txt";
    std::istringstream in(read_text(path));
    Archive a;
    std::string line;
    int lineno = 0;
    while (std::getline(in, line)) {
        ++lineno;
        const std::string where = path + ":" + std::to_string(lineno);
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string first, kind;
        words >> first;
        if (first == "title") {
            std::getline(words >> std::ws, a.title);
            continue;
        }
        if (first == "glyphs") {
            std::string file;
            words >> file;
            font().load(dir + "/" + file);
            continue;
        }
        int lo = 0, hi = 0;
        char dash = 0;
        std::istringstream range(first);
        if (!(range >> lo))
            fail(where, "an entry number expected");
        hi = lo;
        // For "5" no dash can be read and hi stays 5; "3-7" sets hi to 7; "3-" and "3x" fail. A
        // leading minus is read as part of lo and is refused by the check below.
        if (range >> dash && !(dash == '-' && range >> hi))
            fail(where, "an entry number or range expected");
        if (lo < 0 || hi < lo || hi > 1000)
            fail(where, "bad entry number");
        words >> kind;
        std::string rest;
        std::getline(words >> std::ws, rest);
        Bytes bytes;
        // Leaves bytes empty, so the number is taken by an entry of length zero.
        if (kind == "empty") {
        } else if (kind == "text") {
            // The named files are joined in the order given, with nothing put between them.
            std::istringstream files(rest);
            std::string f;
            while (files >> f) {
                const std::string t = read_text(dir + "/" + f);
                bytes.insert(bytes.end(), t.begin(), t.end());
            }
        } else if (kind == "palette") {
            bytes = palette_bytes();
        } else if (kind == "font") {
            bytes = font_entry(dir + "/" + rest);
        } else if (kind == "pointers") {
            bytes = pointers_entry(dir + "/" + rest);
        } else if ((kind == "label" || kind == "panel" || kind == "boxes") && !font().loaded()) {
            // This branch must stay ahead of the three kinds it guards; they draw with font() and
            // do not check it, so without a font their text would silently be left out.
            fail(where, "pictures with text need a \"glyphs FILE\" line before them");
        } else if (kind == "label") {
            bytes = label_entry(rest);
        } else if (kind == "panel" || kind == "boxes") {
            std::istringstream args(rest);
            int x = 0, y = 0;
            std::string title;
            if (kind == "panel") {
                if (!(args >> x >> y) || x < 8 || y < 8 || x > 640 || y > 480)
                    fail(where, "panel W H TITLE");
                std::getline(args >> std::ws, title);
                bytes = panel_entry(x, y, title);
            } else {
                int n = 0;
                if (!(args >> n >> x >> y) || n < 1 || n > 64 || x < 1 || y < 1 || x > 640 ||
                    y > 480)
                    fail(where, "boxes N W H");
                bytes = boxes_entry(n, x, y);
            }
        } else {
            fail(where, "unknown kind \"" + kind + "\"");
        }
        // The picture or text is built once, and each number in the range gets its own copy.
        for (int n = lo; n <= hi; ++n) {
            if (a.entries.count(n))
                fail(where, "entry " + std::to_string(n) + " given twice");
            a.entries[n] = bytes;
            a.count = std::max(a.count, n + 1);
        }
    }
    // Numbers may come in any order but must leave no gap: entries 0, 1 and 3 make count 4, and
    // the missing 2 is an error.
    for (int n = 0; n < a.count; ++n)
        if (!a.entries.count(n))
            fail(path, "entry " + std::to_string(n) + " missing (write \"N empty\")");
    return a;
}

void write_archive(const Archive &a, const std::string &out_path) {
    std::ofstream out(out_path, std::ios::binary | std::ios::trunc);
    if (!out)
        fail(out_path, "cannot be written");
    // The writer is given the entry count up front, so the loop must end exactly that many
    // objects. Each entry's bytes go straight to the stream, followed by end_object.
    Flex_writer writer(out, a.title, static_cast<uint32_t>(a.count));
    for (int n = 0; n < a.count; ++n) {
        const Bytes &b = a.entries.at(n);
        out.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
        writer.end_object();
    }
    if (!writer.close())
        fail(out_path, "write failed");
}

// "quarn_tq.flx" -> "QUARN_TQ_FLX_CRC".
std::string constant_name(const std::string &archive) {
    // Only small letters and dots are changed, so an archive name must otherwise consist of
    // characters that a C++ identifier allows.
    std::string s;
    for (char c : archive)
        s += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : (c == '.' ? '_' : c);
    return s + "_CRC";
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 5) {
        std::cerr << "usage: quarn_mkflx SOURCE_DIR OUTPUT_DIR HEADER ARCHIVE...\n";
        return 2;
    }
    const std::string src = argv[1], out = argv[2], header = argv[3];
    try {
        // The header text is collected in memory and written after the last archive, so an error
        // on the way leaves the old header in place. It lists just the archives of this call, so
        // they must be named together.
        std::ostringstream h;
        h << "// Made by tools/mkflx.cc from data/: the CRC-32 of each engine archive it packed.\n"
          << "#pragma once\n\n#include <cstdint>\n\n";
        for (int i = 4; i < argc; ++i) {
            const std::string name = argv[i];
            write_archive(read_manifest(src, name), out + "/" + name);
            // Reads the finished file back from disk. write_archive has returned by then, and its
            // stream is closed.
            const uint32_t crc = compute_file_crc32(out + "/" + name);
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%08xu", crc);
            h << "constexpr uint32_t " << constant_name(name) << " = " << hex << ";\n";
        }
        // Rewritten only when it changes, so the engine is not rebuilt for nothing.
        const std::string text = h.str();
        // A header that does not exist yet counts as empty text, which never equals the new text,
        // so it gets written.
        std::string old;
        {
            std::ifstream in(header, std::ios::binary);
            if (in) {
                std::ostringstream s;
                s << in.rdbuf();
                old = s.str();
            }
        }
        if (old != text) {
            std::ofstream o(header, std::ios::binary | std::ios::trunc);
            o << text;
            // Flushing makes a write error show up here, where it can still be reported.
            if (!o.flush())
                fail(header, "cannot be written");
        }
    } catch (const std::exception &e) {
        std::cerr << "quarn_mkflx: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
