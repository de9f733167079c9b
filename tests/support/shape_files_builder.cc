/*
 * Holds one list of entries per file number, which the constructor fills with marker shapes whose
 * width, colour and frame count tell the files apart. The setters change these lists, the fonts
 * and the transform objects in memory. write() then creates the directories, writes the archives
 * and points the path keys at them. Those keys stay changed after it returns, so a test that needs
 * the earlier table must save and restore it.
 */
#include "shape_files_builder.h"

#include <algorithm>
#include <sys/stat.h>

#include "archive_builder.h"
#include "files/utils.h"
#include "font_builder.h"
#include "shape_builder.h"

namespace {

// File 3, for example, gets four frames, each 4x3 in colour 243.
Shape_files_builder::Bytes marker_entry(int file) {
    Shape_builder b;
    for (int f = 0; f <= file; f++)
        b.rle_frame(
            Shape_builder::Block::solid(file + 1, 3, Shape_files_builder::marker_color(file)));
    return b.entry();
}

} // namespace

Shape_files_builder::Shape_files_builder(int world) : world_shapes(world), entries(num_files) {
    for (int file = 0; file < num_files; file++) {
        // `world` must be at least 2, because slot 1 is filled next without a size check. Slot 0
        // stays empty.
        entries[file].resize(file == 0 ? static_cast<size_t>(world) : 2);
        entries[file][1] = marker_entry(file);
    }
    for (int i = 0; i < 11; i++)
        fonts.push_back(font_entry(i));
}

Shape_files_builder::Bytes Shape_files_builder::palette0() {
    // Filling with 63 first makes colours 224-255 white, as the loop stops before them. Colour 10
    // comes out as (6, 2, 34).
    Bytes pal(768, 63);
    for (int i = 0; i < 224; i++) {
        pal[3 * i] = static_cast<unsigned char>(i * 7 % 64);
        pal[3 * i + 1] = static_cast<unsigned char>(i * 13 % 64);
        pal[3 * i + 2] = static_cast<unsigned char>(i * 29 % 64);
    }
    const unsigned char markers[4][3] = {{4, 63, 4}, {62, 62, 55}, {62, 62, 5}, {63, 4, 4}};
    // Runs after the loop because it overwrites colours the loop has set; marker k lands on colour
    // k + 1.
    for (int k = 0; k < 4; k++)
        std::copy(markers[k], markers[k] + 3, pal.begin() + 3 * (k + 1));
    return pal;
}

Shape_files_builder &Shape_files_builder::shape(int file, int shapenum, const Bytes &entry) {
    auto &list = entries[file];
    // The list grows when needed and never shrinks, so this also works after clear(). Slots
    // skipped on the way are empty entries.
    if (static_cast<int>(list.size()) <= shapenum)
        list.resize(static_cast<size_t>(shapenum) + 1);
    list[shapenum] = entry;
    return *this;
}

Shape_files_builder &Shape_files_builder::font(int fontnum, const Bytes &entry) {
    // Unlike shape(), this does not grow the list: fontnum must be 0-10.
    fonts[fontnum] = entry;
    return *this;
}

Shape_files_builder::Bytes Shape_files_builder::font_entry(int fontnum) {
    Font_builder b;
    // Letters are 2 pixels wide in font 0 and 12 in font 10. As 'z' is 122, the entry has 123
    // frames.
    b.glyphs('a', 'z', fontnum + 2, 5, 4, 7);
    b.glyph(' ', 3, 5, 4, 255);
    return b.entry();
}

Shape_files_builder &Shape_files_builder::xform_table(const std::vector<Bytes> &objects) {
    xforms = objects;
    return *this;
}

Shape_files_builder &Shape_files_builder::omit(const std::string &name) {
    omits.push_back(name);
    return *this;
}

bool Shape_files_builder::omitted(const std::string &name) const {
    return std::find(omits.begin(), omits.end(), name) != omits.end();
}

std::string Shape_files_builder::write(const std::string &dir, bool with_qm) const {
    const std::string stat_dir = dir + "/static", data_dir = dir + "/data", qm_dir = dir + "/qm";
    // mkdir makes a single level, so `dir` itself must exist. Directories already there are kept.
    for (const std::string &d : {stat_dir, data_dir, qm_dir})
        mkdir(d.c_str(), 0755);
    // The name to omit is separate from the path because some file names occur twice: "gumps.vga"
    // drops the static file, "qm/gumps.vga" the other.
    auto put = [&](const std::string &path, const std::string &name, int file) {
        if (!omitted(name))
            write_flex_file(path, entries[file]);
    };
    if (!omitted("palettes.flx"))
        write_flex_file(stat_dir + "/palettes.flx", {palette0()});
    put(stat_dir + "/shapes.vga", "shapes.vga", 0);
    // These data files follow the omit list of info(), not the one kept here.
    shape_info.write(stat_dir);
    put(stat_dir + "/gumps.vga", "gumps.vga", 1);
    if (paperdolls_in_static)
        put(stat_dir + "/paperdol.vga", "paperdol.vga", 2);
    put(stat_dir + "/sprites.vga", "sprites.vga", 3);
    put(stat_dir + "/faces.vga", "faces.vga", 4);
    put(data_dir + "/quarn.flx", "quarn.flx", 5);
    const std::string game_flx = dir + "/game.flx";
    put(game_flx, "game.flx", 6);
    put(qm_dir + "/paperdol.vga", "qm/paperdol.vga", 2);
    put(qm_dir + "/gumps.vga", "qm/gumps.vga", 7);
    put(qm_dir + "/shapes.vga", "qm/shapes.vga", 8);
    if (!omitted("fonts.vga"))
        write_flex_file(stat_dir + "/fonts.vga", fonts);
    if (!xforms.empty())
        write_flex_file(stat_dir + "/xform.tbl", xforms);

    add_path_key("<STATIC>", stat_dir);
    add_path_key("<DATA>", data_dir);
    // The files in qm/ are written either way; `with_qm` decides whether the key leads to them.
    add_path_key("<QUILLOMAR_STATIC>", with_qm ? qm_dir : "");
    return game_flx;
}

void write_menu_shapes(const Temp_dir &dir) {
    make_dir(dir.file("static"));
    // One single-frame shape serves for all 20 menu slots and the one endgame slot.
    const auto one = Shape_builder().rle_frame(Shape_builder::Block::solid(4, 3, 7)).entry();
    Shape_builder::write_flex(dir.file("static/mainshp.flx"),
                              std::vector<Shape_builder::Bytes>(20, one));
    Shape_builder::write_flex(dir.file("static/endshape.flx"), {one});
    add_path_key("<STATIC>", dir.file("static"));
}
