// The running game's type, shared engine-wide. The game-type class itself
// comes with the game flows.
#pragma once

enum Game_type { FIRST_GAME_PART = 1, SECOND_GAME_PART = 2, NAMED_GAME = 3 };

// Set when a game is chosen; FIRST_GAME_PART at program start.
extern int Quarn_Game;
// True when the chosen game is one of the two add-ons.
extern bool addon_present;
