// The menu that chooses a game when the command line names none.
#pragma once

#include <string>

class Game_window;

class Start_menu {
public:
    explicit Start_menu(Game_window *gwin);
    ~Start_menu();
    Start_menu(const Start_menu &) = delete;
    Start_menu &operator=(const Start_menu &) = delete;

    // The game type chosen: 1 first part, 2 second part, 3 another
    // configured game (named by chosen_game). Quitting throws quit_exception.
    int run();
    // The configured game's name when run chose type 3.
    const std::string &chosen_game() const { return chosen; }

private:
    [[maybe_unused]] Game_window *gwin; // the window the menu paints into
    std::string chosen;
};
