/*
 * Holds the table of window modes with the index of the current one, and finds a mode's index by
 * exact match.
 */
#include "mapexport.h"

#include "files/exceptions.h"

const Video_mode video_modes[num_video_modes] = {{320, 200, 1}, {320, 240, 1}, {400, 300, 1},
                                                 {320, 200, 2}, {320, 240, 2}, {400, 300, 2},
                                                 {512, 384, 1}, {640, 480, 1}, {800, 600, 1}};
int current_video_mode = 0;

// The scan runs to the end, so the last match wins: 640, 480, 1 gives 7. A result of 0 can mean
// row 0 or no match.
int find_video_mode(int width, int height, int scale) {
    int found = 0;
    for (int i = 0; i < num_video_modes; ++i)
        if (video_modes[i].width == width && video_modes[i].height == height &&
            video_modes[i].scale == scale)
            found = i;
    return found;
}

void export_world_map() {
    throw quarn_exception("--buildmap: the world-map export is not part of this build yet");
}
