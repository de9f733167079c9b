// The media layer's start and end for the whole program, and the few
// settings start-up makes on it: key repeat, the system pointer, the
// joystick and the window icon. Kept here so that start-up itself needs no
// media-layer header.
#pragma once

#include <string>

// Starts the timer, video and joystick parts. False, with the layer's
// error text, when it cannot.
bool media_init(std::string &error);
// Shuts the media layer down (joystick included); safe to call again.
void media_quit();
bool media_is_up();

// Key repeat delay and interval in ms.
void media_set_key_repeat(int delay, int interval);
void media_show_system_cursor(bool show);
// Opens joystick 0; null when there is none.
void *media_open_joystick();
// The 32 x 32 icon of 8-bit pixels with its 256 red, green, blue entries;
// colour 0 is transparent.
void media_set_window_icon(const unsigned char *pixels, const unsigned char *palette);
void media_clear_event_filter();
// Whether a quit request is pending (the media layer turns a termination
// signal into one); it stays pending for the main loop.
bool media_quit_requested();
