// Image buffers: a rectangle of pixels with a clip rectangle, the surface
// everything on screen is drawn into. Image_buffer holds the geometry and
// declares the drawing operations; Image_buffer8 is the paletted kind.
#pragma once

#include <cstdint>
#include <memory>

// One translucency table: entry d is the result of blending colour d with
// the table's colour; r, g, b, a are that colour (8 bits each). Tables are
// kept in arrays, 260 bytes apart.
struct Xform_palette {
    unsigned char colors[256];
    unsigned char r, g, b, a;
};
static_assert(sizeof(Xform_palette) == 260, "translucency tables are 260 bytes apart");

class Image_buffer {
public:
    // Attaches no pixels; the clip rectangle covers the whole buffer.
    Image_buffer(int w, int h, int dpth);
    virtual ~Image_buffer() = default;
    Image_buffer(const Image_buffer &) = delete;
    Image_buffer &operator=(const Image_buffer &) = delete;

    int get_width() const { return width; }
    int get_height() const { return height; }
    int get_depth() const { return depth; }
    int get_pixel_size() const { return pixel_size; }
    int get_line_width() const { return line_width; }
    unsigned char *get_bits() { return bits; }
    const unsigned char *get_bits() const { return bits; }
    // Points the buffer at pixels that belong to someone else (a surface),
    // rows `lwidth` pixels apart (at least the width); pixels the buffer
    // made itself are freed.
    void set_bits(unsigned char *pixels, int lwidth);

    // The clip rectangle never leaves the buffer: whatever is asked for is
    // cut to (0, 0, width, height).
    void set_clip(int x, int y, int w, int h);
    void clear_clip() {
        clipx = 0;
        clipy = 0;
        clipw = width;
        cliph = height;
    }
    void get_clip(int &x, int &y, int &w, int &h) const {
        x = clipx;
        y = clipy;
        w = clipw;
        h = cliph;
    }
    int get_clipx() const { return clipx; }
    int get_clipy() const { return clipy; }
    int get_clipw() const { return clipw; }
    int get_cliph() const { return cliph; }

    // Cuts a w x h block placed at (destx, desty) to the clip rectangle;
    // srcx/srcy advance by what was cut at the left/top. False when nothing
    // is left.
    bool clip(int &srcx, int &srcy, int &w, int &h, int &destx, int &desty) const;
    // Whether a w x h box at (x, y) overlaps the clip rectangle.
    bool is_visible(int x, int y, int w, int h) const;

    virtual void fill_all(unsigned char pix) = 0;
    virtual void fill8(unsigned char pix, int srcw, int srch, int destx, int desty) = 0;
    virtual void fill_line8(unsigned char pix, int srcw, int destx, int desty) = 0;
    virtual void copy8(const unsigned char *src_pixels, int srcw, int srch, int destx,
                       int desty) = 0;
    virtual void copy_line8(const unsigned char *src_pixels, int srcw, int destx, int desty) = 0;
    // Source colours first..last are blended through xforms[c - first].
    virtual void copy_line_translucent8(const unsigned char *src_pixels, int srcw, int destx,
                                        int desty, int first_translucent, int last_translucent,
                                        const Xform_palette *xforms) = 0;
    // Every covered pixel d becomes xform.colors[d]; `val` is not used.
    virtual void fill_line_translucent8(unsigned char val, int srcw, int destx, int desty,
                                        const Xform_palette &xform) = 0;
    virtual void fill_translucent8(unsigned char val, int srcw, int srch, int destx, int desty,
                                   const Xform_palette &xform) = 0;
    // As copy8, but source pixels of value 0 leave the buffer unchanged.
    virtual void copy_transparent8(const unsigned char *src_pixels, int srcw, int srch, int destx,
                                   int desty) = 0;
    // A new buffer of the same kind owning w x h pixels.
    virtual std::unique_ptr<Image_buffer> create_another(int w, int h) = 0;
    // Moves a block inside the buffer; overlap is safe.
    virtual void move_block(int srcx, int srcy, int srcw, int srch, int destx, int desty) = 0;
    // Reads the block under dest's size at (srcx, srcy) into dest.
    virtual void get_block(Image_buffer *dest, int srcx, int srcy) = 0;
    // Copies another buffer's pixels to (destx, desty).
    virtual void put_buffer(Image_buffer *src, int destx, int desty) = 0;
    // Snow-like noise of three colours over the whole buffer.
    virtual void fill_static(int black, int gray, int white) = 0;

protected:
    int width;
    int height;
    int depth;
    int pixel_size;
    // Makes width x height pixels of the buffer's own.
    void allocate_bits();

    unsigned char *bits = nullptr;
    std::unique_ptr<unsigned char[]> own_bits; // null when bits are borrowed
    int line_width;
    int clipx, clipy, clipw, cliph;
};
