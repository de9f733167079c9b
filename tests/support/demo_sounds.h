// The demo game's sounds, synthesised: a wave archive holding an effect at
// each engine number the demo plays, and a speech archive of one line.
#pragma once

#include <string>
#include <vector>

namespace Demo_sounds {

// Effect numbers of the engine's own numbering that the demo gives sounds.
enum {
    gump_opens = 14,
    explosion = 9,
    quake = 60,
    thunder = 62,
    dropped = 74,
    no_room = 76,
    button = 96
};
// The numbers above, in order.
const std::vector<int> &effects();
// Entries up to the highest number; the others are empty.
void write_waves(const std::string &path);
// Entry 0, a spoken line as a voice file.
void write_speech(const std::string &path);

} // namespace Demo_sounds
