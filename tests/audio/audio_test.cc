// The audio object over the dummy driver: its switches and their keys, the
// wave archive, the cache of seven effects, the mixer's channels and what
// they hold, speech, voice clips, and the music requests it hands on.
#include "audio/audio.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/midi.h"
#include "audio/output_volume.h"
#include "audio_fixture.h"
#include "engine/mainloop.h"
#include "engine/ticks.h"
#include "files/flex.h"

namespace {

// Takes the place of the music player and writes each request down as text, so that a test can
// compare the whole sequence. The list given to play_events is ignored, so tests may pass null for
// it.
struct Recording_player : Midi_player {
    std::vector<std::string> calls;
    int get_current_track() const override { return -1; }
    bool is_track_playing() const override { return false; }
    int get_driver_type() const override { return 0; }
    void start_track(int num, bool repeat, int flex) override {
        calls.push_back("track " + std::to_string(num) + (repeat ? " repeat " : " once ") +
                        std::to_string(flex));
    }
    void start_music_file(const std::string &name, int num, bool repeat) override {
        calls.push_back("file " + name + " " + std::to_string(num) +
                        (repeat ? " repeat" : " once"));
    }
    void play_events(Midi_event_list *, bool repeat) override {
        calls.push_back(repeat ? "events repeat" : "events once");
    }
    void stop_music() override { calls.push_back("stop"); }
};

// What went to the error stream while the object lives in the block.
class Error_capture {
public:
    // Google Test allows one capture of the error stream at a time, so each of these objects needs
    // a block or loop pass of its own.
    Error_capture() { testing::internal::CaptureStderr(); }
    // The first call ends the capture and keeps its text; later calls return the same text, and
    // what is written after the first is no longer caught.
    std::string text() {
        return done ? out : (done = true, out = testing::internal::GetCapturedStderr());
    }
    // Ends a capture that was not read, so that the next object can start its own.
    ~Error_capture() { text(); }

private:
    bool done = false;
    std::string out;
};

using Audio_object = Audio_fixture;

// Only the exact word no switches a part off: a missing key, maybe, --- and even No leave it on.
// The master switch is saved as yes or no, so maybe becomes yes in the file, and the device is
// open just when that switch is on.
TEST_F(Audio_object, SwitchesComeFromTheirKeysAndTheMasterIsWrittenBack) {
    struct Case {
        const char *config;
        bool audio, speech, music, effects, looping;
        const char *written;
    } cases[] = {
        {"<config></config>", true, true, true, true, true, "yes"},
        {"<config><audio><enabled>no</enabled></audio></config>", false, true, true, true, true,
         "no"},
        {"<config><audio><enabled>maybe</enabled><speech><enabled>no</enabled></speech>"
         "<midi><enabled>no</enabled><looping>no</looping></midi>"
         "<effects><enabled>no</enabled></effects></audio></config>",
         true, false, false, false, false, "yes"},
        {"<config><audio><midi><enabled>---</enabled></midi><effects><enabled>No</enabled>"
         "</effects></audio></config>",
         true, true, true, true, true, "yes"},
    };
    for (const Case &c : cases) {
        write_text_file(dir.file("quarn.cfg"), c.config);
        conf.read_config_file(dir.file("quarn.cfg"));
        Audio::create_instance();
        Audio *a = Audio::get_ptr();
        EXPECT_EQ(a->is_audio_enabled(), c.audio) << c.config;
        EXPECT_EQ(a->is_device_open(), c.audio) << c.config;
        EXPECT_EQ(a->is_speech_enabled(), c.speech) << c.config;
        EXPECT_EQ(a->is_music_enabled(), c.music) << c.config;
        EXPECT_EQ(a->are_effects_enabled(), c.effects) << c.config;
        EXPECT_EQ(a->is_music_looping_allowed(), c.looping) << c.config;
        // A second configuration reads the file again, so the check sees what was saved and not
        // what conf holds in memory.
        Configuration written;
        written.read_config_file(dir.file("quarn.cfg"));
        std::string value;
        written.value("config/audio/enabled", value, "absent");
        EXPECT_EQ(value, c.written) << c.config;
        Audio::destroy_instance();
        EXPECT_EQ(Audio::get_ptr(), nullptr);
    }
}

// SDL has no driver of this name, so the mixer does not open. The audio object exists all the
// same, and each request has to return without a mixer: plays are refused and nothing is held.
TEST_F(Audio_object, AMixerThatCannotOpenLeavesEverythingSilent) {
    Error_capture err;
    start(tone_waves(3), "no-such-driver");
    EXPECT_NE(err.text().find("Couldn't open audio: "), std::string::npos) << err.text();
    EXPECT_FALSE(audio->is_audio_enabled());
    EXPECT_FALSE(audio->is_device_open());
    EXPECT_EQ(audio->play_sound_effect(1), -1);
    EXPECT_FALSE(audio->play_speech(0));
    audio->pause_all();
    audio->resume_all();
    audio->stop_sound_effects();
    audio->stop_sound_effects_if_loaded();
    audio->play_file(dir.file("waves.flx"));
    EXPECT_EQ(audio->sounds_held(), 0);
}

// A value may be a full path or a name in the data directory. A missing key, --- and a file that
// is not there all count as no archive.
TEST_F(Audio_object, WaveArchivesAreFoundByTheirKey) {
    write_flex_file(dir.file("data/in_data.flx"), tone_waves(1));
    write_flex_file(dir.file("here.flx"), tone_waves(1));
    struct Case {
        const char *game, *value;
        bool found;
    } cases[] = {
        {"unset", nullptr, false},     {"marked", "---", false},
        {"whole", nullptr, true}, // the path of here.flx
        {"data", "in_data.flx", true}, {"missing", "nowhere.flx", false},
    };
    for (const Case &c : cases) {
        // A null value stands for the full path of here.flx; the game unset has one too, but its
        // key is never written.
        const std::string value = c.value ? c.value : dir.file("here.flx");
        if (std::string(c.game) != "unset")
            conf.set(std::string("config/disk/game/") + c.game + "/waves", value, false);
    }
    start({});
    for (const Case &c : cases)
        EXPECT_EQ(audio->has_sfx_file(c.game), c.found) << c.game;
    // The running game has none configured: effects are refused quietly.
    EXPECT_EQ(audio->get_sfx_file(), nullptr);
    EXPECT_EQ(audio->play_sound_effect(0), -1);
    // Now the key exists but its file does not, and that is reported.
    conf.set(std::string("config/disk/game/") + title + "/waves", "nowhere.flx", false);
    Error_capture err;
    audio->open_sfx_file();
    EXPECT_EQ(err.text(), "Digital SFX's file specified: nowhere.flx... but file not found\n");
    EXPECT_EQ(audio->get_sfx_file(), nullptr);
}

// The list runs from the last used effect to the one unused longest. What the plays return is not
// looked at, as only the cache counts here.
TEST_F(Audio_object, TheCacheKeepsTheSevenLastUsed) {
    start(tone_waves(9));
    ASSERT_NE(audio->get_sfx_file(), nullptr);
    EXPECT_EQ(audio->get_sfx_file()->get_filename(), dir.file("waves.flx"));
    for (int i = 0; i < 8; ++i)
        audio->play_sound_effect(3);
    EXPECT_EQ(audio->cached_effects(), std::vector<int>{3});
    audio->stop_sound_effects();
    // Eight effects for seven places: 3 is cached already and only moves to the front in its turn,
    // and when 7 comes in, 0 has been unused longest and drops out.
    for (int n : {0, 1, 2, 3, 4, 5, 6, 7})
        audio->play_sound_effect(n);
    EXPECT_EQ(audio->cached_effects(), (std::vector<int>{7, 6, 5, 4, 3, 2, 1}));
    audio->play_sound_effect(2); // a hit moves to the front
    EXPECT_EQ(audio->cached_effects(), (std::vector<int>{2, 7, 6, 5, 4, 3, 1}));
    audio->stop_sound_effects();
    audio->play_sound_effect(0); // dropped before: read again, the last used goes
    EXPECT_EQ(audio->cached_effects(), (std::vector<int>{0, 2, 7, 6, 5, 4, 3}));
    audio->stop_sound_effects();
    EXPECT_EQ(audio->sounds_held(), 0);
}

// Three entries make 0 to 2 the valid numbers. Entry 1 exists but its ten bytes are no wave, so it
// fails on decoding, with a message of its own, and does not enter the cache.
TEST_F(Audio_object, EffectsThatCannotPlaySayWhy) {
    std::vector<Byte_vector> waves = tone_waves(3);
    waves[1] = {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v', 'e'};
    start(waves);
    struct Case {
        int num;
        const char *says;
    } cases[] = {
        {3, "SFX 3 is out of range\n"},
        {-1, "SFX -1 is out of range\n"},
        {1, "SFX 1 is an invalid wave. Couldn't play sfx '1'\n"},
    };
    for (const Case &c : cases) {
        Error_capture err;
        EXPECT_EQ(audio->play_sound_effect(c.num), -1) << c.num;
        EXPECT_EQ(err.text(), c.says);
    }
    EXPECT_TRUE(audio->cached_effects().empty());
    // With effects off a valid number gets the same -1, but no message.
    audio->set_effects_enabled(false);
    Error_capture err;
    EXPECT_EQ(audio->play_sound_effect(0), -1);
    EXPECT_EQ(err.text(), "");
}

// Both plays of effect 0 share one cached wave, yet each has its own channel and samples, so
// halting the first must not disturb the second.
TEST_F(Audio_object, EachPlayHasItsOwnChannelAndSamples) {
    start(tone_waves(2, 2000));
    const int a = audio->play_sound_effect(0, 128, 0, -1);
    const int b = audio->play_sound_effect(0, 128, 4, -1); // from the cache
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(audio->sounds_held(), 2);
    audio->halt_channel(a);
    EXPECT_FALSE(audio->is_channel_playing(a));
    EXPECT_TRUE(audio->is_channel_playing(b));
    EXPECT_EQ(audio->sounds_held(), 1);
    // A finished sound is freed at the next request.
    const int c = audio->play_sound_effect(1, 128, 8, 0);
    // These are b and c; the samples of a are gone.
    EXPECT_EQ(audio->sounds_held(), 2);
    audio->halt_channel(b);
    EXPECT_EQ(audio->sounds_held(), 1);
    audio->halt_channel(c);
    EXPECT_EQ(audio->sounds_held(), 0);
}

// The 10 ms tone runs out in real time while wait_for polls the channel. No further play is needed
// to free it: asking for the count is request enough.
TEST_F(Audio_object, SoundsThatEndByThemselvesAreFreedAtTheNextRequest) {
    start(tone_waves(1, 10));
    const int ch = audio->play_sound_effect(0);
    ASSERT_GE(ch, 0);
    wait_for(ch);
    EXPECT_FALSE(audio->is_channel_playing(ch));
    EXPECT_EQ(audio->sounds_held(), 0);
}

TEST_F(Audio_object, NoFreeChannelPlaysNothingAndKeepsNothing) {
    start(tone_waves(1, 1000));
    std::vector<int> used;
    // Fills the channels with sounds that do not end, so the number of channels is found out and
    // not assumed. The limit of 100 ends the loop if no play is ever refused.
    for (;;) {
        const int ch = audio->play_sound_effect(0, 128, 0, -1);
        if (ch < 0)
            break;
        used.push_back(ch);
        ASSERT_LT(used.size(), 100u);
    }
    EXPECT_EQ(audio->sounds_held(), static_cast<int>(used.size()));
    // A refused play must leave no samples behind, so the count stays at one for each used
    // channel.
    EXPECT_EQ(audio->play_sound_effect(0, 128, 0, -1), -1);
    EXPECT_EQ(audio->sounds_held(), static_cast<int>(used.size()));
    audio->pause_all();
    audio->resume_all();
    for (int ch : used)
        EXPECT_TRUE(audio->is_channel_playing(ch));
    audio->stop_sound_effects_if_loaded();
    EXPECT_EQ(audio->sounds_held(), 0);
}

// Switching off silences the channels and stops the player, but keeps the device and the player
// object. The raw pointer stays good after the move because the audio object now holds the player.
TEST_F(Audio_object, SwitchingAudioOffAndOnKeepsTheDevice) {
    start(tone_waves(1, 1000));
    auto p = std::make_unique<Recording_player>();
    Recording_player *player = p.get();
    audio->set_midi(std::move(p));
    const int ch = audio->play_sound_effect(0, 128, 0, -1);
    ASSERT_GE(ch, 0);
    audio->set_audio_enabled(false);
    EXPECT_FALSE(audio->is_channel_playing(ch));
    EXPECT_EQ(player->calls, std::vector<std::string>{"stop"});
    EXPECT_EQ(audio->play_sound_effect(0), -1);
    // Asked for while audio is off, this does not reach the player and is not made up for later:
    // the list still holds just the one stop.
    audio->start_music(3, false);
    audio->set_audio_enabled(true);
    EXPECT_TRUE(audio->is_device_open());
    EXPECT_EQ(audio->get_midi(), player);
    EXPECT_GE(audio->play_sound_effect(0), 0);
    EXPECT_EQ(player->calls, std::vector<std::string>{"stop"});
}

// Type 2 maps to track 12 and type 7 to no track, which is passed on as -1. With looping
// forbidden, a request to repeat goes out as once.
TEST_F(Audio_object, MusicRequestsGoToThePlayer) {
    start({});
    auto p = std::make_unique<Recording_player>();
    Recording_player *player = p.get();
    audio->set_midi(std::move(p));
    audio->start_music(5, true, 2);
    audio->start_music_file("<STATIC>/endscore.xmi", 1, false);
    audio->start_music_events(nullptr, true);
    audio->start_music_by_type(2, false);
    audio->start_music_by_type(7, true); // no track: the player stops
    audio->set_allow_music_looping(false);
    audio->start_music(6, true);
    // The two starts below are dropped, and the switch itself sends nothing: the single stop in
    // the list comes from stop_music().
    audio->set_music_enabled(false);
    audio->start_music(7, false);
    audio->start_music_by_type(1, false);
    audio->stop_music(); // needs no music switch
    EXPECT_EQ(player->calls,
              (std::vector<std::string>{"track 5 repeat 2", "file <STATIC>/endscore.xmi 1 once",
                                        "events repeat", "track 12 once 0", "track -1 repeat 0",
                                        "track 6 once 0", "stop"}));
}

// A closed mixer still answers its old channel count with the channels
// gone: the output volume set after the device closed is only kept.
TEST_F(Audio_object, TheOutputVolumeIsKeptWhenTheDeviceHasClosed) {
    start({});
    ASSERT_TRUE(audio->is_device_open());
    Audio::destroy_instance();
    audio = nullptr;
    set_mixer_output_volume(40, 20);
    EXPECT_EQ(mixer_output_volume(), 40);
    // The volume outlives the audio object, so it goes back to full for the tests that follow.
    set_mixer_output_volume(100, 100);
}

// open_sfx_file() picks the table for the game that Quarn_Game names at that moment, so it is
// called after each change, also when the old value is put back. In the second part 14 plays 93,
// while 117 and -1 pass unchanged; the first part and the named game keep their numbers.
TEST(Audio_numbers, EngineEffectsTakeTheSecondPartsNumbers) {
    const int saved = Quarn_Game;
    Audio::create_instance();
    struct Case {
        int game, num, plays;
    } cases[] = {
        {SECOND_GAME_PART, 14, 93},   {SECOND_GAME_PART, 115, 255}, {SECOND_GAME_PART, 0, 12},
        {SECOND_GAME_PART, 9, 42},    {SECOND_GAME_PART, 60, 39},   {SECOND_GAME_PART, 62, 116},
        {SECOND_GAME_PART, 116, 136}, {SECOND_GAME_PART, 117, 117}, {SECOND_GAME_PART, -1, -1},
        {FIRST_GAME_PART, 14, 14},    {NAMED_GAME, 62, 62},
    };
    for (const Case &c : cases) {
        Quarn_Game = c.game;
        Audio::get_ptr()->open_sfx_file();
        EXPECT_EQ(Audio::game_sfx(c.num), c.plays) << c.game << ":" << c.num;
    }
    Quarn_Game = saved;
    Audio::get_ptr()->open_sfx_file();
    EXPECT_EQ(sfx_remap_table, nullptr);
    Audio::destroy_instance();
}

TEST_F(Audio_object, SpeechLinesComeFromTheGamesSpeechArchive) {
    // A VOC sound stores its rate as 256 - 1000000 / rate, so 11111 samples a second give 256 - 90
    // = 166.
    const Byte_vector line = Voc_builder().whole_sound(166, tone8(300, 2000, 11111)).bytes();
    const Byte_vector bad = Voc_builder().block(4, {}).bytes();
    // With two entries, 0 plays, 1 fails on its unknown block and 2 is past the end.
    write_flex_file(dir.file("static/j4speech.spc"), {line, bad});
    start({});
    EXPECT_TRUE(audio->play_speech(0));
    EXPECT_EQ(audio->sounds_held(), 1);
    {
        Error_capture err;
        EXPECT_FALSE(audio->play_speech(1));
        EXPECT_EQ(err.text(), "Unknown VOC chunk 4\n");
    }
    {
        Error_capture err;
        EXPECT_FALSE(audio->play_speech(2));
        EXPECT_NE(err.text().find("Speech 2: "), std::string::npos) << err.text();
    }
    {
        // The second part's archive is another file, not there.
        Quarn_Game = SECOND_GAME_PART;
        Error_capture err;
        // The archive is chosen by the game at the time of the call, not when the audio object was
        // made.
        EXPECT_FALSE(audio->play_speech(0));
        EXPECT_NE(err.text().find("qmspeech.spc"), std::string::npos) << err.text();
        Quarn_Game = NAMED_GAME;
    }
    audio->set_speech_enabled(false);
    Error_capture err;
    EXPECT_FALSE(audio->play_speech(7)); // nothing is read
    EXPECT_EQ(err.text(), "");
    audio->stop_sound_effects();
    EXPECT_EQ(audio->sounds_held(), 0);
}

TEST_F(Audio_object, ClipsPlayFromBuffersAndFiles) {
    start({});
    {
        // Two seconds of raw samples: the mixer plays its own copy.
        const std::size_t len = 22050 * 4 * 2;
        auto raw = std::make_unique<unsigned char[]>(len);
        audio->play_buffer(raw.get(), len);
        raw.reset();
        EXPECT_EQ(audio->sounds_held(), 1);
    }
    const Byte_vector empty_voc = Voc_builder().terminator().bytes();
    audio->play_buffer(empty_voc.data(), empty_voc.size()); // nothing to hear
    EXPECT_EQ(audio->sounds_held(), 1);
    write_bytes_file(dir.file("clip.voc"),
                     Voc_builder().whole_sound(166, tone8(500, 2000, 11111)).bytes());
    write_bytes_file(dir.file("empty.voc"), {});
    struct Case {
        const char *file, *says;
        // The raw samples above are still held, so the clip makes two and the files that fail add
        // nothing.
        int held;
    } cases[] = {
        {"clip.voc", "", 2},
        {"missing.voc", "Error opening file ", 2},
        {"empty.voc", "seek: ", 2},
    };
    for (const Case &c : cases) {
        Error_capture err;
        audio->play_file(dir.file(c.file));
        EXPECT_EQ(err.text().substr(0, std::string(c.says).size()), c.says) << c.file;
        EXPECT_EQ(audio->sounds_held(), c.held) << c.file;
    }
    // Clips from files count as speech, so this switch refuses them and the count stays at 2.
    audio->set_speech_enabled(false);
    audio->play_file(dir.file("clip.voc"));
    EXPECT_EQ(audio->sounds_held(), 2);
    audio->stop_sound_effects();
    EXPECT_EQ(audio->sounds_held(), 0);
}

// The mixer rests when nothing has sounded for a while and every kind of
// sound opens it again.
class Resting_mixer : public Audio_fixture {
protected:
    // Quiet is measured on the virtual clock from here on, while the driver plays in real time.
    void SetUp() override {
        Audio_fixture::SetUp();
        Ticks::use_virtual(1000);
    }
    void TearDown() override {
        set_mixer_output_volume(100, 100);
        Audio_fixture::TearDown();
        Ticks::use_real();
    }
    // Quiet long enough, the mixer is closed while the device stays open.
    void rest() {
        // Nothing may be sounding when this is called, or the mixer stays awake. Time alone does
        // not close it: rest_when_quiet() has to run after the quiet has lasted long enough.
        // Mix_QuerySpec gives 0 while no mixer is open.
        Ticks::advance(Audio::quiet_before_rest_ms);
        audio->rest_when_quiet();
        ASSERT_TRUE(audio->is_resting());
        EXPECT_EQ(Mix_QuerySpec(nullptr, nullptr, nullptr), 0);
        EXPECT_TRUE(audio->is_device_open());
    }
    static bool mixer_open() { return Mix_QuerySpec(nullptr, nullptr, nullptr) != 0; }
};

TEST_F(Resting_mixer, OnlyAfterAQuietWhile) {
    start(tone_waves(1, 1000));
    Ticks::advance(Audio::quiet_before_rest_ms - 1);
    audio->rest_when_quiet();
    EXPECT_FALSE(audio->is_resting());
    const int ch = audio->play_sound_effect(0, 128, 0, -1);
    ASSERT_GE(ch, 0);
    // A sound that goes on keeps it awake however long.
    Ticks::advance(5 * Audio::quiet_before_rest_ms);
    // This call hears the sound and starts the quiet anew. Without that, five times the limit
    // would have passed already and the first check after the halt would close the mixer.
    audio->rest_when_quiet();
    EXPECT_FALSE(audio->is_resting());
    EXPECT_TRUE(audio->is_channel_playing(ch));
    // The quiet counts from when it was last heard sounding.
    audio->halt_channel(ch);
    Ticks::advance(Audio::quiet_before_rest_ms - 1);
    audio->rest_when_quiet();
    EXPECT_FALSE(audio->is_resting());
    rest();
}

// Each pass of a loop, main or modal, paces itself and lets the mixer rest.
TEST_F(Resting_mixer, LoopPassesLetItRest) {
    start({});
    Loop_timing timing;
    int passes = 0;
    // A pass moves the virtual clock by about 50 ms, so 100 passes cover 5000 ms and the loop ends
    // even if the mixer does not rest.
    for (; passes < 100 && !audio->is_resting(); passes++)
        pace_pass(timing);
    EXPECT_TRUE(audio->is_resting());
    EXPECT_NEAR(passes * 50, static_cast<int>(Audio::quiet_before_rest_ms), 100);
}

TEST_F(Resting_mixer, ARestingMixerAnswersAsASilentOne) {
    start(tone_waves(1, 1000));
    // Played and halted just to have a channel number to ask about once the mixer rests.
    const int ch = audio->play_sound_effect(0);
    ASSERT_GE(ch, 0);
    audio->halt_channel(ch);
    rest();
    EXPECT_FALSE(audio->is_channel_playing(ch));
    // None of these calls opens the mixer again; the volume is kept for when it wakes.
    audio->set_channel_volume(ch, 10);
    audio->set_channel_position(ch, 90, 0);
    audio->halt_channel(ch);
    audio->pause_all();
    audio->resume_all();
    audio->stop_sound_effects();
    audio->stop_music();
    set_mixer_output_volume(50, 50);
    // Nothing there to play wakes it.
    EXPECT_EQ(audio->play_sound_effect(1), -1);
    audio->play_buffer(nullptr, 0);
    EXPECT_TRUE(audio->is_resting());
    EXPECT_EQ(audio->sounds_held(), 0);
    // Switching audio off and on keeps the device, and its rest.
    audio->set_audio_enabled(false);
    audio->set_audio_enabled(true);
    EXPECT_TRUE(audio->is_resting());
    // Awake, it holds the volume set while it rested.
    ASSERT_GE(audio->play_sound_effect(0), 0);
    // -1 asks for the volume without changing it: 50 per cent of SDL_mixer's full 128 is 64.
    EXPECT_EQ(Mix_VolumeMusic(-1), 64);
    EXPECT_EQ(audio->get_actual_rate(), 22050);
    // The destructor closes a resting device too.
    audio->stop_sound_effects();
    rest();
    Audio::destroy_instance();
    EXPECT_FALSE(mixer_open());
}

// Each case begins at rest, makes one request and finds the mixer open again. Music counts as
// well, even though the recording player makes no sound itself.
TEST_F(Resting_mixer, EverySoundWakesIt) {
    start(tone_waves(2, 1000));
    auto p = std::make_unique<Recording_player>();
    Recording_player *player = p.get();
    audio->set_midi(std::move(p));
    const Byte_vector raw(22050 * 4, 0);
    const Byte_vector voc = Voc_builder().whole_sound(166, tone8(300, 500, 11111)).bytes();
    struct Case {
        const char *name;
        std::function<void()> play;
    } cases[] = {
        {"effect", [&] { EXPECT_GE(audio->play_sound_effect(0), 0); }},
        {"effect to decode", [&] { EXPECT_GE(audio->play_sound_effect(1, 64, 4, 2), 0); }},
        {"raw samples", [&] { audio->play_buffer(raw.data(), raw.size()); }},
        {"voice clip", [&] { audio->play_buffer(voc.data(), voc.size()); }},
        {"music", [&] { audio->start_music(4, false); }},
        {"music file", [&] { audio->start_music_file("<STATIC>/score.xmi", 1, false); }},
        {"music events", [&] { audio->start_music_events(nullptr, false); }},
        {"music kind", [&] { audio->start_music_by_type(0, false); }},
    };
    for (const Case &c : cases) {
        audio->stop_sound_effects();
        rest();
        c.play();
        EXPECT_FALSE(audio->is_resting()) << c.name;
        EXPECT_TRUE(mixer_open()) << c.name;
    }
    // One call for each of the four music cases: stopping the effects and resting tell the player
    // nothing.
    EXPECT_EQ(player->calls.size(), 4u);
    // The player hears of a stop without the mixer.
    audio->stop_sound_effects();
    rest();
    audio->stop_music();
    EXPECT_TRUE(audio->is_resting());
}

// Counted on the audio thread and read by the test, hence atomic.
std::atomic<int> music_hook_calls{0};
void count_music_hook(void *, Uint8 *, int) {
    ++music_hook_calls;
}

// A music hook set once (the synthesiser's) still runs after a rest.
TEST_F(Resting_mixer, TheMusicHookOutlastsARest) {
    start(tone_waves(1, 1000));
    // Set once, before the rest. Nothing below sets it again, so it has to be carried over when
    // the mixer opens anew.
    Mix_HookMusic(&count_music_hook, nullptr);
    rest();
    const int ch = audio->play_sound_effect(0, 128, 0, -1);
    ASSERT_GE(ch, 0);
    // Read after the mixer is awake, so the wait ends only on a call made since then. The hook
    // runs in real time, so the loop sleeps on the real clock, at most a thousand times.
    const int before = music_hook_calls.load();
    for (int i = 0; i < 1000 && music_hook_calls.load() == before; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GT(music_hook_calls.load(), before);
    // Taken out again so that the hook does not run in later tests.
    Mix_HookMusic(nullptr, nullptr);
}

} // namespace
