// Builders of shape data for tests: pixel blocks, shape entries written by
// the engine's own encoder and writer, hand-laid entries for damaged data,
// Flex shape archives, and a decoder that turns a frame back into pixels.
#pragma once

#include <string>
#include <vector>

#include "support/archive_builder.h"

class Shape_frame;

class Shape_builder {
public:
    using Bytes = std::vector<unsigned char>;

    // A w x h block of pixels whose origin is at column xoff, row yoff; 255 is
    // transparent to the encoder.
    struct Block {
        int w = 0, h = 0, xoff = 0, yoff = 0;
        Bytes pixels;
        unsigned char &at(int x, int y) { return pixels[static_cast<size_t>(y) * w + x]; }
        unsigned char at(int x, int y) const { return pixels[static_cast<size_t>(y) * w + x]; }
        static Block solid(int w, int h, unsigned char color, int xoff = 0, int yoff = 0);
        // Colours that vary from pixel to pixel (never 255), `seed` picks the mix.
        static Block pattern(int w, int h, int xoff = 0, int yoff = 0, int seed = 0);
    };

    // Appends a run-length frame encoded from the block.
    Shape_builder &rle_frame(const Block &block);
    // Appends an 8x8 ground tile.
    Shape_builder &flat_tile(const Bytes &pixels64);
    Shape_builder &flat_tile(unsigned char color) { return flat_tile(Bytes(64, color)); }
    // The shape entry, as the engine writes it.
    Bytes entry() const;

    // One frame record laid by hand: the four extents, then the scan lines.
    static Bytes frame_record(int xright, int xleft, int yabove, int ybelow, const Bytes &lines);
    // An RLE entry laid by hand around frame records: the length word, the
    // offset table, the records.
    static Bytes entry_of(const std::vector<Bytes> &records);

    // Writes a Flex archive of the entries (an empty entry leaves its slot
    // empty) with the engine's Flex writer.
    static void write_flex(const std::string &path, const std::vector<Bytes> &entries);
    static Bytes flex_bytes(const std::vector<Bytes> &entries);
    static void write_file(const std::string &path, const Bytes &bytes);
    static Bytes read_file(const std::string &path);

private:
    struct Frame {
        bool rle;
        Block block;
    };
    std::vector<Frame> frames;
};

// A frame turned back into pixels: its box around the origin, -1 where
// nothing is drawn.
struct Decoded_frame {
    int xleft = 0, yabove = 0, w = 0, h = 0;
    std::vector<int> pixels;
    int at(int x, int y) const { return pixels[static_cast<size_t>(y) * w + x]; }
    bool operator==(const Decoded_frame &o) const {
        return xleft == o.xleft && yabove == o.yabove && w == o.w && h == o.h && pixels == o.pixels;
    }
};
Decoded_frame decode_frame(const Shape_frame &frame);
// The block as a decoded frame (255 undrawn).
Decoded_frame decode_block(const Shape_builder::Block &block);
