// A look at the effects on any game: rain over the view, an earthquake and
// a floating text over the avatar, started together. The setting
// "config/debug/show_effects" starts them when play begins.
#pragma once

class Game_window;

// Rain for two game minutes, an earthquake of a second and a text over
// the avatar (in the middle of the view when there is none).
void start_effects_showcase(Game_window *gwin);

// The text it shows.
extern const char *const showcase_text;
