// The FLI decoder over arbitrary bytes, without a display: frames decode
// into the player's own image.
#include <cstddef>
#include <cstdint>
#include <iostream>

#include "files/exceptions.h"
#include "ticks.h"
#include "video/flic.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Frame delays come from the input: never really wait for them.
    Ticks::use_virtual(1);
    // Unknown chunks are reported on the standard output; keep the log quiet.
    static bool quiet = [] {
        std::cout.setstate(std::ios::badbit);
        return true;
    }();
    (void)quiet;
    try {
        Flic_player player(data, size);
        Flic_info fi;
        player.info(&fi);
        player.play(nullptr, 0, -1, 0, 100);
        // A replay from the start rewinds; a single frame call stops early.
        player.play(nullptr, 0, 0, 0, 50);
    } catch (const quarn_exception &) {
    }
    return 0;
}
