// The game window's saved games: packing <GAMEDAT> into a slot's archive,
// unpacking one after the identity check, and the table of save names.
#include <cstring>
#include <iostream>

#include "engine/game.h"
#include "engine/gamewin.h"
#include "engine/startup.h"
#include "files/atomic_file.h"
#include "files/exceptions.h"
#include "files/utils.h"
#include "gumps/yesno.h"
#include "map/savegame.h"

void Game_window::save_gamedat(int slot, const char *savename) {
    save_gamedat(Savegame::slot_file_name(slot).c_str(), savename);
    if (slot >= 0 && slot < 10)
        save_names[slot] = savename;
}

void Game_window::save_gamedat(const char *fname, const char *savename) {
    if (save_gamedat_zip(fname, savename))
        return;
    // Built whole in memory, then written beside the old archive and
    // renamed over it: a failed save never destroys the previous one.
    replace_game_file(fname, Savegame::pack(Savegame::file_list(), savename, 0));
}

bool Game_window::save_gamedat_zip(const char *fname, const char *savename) {
    if (save_compression_level < 1)
        return false;
    int level = save_compression_level > 2 ? 2 : save_compression_level;
    replace_game_file(fname, Savegame::pack(Savegame::file_list(), savename, level));
    return true;
}

std::unique_ptr<char[]> Game_window::get_game_identity(const char *fname) {
    std::string identity;
    try {
        if (!Savegame::read_identity(fname, identity))
            return nullptr;
    } catch (const file_open_exception &) {
        if (!Game::is_editing())
            throw;
        identity = Game::get_game_title();
    }
    std::unique_ptr<char[]> copy(new char[identity.size() + 1]);
    std::memcpy(copy.get(), identity.c_str(), identity.size() + 1);
    return copy;
}

void Game_window::restore_gamedat(int slot) {
    restore_gamedat(Savegame::slot_file_name(slot).c_str());
}

void Game_window::restore_gamedat(const char *fname) {
    std::unique_ptr<char[]> id = get_game_identity(fname);
    std::unique_ptr<char[]> static_id = get_game_identity("<STATIC>/initgame.dat");
    bool matches =
        id && (id[0] == '*' || (static_id && std::strcmp(id.get(), static_id.get()) == 0));
    if (!matches) {
        std::string question =
            std::string("Wrong identity '") + (id ? id.get() : "") + "'.  Open anyway?";
        if (!Yesno_gump::ask(question.c_str()))
            return;
    }
    if (restore_gamedat_zip(fname)) {
        Game::set_new_game_from_static(false);
        return;
    }
    show_loading_screen();
    try {
        Savegame::unpack(fname, [this] { animate_loading_screen(); });
    } catch (const file_open_exception &e) {
        load_screen_tick = 0;
        if (!Game::is_editing())
            throw;
        std::cerr << "Warning (map-editing): Couldn't open '" << fname << "'" << std::endl;
        return;
    } catch (...) {
        load_screen_tick = 0;
        throw;
    }
    std::cout.flush();
    load_screen_tick = 0;
    // A saved game's actor file is in the saved form (the initial game's is
    // marked by the caller after this).
    Game::set_new_game_from_static(false);
}

bool Game_window::restore_gamedat_zip(const char *fname) {
    try {
        if (Savegame::archive_form(fname) != Savegame::Form::zip)
            return false;
    } catch (const file_open_exception &) {
        return false;
    }
    show_loading_screen();
    try {
        Savegame::unpack(fname, [this] { animate_loading_screen(); });
    } catch (...) {
        // The work directory is as it was; play can go on.
        load_screen_tick = 0;
        throw;
    }
    std::cout.flush();
    load_screen_tick = 0;
    return true;
}

void Game_window::read_save_names() {
    for (int slot = 0; slot < 10; slot++) {
        std::string title;
        if (!Savegame::read_title(Savegame::slot_file_name(slot), title))
            title.clear();
        save_names[slot] = title;
    }
}
