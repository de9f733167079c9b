/*
 * Turns a FLI stream into pictures, one frame at a time, and paces them on screen. The
 * constructors read the header and leave current_pos at the first frame; play() then walks the
 * frames in file order, since a frame may change only part of the picture left by the one before.
 * decode_frame() loads one frame and hands its chunks to decoders that either draw into
 * frame_image or load the palette. A read past a chunk's end throws, while pixels outside the
 * picture are dropped.
 */
#include "video/flic.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <utility>

#include "engine/ticks.h"
#include "files/databuf.h"
#include "files/exceptions.h"
#include "files/utils.h"
#include "video/ibuf8.h"
#include "video/imagewin.h"
#include "video/palette.h"

namespace {

enum Chunk_type {
    chunk_colors = 11,
    chunk_delta = 12,
    chunk_black = 13,
    chunk_byte_run = 15,
    chunk_copy = 16,
};

[[noreturn]] void corrupt(const char *what) {
    throw quarn_exception(std::string("Corrupt FLI data: ") + what);
}

// Reads little-endian values from a chunk, never past its end.
class Chunk_reader {
public:
    Chunk_reader(const unsigned char *p, const unsigned char *e) : ptr(p), end(e) {}
    unsigned u8() {
        need(1);
        return *ptr++;
    }
    // Going through signed char brings the sign back: byte 0xFE becomes -2. The packet decoders
    // use the sign to tell runs from copies.
    int s8() { return static_cast<signed char>(u8()); }
    unsigned u16() {
        need(2);
        const unsigned v = ptr[0] | (ptr[1] << 8);
        ptr += 2;
        return v;
    }
    // The pointer leads into the chunk's own bytes, so for a frame's chunks it holds only until
    // decode_frame() loads the next frame.
    const unsigned char *take(size_t n) {
        need(n);
        const unsigned char *p = ptr;
        ptr += n;
        return p;
    }

private:
    // Called before ptr moves, so ptr never passes end and the difference is never negative when
    // cast.
    void need(size_t n) const {
        if (static_cast<size_t>(end - ptr) < n)
            corrupt("chunk ends early");
    }
    const unsigned char *ptr;
    const unsigned char *end;
};

uint32_t get_u32(const unsigned char *p) {
    // The top byte is made unsigned first, because 128 or more shifted by 24 would not fit an int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
unsigned get_u16(const unsigned char *p) {
    return p[0] | (p[1] << 8);
}

// Copies n pixels to row y from column x, dropping what falls outside.
void put_span(Image_buffer8 *img, int x, int y, const unsigned char *src, int n) {
    if (y < 0 || y >= img->get_height() || x >= img->get_width() || n <= 0)
        return;
    // x is negative here, so subtracting it moves src forward: x = -3 with n = 10 skips three
    // source pixels and leaves n = 7 at column 0.
    if (x < 0) {
        src -= x;
        n += x;
        x = 0;
    }
    n = std::min(n, img->get_width() - x);
    if (n > 0)
        std::memcpy(img->get_bits() + static_cast<size_t>(y) * img->get_line_width() + x, src, n);
}

} // namespace

Flic_player::Flic_player(std::unique_ptr<DataSource> src)
    : in(std::move(src)), palette(new Game_palette()) {
    read_header();
}

Flic_player::Flic_player(const unsigned char *buf, size_t len)
    : Flic_player(std::make_unique<BufferDataSource>(buf, len)) {}

Flic_player::Flic_player(const char *fname) : palette(new Game_palette()) {
    stream.reset(new std::ifstream);
    open_game_istream(*stream, fname);
    // The source reads through a raw pointer to the stream. stream is declared before in, so it is
    // destroyed after it.
    in.reset(new StreamDataSource(stream.get()));
    read_header();
}

// Defined here because the header only forward-declares the classes held by unique_ptr, and
// deleting them needs the full types.
Flic_player::~Flic_player() = default;

void Flic_player::read_header() {
    in_size = in->size();
    const size_t pos = in->position();
    // Testing pos first keeps the unsigned subtraction from wrapping.
    if (pos > in_size || in_size - pos < static_cast<size_t>(header_size))
        corrupt("header is short");
    unsigned char hdr[header_size];
    in->read_bytes(reinterpret_cast<char *>(hdr), header_size);
    size = get_u32(hdr);
    magic = get_u16(hdr + 4);
    frames = get_u16(hdr + 6);
    width = get_u16(hdr + 8);
    height = get_u16(hdr + 10);
    depth = get_u16(hdr + 12);
    flags = get_u16(hdr + 14);
    speed = get_u16(hdr + 16);
    if (width > max_dimension || height > max_dimension)
        corrupt("frame size too large");
    // The animation may begin in the middle of its source, so frame positions count from the
    // source's start, as seek() is given them.
    start_pos = current_pos = pos + header_size;
    current_frame = 0;
}

void Flic_player::info(Flic_info *fi) const {
    if (!fi)
        return;
    fi->frames = frames;
    fi->width = width;
    fi->height = height;
    fi->depth = depth;
    fi->speed = speed;
}

void Flic_player::make_frame_image(Image_window8 *win) {
    // The picture is kept between play() calls, so that a later call can go on from the frame
    // already reached.
    if (frame_image)
        return;
    if (win)
        frame_image.reset(
            static_cast<Image_buffer8 *>(win->create_buffer(width, height).release()));
    else
        frame_image.reset(new Image_buffer8(width, height, true));
    // Delta frames build on what is there, so the first starts from black.
    frame_image->fill_all(0);
}

void Flic_player::put_buffer(Image_window8 *win) const {
    if (!win || !frame_image)
        return;
    Image_buffer8 *screen = win->get_ib8();
    // An animation larger than the screen gets a negative offset and loses both edges to clipping:
    // widths 320 and 400 give -40.
    const int xoff = (screen->get_width() - width) / 2;
    const int yoff = (screen->get_height() - height) / 2;
    screen->put_buffer(frame_image.get(), xoff, yoff);
}

// Decoding goes on from current_frame, and frames before first are decoded too, without waiting,
// because they build up the picture. A call that starts where the last one stopped decodes nothing
// twice; a first that lies behind current_frame starts over from frame 0.
uint32_t Flic_player::play(Image_window8 *win, int first, int last, uint32_t due, int brightness) {
    make_frame_image(win);
    if (win)
        palette->set_window(win);
    // Taken before negative values are translated: with ten frames, -1 and -1 become 9 and 10,
    // which no longer look equal.
    const bool single = first == last;
    if (first < 0)
        first += frames;
    if (last < 0)
        last += frames + 1;
    if (first == last)
        last++;
    if (last < 0 || last > frames)
        last = frames;
    if (due == 0)
        due = Ticks::now();
    if (current_frame > first) {
        current_frame = 0;
        current_pos = start_pos;
        palette_count = 0;
        // A replay builds on the same black picture as the first play did.
        frame_image->fill_all(0);
    }
    // decode_byte_run() writes up to width bytes into this row, so it needs its size before any
    // frame is decoded.
    line.assign(width, 0);
    // Setting palette_changed gets the new brightness applied after the next decoded frame, even
    // if that frame has no colour chunk.
    if (brightness != palette->get_brightness()) {
        palette->set_brightness(brightness);
        palette_changed = true;
    }
    while (current_frame < last) {
        decode_frame();
        if (palette_changed) {
            palette->apply(false);
            palette_changed = false;
        }
        if (current_frame >= first) {
            // A late frame is still copied into the window's buffer but not shown, which helps
            // playback catch up. A single frame is not shown here either.
            const bool late = Ticks::now() >= due;
            put_buffer(win);
            // The same reading of the clock is tested and subtracted, so due - now cannot wrap; a
            // delay that ends early is followed by another.
            for (uint32_t now = Ticks::now(); now < due; now = Ticks::now())
                Ticks::delay(due - now);
            // Counted from the planned time, not the clock, so one slow frame does not shift the
            // later ones. Speed 7 puts them 70 ms apart.
            due += static_cast<uint32_t>(speed) * 10;
            if (win && !single && !late)
                win->show();
        }
        current_frame++;
    }
    return due;
}

void Flic_player::decode_frame() {
    if (current_pos > in_size || in_size - current_pos < static_cast<size_t>(frame_header_size))
        corrupt("frame header past the end");
    in->seek(current_pos);
    unsigned char hdr[frame_header_size];
    in->read_bytes(reinterpret_cast<char *>(hdr), frame_header_size);
    const uint32_t frame_size = get_u32(hdr);
    const unsigned chunks = get_u16(hdr + 6);
    // The size includes the frame's own header. The upper bound comes before resize(), so the
    // buffer never grows beyond what the source holds.
    if (frame_size < static_cast<uint32_t>(frame_header_size) || frame_size > in_size - current_pos)
        corrupt("bad frame size");
    const size_t body = frame_size - frame_header_size;
    frame_data.resize(body);
    if (body)
        in->read_bytes(reinterpret_cast<char *>(frame_data.data()), body);
    current_pos += frame_size;

    const unsigned char *p = frame_data.data();
    const unsigned char *const end = p + body;
    for (unsigned c = 0; c < chunks; c++) {
        if (static_cast<size_t>(end - p) < static_cast<size_t>(chunk_header_size))
            corrupt("chunk header past the frame");
        const uint32_t chunk_size = get_u32(p);
        const unsigned type = get_u16(p + 4);
        // A chunk's size includes its 6-byte header, and data_end must stay inside frame_data
        // because the decoders trust it as their limit.
        if (chunk_size < static_cast<uint32_t>(chunk_header_size) ||
            chunk_size > static_cast<size_t>(end - p))
            corrupt("bad chunk size");
        const unsigned char *data = p + chunk_header_size;
        const unsigned char *data_end = p + chunk_size;
        switch (type) {
            case chunk_colors:
                decode_colors(data, data_end);
                break;
            case chunk_delta:
                decode_delta(data, data_end);
                break;
            case chunk_byte_run:
                decode_byte_run(data, data_end);
                break;
            case chunk_black:
            case chunk_copy:
                break;
            default:
                std::cout << "UNKNOWN FLIC FRAME" << std::endl;
                break;
        }
        // Every chunk is stepped over by its size, so padding is harmless.
        p = data_end;
    }
}

void Flic_player::decode_colors(const unsigned char *p, const unsigned char *end) {
    Chunk_reader r(p, end);
    // Starts zeroed and goes to the palette whole, so an index that no packet covers is passed on
    // as 0.
    unsigned char work[Game_palette::palette_bytes] = {};
    const unsigned packets = r.u16();
    int index = 0;
    for (unsigned n = 0; n < packets; n++) {
        // The skip counts from the end of the previous packet: skip 10, count 20, then skip 5 puts
        // the second packet at index 35.
        index += r.u8();
        int count = r.u8();
        if (count == 0)
            count = 256;
        const unsigned char *rgb = r.take(3 * static_cast<size_t>(count));
        // Colours beyond the 256th are read but go nowhere.
        const int fit = std::max(0, std::min(count, Game_palette::num_colors - index));
        if (fit > 0)
            std::memcpy(work + 3 * index, rgb, 3 * static_cast<size_t>(fit));
        index += count;
    }
    palette->set_palette_data(work);
    // A rewind sets palette_count back to 0. If only one colour chunk was ever decoded,
    // last_palette is 0 as well, and colours already applied are not applied again.
    if (last_palette != palette_count) {
        palette_changed = true;
        last_palette = palette_count;
    }
    palette_count++;
}

// Touches only the spans named, leaving the rest of frame_image as earlier frames drew it. Each
// packet is a skip and a signed count: 5 copies five bytes, -5 repeats the next byte five times.
void Flic_player::decode_delta(const unsigned char *p, const unsigned char *end) {
    Chunk_reader r(p, end);
    const int first_line = r.u16();
    const unsigned lines = r.u16();
    // Long enough for any run, as a signed byte goes no lower than -128.
    unsigned char run[128];
    for (unsigned l = 0; l < lines; l++) {
        const int y = first_line + static_cast<int>(l);
        const unsigned packets = r.u8();
        int x = 0;
        for (unsigned n = 0; n < packets; n++) {
            x += r.u8();
            const int count = r.s8();
            if (count >= 0) {
                put_span(frame_image.get(), x, y, r.take(count), count);
                x += count;
            } else {
                std::memset(run, static_cast<int>(r.u8()), -count);
                put_span(frame_image.get(), x, y, run, -count);
                x -= count;
            }
        }
    }
}

// Covers every line from the top, building each in line before drawing it. The signs are the
// reverse of decode_delta(): 5 repeats one byte, -5 copies five.
void Flic_player::decode_byte_run(const unsigned char *p, const unsigned char *end) {
    Chunk_reader r(p, end);
    for (int y = 0; y < height; y++) {
        const unsigned packets = r.u8();
        int x = 0;
        for (unsigned n = 0; n < packets; n++) {
            const int count = r.s8();
            if (count > 0) {
                const unsigned char value = static_cast<unsigned char>(r.u8());
                const int fit = std::max(0, std::min(count, width - x));
                if (fit > 0)
                    std::memset(line.data() + x, value, fit);
                x += count;
            } else if (count < 0) {
                const unsigned char *src = r.take(-count);
                // Packets may lead past the width. The surplus is dropped, but its bytes were
                // already taken, so the next packet is read from the right place.
                const int fit = std::max(0, std::min(-count, width - x));
                if (fit > 0)
                    std::memcpy(line.data() + x, src, fit);
                x -= count;
            }
        }
        put_span(frame_image.get(), 0, y, line.data(), width);
    }
}
