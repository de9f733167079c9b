#include "audio/output_volume.h"

#include <SDL_mixer.h>

#include <algorithm>

namespace {

int volume_percent = 100;

} // namespace

void set_mixer_output_volume(int first, int second) {
    volume_percent = std::clamp(std::max(first, second), 0, 100);
    const int volume = volume_percent * MIX_MAX_VOLUME / 100;
    // Setting every channel's volume divides by the channel count: only
    // while the mixer is open, when there are channels. A closed mixer may
    // still count the channels it had.
    if (Mix_QuerySpec(nullptr, nullptr, nullptr) != 0 && Mix_AllocateChannels(-1) > 0)
        Mix_Volume(-1, volume);
    Mix_VolumeMusic(volume);
}

int mixer_output_volume() {
    return volume_percent;
}
