// The music player as the world asks it. The drivers, the music formats and
// the player's own work come with the audio subsystem.
#pragma once

class Midi_player {
public:
    enum {
        digital_driver = 1 // digital music files
    };
    virtual ~Midi_player() = default;
    // The track last started, -1 for none.
    virtual int get_current_track() const = 0;
    // Whether the player has a driver and it reports a track playing.
    virtual bool is_track_playing() const = 0;
    // The driver's type; 0 when there is no driver.
    virtual int get_driver_type() const = 0;
    virtual void start_music(int track, bool repeat) = 0;
    virtual void stop_music() = 0;
};
