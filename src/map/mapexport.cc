/*
 * Moves the game window between fixed sizes, steps the screen gamma and writes what the window
 * shows into picture files. The map export builds its own window and game, paints the world block
 * by block and takes both down again, while the other functions use the game window already in
 * place. Both kinds of picture go through write_picture, which takes over a descriptor its caller
 * has opened and answers with a text that is empty on success. The mode functions share
 * current_video_mode, the row last chosen.
 */
#include "map/mapexport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "audio/audio.h"
#include "cheats/cheat.h"
#include "config/configuration.h"
#include "effects/effects.h"
#include "engine/game.h"
#include "engine/gamewin.h"
#include "engine/startup.h"
#include "map/gamemap.h"
#include "video/imagewin.h"
#include "video/palette.h"

const Video_mode video_modes[num_video_modes] = {{320, 200, 1}, {320, 240, 1}, {400, 300, 1},
                                                 {320, 200, 2}, {320, 240, 2}, {400, 300, 2},
                                                 {512, 384, 1}, {640, 480, 1}, {800, 600, 1}};
int current_video_mode = 0;

namespace {

// Writes the window's picture into a file the caller has opened; the
// descriptor is closed here. Empty on success, else what failed.
std::string write_picture(Image_window8 *win, int fd) {
    std::FILE *out = fdopen(fd, "wb");
    if (!out) {
        // Kept before close, which may set errno to something else.
        const int err = errno;
        close(fd);
        return std::strerror(err);
    }
    // Starting from 0 keeps an older error out of the message. If screenshot fails without setting
    // errno, err stays 0 and selects the general text below.
    errno = 0;
    bool ok = win->screenshot(out);
    int err = errno;
    // Buffered bytes may reach the disk only here, so a failing fclose turns a good screenshot
    // into a failure. It also closes fd.
    if (std::fclose(out) != 0) {
        ok = false;
        err = errno;
    }
    if (ok)
        return std::string();
    return err ? std::strerror(err) : "the picture could not be written";
}

void notice(const char *msg) {
    // Does nothing until there is a game window with effects.
    Game_window *gw = Game_window::get_instance();
    if (gw && gw->get_effects())
        gw->get_effects()->center_text(msg);
}

} // namespace

int find_video_mode(int width, int height, int scale) {
    // The size the export asks for, 2048 x 2048 at scale 1, matches no row and so gives 0.
    int found = 0;
    for (int i = 0; i < num_video_modes; ++i)
        if (video_modes[i].width == width && video_modes[i].height == height &&
            video_modes[i].scale == scale)
            found = i;
    return found;
}

void set_video_mode(int index) {
    Game_window *gw = Game_window::get_instance();
    if (index < 0 || index >= num_video_modes || !gw)
        return;
    current_video_mode = index;
    const Video_mode &m = video_modes[index];
    gw->resized(m.width, m.height, m.scale, gw->get_win()->get_scaler());
}

void next_video_mode() {
    if (cheat.enabled())
        set_video_mode((current_video_mode + 1) % num_video_modes);
}

void previous_video_mode() {
    // Adding the count first keeps the left side of % from going negative: from row 0 it is (0 + 9
    // - 1) % 9 = 8.
    if (cheat.enabled())
        set_video_mode((current_video_mode + num_video_modes - 1) % num_video_modes);
}

int export_world_map() {
    if (buildmap_level < 0)
        return status_ok;
    const int highest = buildmap_level == 1 ? 10 : buildmap_level == 2 ? 5 : 16;
    int type;
    const char *name;
    if (play_first_part) {
        type = FIRST_GAME_PART;
        name = "tarquel";
    } else if (play_second_part) {
        type = SECOND_GAME_PART;
        name = "quillomar";
    } else {
        std::cerr << "You have to specify --tq or --qm when using --buildmap" << std::endl;
        return status_refused;
    }
    setup_game_paths(name);
    Image_window8::set_gamma(1.0f, 1.0f, 1.0f);

    std::string fullscreen;
    // The setting is held here and put back on both ways out of the window's construction, so an
    // exception does not leave it at "no".
    config->value("config/video/fullscreen", fullscreen, "no");
    config->set("config/video/fullscreen", "no", false);
    std::unique_ptr<Game_window> gwin;
    try {
        gwin = std::make_unique<Game_window>(2048, 2048, 1, 0);
    } catch (...) {
        config->set("config/video/fullscreen", fullscreen, true);
        throw;
    }
    config->set("config/video/fullscreen", fullscreen, true);

    Audio::create_instance();
    current_video_mode = find_video_mode(2048, 2048, 1);
    std::unique_ptr<Game> game = Game::create_game(type, nullptr);
    gwin->init_files(false);
    gwin->get_map()->init();
    gwin->get_pal()->select(0);

    int status = status_ok;
    for (int x = 0; x < 12 && status == status_ok; ++x)
        for (int y = 0; y < 12; ++y) {
            // Pictures lie 256 tiles apart, which 2048 pixels cover at 8 pixels a tile. For x = 3
            // and y = 10 the corner is tile 768, 2560 and the name, with hexadecimal digits,
            // j4map3a.pcx.
            gwin->paint_map_at_tile(0, 0, 2048, 2048, x * 256, y * 256, highest);
            char file[16];
            std::snprintf(file, sizeof(file), "j4map%x%x.pcx", x, y);
            std::cerr << x << "," << y << ": ";
            // O_TRUNC replaces the pictures of an earlier export; screenshots use O_EXCL instead.
            const int fd = open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            const std::string failure =
                fd < 0 ? std::strerror(errno) : write_picture(gwin->get_win(), fd);
            if (!failure.empty()) {
                // A missing picture must not pass for a finished map.
                std::cerr << std::endl
                          << "Could not write " << file << ": " << failure << std::endl;
                // Ends the outer loop too, through its condition; the break leaves only the inner
                // one.
                status = status_error;
                break;
            }
        }
    if (status == status_ok)
        std::cerr << std::endl;
    game.reset();
    gwin.reset();
    Audio::destroy_instance();
    return status;
}

bool make_screenshot(bool silent) {
    Game_window *gw = Game_window::get_instance();
    // Without a window there is no picture to take.
    if (!gw || !gw->get_win())
        return false;
    // The name is taken by creating the file: an existing one, readable or
    // not, is never written over.
    char name[16];
    int fd = -1;
    for (int n = 0; n < 1000 && fd < 0; ++n) {
        std::snprintf(name, sizeof(name), "quarn%03i.pcx", n);
        fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        // EEXIST means the number is taken and the next one is tried. Another error ends the
        // search at once, and errno still tells the two cases apart below.
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        if (!silent)
            notice(errno == EEXIST ? "Too many screenshots" : "Screenshot failed");
        return false;
    }
    const std::string failure = write_picture(gw->get_win(), fd);
    if (!failure.empty()) {
        unlink(name); // ours, created above: the number stays free
        if (!silent)
            notice("Screenshot failed");
        return false;
    }
    std::cout << "Screenshot saved in " << name << std::endl;
    if (!silent)
        notice("Screenshot");
    return true;
}

void step_gamma(bool brighter) {
    float g[3];
    Image_window8::get_gamma(g[0], g[1], g[2]);
    const float d = brighter ? 0.05f : -0.05f;
    Image_window8::set_gamma(g[0] + d, g[1] + d, g[2] + d);
    Game_window *gw = Game_window::get_instance();
    if (gw && gw->get_pal())
        gw->get_pal()->apply();
    // Read back, so that the text and the configuration carry the values Image_window8 now holds
    // and not the sums asked for.
    Image_window8::get_gamma(g[0], g[1], g[2]);
    char text[64];
    std::snprintf(text, sizeof(text), "Gamma Set to R: %01.2f G: %01.2f B: %01.2f", g[0], g[1],
                  g[2]);
    notice(text);
    const char *keys[3] = {"config/video/gamma/red", "config/video/gamma/green",
                           "config/video/gamma/blue"};
    for (int i = 0; i < 3; ++i) {
        // Rounded to four decimals and printed as two integers: 1.05 gives n = 10500 and the text
        // 1.0500. The decimal point does not depend on the locale this way.
        const int n = static_cast<int>(g[i] * 10000.0f + 0.5f);
        char value[32];
        std::snprintf(value, sizeof(value), "%d.%04d", n / 10000, n % 10000);
        if (config)
            config->set(keys[i], value, true);
    }
}
