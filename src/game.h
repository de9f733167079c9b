// The running game's type, shared engine-wide. The game-type class itself
// comes with the game flows.
#pragma once

enum Game_type {
    FIRST_GAME_PART = 1,
    SECOND_GAME_PART = 2,
    NAMED_GAME = 3
};

// Set when a game is chosen; FIRST_GAME_PART at program start.
extern int Quarn_Game;
// True when the chosen game is one of the two add-ons.
extern bool addon_present;

// The game type's settings that the world reads. The full game-type class
// comes with the game flows.
class Game {
public:
    // Map-editing mode: missing static map, terrain and fixed-object files
    // do not stop the game.
    static bool is_editing() { return editing_flag; }
    static void set_editing(bool tf) { editing_flag = tf; }

private:
    static inline bool editing_flag = false;
};
