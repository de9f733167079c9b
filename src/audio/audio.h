// The audio object: one for the process, from start-up to shutdown. The
// mixer, the sound effects and the music players come with the audio
// subsystem; until then the object plays nothing and says so once.
#pragma once

#include <memory>
#include <string>

class Midi_player;

// The mixer's channels as the sound effects drive them. The engine's own
// uses the mixer library; tests put their own in its place.
class Sfx_channels {
public:
    virtual ~Sfx_channels() = default;
    // Plays an effect on a free channel with the repeat count (-1 endless);
    // the channel, or -1 when nothing started.
    virtual int play(int num, int volume, int dir, int repeat) = 0;
    virtual bool is_playing(int channel) = 0;
    virtual void set_volume(int channel, int volume) = 0;
    // Angle in degrees, 0 north and clockwise.
    virtual void set_position(int channel, int angle, int distance) = 0;
    virtual void halt(int channel) = 0;
};

class Audio {
public:
    ~Audio();
    static void create_instance();
    static void destroy_instance();
    // Null before create_instance and after destroy_instance.
    static Audio *get_ptr() { return self.get(); }

    // Opens the sound-effects file of the game just chosen.
    void open_sfx_file();
    // The name the open effects file was opened under; empty when none is.
    const std::string &get_sfx_file_name() const { return sfx_file_name; }
    // Plays an effect at a volume of 0..128 from a direction of 0..15
    // (sixteenths of a turn from north); the channel, or -1 when nothing
    // plays.
    int play_sound_effect(int num, int volume = 128, int dir = 0, int repeat = 0);
    bool is_channel_playing(int channel);
    void set_channel_volume(int channel, int volume);
    void set_channel_position(int channel, int angle, int distance);
    void halt_channel(int channel);
    // The table that callers apply to sound numbers before playing (the
    // second game part's); null when none is in force.
    const int *get_sfx_translation() const { return sfx_translation; }
    int get_sfx_translation_size() const { return sfx_translation_size; }
    void set_sfx_translation(const int *table, int size) {
        sfx_translation = table;
        sfx_translation_size = size;
    }
    // Replaces the channels the effects play on; answers the old ones.
    std::unique_ptr<Sfx_channels> set_channels(std::unique_ptr<Sfx_channels> c) {
        channels.swap(c);
        return c;
    }
    void start_music(int track, bool repeat, int archive = 0);
    // Music of a kind (battle, closing, warning...), mapped to the running
    // game part's track; a kind without a track stops the music.
    void start_music_by_type(int type, bool repeat, int archive = 0);
    // The track of a music kind in the running game part, -1 for none.
    static int track_for_type(int type);
    void stop_music();
    void stop_sound_effects();
    // Pauses and resumes every sound and the music.
    void pause_audio();
    void resume_audio();
    // The music player, null when there is none.
    Midi_player *get_midi() const { return midi.get(); }
    // Puts a player in place (the audio subsystem's, or a test's).
    void set_midi(std::unique_ptr<Midi_player> m);
    bool is_music_enabled() const { return music_enabled; }
    void set_music_enabled(bool tf) { music_enabled = tf; }

private:
    Audio();
    static inline std::unique_ptr<Audio> self;
    std::unique_ptr<Sfx_channels> channels;
    std::unique_ptr<Midi_player> midi;
    bool music_enabled = false;
    std::string sfx_file_name;
    const int *sfx_translation = nullptr;
    int sfx_translation_size = 0;
};
