// Writes the shape files a game's shape manager opens, small and readable:
// a palette archive, the world shapes with their data files, gumps,
// sprites, faces, paperdolls, the engine archives and the fonts file.
#pragma once

#include <string>
#include <vector>

#include "archive_builder.h"
#include "shapeinfo_builder.h"

class Shape_files_builder {
public:
    using Bytes = std::vector<unsigned char>;

    // Shape files by number (0 world shapes, 1 gumps, 2 paperdolls, 3 sprites,
    // 4 faces, 5 engine archive, 6 game archive, 7 and 8 the second part's
    // gumps and shapes).
    enum {
        num_files = 9
    };

    // Every file gets shape 1 with file + 1 frames, each a solid block file + 1
    // pixels wide and 3 high of `marker_color(file)`, origin at its top left.
    // The world shapes hold `world_shapes` entries.
    explicit Shape_files_builder(int world_shapes = 1040);

    static unsigned char marker_color(int file) { return static_cast<unsigned char>(240 + file); }

    // Palette 0: colour i of the first 224 is (i * 7 % 64, i * 13 % 64,
    // i * 29 % 64), except colours 1-4, which are the four marker colours
    // (4,63,4), (62,62,55), (62,62,5), (63,4,4); colours 224-255 are white.
    static Bytes palette0();

    // Replaces shape 1 of a file by this entry (an empty entry empties it).
    Shape_files_builder &shape(int file, int shapenum, const Bytes &entry);
    // Makes a file a Flex without entries.
    Shape_files_builder &clear(int file) {
        entries[file].clear();
        return *this;
    }
    // The world shapes' data files.
    Shapeinfo_builder &info() { return shape_info; }
    // Eleven font entries; font i is given by `font_entry(i)` unless set here.
    Shape_files_builder &font(int fontnum, const Bytes &entry);
    // Font i: 'a'-'z' (i + 2) pixels wide, 5 high, a 3-pixel blank.
    static Bytes font_entry(int fontnum);
    // Objects of "<STATIC>/xform.tbl"; none (the default) writes no file.
    Shape_files_builder &xform_table(const std::vector<Bytes> &objects);
    // Leaves a file out: "gumps.vga", "paperdol.vga", ..., under the
    // directory it belongs to.
    Shape_files_builder &omit(const std::string &name);
    // A second-part paperdoll file in the static directory.
    Shape_files_builder &static_paperdolls(bool on) {
        paperdolls_in_static = on;
        return *this;
    }

    // Writes static/, data/, qm/ (the second part's static files) and
    // game.flx under `dir` and sets the path keys <STATIC>, <DATA> and,
    // unless `with_qm` is false, <QUILLOMAR_STATIC>. Returns the game
    // archive's name.
    std::string write(const std::string &dir, bool with_qm = true) const;

private:
    bool omitted(const std::string &name) const;

    [[maybe_unused]] int world_shapes;
    std::vector<std::vector<Bytes>> entries; // per file
    Shapeinfo_builder shape_info;
    std::vector<Bytes> fonts;
    std::vector<Bytes> xforms;
    std::vector<std::string> omits;
    bool paperdolls_in_static = false;
};

// The menu and endgame shapes a game type reads when it is made, in
// DIR/static, with "<STATIC>" pointing there.
void write_menu_shapes(const Temp_dir &dir);
