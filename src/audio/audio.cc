#include "audio/audio.h"

#include <iostream>

void Audio::create_instance() {
    if (self)
        return;
    self.reset(new Audio());
    std::cout << "Audio: no sound device support in this build; playing silently." << std::endl;
}

void Audio::destroy_instance() {
    self.reset();
}

// Nothing to open or play until the mixer is part of the engine.
void Audio::open_sfx_file() {}
void Audio::start_music(int, bool, int) {}
void Audio::stop_music() {}
void Audio::stop_sound_effects() {}
void Audio::pause_audio() {}
void Audio::resume_audio() {}
