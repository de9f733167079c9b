// Shared pointers to the engine's one-of-a-kind objects. Most runtime
// classes derive from Game_singletons to reach them; the game window fills
// them in, and tests may point them at small real objects.
#pragma once

class Game_window;
class Game_map;
class Effects_manager;
class Shape_manager;
class Usecode_machine;
class Game_clock;
class Game_palette;
class Gump_manager;
class Party_roster;

class Game_singletons {
public:
    static Game_window *gwin;
    static Game_map *gmap;
    static Effects_manager *eman;
    static Shape_manager *sman;
    static Usecode_machine *ucmachine;
    static Game_clock *gclock;
    static Game_palette *pal;
    static Gump_manager *gumpman;
    static Party_roster *partyman;

    // Takes the shared objects from the game window (again after the script
    // machine exists).
    static void init(Game_window *g);
};
