/*
 * Decodes, checks, encodes and transforms the stored bytes of single frames. Run-length data is a
 * series of scan lines, each a header word (pixel count times two, low bit set when coded in
 * runs), an x and y relative to the origin, and a body; a zero word ends it. Bytes from a file
 * pass through valid_rle before they are kept, because the later walks with rle_walk::lines are
 * given no length and rely on that end word. Those walks serve the hit test, the reflection, the
 * colour search and the moving of the origin.
 */
#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>
#include <vector>

#include "files/databuf.h"
#include "shapes/rle_walk.h"
#include "shapes/shapes.h"
#include "video/ibuf8.h"

namespace {

// Largest side of a frame that reflect() will turn; the scratch square is
// side x side pixels, and no picture of the game comes near this.
constexpr int max_reflect_side = 2048;
// Pixels one scan-line header can announce.
constexpr int max_line_pixels = 0x7fff;

void put_u16(std::vector<unsigned char> &out, int v) {
    out.push_back(static_cast<unsigned char>(v & 0xff));
    out.push_back(static_cast<unsigned char>((v >> 8) & 0xff));
}

// The encoder, with transparency given by `opaque` (one flag per pixel) so
// that a reflection can keep colour 255 where it was drawn.
std::unique_ptr<unsigned char[]> encode(const unsigned char *pixels, const unsigned char *opaque,
                                        int w, int h, int xoff, int yoff, int &datalen) {
    // Collected in a vector because the encoded length is not known until the last row is done.
    std::vector<unsigned char> out;
    auto solid = [&](int r, int c) {
        size_t i = static_cast<size_t>(r) * w + c;
        return opaque ? opaque[i] != 0 : pixels[i] != 255;
    };
    for (int r = 0; r < h; ++r) {
        const unsigned char *row = pixels + static_cast<size_t>(r) * w;
        int c = 0;
        while (c < w) {
            // A transparent gap ends one scan line and the next solid pixel starts another; a
            // fully transparent row writes nothing.
            if (!solid(r, c)) {
                ++c;
                continue;
            }
            const int s = c;
            int e = s;
            // The count shares its 16-bit word with the flag bit, hence the limit. A longer
            // stretch carries on as a further scan line from e.
            while (e < w && e - s < max_line_pixels && solid(r, e))
                ++e;
            // Cut the line into chunks: a repeat chunk for two or more equal
            // pixels, otherwise a literal chunk up to the next such pair.
            struct Chunk {
                int start, len;
                bool repeat;
            };
            std::vector<Chunk> chunks;
            for (int p = s; p < e;) {
                int q;
                // Pixels 5 5 5 7 8 9 9 become a repeat of three 5s, a literal 7 8 and a repeat of
                // two 9s. The literal stops before the 9s because they form a pair.
                if (p + 1 < e && row[p] == row[p + 1]) {
                    q = p + 2;
                    while (q < e && row[q] == row[p])
                        ++q;
                    chunks.push_back({p, q - p, true});
                } else {
                    q = p + 1;
                    while (q < e && !(q + 1 < e && row[q] == row[q + 1]))
                        ++q;
                    chunks.push_back({p, q - p, false});
                }
                p = q;
            }
            // One literal chunk alone is stored as a plain line, which saves the chunk bytes and
            // is not bound by their limit of 127.
            if (chunks.size() == 1 && !chunks[0].repeat) {
                put_u16(out, (e - s) << 1);
                put_u16(out, s - xoff);
                put_u16(out, r - yoff);
                out.insert(out.end(), row + s, row + e);
            } else {
                put_u16(out, ((e - s) << 1) | 1);
                put_u16(out, s - xoff);
                put_u16(out, r - yoff);
                for (const Chunk &ch : chunks) {
                    for (int done = 0; done < ch.len;) {
                        // A chunk byte has seven bits for its count, so a repeat of 300 is split
                        // into 127, 127 and 46, with the colour given again for each piece.
                        int n = std::min(127, ch.len - done);
                        if (ch.repeat) {
                            out.push_back(static_cast<unsigned char>((n << 1) | 1));
                            out.push_back(row[ch.start]);
                        } else {
                            out.push_back(static_cast<unsigned char>(n << 1));
                            out.insert(out.end(), row + ch.start + done, row + ch.start + done + n);
                        }
                        done += n;
                    }
                }
            }
            c = e;
        }
    }
    // A scan line has at least one pixel, so its header is never zero and cannot be mistaken for
    // this end word. A fully transparent block encodes to these two bytes alone.
    put_u16(out, 0);
    datalen = static_cast<int>(out.size());
    std::unique_ptr<unsigned char[]> result(new unsigned char[out.size()]);
    std::memcpy(result.get(), out.data(), out.size());
    return result;
}

} // namespace

// The extents count pixels on either side of the origin's own: width 10 with xoff 3 gives xleft 3
// and xright 6. An origin just past the edge gives -1, as with an 8-wide tile and xoff 8.
Shape_frame::Shape_frame(const unsigned char *pixels, int w, int h, int xoff, int yoff, bool setrle)
    : rle(setrle), xleft(static_cast<short>(xoff)), xright(static_cast<short>(w - xoff - 1)),
      yabove(static_cast<short>(yoff)), ybelow(static_cast<short>(h - yoff - 1)) {
    if (rle) {
        int len = 0;
        data = encode_rle(pixels, w, h, xoff, yoff, len);
        datalen = static_cast<uint32_t>(len);
    } else {
        assert(w == 8 && h == 8);
        // Without assertions a smaller block must still not be read past.
        if (w != tile_side || h != tile_side || !pixels)
            return;
        data.reset(new unsigned char[tile_bytes]);
        std::memcpy(data.get(), pixels, tile_bytes);
        datalen = tile_bytes;
    }
}

void Shape_frame::set_data(std::unique_ptr<unsigned char[]> d, uint32_t len) {
    data = std::move(d);
    datalen = len;
    // The cached colour belongs to the old bytes and has to be found again.
    top_colour = -1;
}

int Shape_frame::highest_colour() const {
    // Flat and empty frames answer -1, while a run-length frame without scan lines answers 0.
    if (top_colour >= 0 || !data || !rle)
        return top_colour;
    int top = 0;
    // The callback returns where the next scan line starts: body + n for a plain line, the end of
    // the runs for a coded one.
    rle_walk::lines(data.get(), [&top](int, int, int n, bool encoded, const unsigned char *body) {
        if (!encoded) {
            for (int i = 0; i < n; ++i)
                top = std::max<int>(top, body[i]);
            return body + n;
        }
        return rle_walk::runs(body, n, [&top](int, int k, bool repeat, const unsigned char *p) {
            // A repeat run stores its colour once, so one byte is looked at however long the run
            // is.
            for (int i = 0; i < (repeat ? 1 : k); ++i)
                top = std::max<int>(top, p[i]);
        });
    });
    top_colour = static_cast<short>(top);
    return top;
}

unsigned char Shape_frame::read(DataSource *shapes, uint32_t shapeoff, uint32_t shapelen,
                                int frnum) {
    rle = false;
    set_data(nullptr, 0);
    if (!shapes || (shapeoff == 0 && shapelen == 0) || frnum < 0)
        return 0;
    const uint64_t total = shapes->size();
    // Added in 64 bits so that a huge offset and length cannot wrap below the file size. Two words
    // are read next, hence the minimum of 8.
    if (static_cast<uint64_t>(shapeoff) + shapelen > total || shapelen < 8)
        return 0;
    shapes->seek(shapeoff);
    const uint32_t first = shapes->read_u32le();
    const uint32_t frame0 = shapes->read_u32le();
    // A run-length entry begins with its own length; a first word that differs is taken as pixels.
    if (first != shapelen) {
        // Flat tiles: 64 bytes each.
        xleft = yabove = tile_side;
        // With 8 on one side and -1 on the other, the tile covers -8 to -1 in both directions and
        // get_width() still gives 8.
        xright = ybelow = -1;
        // The count is a byte: an entry of 256 tiles or more must not
        // wrap round to an empty shape.
        const unsigned char count =
            static_cast<unsigned char>(std::min<uint32_t>(shapelen / tile_bytes, 255));
        // Frame 33 reads tile 1, at byte 64 of the entry.
        const uint32_t tile = static_cast<uint32_t>(frnum % 32);
        if ((tile + 1) * tile_bytes > shapelen)
            return count;
        std::unique_ptr<unsigned char[]> tilebuf(new unsigned char[tile_bytes]);
        shapes->seek(shapeoff + tile * tile_bytes);
        shapes->read_bytes(reinterpret_cast<char *>(tilebuf.get()), tile_bytes);
        set_data(std::move(tilebuf), tile_bytes);
        return count;
    }
    rle = true;
    // The offset table lies between byte 4 and frame 0; a table that does not
    // fit the entry or holds more frames than a shape can is damage.
    if (frame0 < 4 || frame0 > shapelen)
        return 0;
    // Frame 0 starts where the table ends, so its offset gives the count: 16 means (16 - 4) / 4 =
    // 3 frames.
    const uint32_t count = (frame0 - 4) / 4;
    if (count > 255)
        return 0;
    if (static_cast<uint32_t>(frnum) >= count)
        return static_cast<unsigned char>(count);
    uint32_t off = frame0;
    if (frnum > 0) {
        shapes->seek(shapeoff + 4 + 4 * static_cast<uint32_t>(frnum));
        off = shapes->read_u32le();
    }
    // Frame lengths are not stored; a frame ends where the next begins, and the last at the end of
    // the entry. With offsets 16, 120 and 200, frame 1 has 80 bytes, 8 of them extents.
    uint32_t next = shapelen;
    if (static_cast<uint32_t>(frnum) + 1 < count) {
        shapes->seek(shapeoff + 4 + 4 * (static_cast<uint32_t>(frnum) + 1));
        next = shapes->read_u32le();
    }
    // Bad offsets cost just this frame: the count is still returned, so the others can be asked
    // for.
    if (off < frame0 || next > shapelen || next < off)
        return static_cast<unsigned char>(count);
    read_rle(shapes, shapeoff + off, next - off);
    return static_cast<unsigned char>(count);
}

bool Shape_frame::read_rle(DataSource *shapes, uint32_t framepos, uint32_t len) {
    // Dropped first, so that any failure below leaves the frame without data.
    set_data(nullptr, 0);
    rle = true;
    if (!shapes || len < 8 || static_cast<uint64_t>(framepos) + len > shapes->size())
        return false;
    shapes->seek(framepos);
    // The words are read unsigned and cast to short, so FFFF becomes -1.
    xright = static_cast<short>(shapes->read_u16le());
    xleft = static_cast<short>(shapes->read_u16le());
    yabove = static_cast<short>(shapes->read_u16le());
    ybelow = static_cast<short>(shapes->read_u16le());
    // The scan lines, then two zero bytes so that data lacking its own end
    // word still ends.
    const uint32_t stored = len - 8;
    std::unique_ptr<unsigned char[]> buf(new unsigned char[stored + 2]);
    shapes->read_bytes(reinterpret_cast<char *>(buf.get()), stored);
    buf[stored] = buf[stored + 1] = 0;
    if (!valid_rle(buf.get(), stored + 2))
        return false;
    // datalen counts only the stored bytes, so writing the frame back gives
    // the length it was read with.
    set_data(std::move(buf), stored);
    return true;
}

bool Shape_frame::valid_rle(const unsigned char *d, size_t len) {
    if (!d)
        return false;
    size_t p = 0;
    for (;;) {
        // Each check comes before p moves, which keeps p at or below len and the unsigned
        // subtraction from wrapping.
        if (len - p < 2)
            return false;
        const unsigned w = d[p] | (d[p + 1] << 8);
        p += 2;
        if (!w)
            return true;
        if (len - p < 4)
            return false;
        p += 4;
        const size_t n = w >> 1;
        if (!(w & 1)) {
            if (len - p < n)
                return false;
            p += n;
            continue;
        }
        // Every run takes at least one byte, so this ends.
        for (size_t covered = 0; covered < n;) {
            if (p >= len)
                return false;
            const unsigned r = d[p++];
            const size_t k = r >> 1;
            // A repeat run has one colour byte after its count, a literal run as many bytes as
            // pixels.
            const size_t body = (r & 1) ? 1 : k;
            if (len - p < body)
                return false;
            p += body;
            covered += k;
        }
    }
}

std::unique_ptr<unsigned char[]> Shape_frame::encode_rle(const unsigned char *pixels, int w, int h,
                                                         int xoff, int yoff, int &datalen) {
    return encode(pixels, nullptr, w, h, xoff, yoff, datalen);
}

void Shape_frame::encode_from_pixels(const unsigned char *pixels, int w, int h) {
    int len = 0;
    std::unique_ptr<unsigned char[]> d = encode_rle(pixels, w, h, xleft, yabove, len);
    set_data(std::move(d), static_cast<uint32_t>(len));
    // A flat frame becomes run-length here, whatever it was before.
    rle = true;
}

bool Shape_frame::contains_point(int x, int y) const {
    if (!data)
        return false;
    if (!rle)
        return x >= -xleft && x <= xright && y >= -yabove && y <= ybelow;
    bool hit = false;
    rle_walk::lines(data.get(),
                    [&](int lx, int ly, int n, bool encoded, const unsigned char *body) {
                        // A scan line is widened by one pixel at each end, but not up or down. One
                        // starting at -3 with 4 pixels covers -3 to 0 and is hit from -4 to 1.
                        if (ly == y && x >= lx - 1 && x <= lx + n)
                            hit = true;
                        // Once hit, jump to the end word.
                        static const unsigned char end[2] = {0, 0};
                        // The array is static because the walk reads through the returned pointer
                        // after the callback has ended.
                        return hit ? end : rle_walk::skip(body, n, encoded);
                    });
    return hit;
}

std::unique_ptr<Shape_frame> Shape_frame::reflect() const {
    if (!data || !rle)
        return nullptr;
    const int w = get_width(), h = get_height();
    const int side = std::max(w, h);
    // Extents come from the file as signed numbers, so a width or height of zero or less is
    // possible.
    if (w <= 0 || h <= 0 || side > max_reflect_side)
        return nullptr;
    auto result = std::make_unique<Shape_frame>();
    result->rle = true;
    // Turning across the diagonal swaps x and y, so the upper extent becomes the left one and the
    // lower the right one.
    result->xleft = yabove;
    result->xright = ybelow;
    result->yabove = xleft;
    result->ybelow = xright;
    // Pixels and a second square marking which of them were drawn, so that
    // an opaque 255 stays opaque.
    Image_buffer8 pix(side, side, true), mask(side, side, true);
    pix.fill_all(255);
    mask.fill_all(0);
    rle_walk::lines(data.get(), [&](int lx, int ly, int n, bool encoded,
                                    const unsigned char *body) {
        // A horizontal line turns into a column. With xleft 3 and yabove 5, a line at (-3, -5)
        // goes to column 0 from row 0 downwards, so the copies are 1 wide and n high.
        const int col = result->xleft + ly;
        const int row = result->yabove + lx;
        if (!encoded) {
            pix.copy8(body, 1, n, col, row);
            mask.fill8(1, 1, n, col, row);
            return body + n;
        }
        return rle_walk::runs(body, n, [&](int off, int k, bool repeat, const unsigned char *b) {
            if (repeat)
                pix.fill8(*b, 1, k, col, row + off);
            else
                pix.copy8(b, 1, k, col, row + off);
            mask.fill8(1, 1, k, col, row + off);
        });
    });
    int len = 0;
    result->set_data(
        encode(pix.get_bits(), mask.get_bits(), side, side, result->xleft, result->yabove, len),
        static_cast<uint32_t>(len));
    return result;
}

void Shape_frame::set_offset(int new_xright, int new_ybelow) {
    if (!rle || !data)
        return;
    // Size and shifts must be taken before the extents change, since they are computed from the
    // old ones.
    const int w = get_width(), h = get_height();
    if (new_xright > w)
        new_xright = w;
    if (new_ybelow > h)
        new_ybelow = h;
    const int dx = new_xright - xright;
    const int dy = new_ybelow - ybelow;
    // The size stays the same. With width 10, moving xright from 6 to 4 makes xleft 5 and dx -2,
    // so a line at -3 moves to -5 and still begins at the left edge.
    xleft = static_cast<short>(w - new_xright - 1);
    yabove = static_cast<short>(h - new_ybelow - 1);
    xright = static_cast<short>(new_xright);
    ybelow = static_cast<short>(new_ybelow);
    unsigned char *d = data.get();
    rle_walk::lines(d, [&](int lx, int ly, int n, bool encoded, const unsigned char *body) {
        // The x and y of the line are the four bytes before its body, reached through d because
        // body is const. They are overwritten in place, so the data keeps its length and colours.
        unsigned char *p = d + (body - d) - 4;
        const int nx = lx + dx, ny = ly + dy;
        p[0] = static_cast<unsigned char>(nx & 0xff);
        p[1] = static_cast<unsigned char>((nx >> 8) & 0xff);
        p[2] = static_cast<unsigned char>(ny & 0xff);
        p[3] = static_cast<unsigned char>((ny >> 8) & 0xff);
        return rle_walk::skip(body, n, encoded);
    });
}
