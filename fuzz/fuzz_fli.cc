// The FLI decoder over arbitrary bytes, without a display: frames decode
// into the player's own image. The bytes are played from memory and again
// from a file opened by name, and both must decode the same frames.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "engine/ticks.h"
#include "files/exceptions.h"
#include "scratch.h"
#include "video/flic.h"
#include "video/ibuf8.h"

namespace {

const std::string &scratch_file() {
    static const std::string name = fuzz_scratch_dir("fli") + "/anim.flc";
    return name;
}

// The last frame decoded (empty when none) after playing everything, or
// "!" when the data is refused.
std::string play_all(Flic_player &player) {
    Flic_info fi;
    player.info(&fi);
    player.play(nullptr, 0, -1, 0, 100);
    const Image_buffer8 *img = player.get_frame_image();
    std::string last;
    if (img)
        last.assign(reinterpret_cast<const char *>(img->get_bits()),
                    static_cast<size_t>(img->get_width()) * img->get_height());
    // A replay from the start rewinds; a single frame call stops early.
    player.play(nullptr, 0, 0, 0, 50);
    return last;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Frame delays come from the input: never really wait for them.
    Ticks::use_virtual(1);
    // Unknown chunks are reported on the standard output; keep the log quiet.
    static bool quiet = [] {
        std::cout.setstate(std::ios::badbit);
        return true;
    }();
    (void)quiet;
    std::string from_memory = "!", from_file = "!";
    try {
        Flic_player player(data, size);
        from_memory = play_all(player);
    } catch (const quarn_exception &) {
    }
    {
        std::ofstream out(scratch_file(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    }
    try {
        Flic_player player(scratch_file().c_str());
        from_file = play_all(player);
    } catch (const quarn_exception &) {
    }
    if (from_memory != from_file)
        abort();
    return 0;
}
