// What the mixer really plays, heard through the disk driver: an effect's
// loudness, pitch and direction, and a voice clip at the speech volume.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "audio_fixture.h"
#include "engine/ticks.h"

namespace {

struct Heard {
    std::vector<int16_t> left, right;
    // Root mean square of a side over the frames where either side sounds.
    double rms(const std::vector<int16_t> &side) const {
        double sum = 0;
        long n = 0;
        for (std::size_t i = 0; i < left.size(); ++i)
            if (left[i] != 0 || right[i] != 0) {
                sum += double(side[i]) * side[i];
                ++n;
            }
        return n ? std::sqrt(sum / n) : 0;
    }
    // Upward zero crossings of the left side per second of sound.
    double pitch() const {
        long crossings = 0, sounding = 0;
        for (std::size_t i = 1; i < left.size(); ++i) {
            crossings += left[i - 1] < 0 && left[i] >= 0;
            sounding += left[i] != 0;
        }
        return sounding ? crossings * 22050.0 / sounding : 0;
    }
};

class Disk_output : public Audio_fixture {
protected:
    void SetUp() override {
        Audio_fixture::SetUp();
        setenv("SDL_DISKAUDIOFILE", dir.file("out.raw").c_str(), 1);
        // A write every millisecond: the mixer runs several times faster than
        // real time.
        setenv("SDL_DISKAUDIODELAY", "1", 1);
        std::vector<Byte_vector> waves{wave_bytes(tone(440, 300, 22050, amplitude), 22050)};
        start(waves, "disk");
    }
    // Plays through a fresh device and answers what it wrote.
    Heard record(const std::function<int()> &play) {
        Audio::destroy_instance();
        Audio::create_instance();
        audio = Audio::get_ptr();
        EXPECT_TRUE(audio->is_device_open());
        EXPECT_EQ(audio->get_actual_rate(), 22050);
        audio->open_sfx_file();
        const int ch = play();
        EXPECT_GE(ch, 0);
        wait_for(ch);
        Audio::destroy_instance();
        audio = nullptr;
        const Byte_vector raw = read_bytes_file(dir.file("out.raw"));
        Heard h;
        for (std::size_t i = 0; i + 3 < raw.size(); i += 4) {
            h.left.push_back(static_cast<int16_t>(raw[i] | raw[i + 1] << 8));
            h.right.push_back(static_cast<int16_t>(raw[i + 2] | raw[i + 3] << 8));
        }
        return h;
    }
    static constexpr int amplitude = 12000;
};

TEST_F(Disk_output, AnEffectIsHeardAtItsPitchAndLoudness) {
    const Heard h = record([&] { return audio->play_sound_effect(0); });
    ASSERT_FALSE(h.left.empty());
    EXPECT_NEAR(h.pitch(), 440, 10);
    // A sine's root mean square is its amplitude over the square root of 2.
    EXPECT_NEAR(h.rms(h.left), amplitude / std::sqrt(2.0), 400);
    EXPECT_EQ(h.left, h.right);
    const Heard quiet = record([&] { return audio->play_sound_effect(0, 32); });
    EXPECT_NEAR(quiet.rms(quiet.left) / h.rms(h.left), 0.25, 0.02);
}

// The mixer opened again after a rest plays as the first opening did, at
// the volume and from the direction asked.
TEST_F(Disk_output, AfterARestEffectsSoundAsBefore) {
    const Heard before = record([&] { return audio->play_sound_effect(0, 64, 4); });
    Ticks::use_virtual(1000);
    const Heard after = record([&] {
        Ticks::advance(Audio::quiet_before_rest_ms);
        audio->rest_when_quiet();
        EXPECT_TRUE(audio->is_resting());
        return audio->play_sound_effect(0, 64, 4);
    });
    Ticks::use_real();
    ASSERT_FALSE(after.left.empty());
    EXPECT_NEAR(after.pitch(), before.pitch(), 10);
    EXPECT_NEAR(after.rms(after.left), before.rms(before.left), 200);
    EXPECT_NEAR(after.rms(after.right), before.rms(before.right), 200);
}

TEST_F(Disk_output, TheDirectionTurnsTheSoundAroundTheListener) {
    struct Case {
        int dir;
        bool right_louder;
    } cases[] = {{4, true}, {12, false}};
    for (const Case &c : cases) {
        const Heard h = record([&] { return audio->play_sound_effect(0, 128, c.dir); });
        const double l = h.rms(h.left), r = h.rms(h.right);
        EXPECT_GT(c.right_louder ? r : l, 2 * (c.right_louder ? l : r)) << c.dir;
    }
}

TEST_F(Disk_output, VoiceClipsPlayCentredAtTheSpeechVolume) {
    const Heard clip = record([&] {
        // The same tone as a voice file, whose buffer goes before it plays.
        Byte_vector *voc = new Byte_vector(
            Voc_builder()
                .whole_sound(Voc_builder::time_constant(11111), tone8(440, 300, 11111, 110))
                .bytes());
        audio->play_buffer(voc->data(), voc->size());
        delete voc;
        return 0; // the only channel in use
    });
    ASSERT_FALSE(clip.left.empty());
    EXPECT_EQ(clip.left, clip.right);
    EXPECT_NEAR(clip.pitch(), 440, 10);
    // 110 of 128 steps at 27/32 of full scale, at volume 88 of 128.
    const double expected = 110 * 256 * 27.0 / 32 / std::sqrt(2.0) * 88 / 128;
    EXPECT_NEAR(clip.rms(clip.left), expected, expected * 0.08);
}

} // namespace
