/*
 * Defines the shared pointers and fills them from one game window. init needs a non-null window
 * that already has its parts, because each getter result is stored as it is. A pointer stays null
 * or stale until init runs again.
 */
#include "engine/singles.h"

#include "engine/gamewin.h"
#include "shapes/shapeman.h"

Game_window *Game_singletons::gwin = nullptr;
Game_map *Game_singletons::gmap = nullptr;
Effects_manager *Game_singletons::eman = nullptr;
Shape_manager *Game_singletons::sman = nullptr;
Usecode_machine *Game_singletons::ucmachine = nullptr;
Game_clock *Game_singletons::gclock = nullptr;
Game_palette *Game_singletons::pal = nullptr;
Gump_manager *Game_singletons::gumpman = nullptr;
Party_roster *Game_singletons::partyman = nullptr;

void Game_singletons::init(Game_window *g) {
    gwin = g;
    gmap = g->get_map();
    eman = g->get_effects();
    ucmachine = g->get_usecode();
    gclock = g->get_clock();
    pal = g->get_pal();
    gumpman = g->get_gump_man();
    partyman = g->get_party_man();
    sman = Shape_manager::get_instance();
}
