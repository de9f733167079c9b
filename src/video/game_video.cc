/*
 * Wraps an Image_window8 in free functions; the caller holds the window from open_game_video()
 * until close_game_video() deletes it.
 */
#include "video/game_video.h"

#include "video/imagewin.h"

Image_window8 *open_game_video(int w, int h, int scale, bool fullscreen, int scaler,
                               const char *caption) {
    auto *win = new Image_window8(w, h, scale, fullscreen, scaler);
    win->set_title(caption);
    return win;
}

void close_game_video(Image_window8 *win) {
    delete win;
}

Image_buffer8 *game_video_buffer(const Image_window8 *win) {
    // A null window gives a null buffer.
    return win ? win->get_ib8() : nullptr;
}

void resize_game_video(Image_window8 *win, int w, int h, int scale, int scaler) {
    win->change_size(w, h, scale, scaler);
}
