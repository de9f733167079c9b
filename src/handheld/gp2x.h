// The handheld's own devices, reached outside the media layer: the
// touchscreen with its calibration, the output volume and the memory patch.
// On a machine without them every call degrades quietly: no touchscreen
// gives the neutral sample, the volume goes through the mixer library's own
// volume, and the memory patch reports failure. The rest of the engine
// calls the same functions either way.
#pragma once

#include <cstdint>
#include <string>

struct Touchscreen_sample {
    int32_t x = 100;
    int32_t y = 100;
    int32_t pressed = 0;
};

// The calibration of the touchscreen library's file: x = (a * raw x + c) / s
// and y = (e * raw y + f) / s (b and d, the cross terms, are not used).
struct Touchscreen_calibration {
    int32_t a = 6203, b = 0, c = -1501397, d = 0, e = -4200, f = 16132680, s = 65536;
};

// Whether this is the handheld, known by its touchscreen device: only there
// do the mixer device and the memory patch belong to the engine.
bool handheld_present();

// True when the touchscreen device could be opened. Its reads never wait.
bool touchscreen_open();
void touchscreen_close();
// The pen now: the neutral sample (100, 100, not pressed) without a
// touchscreen. The coordinates are not clamped; callers clamp them to the
// screen.
Touchscreen_sample *touchscreen_read();

// Opens the handheld's mixer when the handheld's devices are there; the
// arguments are those the platform's start-up passes and are not used.
// The register window of the original platform is never opened: nothing
// uses it.
void gp2x_hw_open(int tick_rate, int bpp, int sound_rate, int sound_bits, int stereo, int refresh,
                  int font_flag);
void gp2x_hw_close();
// Output volume in percent (0 to 100) for the first and second channel:
// the handheld's PCM mixer level, else the mixer library's volume.
void gp2x_set_volume(int first, int second);
// The mixer request's value: second * 80 / 100 in the low byte, first * 80
// / 100 in the high byte (full volume is 80 percent of the range).
int gp2x_volume_value(int first, int second);
// 0 when opening the memory-patch device applied the patch, 1 otherwise.
// No module is ever loaded and no command run.
int patch_mmu();

// Where the devices are; tests point them at plain files.
struct Handheld_paths {
    std::string touchscreen = "/dev/touchscreen/wm97xx";
    std::string calibration = "/etc/pointercal";
    std::string mixer = "/dev/mixer";
    std::string mmuhack = "/dev/mmuhack";
};
Handheld_paths &handheld_paths();
// Forgets the calibration read and the last raw event (tests).
void touchscreen_reset();

// Parses the calibration file's text: seven integers. False, leaving cal
// unchanged, when there are fewer than seven, a word is no number or the
// divider is 0.
bool parse_touchscreen_calibration(const std::string &text, Touchscreen_calibration &cal);
// The screen position of a raw sample.
void calibrate_touchscreen(const Touchscreen_calibration &cal, int raw_x, int raw_y, int32_t &x,
                           int32_t &y);
