// An audio object over the dummy sound driver (or the disk driver, which
// writes what the mixer plays to a file), with a configuration file and a
// named game whose wave archive the test writes.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio.h"
#include "config/configuration.h"
#include "engine/game.h"
#include "engine/gamewin.h"
#include "files/j4file.h"
#include "files/utils.h"
#include "support/archive_builder.h"
#include "support/path_keys.h"
#include "support/shape_files_builder.h"
#include "support/sound_builder.h"

class Audio_fixture : public ::testing::Test {
protected:
    // The game's title in the configuration.
    static constexpr const char *title = "sndtest";

    void SetUp() override {
        Audio::destroy_instance();
        // Archives of an earlier test's directories are not kept open.
        J4FileManager::get_ptr()->reset();
        saved_driver = std::getenv("SDL_AUDIODRIVER") ? std::getenv("SDL_AUDIODRIVER") : "";
        make_dir(dir.file("data"));
        write_menu_shapes(dir);
        add_path_key("<SNDTEST_STATIC>", dir.file("static"));
        add_path_key("<SNDTEST_GAMEDAT>", dir.file("gamedat"));
        add_path_key("<SNDTEST_SAVEGAME>", dir.file("saves"));
        add_path_key("<DATA>", dir.file("data"));
        conf.read_config_file(dir.file("quarn.cfg"));
        saved_config = config;
        config = &conf;
    }
    void TearDown() override {
        Audio::destroy_instance();
        game.reset();
        config = saved_config;
        Quarn_Game = FIRST_GAME_PART;
        if (saved_driver.empty())
            unsetenv("SDL_AUDIODRIVER");
        else
            setenv("SDL_AUDIODRIVER", saved_driver.c_str(), 1);
        unsetenv("SDL_DISKAUDIOFILE");
        unsetenv("SDL_DISKAUDIODELAY");
    }
    // The game "sndtest" of the given type, its wave archive (when given)
    // configured, and the audio object made with the driver.
    void start(const std::vector<Byte_vector> &waves, const char *driver = "dummy",
               int type = NAMED_GAME) {
        if (!waves.empty()) {
            write_flex_file(dir.file("waves.flx"), waves, "test waves");
            conf.set(std::string("config/disk/game/") + title + "/waves", dir.file("waves.flx"),
                     true);
        }
        setenv("SDL_AUDIODRIVER", driver, 1);
        game = Game::create_game(NAMED_GAME, title);
        Quarn_Game = type;
        Audio::create_instance();
        audio = Audio::get_ptr();
        audio->open_sfx_file();
    }
    // Lets the driver play until the channel stops (at most a second).
    void wait_for(int channel) {
        for (int i = 0; i < 1000 && audio->is_channel_playing(channel); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    Kept_path_keys kept_keys;
    Temp_dir dir;
    Configuration conf;
    Configuration *saved_config = nullptr;
    std::string saved_driver;
    Game_window gwin{320, 200};
    std::unique_ptr<Game> game;
    Audio *audio = nullptr;
};

// Short tones of distinct pitches as wave entries.
inline std::vector<Byte_vector> tone_waves(int count, int ms = 30) {
    std::vector<Byte_vector> waves;
    for (int i = 0; i < count; ++i)
        waves.push_back(wave_bytes(tone(300 + 50 * i, ms, 22050), 22050));
    return waves;
}
