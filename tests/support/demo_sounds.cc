#include "support/demo_sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>

#include "support/archive_builder.h"
#include "support/sound_builder.h"

namespace {

constexpr int rate = 22050;

// Samples of `ms` milliseconds from a function of the time in seconds,
// scaled by an envelope that falls from 1 with the given decay per second.
std::vector<int16_t> synth(int ms, double decay, const std::function<double(double)> &wave) {
    const int n = rate * ms / 1000;
    std::vector<int16_t> out(static_cast<std::size_t>(n));
    const int attack = rate / 500;
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        const double env = std::min(1.0, double(i) / attack) * std::exp(-decay * t) *
                           std::min(1.0, double(n - 1 - i) / attack);
        out[i] = static_cast<int16_t>(std::lround(14000 * env * std::clamp(wave(t), -1.0, 1.0)));
    }
    return out;
}

// Repeatable noise in -1..1.
struct Noise {
    uint32_t state = 12345;
    double operator()() {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / double(1 << 23) - 1.0;
    }
};

// Noise through a one-pole low-pass: `smooth` near 1 keeps the low rumble.
std::function<double(double)> rumble(double smooth) {
    auto noise = std::make_shared<Noise>();
    auto last = std::make_shared<double>(0);
    return [=](double) {
        *last = smooth * *last + (1 - smooth) * (*noise)();
        return *last * std::sqrt((1 + smooth) / (1 - smooth)) * 0.5;
    };
}

Byte_vector effect(int num) {
    const double pi2 = 2 * M_PI;
    std::vector<int16_t> s;
    switch (num) {
        case Demo_sounds::gump_opens: // a short rising chirp
            s = synth(90, 20, [=](double t) { return std::sin(pi2 * (600 + 3000 * t) * t); });
            break;
        case Demo_sounds::button: // a click
            s = synth(25, 120, [=](double t) { return std::sin(pi2 * 1800 * t); });
            break;
        case Demo_sounds::dropped: // a soft thud
            s = synth(120, 30, [=](double t) { return std::sin(pi2 * (140 - 200 * t) * t); });
            break;
        case Demo_sounds::no_room: // a low buzz
            s = synth(200, 4, [=](double t) { return std::sin(pi2 * 110 * t) > 0 ? 0.5 : -0.5; });
            break;
        case Demo_sounds::explosion:
            s = synth(600, 6, rumble(0.9));
            break;
        case Demo_sounds::quake:
            s = synth(1500, 1.5, rumble(0.98));
            break;
        case Demo_sounds::thunder: {
            auto crack = rumble(0.6), roll = rumble(0.97);
            s = synth(1800, 2, [=](double t) { return t < 0.08 ? crack(t) : roll(t); });
            break;
        }
        default:
            return {};
    }
    return wave_bytes(s, rate);
}

// A voiced syllable: a buzz at the pitch shaped by two vowel resonances,
// as unsigned 8-bit samples at the voice file's rate.
Byte_vector syllable(int voice_rate, int ms, double pitch, double f1, double f2) {
    Byte_vector out;
    const int n = voice_rate * ms / 1000;
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / voice_rate;
        const double phase = std::fmod(t * pitch, 1.0);
        // Each glottal pulse rings the two resonances down.
        const double ring = std::exp(-phase * 6) * (std::sin(2 * M_PI * f1 * phase / pitch) +
                                                    0.5 * std::sin(2 * M_PI * f2 * phase / pitch));
        const double env = std::sin(M_PI * i / n);
        out.push_back(static_cast<unsigned char>(std::lround(128 + 70 * env * ring / 1.5)));
    }
    return out;
}

} // namespace

namespace Demo_sounds {

const std::vector<int> &effects() {
    static const std::vector<int> nums = {explosion, gump_opens, quake, thunder,
                                          dropped,   no_room,    button};
    return nums;
}

void write_waves(const std::string &path) {
    std::vector<Byte_vector> entries;
    const int last = *std::max_element(effects().begin(), effects().end());
    for (int n = 0; n <= last; ++n)
        entries.push_back(effect(n));
    write_flex_file(path, entries, "Quarn demo sound effects");
}

void write_speech(const std::string &path) {
    const int voice_rate = 11111;
    Byte_vector line;
    // "Hel-lo there": three syllables with a falling pitch.
    struct Part {
        int ms;
        double pitch, f1, f2;
    } parts[] = {{180, 150, 530, 1840}, {220, 140, 570, 840}, {60, 0, 0, 0}, {300, 120, 400, 2000}};
    for (const Part &p : parts) {
        if (p.pitch == 0)
            line.insert(line.end(), static_cast<std::size_t>(voice_rate * p.ms / 1000), 128);
        else {
            const Byte_vector s = syllable(voice_rate, p.ms, p.pitch, p.f1, p.f2);
            line.insert(line.end(), s.begin(), s.end());
        }
    }
    Voc_builder voc;
    voc.block(5, {'h', 'e', 'l', 'l', 'o', 0}); // the line's text, before its sound
    voc.whole_sound(Voc_builder::time_constant(voice_rate), line).terminator();
    write_flex_file(path, {voc.bytes()}, "Quarn demo speech");
}

} // namespace Demo_sounds
