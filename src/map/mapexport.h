// Screen utilities of the main unit: the "--buildmap" export of the whole
// world into pictures, numbered screenshots, the window sizes the
// video-mode keys step through, and gamma steps.
#pragma once

struct Video_mode {
    int width, height, scale;
};
constexpr int num_video_modes = 9;
extern const Video_mode video_modes[num_video_modes];
// Index into video_modes.
extern int current_video_mode;

// The last row equal to all three, 0 when none is.
int find_video_mode(int width, int height, int scale);
// Rows 0-8 only: resizes the game window to that row (the configuration
// is left alone).
void set_video_mode(int index);
// With cheats on only, wrapping round the table.
void next_video_mode();
void previous_video_mode();

// Paints the world into the 144 pictures "j4map%x%x.pcx" of the current
// directory. Returns the program's exit status: 0 when every picture was
// written, 1 without a game switch, 2 when a picture could not be written
// (its name is reported).
int export_world_map();
// Writes the next free "quarn%03i.pcx"; unless silent, says so over the
// world. True when a screenshot was written.
bool make_screenshot(bool silent);
// Screen gamma 0.05 brighter or darker, shown and written to the
// configuration.
void step_gamma(bool brighter);
