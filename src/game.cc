/*
 * Defines the shared game settings with their values at program start.
 */
#include "game.h"

int Quarn_Game = FIRST_GAME_PART;
bool addon_present = false;
