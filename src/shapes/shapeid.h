// A shape identifier: shape number, frame number, the shape file it comes
// from and the frame once fetched. Game objects, gumps and widgets derive
// from it.
#pragma once

class Image_buffer8;
class Shape_frame;
class Shape_info;

// Shape-file numbers (the `shapefile` field).
enum ShapeFile {
    SF_SHAPES_VGA = 0,    // world shapes
    SF_GUMPS_VGA = 1,     // gumps
    SF_PAPERDOL_VGA = 2,  // paperdolls
    SF_SPRITES_VGA = 3,   // sprites, always painted translucent
    SF_FACES_VGA = 4,     // faces
    SF_QUARN_FLX = 5,     // the engine's own archive
    SF_GAME_FLX = 6,      // the engine's archive for the running game part
    SF_QM_GUMPS_VGA = 7,  // second part's gumps, borrowed by the first
    SF_QM_SHAPES_VGA = 8, // second part's world shapes, borrowed by the first
    SF_OTHER = 9          // first number past the last file
};

// The buffer every shape and glyph is painted into: the game window points
// it at its video window's 8-bit buffer when it creates or resizes that
// window. Null until then; painting into a null buffer draws nothing.
extern Image_buffer8 *shape_paint_buffer;

class ShapeID {
public:
    // Translucency flag values.
    enum {
        opaque = 0,
        translucent = 1,
        owner_translucent = 2
    };

    ShapeID() = default;
    ShapeID(int shnum, int frnum, int file = SF_SHAPES_VGA)
        : shapenum(static_cast<short>(shnum)), framenum(static_cast<signed char>(frnum)),
          shapefile(static_cast<short>(file)) {}
    virtual ~ShapeID() = default;

    // The frame named by this identifier, read on first use and cached; null
    // when the file, shape or frame does not exist.
    Shape_frame *fetch_frame();
    // The cached frame, fetched when none is cached yet.
    Shape_frame *get_shape() { return last_frame ? last_frame : fetch_frame(); }
    // Drops the cached frame so the next fetch reads the current one.
    void clear_cached_frame() { last_frame = nullptr; }

    // Frames of the shape in its file; 0 when there are none.
    int frame_count() const;
    // Shape information of `shapenum` (world shapes); throws the table's
    // range_error for a number outside it.
    Shape_info &get_info() const;
    // Paints the frame with its origin at (x, y) into shape_paint_buffer.
    void paint_shape(int x, int y);

    int get_shapenum() const { return shapenum; }
    int get_framenum() const { return framenum; }
    int get_shapefile() const { return shapefile; }
    int get_has_trans() const { return has_trans; }
    bool is_translucent() const { return has_trans != opaque; }

    void set_shape(int shnum) {
        shapenum = static_cast<short>(shnum);
        last_frame = nullptr;
        trans_known = false;
    }
    void set_shape(int shnum, int frnum) {
        shapenum = static_cast<short>(shnum);
        framenum = static_cast<signed char>(frnum);
        last_frame = nullptr;
        trans_known = false;
    }
    void set_frame(int frnum) {
        framenum = static_cast<signed char>(frnum);
        last_frame = nullptr;
    }
    void set_file(int file) {
        shapefile = static_cast<short>(file);
        last_frame = nullptr;
        trans_known = false;
    }
    // 0 opaque, 1 translucent, 2 translucent by the owner's choice (kept by
    // fetch_frame).
    void set_translucent(int trans) {
        has_trans = static_cast<unsigned char>(trans);
        trans_known = false;
    }

private:
    short shapenum = -1;
    signed char framenum = -1;
    unsigned char has_trans = opaque;
    short shapefile = SF_SHAPES_VGA;
    // has_trans fits the shape and file: a new frame of the same shape
    // needs no second look at its information.
    bool trans_known = false;
    Shape_frame *last_frame = nullptr; // not owned
};
