// The ambient sound: music tracks with the digital driver, outdoor sound
// series with the others, and its place in the time queue across a reload.
#include "audio/bgnoise.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "actors/actors.h"
#include "audio/audio.h"
#include "audio/midi.h"
#include "engine/game.h"
#include "engine/gameclk.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "engine/tqueue.h"
#include "files/exceptions.h"
#include "files/utils.h"
#include "support/world/world_fixture.h"

namespace {

// Stands in for the music player. A test sets track, driver and playing to choose the state the
// noise finds, then reads started and stops to see what it did about it.
struct Fake_player : Midi_player {
    int track = -1, driver = digital_driver;
    bool playing = false;
    std::vector<int> started;
    int stops = 0;
    int get_current_track() const override { return track; }
    bool is_track_playing() const override { return playing; }
    int get_driver_type() const override { return driver; }
    void start_track(int t, bool, int) override {
        started.push_back(t);
        track = t;
        playing = true;
    }
    void start_music_file(const std::string &, int, bool) override {}
    void play_events(Midi_event_list *, bool) override {}
    // The track number stays after a stop, so get_current_track still answers the old track and
    // only is_track_playing tells that it ended.
    void stop_music() override {
        stops++;
        playing = false;
    }
};

// Logs each effect number into a vector the fixture owns, since Audio owns this object. Channel 0
// is answered for each sound and is never reported busy.
struct Sounds : Sfx_channels {
    std::vector<int> *played;
    explicit Sounds(std::vector<int> *p) : played(p) {}
    int play(int num, int, int, int) override {
        played->push_back(num);
        return 0;
    }
    bool is_playing(int) override { return false; }
    void set_volume(int, int) override {}
    void set_position(int, int, int) override {}
    void halt(int) override {}
};

struct Test_actor : Actor {
    using Actor::Actor;
    void handle_event(uint32_t, intptr_t) override {}
};

class Background : public ::testing::Test {
protected:
    // Virtual time and a fixed random seed make the delays and the chosen sounds repeatable from
    // run to run.
    void SetUp() override {
        Ticks::use_virtual(10000);
        std::srand(7);
        w.build(320, 200);
        gw = w.gwin();
        Audio::create_instance();
        Audio *audio = Audio::get_ptr();
        auto p = std::make_unique<Fake_player>();
        // The plain pointer has to be taken before the move below, which leaves p empty and gives
        // the player to Audio.
        player = p.get();
        audio->set_midi(std::move(p));
        audio->set_music_enabled(true);
        // The channels that were there come back from the call and are kept for TearDown to hand
        // back.
        old_channels = audio->set_channels(std::make_unique<Sounds>(&played));
        noise = gw->get_background_noise();
        saved_game = Quarn_Game;
        Quarn_Game = FIRST_GAME_PART;
    }
    void TearDown() override {
        Quarn_Game = saved_game;
        Audio *audio = Audio::get_ptr();
        audio->set_channels(std::move(old_channels));
        Audio::destroy_instance();
        // An avatar set by a test is a local of the test's body and is gone by now, so the window
        // must drop its pointer.
        gw->set_main_actor(nullptr);
        Ticks::use_real();
    }
    // Runs the noise's call at `hour` o'clock; answers the delay it chose.
    int32_t call_at(int hour, int minute = 0) {
        gw->get_clock()->set_time(0, hour, minute);
        // An entry left from an earlier call would be measured instead of the new one. Virtual
        // time stands still meanwhile, so the time left is exactly the delay chosen.
        gw->get_tqueue()->remove(noise);
        noise->handle_event(Ticks::now(), 0);
        return gw->get_tqueue()->time_left(noise, Ticks::now());
    }

    World_fixture w;
    Game_window *gw = nullptr;
    Background_noise *noise = nullptr;
    Fake_player *player = nullptr;
    std::vector<int> played;
    std::unique_ptr<Sfx_channels> old_channels;
    int saved_game = 0;
};

TEST_F(Background, TheNightTrackFollowsTheDayTrackWhenTheHourTurns) {
    EXPECT_EQ(call_at(20, 59), 1500);
    EXPECT_EQ(player->started, std::vector<int>{6});
    call_at(20, 59);
    EXPECT_EQ(player->started.size(), 1u); // the day track plays on
    call_at(21);
    EXPECT_EQ(player->started, (std::vector<int>{6, 7}));
    // The part of the game is read at each call: the day track is now 67, and it replaces track 7,
    // which still counts as playing.
    Quarn_Game = SECOND_GAME_PART;
    call_at(12);
    EXPECT_EQ(player->started.back(), 67);
}

TEST_F(Background, OtherTracksAreNeverReplaced) {
    player->track = 12; // a combat track
    player->playing = true;
    // One hour on each side of the turn at 21, so both the day and the night choice leave the
    // track alone.
    for (int hour : {10, 22})
        call_at(hour);
    EXPECT_TRUE(player->started.empty());
}

TEST_F(Background, OtherDriversStopAmbientTracksAndPlaySeries) {
    player->driver = 0;
    player->track = 6;
    player->playing = true;
    Test_actor avatar("Avatar", 721, 0);
    gw->set_main_actor(&avatar);
    call_at(12);
    EXPECT_EQ(player->stops, 1);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_TRUE(played[0] == 82 || played[0] == 85);
    // Each series holds at least one sound; a series goes on after n sounds
    // with the chance 1 / (n + 1).
    int series = 1, longest = 0;
    // A delay of 4000 or more marks the end of a series. Each call plays one sound, which with the
    // call above makes 201.
    for (int i = 0; i < 200; i++) {
        int32_t delay = call_at(12);
        if (delay >= 4000)
            series++;
        else
            longest = std::max(longest, noise->get_repeats());
    }
    EXPECT_EQ(played.size(), 201u);
    // By the chance given above a series has 1 + 1/2 + 1/6 + 1/24 + ... sounds, about 1.72, so 201
    // sounds make some 117 series. The bound of 50 leaves wide room for chance.
    EXPECT_GT(series, 50);
    EXPECT_GE(longest, 1);
    played.clear();
    Quarn_Game = SECOND_GAME_PART;
    call_at(12);
    EXPECT_TRUE(played.empty());
}

TEST_F(Background, ReadingTheGameAgainQueuesItAgain) {
    gw->clear_world();
    EXPECT_FALSE(noise->in_queue());
    Temp_dir dir;
    add_path_key("<GAMEDAT>", dir.path());
    // The empty work directory has no characters' file: the reading fails
    // after the world was cleared, and the noise is queued all the same.
    EXPECT_THROW(gw->reload_game(), quarn_exception);
    // The key is global, so it must not go on naming the temporary directory after this test.
    clear_path_key("<GAMEDAT>");
    // Exactly one entry: the reading must neither lose the noise nor queue it twice.
    EXPECT_EQ(noise->get_queue_count(), 1);
}

} // namespace
