// Sound: the voice-file decoder on a ten-second clip (11111 Hz into 22050
// stereo), as a multiple of real time, and the mixer's channel-finished
// hook against its budget of 0.5 ms for each 128 frames the mixer mixes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "audio/audio.h"
#include "audio/chunk_table.h"
#include "support/sound_builder.h"

namespace {

void BM_decode_voc(benchmark::State &state) {
    const bool packed = state.range(0) != 0;
    const int seconds = 10;
    Voc_builder voc;
    if (packed) {
        std::vector<int> nibbles;
        for (int i = 0; i < 11111 * seconds; ++i)
            nibbles.push_back((i * 7) % 16);
        Byte_vector body = packed_samples(128, nibbles);
        body.insert(body.end(), 62, 0);
        voc.sound(166, 1, body);
    } else {
        voc.whole_sound(166, tone8(440, seconds * 1000, 11111));
    }
    const Byte_vector &file = voc.bytes();
    const double clip_seconds = seconds;
    for (auto _ : state) {
        auto out = Audio::decode_voc(file.data(), file.size(), 22050, 2);
        benchmark::DoNotOptimize(out.data());
    }
    // Seconds of sound decoded per second: the multiple of real time.
    state.counters["x_realtime"] =
        benchmark::Counter(clip_seconds * state.iterations(), benchmark::Counter::kIsRate);
}

// The hook for eight channels at a time, timed alone; the records are made
// and freed outside the timing, as the game thread does.
void BM_channel_finished(benchmark::State &state) {
    using clock = std::chrono::steady_clock;
    const int channels = 8;
    Chunk_table table(channels);
    double total_ns = 0;
    long calls = 0;
    for (auto _ : state) {
        for (int c = 0; c < channels; ++c)
            table.attach(c, new Chunk_table::Record);
        const auto t0 = clock::now();
        for (int c = 0; c < channels; ++c)
            table.channel_finished(c);
        const auto t1 = clock::now();
        const double ns = std::chrono::duration<double, std::nano>(t1 - t0).count();
        state.SetIterationTime(ns * 1e-9);
        total_ns += ns;
        calls += channels;
        table.reap();
    }
    const double per_call = calls ? total_ns / calls : 0;
    state.counters["ns_per_call"] = per_call;
    // The share of the mixer's 0.5 ms that one call takes; goal far below 1.
    state.counters["x_budget"] = per_call / 500000.0;
    state.SetLabel(per_call < 500000.0 / 100 ? "goal met" : "goal MISSED");
}

BENCHMARK(BM_decode_voc)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_channel_finished)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
