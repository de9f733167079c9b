// The window sizes the video-mode keys step through, and the "--buildmap"
// export of the whole world into pictures.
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
// Paints the world into pictures and ends the process.
void export_world_map();
