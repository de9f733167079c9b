/*
 * Frames wait as pixel blocks until entry() passes them to the engine's Shape and takes the bytes
 * it writes. The static helpers bypass that encoder: they lay out records and offset tables by
 * hand, and move entries or plain bytes to and from files. decode_frame() and decode_block() bring
 * an encoded frame and its source block to one form, so that a test can compare the two with ==.
 */
#include "support/shape_builder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "files/flex.h"
#include "shapes/rle_walk.h"
#include "shapes/shapes.h"

namespace {

// Low byte first. A negative value is stored in two's complement, so -2 becomes fe ff, and bits
// above the sixteenth are dropped.
void put_u16(Shape_builder::Bytes &b, int v) {
    b.push_back(static_cast<unsigned char>(v & 0xff));
    b.push_back(static_cast<unsigned char>((v >> 8) & 0xff));
}

void put_u32(Shape_builder::Bytes &b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<unsigned char>((v >> (8 * i)) & 0xff));
}

} // namespace

Shape_builder::Block Shape_builder::Block::solid(int w, int h, unsigned char color, int xoff,
                                                 int yoff) {
    Block b;
    b.w = w;
    b.h = h;
    b.xoff = xoff;
    b.yoff = yoff;
    b.pixels.assign(static_cast<size_t>(w) * h, color);
    return b;
}

Shape_builder::Block Shape_builder::Block::pattern(int w, int h, int xoff, int yoff, int seed) {
    Block b = solid(w, h, 0, xoff, yoff);
    // With a seed of 0 or more the remainder stays within 0-254. Pixel (30, 5) with seed 0 gives
    // 210 + 65 = 275, which becomes 20.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.at(x, y) = static_cast<unsigned char>((x * 7 + y * 13 + seed * 31) % 255);
    return b;
}

Shape_builder &Shape_builder::rle_frame(const Block &block) {
    frames.push_back({true, block});
    return *this;
}

Shape_builder &Shape_builder::flat_tile(const Bytes &pixels64) {
    Block b;
    b.w = b.h = 8;
    b.pixels = pixels64;
    // A short list is padded with colour 0 and a long one cut, so the tile has the 64 bytes its
    // 8x8 size promises.
    b.pixels.resize(64, 0);
    frames.push_back({false, b});
    return *this;
}

Shape_builder::Bytes Shape_builder::entry() const {
    Shape shape;
    for (const Frame &f : frames) {
        const Block &b = f.block;
        // The current frame count serves as the index, so frames keep the order in which they were
        // added.
        shape.add_frame(
            std::make_unique<Shape_frame>(b.pixels.data(), b.w, b.h, b.xoff, b.yoff, f.rle),
            shape.get_num_frames());
    }
    std::ostringstream out(std::ios::binary);
    shape.write(out);
    const std::string s = out.str();
    return Bytes(s.begin(), s.end());
}

Shape_builder::Bytes Shape_builder::frame_record(int xright, int xleft, int yabove, int ybelow,
                                                 const Bytes &lines) {
    Bytes b;
    put_u16(b, xright);
    put_u16(b, xleft);
    put_u16(b, yabove);
    put_u16(b, ybelow);
    b.insert(b.end(), lines.begin(), lines.end());
    return b;
}

// The length word counts itself and the table too, and offsets are measured from the start of the
// entry. Two records of 10 and 20 bytes give a total of 42 and offsets 12 and 22.
Shape_builder::Bytes Shape_builder::entry_of(const std::vector<Bytes> &records) {
    uint32_t total = 4 + 4 * static_cast<uint32_t>(records.size());
    for (const Bytes &r : records)
        total += static_cast<uint32_t>(r.size());
    Bytes b;
    put_u32(b, total);
    uint32_t off = 4 + 4 * static_cast<uint32_t>(records.size());
    for (const Bytes &r : records) {
        put_u32(b, off);
        off += static_cast<uint32_t>(r.size());
    }
    for (const Bytes &r : records)
        b.insert(b.end(), r.begin(), r.end());
    return b;
}

void Shape_builder::write_flex(const std::string &path, const std::vector<Bytes> &entries) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    Flex_writer writer(out, "test shapes", static_cast<uint32_t>(entries.size()));
    for (const Bytes &e : entries) {
        out.write(reinterpret_cast<const char *>(e.data()), static_cast<std::streamsize>(e.size()));
        // Ends the slot even when no bytes were written for it, which keeps later entries at their
        // own numbers.
        writer.end_object();
    }
    if (!writer.close())
        throw std::runtime_error("cannot write " + path);
}

Shape_builder::Bytes Shape_builder::flex_bytes(const std::vector<Bytes> &entries) {
    // The archive takes a detour through a file because write_flex() needs a path; the directory
    // must live until the bytes are read back.
    Temp_dir dir;
    write_flex(dir.file("flex"), entries);
    return read_file(dir.file("flex"));
}

void Shape_builder::write_file(const std::string &path, const Bytes &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

Shape_builder::Bytes Shape_builder::read_file(const std::string &path) {
    // A file that cannot be opened yields empty bytes here, whereas write_file() throws.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Decoded_frame decode_frame(const Shape_frame &frame) {
    Decoded_frame d;
    d.xleft = frame.get_xleft();
    d.yabove = frame.get_yabove();
    d.w = frame.get_width();
    d.h = frame.get_height();
    if (d.w <= 0 || d.h <= 0)
        return d;
    // The whole box starts undrawn, so pixels that no scan line covers remain -1.
    d.pixels.assign(static_cast<size_t>(d.w) * d.h, -1);
    const unsigned char *data = frame.get_data();
    if (!data)
        return d;
    // A flat tile is plain bytes without transparency: a 255 in it stays 255 and does not become
    // -1.
    if (!frame.is_rle()) {
        for (int i = 0; i < 64 && i < static_cast<int>(d.pixels.size()); ++i)
            d.pixels[i] = data[i];
        return d;
    }
    // Scan lines count from the origin, so the extents are added to reach box coordinates: with
    // xleft 3, x = -3 is column 0. A pixel outside the box throws, so a misplaced line cannot pass
    // unnoticed.
    auto put = [&](int x, int y, int c) {
        x += d.xleft;
        y += d.yabove;
        if (x < 0 || y < 0 || x >= d.w || y >= d.h)
            throw std::runtime_error("scan line outside the frame's box");
        d.pixels[static_cast<size_t>(y) * d.w + x] = c;
    };
    rle_walk::lines(data, [&](int lx, int ly, int n, bool encoded, const unsigned char *body) {
        if (!encoded) {
            for (int i = 0; i < n; ++i)
                put(lx + i, ly, body[i]);
            // The result tells the walker where this line's data ends. A raw line takes n bytes;
            // the end of an encoded one is known after its runs are walked.
            return body + n;
        }
        return rle_walk::runs(body, n, [&](int off, int k, bool repeat, const unsigned char *b) {
            // A repeated run stores one byte for k pixels, any other run one byte per pixel.
            for (int i = 0; i < k; ++i)
                put(lx + off + i, ly, repeat ? *b : b[i]);
        });
    });
    return d;
}

Decoded_frame decode_block(const Shape_builder::Block &block) {
    Decoded_frame d;
    d.xleft = block.xoff;
    d.yabove = block.yoff;
    d.w = block.w;
    d.h = block.h;
    d.pixels.resize(block.pixels.size());
    // Matches what decode_frame() leaves for pixels the run-length encoder skipped.
    for (size_t i = 0; i < block.pixels.size(); ++i)
        d.pixels[i] = block.pixels[i] == 255 ? -1 : block.pixels[i];
    return d;
}
