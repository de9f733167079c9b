// The game window's video window behind a plain interface, so that the
// game window itself needs no media-layer header.
#pragma once

class Image_buffer8;
class Image_window8;

// Opens the display with the window's caption.
Image_window8 *open_game_video(int w, int h, int scale, bool fullscreen, int scaler,
                               const char *caption);
void close_game_video(Image_window8 *win);
// The 8-bit buffer that the world is painted into.
Image_buffer8 *game_video_buffer(const Image_window8 *win);
void resize_game_video(Image_window8 *win, int w, int h, int scale, int scaler);
