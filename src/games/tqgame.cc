/*
 * Registers the first game part's shape numbers, resource files, palettes, colour translation
 * tables and fonts, and draws the two menu screens this part has. The constructor opens the
 * ending's shape file before it registers anything, so a failure there leaves no half-built game.
 * The menu screens use the window buffer, menu shapes and palette inherited from the base class,
 * and skip whatever is null. The remaining screens only pass a label to base helpers.
 */
#include "games/tqgame.h"

#include <string>

#include "engine/gamewin.h"
#include "shapes/fontmanager.h"
#include "shapes/shapes.h"
#include "shapes/vgafile.h"
#include "video/palette.h"

namespace {

const char *const part_name = "first";

// Three pairs fill each row, but the loop in the constructor reads it as one flat list. The
// numbers differ from the second part's for many of the same names: "gumps/heart" is 25 here and
// 20 there.
const struct {
    const char *name;
    int shape;
} tq_shapes[] = {
    {"gumps/check", 2},         {"gumps/fileio", 3},        {"gumps/fntext", 4},
    {"gumps/loadbtn", 5},       {"gumps/savebtn", 6},       {"gumps/halo", 7},
    {"gumps/disk", 24},         {"gumps/heart", 25},        {"gumps/statatts", 28},
    {"gumps/musicbtn", 29},     {"gumps/speechbtn", 30},    {"gumps/soundbtn", 31},
    {"gumps/spellbook", 43},    {"gumps/statsdisplay", 47}, {"gumps/combat", 46},
    {"gumps/quitbtn", 56},      {"gumps/yesnobox", 69},     {"gumps/yesbtn", 70},
    {"gumps/nobtn", 71},        {"gumps/book", 32},         {"gumps/scroll", 55},
    {"gumps/combatmode", 12},   {"gumps/slider", 14},       {"gumps/slider_diamond", 15},
    {"gumps/slider_right", 16}, {"gumps/slider_left", 17},  {"gumps/box", 0},
    {"gumps/crate", 1},         {"gumps/barrel", 8},        {"gumps/bag", 9},
    {"gumps/backpack", 10},     {"gumps/basket", 11},       {"gumps/chest", 22},
    {"gumps/shipshold", 26},    {"gumps/drawer", 27},       {"gumps/woodsign", 49},
    {"gumps/tombstone", 50},    {"gumps/goldsign", 51},     {"gumps/body", 53},
    {"sprites/map", 22},        {"sprites/cheatmap", 12},
};

} // namespace

TQ_Game::TQ_Game() {
    // The object owns this file through the unique_ptr, so it stays open for as long as the game
    // object lives.
    sequence_shapes = std::make_unique<Vga_file>("<STATIC>/endshape.flx");
    for (const auto &s : tq_shapes)
        add_shape(s.name, s.shape);

    // Nine numbered files, 0 to 8, must follow this count. The game archive is registered twice,
    // as "files/shapes/8" and as "files/gameflx", so that it can be found under either name.
    add_resource("files/shapes/count", nullptr, 9);
    add_resource("files/shapes/0", "<STATIC>/shapes.vga", 0);
    add_resource("files/shapes/1", "<STATIC>/faces.vga", 0);
    add_resource("files/shapes/2", "<STATIC>/gumps.vga", 0);
    add_resource("files/shapes/3", "<STATIC>/sprites.vga", 0);
    add_resource("files/shapes/4", "<STATIC>/mainshp.flx", 0);
    add_resource("files/shapes/5", "<STATIC>/endshape.flx", 0);
    add_resource("files/shapes/6", "<STATIC>/fonts.vga", 0);
    add_resource("files/shapes/7", "<DATA>/quarn.flx", 0);
    add_resource("files/shapes/8", "<DATA>/quarn_tq.flx", 0);
    add_resource("files/gameflx", "<DATA>/quarn_tq.flx", 0);
    add_resource("config/defaultkeys", "<DATA>/quarn_tq.flx", 13);
    add_resource("palettes/count", nullptr, 18);
    // Maps 18 consecutive palette names onto two files. Names 0 to 8 keep their number as the
    // entry in palettes.flx, 9 to 11 use entries 10 to 12, and 12 to 17 use entries 0 to 5 of
    // intropal.dat. For example, "palettes/9" is entry 10 and "palettes/12" is entry 0.
    for (int i = 0; i < 18; ++i) {
        const std::string name = "palettes/" + std::to_string(i);
        if (i < 12)
            // Entry 9 of the palette file is not one of them.
            add_resource(name.c_str(), "<STATIC>/palettes.flx", i < 9 ? i : i + 1);
        else
            add_resource(name.c_str(), "<STATIC>/intropal.dat", i - 12);
    }
    // The count and the loop bound below must stay equal, with names 0 to 19 standing for the same
    // entries of the table file.
    add_resource("xforms/count", nullptr, 20);
    for (int i = 0; i < 20; ++i)
        add_resource(("xforms/" + std::to_string(i)).c_str(), "<STATIC>/xform.tbl", i);

    font_manager.add_font("MENU_FONT", "<STATIC>/mainshp.flx", 9, 1, 1);
    font_manager.add_font("END2_FONT", "<STATIC>/endgame.dat", 4, -1, 1);
    font_manager.add_font("END3_FONT", "<STATIC>/endgame.dat", 5, -2, 1);
    font_manager.add_font("NORMAL_FONT", "<STATIC>/fonts.vga", 0, -1, 1);
}

// Defined here, where vgafile.h is included, because destroying the unique_ptr member needs the
// complete Vga_file type.
TQ_Game::~TQ_Game() = default;

void TQ_Game::play_intro() {
    skip_sequence("The intro");
}
void TQ_Game::play_endgame(bool) {
    skip_sequence("The endgame");
}
void TQ_Game::show_credits() {
    skip_sequence("The credits");
}
void TQ_Game::show_quotes() {
    skip_sequence("The quotes");
}

// The shape file passed in is ignored, and false is the only result.
bool TQ_Game::create_character(Vga_file *) {
    not_built("The new-game screen", part_name);
    return false;
}

// The picture is painted into the buffer before the palette is loaded and faded in, so that the
// fade reveals a finished picture. Each of the three parts (music, picture, palette) works without
// the others: without menu shapes or a buffer the fade still runs.
void TQ_Game::draw_menu_backdrop() {
    play_music(3, true);
    if (menu_shapes && ibuf)
        if (Shape_frame *f = menu_shapes->get_shape(2, 0))
            f->paint(ibuf, topx, topy);
    if (pal) {
        pal->load("<STATIC>/intropal.dat", 0);
        pal->fade_in(60);
    }
}

// Fades out first, so that the backdrop is painted over while the screen is dark, and then leaves
// the message itself to the base class. The palette is not loaded here, unlike in
// draw_menu_backdrop.
void TQ_Game::show_no_saved_game() {
    if (pal)
        pal->fade_out(50);
    if (menu_shapes && ibuf)
        if (Shape_frame *f = menu_shapes->get_shape(2, 0))
            f->paint(ibuf, topx, topy);
    show_no_saved_game_message();
}

// Both results are taken before the && so that both files are reported even when the first is
// absent.
bool TQ_Game::is_installed() {
    const bool have_first = report_found("Tarquel   ", "<TARQUEL_STATIC>/endgame.dat");
    const bool have_data = report_found("quarn_tq.flx ", "<DATA>/quarn_tq.flx");
    return have_first && have_data;
}
