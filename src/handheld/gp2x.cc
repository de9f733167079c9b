#include "handheld/gp2x.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "audio/output_volume.h"

namespace {

// The OSS request that sets the PCM level (SOUND_MIXER_WRITE_PCM).
constexpr unsigned long mixer_write_pcm = 0xC0044D04ul;

int touch_fd = -1;
int mixer_fd = -1;
Touchscreen_sample sample;
unsigned char raw_event[16] = {};
Touchscreen_calibration calibration;
bool calibration_unread = true;

int open_device(const std::string &path, int flags) {
    int fd;
    do
        fd = ::open(path.c_str(), flags | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

void close_fd(int &fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

void read_calibration_file() {
    const int fd = open_device(handheld_paths().calibration, O_RDONLY);
    if (fd < 0)
        return;
    char text[201];
    const ssize_t n = ::read(fd, text, 200);
    ::close(fd);
    if (n > 0)
        parse_touchscreen_calibration(std::string(text, static_cast<size_t>(n)), calibration);
}

} // namespace

Handheld_paths &handheld_paths() {
    static Handheld_paths paths;
    return paths;
}

bool parse_touchscreen_calibration(const std::string &text, Touchscreen_calibration &cal) {
    long v[7];
    const char *p = text.c_str();
    for (long &value : v) {
        char *end = nullptr;
        errno = 0;
        value = std::strtol(p, &end, 10);
        if (end == p || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
            return false;
        p = end;
    }
    // A divider of 0 would divide by zero at every sample.
    if (v[6] == 0)
        return false;
    cal = {static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1]), static_cast<int32_t>(v[2]),
           static_cast<int32_t>(v[3]), static_cast<int32_t>(v[4]), static_cast<int32_t>(v[5]),
           static_cast<int32_t>(v[6])};
    return true;
}

void calibrate_touchscreen(const Touchscreen_calibration &cal, int raw_x, int raw_y, int32_t &x,
                           int32_t &y) {
    // 64 bits: a calibration file's coefficients may overflow 32.
    const int64_t nx = int64_t(cal.a) * raw_x + cal.c;
    const int64_t ny = int64_t(cal.e) * raw_y + cal.f;
    if (cal.s == 65536) {
        x = static_cast<int32_t>(nx >> 16);
        y = static_cast<int32_t>(ny >> 16);
    } else {
        x = static_cast<int32_t>(nx / cal.s);
        y = static_cast<int32_t>(ny / cal.s);
    }
}

bool touchscreen_open() {
    close_fd(touch_fd);
    // Non-blocking: the loops read once a pass and must not wait for the pen.
    touch_fd = open_device(handheld_paths().touchscreen, O_RDONLY | O_NOCTTY | O_NONBLOCK);
    return touch_fd >= 0;
}

void touchscreen_close() {
    close_fd(touch_fd);
}

void touchscreen_reset() {
    std::memset(raw_event, 0, sizeof raw_event);
    calibration = Touchscreen_calibration();
    calibration_unread = true;
}

Touchscreen_sample *touchscreen_read() {
    sample = Touchscreen_sample();
    if (touch_fd < 0)
        return &sample;
    unsigned char event[sizeof raw_event];
    // Only a whole event replaces the last one.
    if (::read(touch_fd, event, sizeof event) == static_cast<ssize_t>(sizeof event))
        std::memcpy(raw_event, event, sizeof event);
    const int pressure = raw_event[0] | raw_event[1] << 8;
    const int raw_x = raw_event[2] | raw_event[3] << 8;
    const int raw_y = raw_event[4] | raw_event[5] << 8;
    // The calibration is looked for once, at the first sample without the pen.
    if (calibration_unread && pressure == 0) {
        read_calibration_file();
        calibration_unread = false;
    }
    calibrate_touchscreen(calibration, raw_x, raw_y, sample.x, sample.y);
    sample.pressed = pressure != 0 ? 1 : 0;
    return &sample;
}

bool handheld_present() {
    return ::access(handheld_paths().touchscreen.c_str(), F_OK) == 0;
}

void gp2x_hw_open(int, int, int, int, int, int, int) {
    // The mixer device of a desktop belongs to the whole machine.
    if (mixer_fd < 0 && handheld_present())
        mixer_fd = open_device(handheld_paths().mixer, O_RDWR);
}

void gp2x_hw_close() {
    close_fd(mixer_fd);
}

int gp2x_volume_value(int first, int second) {
    return ((first * 80 / 100) << 8) | (second * 80 / 100);
}

void gp2x_set_volume(int first, int second) {
    if (mixer_fd >= 0) {
        int value = gp2x_volume_value(first, second);
        ::ioctl(mixer_fd, mixer_write_pcm, &value);
    } else {
        set_mixer_output_volume(first, second);
    }
}

int patch_mmu() {
    // Opening the device applies the patch; without it there is nothing to do.
    const int fd = open_device(handheld_paths().mmuhack, O_RDWR);
    if (fd < 0)
        return 1;
    ::close(fd);
    return 0;
}
