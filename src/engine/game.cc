/*
 * Sets up the chosen game and serves the engine while it is played. create_game works in a fixed
 * order: path keys first, then the identity read through them, then the game-type object, whose
 * constructor opens the menu shapes by the same keys. That object holds the tables from names to
 * shapes and resources, while title, editing flag, avatar and current game are static and outlive
 * it. The waiting methods cut time into slices so that input, colour rotation and termination are
 * noticed during a wait.
 */
#include "engine/game.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "audio/audio.h"
#include "config/configuration.h"
#include "engine/gamewin.h"
#include "engine/mainloop.h"
#include "engine/ticks.h"
#include "files/exceptions.h"
#include "files/utils.h"
#include "games/devgame.h"
#include "games/qmgame.h"
#include "games/tqgame.h"
#include "shapes/fontmanager.h"
#include "shapes/vgafile.h"
#include "video/ibuf8.h"
#include "video/imagewin.h"
#include "video/palette.h"

int Quarn_Game = FIRST_GAME_PART;
bool addon_present = false;

Game::Game() {
    try {
        menu_shapes = std::make_unique<Vga_file>("<STATIC>/mainshp.flx");
    } catch (const file_exception &) {
        // Map editing works without the menu: it is skipped then.
        if (!editing_flag)
            throw;
        menu_shapes.reset();
    }
    alternate_intro = false;
    win = gwin ? gwin->get_win() : nullptr;
    ibuf = gwin ? gwin->get_win_ib8() : nullptr;
    if (ibuf) {
        // Centres a 320 by 200 menu area: a 640 by 400 buffer gives topx 160 and topy 100. Without
        // a buffer all four positions stay 0.
        topx = (ibuf->get_width() - 320) / 2;
        topy = (ibuf->get_height() - 200) / 2;
        centerx = ibuf->get_width() / 2;
        centery = ibuf->get_height() / 2;
    }
}

Game::~Game() {
    // Compared first, because a newer game may already be current when an older one is destroyed,
    // and its pointer must survive.
    if (current_game == this)
        current_game = nullptr;
}

bool Game::report_found(const char *label, const std::string &path) {
    const bool found = game_path_exists(path);
    if (found)
        std::cout << label << ": found" << std::endl;
    else
        std::cout << label << ": not found (" << resolve_path_key(path) << ")" << std::endl;
    return found;
}

void Game::skip_sequence(const char *what) {
    // TODO(menus): the game parts' sequences play here.
    std::cout << what << " is not built yet; skipped." << std::endl;
}

void Game::not_built(const char *what, const char *part) {
    // TODO(menus): the game parts' own screens.
    throw quarn_exception(std::string(what) + " of the " + part + " game part is not built yet");
}

void Game::add_shape(const char *name, int shapenum) {
    // Registering a name again replaces its number.
    shape_names[name] = shapenum;
}

int Game::get_shape_by_name(const char *name) const {
    auto it = shape_names.find(name);
    return it == shape_names.end() ? 0 : it->second;
}

void Game::add_resource(const char *name, const char *file, int num) {
    // has_file keeps a null file apart from an empty name, which the string alone could not do.
    resources[name] = {file != nullptr, file ? file : "", num};
}

Game_resource Game::get_resource(const char *name) const {
    auto it = resources.find(name);
    if (it == resources.end())
        return Game_resource();
    // The pointer leads into the table's own string. It holds until the name is registered again
    // or the game is destroyed, so callers that keep it longer need a copy.
    return {it->second.has_file ? it->second.file.c_str() : nullptr, it->second.num};
}

void Game::read_container_gumps() {
    const std::string name = patch_or_static("containers.txt");
    if (!game_path_exists(name))
        return;
    std::ifstream in;
    if (!open_game_istream(in, name, true))
        throw quarn_exception("cannot read " + name);
    std::string line;
    for (int num = 1; std::getline(in, line); ++num) {
        // Without a '#', find gives npos and substr keeps the whole line.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string shape, gump, extra;
        // Blank lines and pure comments are skipped but still counted, so the line numbers in the
        // errors match the file.
        if (!(words >> shape))
            continue;
        const std::string where = name + " line " + std::to_string(num) + ": ";
        // Exactly two words are allowed; a third is an error, not ignored.
        if (!(words >> gump) || (words >> extra))
            throw quarn_exception(where + "expected a shape number and a gump name");
        char *end = nullptr;
        const long shapenum = std::strtol(shape.c_str(), &end, 10);
        // A character left over after the number, as in "12a", is refused, and so is a value above
        // 65535.
        if (*end || shapenum < 0 || shapenum > 0xffff)
            throw quarn_exception(where + "no shape number: " + shape);
        const int gumpshape = get_shape_by_name(gump.c_str());
        // The table also takes names that are not gumps, hence the test of the prefix. A result of
        // 0 means the name is not registered.
        if (gump.rfind("gumps/", 0) != 0 || gumpshape == 0)
            throw quarn_exception(where + "no registered gump: " + gump);
        // A later line for the same shape replaces the earlier one.
        add_container_gump(static_cast<int>(shapenum), gumpshape);
    }
}

bool Game::type_for_identity(const char *identity, int &type, bool &addon) {
    static const struct {
        const char *identity;
        int type;
        bool addon;
    } known[] = {{" KALDRI7", FIRST_GAME_PART, false},
                 {"BRENMOOR", FIRST_GAME_PART, true},
                 {"QUILLOMAR", SECOND_GAME_PART, false},
                 {"THORNVALE", SECOND_GAME_PART, true}};
    if (!identity)
        return false;
    // The whole string must match, including case and the leading space of the first entry.
    for (const auto &k : known)
        if (std::strcmp(identity, k.identity) == 0) {
            type = k.type;
            addon = k.addon;
            return true;
        }
    return false;
}

std::unique_ptr<Game> Game::create_game(int type, const char *title) {
    if (type == SECOND_GAME_PART) {
        game_title = "quillomar";
    } else if (type == NAMED_GAME) {
        game_title = title ? title : "";
        Quarn_Game = NAMED_GAME;
    } else {
        game_title = "tarquel";
    }
    const std::string base = "config/disk/game/" + game_title;
    // The flag is static, so it is reset before the setting is read; otherwise the previous game's
    // mode would remain when there is no configuration. It must be settled before the game object
    // is built, whose constructor consults it.
    editing_flag = false;
    if (config)
        config->value_bool(base + "/editing", editing_flag, false);

    // The title in upper case forms the key names: "quillomar" makes <STATIC> follow
    // <QUILLOMAR_STATIC>.
    const std::string t = to_uppercase_copy(game_title);
    clone_path_key("<STATIC>", "<" + t + "_STATIC>");
    clone_path_key("<GAMEDAT>", "<" + t + "_GAMEDAT>");
    clone_path_key("<SAVEGAME>", "<" + t + "_SAVEGAME>");
    // A patch directory is optional. Clearing the key keeps a previously chosen game's patch from
    // applying to this one.
    if (is_path_key_defined("<" + t + "_PATCH>"))
        clone_path_key("<PATCH>", "<" + t + "_PATCH>");
    else
        clear_path_key("<PATCH>");

    if (!game_path_exists("<SAVEGAME>"))
        make_game_dir("<SAVEGAME>", 0755);

    if (Quarn_Game != NAMED_GAME) {
        // The identity comes back as an array that is freed here. When it is unknown,
        // type_for_identity changes neither variable and the switch uses the type already held.
        std::unique_ptr<char[]> identity(Game_window::get_game_identity("<STATIC>/initgame.dat"));
        type_for_identity(identity.get(), Quarn_Game, addon_present);
    }

    std::unique_ptr<Game> game;
    switch (Quarn_Game) {
        case FIRST_GAME_PART:
            std::cout << "Starting a TARQUEL game" << std::endl;
            game = std::make_unique<TQ_Game>();
            break;
        case SECOND_GAME_PART:
            std::cout << "Starting a QUILLOMAR game" << std::endl;
            game = std::make_unique<QM_Game>();
            break;
        case NAMED_GAME:
            std::cout << "Starting '" << game_title << "' game" << std::endl;
            game = std::make_unique<DEV_Game>();
            // Runs after construction, since each gump name in the file must already be
            // registered.
            game->read_container_gumps();
            break;
        default:
            break;
    }
    // Only a plain pointer is kept; the returned unique_ptr owns the game. An unknown type leaves
    // it null.
    current_game = game.get();

    std::cout << "Game path settings:" << std::endl
              << "Static  : " << resolve_path_key("<STATIC>") << std::endl
              << "Gamedat : " << resolve_path_key("<GAMEDAT>") << std::endl
              << "Savegame: " << resolve_path_key("<SAVEGAME>") << std::endl;
    if (is_path_key_defined("<PATCH>"))
        std::cout << "Patch   : " << resolve_path_key("<PATCH>") << std::endl;
    else
        std::cout << "Patch   : none" << std::endl;
    // The instrument patches would be reloaded here once a music player
    // exists (Audio::get_midi answers null until then).
    return game;
}

bool Game::show_menu(bool skip) {
    if (skip || (editing_flag && !game_path_exists("<STATIC>/mainshp.flx"))) {
        // A work directory without an identity file means no game has been started there. The new
        // game then gets a default name before init_gamedat runs.
        const bool new_game = !game_path_exists("<GAMEDAT>/identity");
        if (new_game)
            set_avatar_name("Newbie");
        return gwin->init_gamedat(new_game);
    }
    // TODO(menus): the menu's entry lists and their modal run.
    throw quarn_exception("The game menu is not built yet: start with --nomenu");
}

void Game::play_music(int track, bool repeat) {
    if ((Quarn_Game == FIRST_GAME_PART || Quarn_Game == SECOND_GAME_PART) && Audio::get_ptr())
        Audio::get_ptr()->start_music(track, repeat);
}

void Game::set_avatar_name(const char *name) {
    // Keeps at most the first 16 characters. Null becomes empty, which get_avatar_name reports as
    // null.
    avatar_name = std::string(name ? name : "", 0, 16);
}

const char *Game::get_avatar_name() {
    // The pointer is good only until the name is next set or cleared.
    return avatar_name.empty() ? nullptr : avatar_name.c_str();
}

void Game::clear_avatar_name() {
    avatar_name.clear();
    new_game_from_static = false;
}

void Game::wait_delay_slices(int ms, int colour_count, int &slices, int &slice_ms) {
    const int delay = ms == 0 ? 1 : ms;
    const int step = colour_count != 0 ? 10 : 50;
    // A wait of up to two steps stays in one piece. Without colours 100 ms is one slice of 100,
    // while 120 ms becomes two slices of 50 and the remaining 20 are dropped. With colours 120 ms
    // is twelve slices of 10.
    if (delay > 2 * step) {
        slices = delay / step;
        slice_ms = step;
    } else {
        slices = 1;
        slice_ms = delay;
    }
}

int Game::wait_delay(int ms, int first_colour, int colour_count) {
    int slices = 0, slice_ms = 0;
    wait_delay_slices(ms, colour_count, slices, slice_ms);
    const int delay = ms == 0 ? 1 : ms;
    for (int i = 0; i < slices; ++i) {
        // A termination signal breaks the wait as a key would, so whoever
        // waits (start-up's screens, a sequence) can end.
        if (termination_requested)
            return 1;
        // Taken before input and drawing, so that their time counts as part of the slice.
        const uint32_t start = Ticks::now();
        if (const int r = wait_input ? wait_input() : read_wait_input())
            return r;
        if (colour_count > 0 && gwin && gwin->get_win()) {
            // The range turns by one colour per slice. Only waits longer than 250 ms also show the
            // window here.
            gwin->get_win()->rotate_colors(first_colour, colour_count, 1);
            if (delay > 250)
                gwin->get_win()->show();
        }
        const uint32_t elapsed = Ticks::now() - start;
        if (elapsed > static_cast<uint32_t>(slice_ms))
            i += static_cast<int>(elapsed / static_cast<uint32_t>(slice_ms)) - 1;
        else
            Ticks::delay(slice_ms - elapsed);
    }
    return 0;
}

void Game::show_no_saved_game_message() {
    Font *font = font_manager.get_font("MENU_FONT");
    // If the font or buffer is missing the text is left out, but the fades and the wait still take
    // place.
    if (font && ibuf)
        font->center_text(ibuf, centerx, centery + 30, "You must start a new game first.");
    if (pal)
        pal->fade_in(50);
    // Each round waits 10 ms, and any answer but 0 ends the loop, a termination request included.
    while (!wait_delay(10, 0, 0)) {
    }
    if (pal)
        pal->fade_out(50);
}
