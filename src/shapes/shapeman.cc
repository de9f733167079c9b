/*
 * Holds the shape archives, fonts, blend tables and marker colours, and offers painting and text
 * calls on top of them. The constructor registers the single instance and reads one setting;
 * load_all does the real loading, guided by the game type, palette and archive name in setup. It
 * brings in the world shapes with their information, then the other archives, the fonts and last
 * the translucency tables. Painting goes to the shared shape_paint_buffer, and the text calls
 * answer 0 when the font is missing.
 */
#include "shapes/shapeman.h"

#include <cassert>
#include <cstring>
#include <iostream>

#include "config/configuration.h"
#include "files/exceptions.h"
#include "files/flex.h"
#include "files/j4file.h"
#include "files/utils.h"
#include "shapes/fontvga.h"
#include "shapes/shapenums.h"
#include "video/ibuf8.h"
#include "video/palette.h"

Shape_manager *Shape_manager::instance = nullptr;

namespace {

const char *const tq_paperdolls_key = "config/gameplay/tq_paperdolls";

// Blend colours of the translucency tables: R, G, B, alpha.
const unsigned char xform_colors[Shape_manager::num_xforms][4] = {
    {144, 40, 192, 128},  {96, 40, 16, 128},  {100, 108, 116, 192}, {68, 132, 28, 128},
    {255, 208, 48, 64},   {28, 52, 255, 128}, {8, 68, 0, 128},      {255, 8, 8, 118},
    {255, 244, 248, 128}, {56, 40, 32, 128},  {228, 224, 214, 82}};

// Marker colours in the palette's 6-bit units.
const unsigned char special_colors[Shape_manager::num_special_pixels][3] = {
    {4, 63, 4}, {62, 62, 55}, {62, 62, 5}, {63, 4, 4}};

const char *const qm_disabled =
    "Support for QM Paperdolls and Multiracial Avatars in TQ is disabled.";

} // namespace

// invis_xform points at the last blend table from the start. The tables are zeroed here and get
// their real contents in load_all.
Shape_manager::Shape_manager() : invis_xform(&xforms[num_xforms - 1]) {
    assert(instance == 0);
    instance = this;
    std::memset(xforms, 0, sizeof(xforms));
    std::memset(special_pixels, 0, sizeof(special_pixels));
    std::string str = "yes";
    if (config) {
        config->value(tq_paperdolls_key, str, "yes");
        // The value is stored again after reading, so a configuration that lacked the key gains
        // the default.
        config->set(tq_paperdolls_key, str, true);
    }
    // Only the exact text "yes" enables paperdolls. Without a configuration str still holds "yes",
    // so they are enabled.
    paperdolls_enabled = str == "yes";
}

Shape_manager::~Shape_manager() {
    assert(this == instance);
    // Without assertions a manager made in error must not clear the real one.
    if (instance == this)
        instance = nullptr;
}

void Shape_manager::fatal(const char *msg) {
    if (setup.fatal)
        setup.fatal(msg);
    // The game window's stop never returns; without one, end loading here.
    throw quarn_exception(msg);
}

void Shape_manager::find_special_pixels(const Game_palette &pal, unsigned char *pixels) {
    // Each marker colour becomes the index of its nearest match in the given palette, so the
    // results fit that palette only.
    for (int i = 0; i < num_special_pixels; i++)
        pixels[i] = static_cast<unsigned char>(
            pal.nearest_color(special_colors[i][0], special_colors[i][1], special_colors[i][2]));
}

void Shape_manager::set_xform_colors(Xform_palette *tables) {
    for (int i = 0; i < num_xforms; i++) {
        tables[i].r = xform_colors[i][0];
        tables[i].g = xform_colors[i][1];
        tables[i].b = xform_colors[i][2];
        tables[i].a = xform_colors[i][3];
    }
}

void Shape_manager::build_xforms(const Game_palette &pal, Xform_palette *tables) {
    // The blend colours are 8-bit while the palette works in 6-bit units, hence the shift: a red
    // of 144 becomes 36. Alpha is passed on unscaled. The colours must already be in the tables,
    // so set_xform_colors runs first.
    for (int i = 0; i < num_xforms; i++)
        pal.build_blend_table(tables[i].r >> 2, tables[i].g >> 2, tables[i].b >> 2, tables[i].a,
                              tables[i].colors);
}

void Shape_manager::read_xform_table(const char *fname, Xform_palette *tables) {
    Stream_flex_reader xf(fname);
    const int count = static_cast<int>(xf.number_of_objects());
    // The archive holds the tables in reverse order.
    for (int k = 0; k < num_xforms && k < count; k++) {
        std::size_t len = 0;
        std::unique_ptr<unsigned char[]> obj(xf.read_object(k, len));
        if (!obj)
            continue;
        // Object 0 fills the last table, object 1 the one before it, and so on. At most 256 bytes
        // are copied; a shorter object leaves the rest of its table unchanged, and a null one
        // leaves all of it.
        std::memcpy(tables[num_xforms - 1 - k].colors, obj.get(), len < 256 ? len : 256);
    }
}

void Shape_manager::load_qm_files() {
    // The three archives count as one set: if loading any of them throws, the function returns
    // before either support flag is set.
    try {
        files[SF_PAPERDOL_VGA].load("<QUILLOMAR_STATIC>/paperdol.vga");
        files[SF_QM_GUMPS_VGA].load("<QUILLOMAR_STATIC>/gumps.vga");
        files[SF_QM_SHAPES_VGA].load("<QUILLOMAR_STATIC>/shapes.vga");
    } catch (const quarn_exception &) {
        std::cerr << "Couldn't open QM 'paperdol.vga', 'gumps.vga' or 'shapes.vga'." << std::endl
                  << qm_disabled << std::endl;
        return;
    }
    // Opening without an exception is not enough; an archive that holds no shapes also keeps both
    // flags from being set.
    if (files[SF_PAPERDOL_VGA].get_num_shapes() && files[SF_QM_GUMPS_VGA].get_num_shapes() &&
        files[SF_QM_SHAPES_VGA].get_num_shapes()) {
        std::cout << "Support for QM Paperdolls and Multiracial Avatars in TQ is enabled."
                  << std::endl;
        can_have_paperdolls = true;
        has_qm_shapes = true;
    } else {
        std::cout << "Bad QM 'paperdol.vga', 'gumps.vga' or 'shapes.vga'." << std::endl
                  << qm_disabled << std::endl;
    }
}

void Shape_manager::load_fonts() {
    // The holder is made once and kept. A later call, such as the one from reload_file, runs init
    // again on the same object.
    if (!fonts)
        fonts.reset(new Fonts_vga_file());
    fonts->init();
}

void Shape_manager::load_all() {
    Game_palette pal0;
    // Palette 0 comes first because the marker pixels are matched against it, and the blend tables
    // may be built from it further down.
    pal0.load("<STATIC>/palettes.flx", 0);
    find_special_pixels(pal0, special_pixels);

    shapes.init();
    // Editing is passed as false, so a shape data file that cannot be opened ends loading with an
    // exception.
    shapes.read_shape_data(setup.game_type == FIRST_PART, false);

    files[SF_GUMPS_VGA].load("<STATIC>/gumps.vga", "<PATCH>/gumps.vga");

    // The second part cannot do without its paperdolls, so an archive with no shapes is fatal. For
    // the other games they are an extra, and load_qm_files only reports a failure.
    if (setup.game_type == SECOND_PART) {
        files[SF_PAPERDOL_VGA].load("<STATIC>/paperdol.vga", "<PATCH>/paperdol.vga");
        if (!files[SF_PAPERDOL_VGA].get_num_shapes())
            fatal("Can't open 'paperdol.vga' file.");
    } else if (setup.game_type == FIRST_PART ||
               game_path_exists("<QUILLOMAR_STATIC>/paperdol.vga")) {
        // A game of its own borrows the second part's files only when they
        // are there: their absence is nothing to report for it.
        load_qm_files();
    }

    files[SF_SPRITES_VGA].load("<STATIC>/sprites.vga", "<PATCH>/sprites.vga");
    files[SF_FACES_VGA].load("<STATIC>/faces.vga", "<PATCH>/faces.vga");
    files[SF_QUARN_FLX].load("<DATA>/quarn.flx");

    std::cout << "Loading " << resolve_path_key(setup.game_flx) << "..." << std::endl;
    files[SF_GAME_FLX].load(setup.game_flx.c_str());

    // Fonts loaded before this call are kept and not read again.
    if (!fonts)
        load_fonts();

    // The colours and alpha are set in both cases: build_xforms works from them, and the table
    // file supplies nothing but the index tables.
    set_xform_colors(xforms);
    if (game_path_exists("<STATIC>/xform.tbl")) {
        read_xform_table("<STATIC>/xform.tbl", xforms);
    } else {
        // Without a game palette the tables are made from the same palette 0.
        Game_palette *pal = setup.palette ? setup.palette : &pal0;
        // pal0 already holds palette 0. A palette given in setup is loaded with it here, which
        // changes the caller's object.
        if (pal != &pal0)
            pal->load("<STATIC>/palettes.flx", 0);
        build_xforms(*pal, xforms);
    }
    invis_xform = &xforms[num_xforms - 1];
}

void Shape_manager::reload_file(int kind) {
    J4FileManager::get_ptr()->reset();
    switch (kind) {
        case 0:
            shapes.init();
            shapes.read_shape_data(setup.game_type == FIRST_PART, false);
            break;
        case 1:
            files[SF_GUMPS_VGA].load("<STATIC>/gumps.vga", "<PATCH>/gumps.vga");
            break;
        case 2:
            load_fonts();
            break;
        case 3:
            files[SF_FACES_VGA].load("<STATIC>/faces.vga", "<PATCH>/faces.vga");
            break;
        case 4:
            files[SF_SPRITES_VGA].load("<STATIC>/sprites.vga", "<PATCH>/sprites.vga");
            break;
        case 5:
            files[SF_PAPERDOL_VGA].load("<STATIC>/paperdol.vga", "<PATCH>/paperdol.vga");
            break;
        default:
            std::cerr << "Type not supported:  " << kind << std::endl;
            break;
    }
}

// Odd numbers in the borrowing range use one lender and even numbers the other. The result is a
// reference to the lender's own entry, so a change made through it shows in every shape that
// shares it.
Shape_info &Shape_manager::get_info(int shapenum) {
    // The shapes added after 1023 borrow the information of two older ones.
    if (shapenum >= c_first_borrowing_shape && shapenum <= c_last_borrowing_shape)
        shapenum = (shapenum & 1) ? c_odd_lender_shape : c_even_lender_shape;
    return shapes.get_info(shapenum);
}

Vga_file *Shape_manager::get_file(int n) {
    if (n == SF_SHAPES_VGA)
        return &shapes;
    // World shapes live in an object of their own, so slot 0 of files is never handed out. A
    // number outside the range gives null.
    return (n > SF_SHAPES_VGA && n < num_files) ? &files[n] : nullptr;
}

void Shape_manager::paint_shape(int xoff, int yoff, Shape_frame *shape, bool translucent) {
    if (!shape || shape->is_empty() || !shape_paint_buffer)
        return;
    // A frame that is not RLE is painted the plain way even when translucency is asked for, since
    // only the RLE painter is given the blend tables.
    if (!shape->is_rle())
        shape->paint(shape_paint_buffer, xoff, yoff);
    else if (translucent)
        shape->paint_rle_translucent(shape_paint_buffer, xoff, yoff, xforms, num_xforms);
    else
        shape->paint_rle(shape_paint_buffer, xoff, yoff);
}

Font *Shape_manager::font(int fontnum) {
    return fonts ? fonts->get_font(fontnum) : nullptr;
}

Font *Shape_manager::get_font(int fontnum) {
    // Numbers from 8 up give null here, while the painting and measuring calls below go through
    // font and have no such limit.
    return fontnum < 8 ? font(fontnum) : nullptr;
}

int Shape_manager::paint_text_box(int fontnum, const char *text, int x, int y, int w, int h,
                                  int vert_lead, bool pbreak, int shading) {
    // The background is blended first so that the text lies on top of it. A shading outside the
    // tables, such as -1, leaves the background alone. The shading is painted even if the font
    // turns out to be missing.
    if (shading >= 0 && shading < num_xforms && shape_paint_buffer)
        shape_paint_buffer->fill_translucent8(0, w, h, x, y, xforms[shading]);
    Font *f = font(fontnum);
    return f ? f->paint_text_box(shape_paint_buffer, text, x, y, w, h, vert_lead, pbreak) : 0;
}

int Shape_manager::paint_text(int fontnum, const char *text, int xoff, int yoff) {
    Font *f = font(fontnum);
    return f ? f->paint_text(shape_paint_buffer, text, xoff, yoff) : 0;
}

int Shape_manager::paint_text_len(int fontnum, const char *text, int textlen, int xoff, int yoff) {
    Font *f = font(fontnum);
    return f ? f->paint_text(shape_paint_buffer, text, textlen, xoff, yoff) : 0;
}

int Shape_manager::get_text_width(int fontnum, const char *text) {
    Font *f = font(fontnum);
    return f ? f->get_text_width(text) : 0;
}

int Shape_manager::get_text_width_len(int fontnum, const char *text, int textlen) {
    Font *f = font(fontnum);
    return f ? f->get_text_width(text, textlen) : 0;
}

int Shape_manager::get_text_height(int fontnum) {
    Font *f = font(fontnum);
    return f ? f->get_text_height() : 0;
}

// A caller that measures before the fonts are loaded gets 0 and no error, as with the width and
// height calls.
int Shape_manager::get_text_baseline(int fontnum) {
    Font *f = font(fontnum);
    return f ? f->get_text_baseline() : 0;
}
