// FLI animations: decodes frames into an 8-bit image of the animation's size
// and shows a range of them centred in the video window at the file's pace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <vector>

class DataSource;
class Game_palette;
class Image_buffer8;
class Image_window8;

struct Flic_info {
    int frames;
    int width;
    int height;
    int depth;
    int speed; // delay between frames in units of 10 ms
};

class Flic_player {
public:
    static constexpr int header_size = 128;
    static constexpr int frame_header_size = 16;
    static constexpr int chunk_header_size = 6;
    // Larger animations are refused rather than allocated blindly.
    static constexpr int max_dimension = 2048;

    // Reads the header from the source's position. Throws quarn_exception
    // when the header is missing or the size absurd.
    explicit Flic_player(std::unique_ptr<DataSource> src);
    // Over the caller's bytes, which must outlive the player.
    Flic_player(const unsigned char *buf, size_t len);
    // Opens a game file (throws file_open_exception when it cannot).
    explicit Flic_player(const char *fname);
    ~Flic_player();
    Flic_player(const Flic_player &) = delete;
    Flic_player &operator=(const Flic_player &) = delete;

    void info(Flic_info *fi) const;
    // Decodes up to frame `last` (exclusive; see the rules for negative and
    // equal values) and shows frames from `first` on at their due times.
    // A due time of 0 means now. Returns the due time of the next frame.
    // Corrupt frame data throws quarn_exception.
    uint32_t play(Image_window8 *win, int first, int last, uint32_t due = 0, int brightness = 100);
    // Copies the last decoded frame, centred, into the window's buffer.
    void put_buffer(Image_window8 *win) const;

    Game_palette *get_palette() const { return palette.get(); }
    // The last decoded frame; null before the first play.
    const Image_buffer8 *get_frame_image() const { return frame_image.get(); }
    int get_current_frame() const { return current_frame; }

private:
    void read_header();
    void make_frame_image(Image_window8 *win);
    void decode_frame();
    void decode_colors(const unsigned char *p, const unsigned char *end);
    void decode_delta(const unsigned char *p, const unsigned char *end);
    void decode_byte_run(const unsigned char *p, const unsigned char *end);

    std::unique_ptr<std::ifstream> stream; // only for the file-name form
    std::unique_ptr<DataSource> in;
    size_t in_size = 0; // bytes in the source from its start
    uint32_t size = 0;
    int magic = 0, frames = 0, width = 0, height = 0, depth = 0, flags = 0, speed = 0;
    std::unique_ptr<Image_buffer8> frame_image;
    size_t start_pos = 0;
    size_t current_pos = 0;
    int current_frame = 0;
    std::unique_ptr<Game_palette> palette;
    int palette_count = 0;
    int last_palette = -1;
    bool palette_changed = false;
    std::vector<unsigned char> line;       // one row for byte-run chunks
    std::vector<unsigned char> frame_data; // the frame being decoded, reused
};
