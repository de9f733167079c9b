// The audio object: one for the process, from start-up to shutdown. It
// opens the mixer, plays the game's sound effects from its wave archive
// through a small cache of converted samples, plays speech and voice clips,
// and hands music requests to the music player.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

class Chunk_table;
class Flex;
class Midi_event_list;
class Midi_player;

// The mixer's channels as the sound effects drive them. The engine's own
// plays through the mixer library; tests put their own in its place.
class Sfx_channels {
public:
    virtual ~Sfx_channels() = default;
    // Plays an effect on a free channel at a volume of 0..128 from a
    // direction of 0..15 with the repeat count (-1 endless); the channel,
    // or -1 when nothing started.
    virtual int play(int num, int volume, int dir, int repeat) = 0;
    virtual bool is_playing(int channel) = 0;
    virtual void set_volume(int channel, int volume) = 0;
    // Angle in degrees, 0 straight ahead and clockwise.
    virtual void set_position(int channel, int angle, int distance) = 0;
    // -1 halts every channel.
    virtual void halt(int channel) = 0;
};

// The second game part's numbers for the engine's own sound effects, which
// the engine names in the first part's numbering; null unless the second
// part runs.
extern const int *sfx_remap_table;

class Audio {
public:
    ~Audio();
    Audio(const Audio &) = delete;
    Audio &operator=(const Audio &) = delete;

    // Creates the object and opens the device (22050 Hz, stereo) when none
    // exists yet.
    static void create_instance();
    static void destroy_instance();
    // Null before create_instance and after destroy_instance: code that
    // may run without sound asks.
    static Audio *get_ptr() { return self; }

    // Opens the mixer; on failure says so and switches audio off.
    void open_device(int rate, int channels);
    void set_audio_enabled(bool on);
    bool is_audio_enabled() const { return audio_enabled; }
    bool is_speech_enabled() const { return speech_enabled; }
    void set_speech_enabled(bool on) { speech_enabled = on; }
    bool is_music_enabled() const { return music_enabled; }
    void set_music_enabled(bool on) { music_enabled = on; }
    bool are_effects_enabled() const { return effects_enabled; }
    void set_effects_enabled(bool on) { effects_enabled = on; }
    bool is_music_looping_allowed() const { return allow_music_looping; }
    void set_allow_music_looping(bool on) { allow_music_looping = on; }
    bool is_device_open() const { return device_open; }
    // What the mixer really uses, once open.
    int get_actual_rate() const { return actual_rate; }
    int get_actual_channels() const { return actual_channels; }

    // The music player; null before the device opens.
    Midi_player *get_midi() const { return midi.get(); }
    // Puts a player in place (the music player's, or a test's).
    void set_midi(std::unique_ptr<Midi_player> m);

    // --- Sound effects. ---
    // (Re)opens the wave archive of the game just chosen.
    void open_sfx_file();
    // The open wave archive, or null.
    Flex *get_sfx_file() const { return sfx_file.get(); }
    // Whether a wave archive is configured for the game title and present.
    bool has_sfx_file(const std::string &title) const;
    // The number to play for an effect of the engine's own numbering in the
    // game that runs.
    static int game_sfx(int num);
    // Plays effect num at a volume of 0..128 from a direction of 0..15
    // (sixteenths of a turn clockwise, 0 ahead) with the mixer's loop count
    // (-1 until halted); the channel, or -1 when nothing plays.
    int play_sound_effect(int num, int volume = 128, int dir = 0, int repeat = 0);
    // Halts every channel (effects and speech).
    void stop_sound_effects();
    void stop_sound_effects_if_loaded();
    bool is_channel_playing(int channel);
    void set_channel_volume(int channel, int volume);
    void set_channel_position(int channel, int angle, int distance);
    void halt_channel(int channel);
    // Replaces the channels the effects play on; answers the old ones.
    std::unique_ptr<Sfx_channels> set_channels(std::unique_ptr<Sfx_channels> c) {
        channels.swap(c);
        return c;
    }
    // The effect numbers held converted, most recently used first.
    std::vector<int> cached_effects() const;
    // Sounds handed to the mixer and not yet freed: playing, or stopped
    // and freed at the next sound request.
    int sounds_held() const;

    // Closes the mixer, and so ends its thread, once nothing has sounded
    // for a while; the device stays open to the rest of the engine and the
    // next sound or music opens the mixer again. Every pass of the main
    // and modal loops asks.
    void rest_when_quiet();
    bool is_resting() const { return resting; }
    static constexpr uint32_t quiet_before_rest_ms = 2000;

    // Pause and resume every channel and the music (losing the focus).
    void pause_all();
    void resume_all();

    // --- Music, through the music player. ---
    void start_music(int num, bool repeat, int flex = 0);
    void start_music_file(const std::string &name, int num, bool repeat);
    void start_music_events(Midi_event_list *events, bool repeat);
    // Music of a kind (battle, closing, warning...), mapped to the running
    // game part's track; a kind without a track stops the music.
    void start_music_by_type(int type, bool repeat, int flex = 0);
    // The track of a music kind in the running game part, -1 for none.
    static int track_for_type(int type);
    void stop_music();

    // --- Speech and voice clips. ---
    // Plays speech line num of the game's speech archive; false when audio
    // or speech is off or the line cannot be played.
    bool play_speech(int num);
    // Plays a voice file, or raw samples in the output format, once and
    // centred; the bytes stay the caller's.
    void play_buffer(const unsigned char *data, std::size_t len);
    // Plays a voice file or raw samples read from a file (game path).
    void play_file(const std::string &name);
    // The longest file play_file reads.
    static constexpr std::size_t max_play_file_size = 16u << 20;
    // Whether the bytes begin with the voice-file tag.
    static bool is_voc(const unsigned char *data, std::size_t len);
    // The first sound block of a voice file as signed 16-bit little-endian
    // samples at out_rate, interleaved when out_channels is 2. Empty when
    // the file holds no sound; throws quarn_exception for a block it cannot
    // take (after saying why on the error stream).
    static std::vector<unsigned char> decode_voc(const unsigned char *data, std::size_t len,
                                                 int out_rate, int out_channels);

private:
    friend class Mixer_channels;
    struct Sfx_cache_entry {
        int num;
        std::vector<unsigned char> data; // in the mixer's output format
    };

    Audio();
    static std::unique_ptr<Sfx_channels> make_mixer_channels(Audio &audio);
    void close_device();
    void point_remap_table();
    // Plays samples in the output format once, centred, at the speech
    // volume.
    void play_samples(std::vector<unsigned char> samples);
    // play_buffer; false when a voice file could not be decoded.
    bool play_clip(const unsigned char *data, std::size_t len);
    // The music player when music may play.
    Midi_player *music_player(bool need_music_enabled = true) const;
    // The same with the mixer open for it; null when it cannot open.
    Midi_player *music_player_awake();
    // Opens a resting mixer again as it was; false when the device is not
    // open or the mixer cannot open (audio is then switched off).
    bool wake_mixer();
    // Reads what the open mixer really uses.
    void query_mixer();

    static inline Audio *self = nullptr;
    bool speech_enabled = true;
    bool music_enabled = true;
    bool effects_enabled = true;
    bool allow_music_looping = true;
    bool sdl_audio_initialised = false;
    std::list<Sfx_cache_entry> sfx_cache;
    std::unique_ptr<Midi_player> midi;
    bool device_open = false;
    bool audio_enabled = true;
    int actual_rate = 0;
    unsigned short actual_format = 0;
    unsigned char actual_channels = 0;
    // How the mixer was opened, to open it again after a rest.
    int asked_rate = 0, asked_channels = 0, mixer_channels = 0;
    bool resting = false;
    uint32_t quiet_since = 0;
    std::unique_ptr<Flex> sfx_file;
    // What plays on the mixer's channels; present while the device is open.
    std::unique_ptr<Chunk_table> chunks;
    std::unique_ptr<Sfx_channels> channels;
};
