// The voice-file decoder over arbitrary bytes. The first byte picks the
// output rate and channels; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>

#include "audio/audio.h"
#include "files/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Refusals say why on the error stream; here nobody reads it.
    static const bool quiet = (std::cerr.rdbuf(nullptr), true);
    (void)quiet;
    if (size < 1)
        return 0;
    static const struct {
        int rate, channels;
    } outputs[] = {{22050, 2}, {22050, 1}, {11025, 2}, {44100, 2}, {4000, 1}, {8000, 2}};
    const auto &out = outputs[data[0] % (sizeof(outputs) / sizeof(outputs[0]))];
    try {
        const auto samples = Audio::decode_voc(data + 1, size - 1, out.rate, out.channels);
        if (samples.size() % (out.channels == 2 ? 4 : 2) != 0)
            abort();
    } catch (const quarn_exception &) {
    }
    return 0;
}
