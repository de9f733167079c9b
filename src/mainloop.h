// The main loop: runs until *quit_code is set (1 quit, 2 re-read the game).
#pragma once

void play_loop(int *quit_code);
