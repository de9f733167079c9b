// The music player as the audio object and the world ask it.
// TODO(audio): the drivers, the music formats and the player's own work.
#pragma once

#include <string>

class Midi_event_list;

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
    // Starts track num of music archive flex unless it plays already;
    // track -1 stops the music.
    virtual void start_track(int num, bool repeat, int flex) = 0;
    // Starts track num of a music file named by game path.
    virtual void start_music_file(const std::string &name, int num, bool repeat) = 0;
    // Plays a decoded event list.
    virtual void play_events(Midi_event_list *events, bool repeat) = 0;
    virtual void stop_music() = 0;
};
