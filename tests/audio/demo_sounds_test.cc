// The demo's own sounds as the build writes them: every effect number it
// gives a sound plays from its wave archive, and its line is spoken.
#include <gtest/gtest.h>

#include <string>

#include "audio/audio.h"
#include "audio_fixture.h"
#include "files/j4file.h"
#include "support/demo_sounds.h"

namespace {

using Demo_sounds_test = Audio_fixture;

TEST_F(Demo_sounds_test, EveryEffectPlaysAndTheLineIsSpoken) {
    const std::string stat = std::string(QUARN_DEMO_DIR) + "/static";
    start({});
    conf.set(std::string("config/disk/game/") + title + "/waves", stat + "/waves.flx", false);
    audio->open_sfx_file();
    ASSERT_NE(audio->get_sfx_file(), nullptr);
    testing::internal::CaptureStderr();
    for (int num : Demo_sounds::effects()) {
        EXPECT_GE(audio->play_sound_effect(num), 0) << num;
        audio->stop_sound_effects();
    }
    add_path_key("<STATIC>", stat);
    EXPECT_TRUE(audio->play_speech(0));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // About three quarters of a second of speech.
    std::size_t len = 0;
    auto line = J4object(stat + "/j4speech.spc", 0).retrieve(len);
    const auto samples = Audio::decode_voc(line.get(), len, 22050, 2);
    EXPECT_NEAR(samples.size() / 4 / 22050.0, 0.76, 0.05);
}

} // namespace
