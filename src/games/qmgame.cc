/*
 * Registers what the second game part contributes to the base game class: shape numbers by name,
 * files by resource name, and two menu fonts. All of it happens in the constructor, so lookups by
 * name work only once the object is built. The overridden screens don't draw anything here; they
 * hand a label to the base helpers and return. The installation check is static and needs no game
 * object.
 */
#include "games/qmgame.h"

#include <string>

#include "shapes/fontmanager.h"

namespace {

const char *const part_name = "second";

// The number is not a unique key: "gumps/drawer" and "sprites/map" both map to 22, so the prefix
// in the name has to tell them apart. The same name can also have another number in the first
// part, as "gumps/chest" does (18 here, 22 there), so callers should look shapes up by name.
const struct {
    const char *name;
    int shape;
} qm_shapes[] = {
    {"gumps/check", 2},
    {"gumps/fileio", 3},
    {"gumps/fntext", 4},
    {"gumps/loadbtn", 5},
    {"gumps/savebtn", 6},
    {"gumps/halo", 7},
    {"gumps/disk", 19},
    {"gumps/heart", 20},
    {"gumps/statatts", 23},
    {"gumps/musicbtn", 24},
    {"gumps/speechbtn", 25},
    {"gumps/soundbtn", 26},
    {"gumps/spellbook", 38},
    {"gumps/combat", 41},
    {"gumps/statsdisplay", 42},
    {"gumps/quitbtn", 50},
    {"gumps/yesbtn", 52},
    {"gumps/book", 27},
    {"gumps/scroll", 49},
    {"gumps/combat_stats", 91},
    {"gumps/combatmode", 12},
    {"gumps/slider", 14},
    {"gumps/slider_diamond", 15},
    {"gumps/slider_right", 16},
    {"gumps/slider_left", 17},
    {"gumps/box", 0},
    {"gumps/crate", 1},
    {"gumps/barrel", 8},
    {"gumps/bag", 9},
    {"gumps/backpack", 10},
    {"gumps/basket", 11},
    {"gumps/chest", 18},
    {"gumps/yesnobox", 51},
    {"gumps/nobtn", 53},
    {"gumps/shipshold", 21},
    {"gumps/drawer", 22},
    {"gumps/woodsign", 44},
    {"gumps/tombstone", 45},
    {"gumps/goldsign", 46},
    {"gumps/body", 48},
    {"gumps/tree", 64},
    {"gumps/cstats/1", 58},
    {"gumps/cstats/2", 59},
    {"gumps/cstats/3", 60},
    {"gumps/cstats/4", 61},
    {"gumps/cstats/5", 62},
    {"gumps/cstats/6", 63},
    {"sprites/map", 22},
    {"sprites/cheatmap", 0},
    {"gumps/spell_scroll", 65},
    {"gumps/jawbone", 56},
    {"gumps/tooth", 57},
};

} // namespace

QM_Game::QM_Game() {
    for (const auto &s : qm_shapes)
        add_shape(s.name, s.shape);

    // A count entry carries its value in the third argument and has no file, hence the null name.
    // It must match the numbered entries that follow: 8 stands for "files/shapes/0" to
    // "files/shapes/7". Change both together when a file is added.
    add_resource("files/shapes/count", nullptr, 8);
    add_resource("files/shapes/0", "<STATIC>/shapes.vga", 0);
    add_resource("files/shapes/1", "<STATIC>/faces.vga", 0);
    add_resource("files/shapes/2", "<STATIC>/gumps.vga", 0);
    add_resource("files/shapes/3", "<STATIC>/sprites.vga", 0);
    add_resource("files/shapes/4", "<STATIC>/mainshp.flx", 0);
    add_resource("files/shapes/5", "<STATIC>/paperdol.vga", 0);
    add_resource("files/shapes/6", "<DATA>/quarn.flx", 0);
    add_resource("files/shapes/7", "<STATIC>/fonts.vga", 0);
    add_resource("files/gameflx", "<DATA>/quarn_qm.flx", 0);
    add_resource("config/defaultkeys", "<DATA>/quarn_qm.flx", 1);
    // The 15 palettes come from two sources: 0 to 12 from the loop, 13 and 14 from single entries
    // of mainshp.flx.
    add_resource("palettes/count", nullptr, 15);
    // The string built by the concatenation is a temporary that lives until the end of the full
    // call, so its c_str() pointer is valid for add_resource but not afterwards.
    for (int i = 0; i < 13; ++i)
        add_resource(("palettes/" + std::to_string(i)).c_str(), "<STATIC>/palettes.flx", i);
    add_resource("palettes/13", "<STATIC>/mainshp.flx", 1);
    add_resource("palettes/14", "<STATIC>/mainshp.flx", 26);

    font_manager.add_font("MENU_FONT", "<STATIC>/mainshp.flx", 9, 1, 1);
    font_manager.add_font("QMINTRO_FONT", "<STATIC>/intro.dat", 14, 0, 1);
    // TODO(menus): the part's five corrections of the world map, as map
    // patches of the remove and modify kinds.
}

void QM_Game::play_intro() {
    skip_sequence("The intro");
}
void QM_Game::play_endgame(bool) {
    skip_sequence("The endgame");
}
void QM_Game::draw_menu_backdrop() {
    not_built("The menu backdrop", part_name);
}
void QM_Game::show_credits() {
    skip_sequence("The credits");
}
void QM_Game::show_quotes() {
    skip_sequence("The quotes");
}
void QM_Game::show_no_saved_game() {
    not_built("The no-saved-game screen", part_name);
}

// Returns false without a character having been made, after not_built has been given the screen's
// name and the part.
bool QM_Game::create_character(Vga_file *) {
    not_built("The new-game screen", part_name);
    return false;
}

// Both lookups are stored before they are combined, so each one runs and reports its result.
// Writing them directly around the && would skip the second report whenever the first file is
// absent.
bool QM_Game::is_installed() {
    const bool have_speech = report_found("Quillomar ", "<QUILLOMAR_STATIC>/qmspeech.spc");
    const bool have_data = report_found("quarn_qm.flx ", "<DATA>/quarn_qm.flx");
    return have_speech && have_data;
}
