// The voice-file decoder on its own: blocks walked, samples unpacked,
// converted and resampled, and files it cannot take refused cleanly.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "files/exceptions.h"
#include "support/sound_builder.h"

namespace {

// A time constant tc stands for 1000000 / (256 - tc) samples a second, rounded down: 256 - 166 =
// 90 gives 11111.
const int tc_11111 = 166; // 1000000 / 90
const int tc_3906 = 0;    // 1000000 / 256

// Joins each pair of bytes, low byte first, into a signed sample. An odd byte at the end is
// dropped.
std::vector<int16_t> samples_of(const std::vector<unsigned char> &out) {
    std::vector<int16_t> s;
    for (std::size_t i = 0; i + 1 < out.size(); i += 2)
        s.push_back(static_cast<int16_t>(out[i] | out[i + 1] << 8));
    return s;
}

std::vector<unsigned char> decode(const Byte_vector &file, int rate = 22050, int channels = 2) {
    return Audio::decode_voc(file.data(), file.size(), rate, channels);
}

// Bytes x, x + step, ... (n of them).
Byte_vector ramp(int x, int step, int n) {
    Byte_vector b;
    // The cast keeps the low eight bits, so a long ramp wraps: from 20 in steps of 9, value 27 is
    // 263 and is stored as 7.
    for (int i = 0; i < n; ++i)
        b.push_back(static_cast<unsigned char>(x + i * step));
    return b;
}

TEST(Voc_decoder, OutputLengthsFollowTheRatesAndTheBlock) {
    const Byte_vector thousand = ramp(0, 1, 250), five(5, 128);
    Byte_vector whole(thousand);
    whole.insert(whole.end(), thousand.begin(), thousand.end());
    // A vector's own range may not be inserted into itself, as growing would invalidate the
    // iterators, so the second doubling from 500 to 1000 goes through a copy.
    const Byte_vector copy = whole;
    whole.insert(whole.end(), copy.begin(), copy.end()); // 1000 samples
    const Byte_vector header = Voc_builder().bytes();
    struct Case {
        const char *what;
        Byte_vector file;
        int rate, channels;
        // Frames, rounded down, times two bytes a channel. 1000 samples at 11111 Hz give 1984.5
        // frames at 22050, so 1984; two samples give 3.97, so 3.
        std::size_t bytes;
    } cases[] = {
        // (L - 64) x 22050 / 11111 frames of 4 bytes.
        {"11111 Hz into 22050 stereo", Voc_builder().whole_sound(tc_11111, whole).bytes(), 22050, 2,
         1984 * 4},
        {"mono output", Voc_builder().whole_sound(tc_11111, whole).bytes(), 22050, 1, 1984 * 2},
        {"time constant 0 is 3906 Hz", Voc_builder().whole_sound(tc_3906, whole).bytes(), 22050, 2,
         1000 * 22050 / 3906 * 4},
        // The last 62 bytes of a block never play.
        {"the block's tail is left out", Voc_builder().sound(tc_11111, 0, whole).bytes(), 11111, 2,
         (1000 - 62) * 4},
        {"a block of 64 bytes has no samples",
         Voc_builder().sound(tc_11111, 0, Byte_vector(62, 128)).bytes(), 22050, 2, 0},
        {"a shorter block neither", Voc_builder().sound(tc_11111, 0, five).bytes(), 22050, 2, 0},
        {"one sample", Voc_builder().whole_sound(tc_11111, {200}).bytes(), 22050, 2, 1 * 4},
        {"two samples", Voc_builder().whole_sound(tc_11111, {10, 200}).bytes(), 22050, 2, 3 * 4},
        // A length beyond the file: the bytes that are there.
        {"a block longer than the file",
         Voc_builder().block(1, {tc_11111, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 5000).bytes(), 11111,
         2, 10 * 4},
        // A source faster than the output still gives a frame a sample.
        {"faster than the output", Voc_builder().whole_sound(211, whole).bytes(), 8000, 2,
         1000 * 4},
        {"the fastest rate taken", Voc_builder().whole_sound(240, whole).bytes(), 22050, 2,
         1000 * 4},
        {"only the terminator", Voc_builder().terminator().bytes(), 22050, 2, 0},
        {"no block at all", Voc_builder().bytes(), 22050, 2, 0},
        {"a header cut short", Byte_vector(header.begin(), header.begin() + 20), 22050, 2, 0},
        {"a block header cut short", Byte_vector{Voc_builder().bytes()}, 22050, 2, 0},
        {"no output rate", Voc_builder().whole_sound(tc_11111, whole).bytes(), 0, 2, 0},
    };
    // Row 14 is the cut block header, found by its place in the table, so a row added before it
    // must change this index. The two bytes are a block type and the first of three length bytes.
    cases[14].file.insert(cases[14].file.end(), {1, 10});
    for (const Case &c : cases) {
        const std::vector<unsigned char> out = decode(c.file, c.rate, c.channels);
        EXPECT_EQ(out.size(), c.bytes) << c.what;
        // In stereo both sides of a frame carry the same sample; mono output has no pairs to
        // compare.
        if (c.channels == 2) {
            const std::vector<int16_t> s = samples_of(out);
            for (std::size_t i = 0; i + 1 < s.size(); i += 2)
                ASSERT_EQ(s[i], s[i + 1]) << c.what << " frame " << i / 2;
        }
    }
}

TEST(Voc_decoder, SamplesAreWidenedToTwentySevenThirtySecondsOfFullScale) {
    // Equal rates: each sample gives one frame at the sample itself.
    const auto out =
        samples_of(decode(Voc_builder().whole_sound(tc_3906, {0, 128, 255}).bytes(), 3906, 1));
    // The values fit a byte b widened as b * 257 - 32768 and then scaled by 27/32. The middle byte
    // 128 becomes 128 * 27 / 32 = 108 and not 0, which the tone test below counts on.
    EXPECT_EQ(out, (std::vector<int16_t>{-27648, 108, 27647}));
}

// The top bit of a nibble is the sign and the low three bits are the size. From 100, 0x3 adds 3,
// 0x1 adds 1 << 2 = 4, 0x9 takes 4 away and 0xf takes 7 << 2 = 28 away, giving 103, 107, 103, 75.
// The start itself is not played, and a step past 0 or 255 stops there.
TEST(Voc_decoder, PackedSamplesStepFromTheirStart) {
    struct Case {
        const char *what;
        int start;
        std::vector<int> nibbles;
        Byte_vector values;
    } cases[] = {
        // The first step is not shifted, every later one by 2.
        {"steps", 100, {0x3, 0x1, 0x9, 0xf}, {103, 107, 103, 75}},
        {"zero steps keep the value", 128, {0x0, 0x0}, {128, 128}},
        {"held at the top", 250, {0x7, 0x1}, {255, 255}},
        {"held at the bottom", 2, {0xf, 0x9}, {0, 0}},
    };
    for (const Case &c : cases) {
        Byte_vector body = packed_samples(c.start, c.nibbles);
        // A block made with sound() brings no tail of its own, so without these bytes the packed
        // samples themselves would be left unplayed.
        body.insert(body.end(), 62, 0); // the unplayed tail
        const auto packed = decode(Voc_builder().sound(tc_3906, 1, body).bytes(), 3906, 1);
        // The expected values go through the same decoder as plain bytes, so the comparison is
        // about the unpacking alone and not the widening. Equal rates keep interpolation out of
        // it.
        const auto plain = decode(Voc_builder().whole_sound(tc_3906, c.values).bytes(), 3906, 1);
        EXPECT_EQ(samples_of(packed), samples_of(plain)) << c.what;
    }
    // Packing other than 1 is 8-bit.
    const Byte_vector bytes = ramp(20, 9, 30);
    Byte_vector odd_packing{Voc_builder().sound(tc_11111, 7, bytes).bytes()};
    EXPECT_EQ(decode(odd_packing), decode(Voc_builder().sound(tc_11111, 0, bytes).bytes()));
}

TEST(Voc_decoder, TheCubicPassesThroughTheSamplesAndBetweenThem) {
    // Twice the rate: every other frame is a sample, the ones between lie
    // halfway on a straight ramp.
    const Byte_vector up = ramp(40, 3, 60);
    // The ramp ends at 40 + 59 * 3 = 217, below 255, so it never wraps and stays straight
    // throughout.
    const auto at_rate =
        samples_of(decode(Voc_builder().whole_sound(tc_11111, up).bytes(), 11111, 1));
    const auto doubled =
        samples_of(decode(Voc_builder().whole_sound(tc_11111, up).bytes(), 22222, 1));
    ASSERT_EQ(doubled.size(), 2 * at_rate.size());
    for (std::size_t k = 0; k < at_rate.size(); ++k) {
        EXPECT_EQ(doubled[2 * k], at_rate[k]) << k;
        // The last sample has no right neighbour to lie halfway to, so the frame after it is not
        // checked. The tolerance of 1 allows for rounding.
        if (k + 1 < at_rate.size()) {
            EXPECT_NEAR(doubled[2 * k + 1], (at_rate[k] + at_rate[k + 1]) / 2, 1) << k;
        }
    }
}

TEST(Voc_decoder, ATonedKeepsItsPitchAcrossRates) {
    const auto s =
        samples_of(decode(Voc_builder().whole_sound(tc_11111, tone8(440, 500, 11111)).bytes()));
    int crossings = 0;
    // Silence lies at 108 after widening, so crossings are counted about that level. Steps of two
    // stay on the left side of the stereo frames.
    for (std::size_t i = 2; i < s.size(); i += 2)
        crossings += (s[i - 2] < 108) != (s[i] < 108);
    // Two values make a frame. Crossings are counted in both directions, two a cycle, so half a
    // second of 440 Hz gives about 440 of them and 220 cycles.
    const double seconds = s.size() / 2 / 22050.0;
    EXPECT_NEAR(crossings / 2 / seconds, 440, 10);
}

TEST(Voc_decoder, SilenceTextAndStrayContinuationsAreWalkedOver) {
    const Byte_vector bytes = ramp(30, 5, 40);
    const auto plain = decode(Voc_builder().whole_sound(tc_11111, bytes).bytes());
    ASSERT_FALSE(plain.empty());
    Voc_builder walked;
    // Silence, text and a continuation with no sound before it. None may add a frame or change the
    // sound that follows, so the output must equal that of the sound alone.
    walked.block(3, {0x10, 0x00, 166}).block(5, {'h', 'i', 0}).block(2, {1, 2, 3});
    walked.whole_sound(tc_11111, bytes).terminator();
    EXPECT_EQ(decode(walked.bytes()), plain);
    // Only the first sound block plays.
    walked.whole_sound(tc_11111, ramp(200, -1, 40));
    EXPECT_EQ(decode(walked.bytes()), plain);
}

TEST(Voc_decoder, BlocksItCannotTakeAreRefused) {
    struct Case {
        const char *what;
        Byte_vector file;
        // Part of the message expected on the error stream, which goes with the exception.
        const char *says;
    } cases[] = {
        {"type 4", Voc_builder().block(4, {1, 2}).bytes(), "Unknown VOC chunk 4"},
        {"type 6", Voc_builder().block(6, {}).bytes(), "Unknown VOC chunk 6"},
        {"type 200 after silence", Voc_builder().block(3, {1, 0, 0}).block(200, {}).bytes(),
         "Unknown VOC chunk 200"},
        // 1000000 / 15 does not fit the 16-bit rate.
        {"a rate above 65535", Voc_builder().whole_sound(241, ramp(0, 1, 10)).bytes(), "66666"},
    };
    for (const Case &c : cases) {
        std::ostringstream err;
        std::streambuf *old = std::cerr.rdbuf(err.rdbuf());
        EXPECT_THROW(decode(c.file), quarn_exception) << c.what;
        // The old buffer must be back before err goes out of scope, or the error stream would
        // write into a destroyed object. EXPECT_THROW catches what is thrown and goes on, so this
        // line is reached even when the check fails.
        std::cerr.rdbuf(old);
        EXPECT_NE(err.str().find(c.says), std::string::npos) << c.what << ": " << err.str();
    }
}

TEST(Voc_decoder, TheTagTellsVoiceFilesFromRawSamples) {
    const Byte_vector voc = Voc_builder().bytes();
    EXPECT_TRUE(Audio::is_voc(voc.data(), voc.size()));
    // The tag is 19 characters long, so 19 bytes are enough to know a voice file without the rest
    // of its header, and 18 are not.
    EXPECT_TRUE(Audio::is_voc(voc.data(), 19));
    EXPECT_FALSE(Audio::is_voc(voc.data(), 18));
    Byte_vector other = voc;
    // One letter in the wrong case is enough for the tag not to match.
    other[0] = 'c';
    EXPECT_FALSE(Audio::is_voc(other.data(), other.size()));
}

} // namespace
