// The audio object: one for the process, from start-up to shutdown. The
// mixer, the sound effects and the music players come with the audio
// subsystem; until then the object plays nothing and says so once.
#pragma once

#include <memory>

class Midi_player;

class Audio {
public:
    static void create_instance();
    static void destroy_instance();
    // Null before create_instance and after destroy_instance.
    static Audio *get_ptr() { return self.get(); }

    // Opens the sound-effects file of the game just chosen.
    void open_sfx_file();
    void start_music(int track, bool repeat, int archive = 0);
    void stop_music();
    void stop_sound_effects();
    // Pauses and resumes every sound and the music.
    void pause_audio();
    void resume_audio();
    // The music player, null when there is none.
    Midi_player *get_midi() const { return nullptr; }
    bool is_music_enabled() const { return false; }

private:
    Audio() = default;
    static inline std::unique_ptr<Audio> self;
};
