// Shape frames and shapes: a frame is one picture (a run-length-coded
// frame with an origin, or an 8x8 ground tile) kept in the byte form the
// shape files store; a shape is the table of frames of one shape number.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

#include "video/ibuf.h"

class DataSource;
class Image_buffer8;

class Shape_frame {
public:
    // Side of a flat ground tile.
    enum {
        tile_side = 8,
        tile_bytes = 64
    };

    Shape_frame() = default;
    // A frame from a w x h block whose origin is at column xoff, row yoff. A
    // run-length frame is encoded (colour 255 transparent); a flat one needs
    // an 8 x 8 block.
    Shape_frame(const unsigned char *pixels, int w, int h, int xoff, int yoff, bool setrle);
    virtual ~Shape_frame() = default;
    Shape_frame(const Shape_frame &) = delete;
    Shape_frame &operator=(const Shape_frame &) = delete;

    // Reads frame `frnum` of the shape entry at `shapeoff` (length
    // `shapelen`) and answers the entry's frame count (0 for an empty entry).
    // A frame that is not there, or whose bytes are not a well-formed frame,
    // leaves this frame without data.
    unsigned char read(DataSource *shapes, uint32_t shapeoff, uint32_t shapelen, int frnum);
    // Reads the extents and scan lines of one run-length frame; false (and no
    // data) when the frame is shorter than its header or its scan lines run
    // past its end.
    bool read_rle(DataSource *shapes, uint32_t framepos, uint32_t len);

    // The run-length data for a w x h block with its origin at (xoff, yoff);
    // sets datalen to its length.
    static std::unique_ptr<unsigned char[]> encode_rle(const unsigned char *pixels, int w, int h,
                                                       int xoff, int yoff, int &datalen);
    // Replaces the data by the encoding of a w x h block whose origin is at
    // (xleft, yabove); the extents are kept.
    void encode_from_pixels(const unsigned char *pixels, int w, int h);
    // Whether `len` bytes hold scan lines that end with a zero header word
    // inside them.
    static bool valid_rle(const unsigned char *data, size_t len);

    // Paints with the origin at (x, y); a flat tile as an 8x8 block at
    // (x - 8, y - 8). A null buffer draws nothing.
    void paint(Image_buffer8 *win, int x, int y);
    // The run-length paint variants; a flat tile is drawn by paint_rle and
    // ignored by the others.
    void paint_rle(Image_buffer8 *win, int x, int y);
    void paint_rle_outline(Image_buffer8 *win, int x, int y, unsigned char color);
    // Every covered pixel goes through the one table; the frame's own colours
    // are ignored.
    void paint_rle_transformed(Image_buffer8 *win, int x, int y, const Xform_palette &xform);
    // Colours 255 - xfcnt .. 254 blend through xforms[c - (255 - xfcnt)].
    void paint_rle_translucent(Image_buffer8 *win, int x, int y, const Xform_palette *xforms,
                               int xfcnt);

    // Hit test, (x, y) relative to the origin.
    bool contains_point(int x, int y) const;
    // A new run-length frame mirrored across the diagonal; null without data.
    std::unique_ptr<Shape_frame> reflect() const;
    // Moves the origin inside a run-length frame.
    void set_offset(int new_xright, int new_ybelow);

    bool is_rle() const { return rle; }
    // No data at all: the frame was never read or did not decode.
    bool is_empty() const { return !data; }
    // Nothing to draw: no data, or a run-length frame whose first header is
    // the end word (run-length data always holds at least that word). A flat
    // tile always has its 64 pixels, whatever their colours.
    bool is_blank() const { return !data || (rle && !data[0] && !data[1]); }
    const unsigned char *get_data() const { return data.get(); }
    uint32_t get_size() const { return datalen; }
    int get_width() const { return xleft + xright + 1; }
    int get_height() const { return yabove + ybelow + 1; }
    int get_xleft() const { return xleft; }
    int get_xright() const { return xright; }
    int get_yabove() const { return yabove; }
    int get_ybelow() const { return ybelow; }

private:
    // Whether the frame's box can be skipped for this buffer.
    bool outside(Image_buffer8 *win, int x, int y) const;
    void set_data(std::unique_ptr<unsigned char[]> d, uint32_t len);
    // The highest colour of the run-length data, found on first use.
    int highest_colour() const;

    bool rle = false;
    mutable short top_colour = -1; // -1: not yet known
    std::unique_ptr<unsigned char[]> data;
    uint32_t datalen = 0;
    short xleft = 0;
    short xright = 0;
    short yabove = 0;
    short ybelow = 0;
};

class Shape {
public:
    Shape() = default;
    // A shape holding exactly this frame.
    explicit Shape(std::unique_ptr<Shape_frame> fr);
    // n empty frame entries.
    explicit Shape(int n);
    virtual ~Shape() = default;
    Shape(const Shape &) = delete;
    Shape &operator=(const Shape &) = delete;

    // The cached frame, or null.
    Shape_frame *get_frame(int framenum) const {
        return (framenum >= 0 && framenum < frames_size) ? frames[framenum].get() : nullptr;
    }
    int get_num_frames() const { return num_frames; }
    int get_frames_size() const { return frames_size; }
    bool is_rle() const;

    // Reads frame `framenum` of shape `shapenum` from a Flex shape file,
    // served by the patch when it holds a non-empty entry for the shape.
    // Counts of -1 are not checked. Returns the stored frame or null.
    Shape_frame *load_frame(DataSource *shapes, int shapenum, int framenum,
                            DataSource *shapes2 = nullptr, int count1 = -1, int count2 = -1);
    // Makes frame framenum + 32, the reflection of frame framenum.
    Shape_frame *load_reflected(DataSource *shapes, int shapenum, int framenum);
    // Puts a frame into the table and answers the frame stored there; null
    // (and the frame dropped) when it does not fit.
    Shape_frame *store_frame(std::unique_ptr<Shape_frame> frame, int framenum);
    // Reads every frame of a source holding one shape entry at offset 0.
    // Throws quarn_exception when the entry does not fit the source.
    void load(DataSource *shape_source);
    void reset();
    // Moves another shape's frames into this one, leaving it empty.
    void take(Shape *sh2);

    // Editing.
    void set_frame(std::unique_ptr<Shape_frame> frame, int framenum);
    void add_frame(std::unique_ptr<Shape_frame> frame, int framenum);
    void del_frame(int framenum);
    void resize(int newsize);
    void enlarge(int newsize);

    // Bytes written by write_to_datasource.
    int get_size() const;
    void write_to_datasource(DataSource *ds) const;
    void write(std::ostream &out) const;

protected:
    void create_frames_list(int nframes);

    std::vector<std::unique_ptr<Shape_frame>> frames; // frames_size entries
    unsigned char frames_size = 0;
    unsigned char num_frames = 0;
    // The file's entry was read and held no frames: asking again would only
    // read it again.
    bool entry_empty = false;
};

// A shape read whole from its own file or byte source.
class Shape_file : public Shape {
public:
    Shape_file() = default;
    explicit Shape_file(const char *nm);
    explicit Shape_file(DataSource *shape_source);
    ~Shape_file() override = default;
    // Opens a file by game path and reads its shape.
    void load(const char *nm);
    using Shape::load;
};
