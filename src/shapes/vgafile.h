// Shape archives: a Flex file with one entry per shape number (or a plain
// file holding one shape), with an optional patch archive whose non-empty
// entries override the main one's. Frames are read on first use.
#pragma once

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "files/autoarray.h"
#include "files/databuf.h"
#include "shapes/shapeinf.h"
#include "shapes/shapes.h"

class Vga_file {
public:
    // Highest shape number new_shape makes room for.
    enum {
        max_shapes = 2048,
        max_frames = 64
    };

    Vga_file() = default;
    // Opens the archive at once (see load).
    explicit Vga_file(const char *nm, int u7drag = -1, const char *nm2 = nullptr);
    virtual ~Vga_file();
    Vga_file(const Vga_file &) = delete;
    Vga_file &operator=(const Vga_file &) = delete;

    // Opens the archive and, when given and present, its patch; every cached
    // frame is dropped. Throws file_open_exception when neither opens and
    // quarn_exception when a file is not a well-formed shape file.
    void load(const char *nm, const char *nm2 = nullptr);
    // Closes everything and forgets every shape.
    void reset();

    // The frame, read on first use; null for a shape or frame that is not
    // there (shapes 0 .. get_num_shapes() - 1, frames 0 .. 63, where n + 32
    // is the reflection of frame n).
    Shape_frame *get_shape(int shapenum, int framenum = 0);
    // Frames of a shape in its file (0 when it has none).
    int get_num_frames(int shapenum);
    // The shape with every frame read, or null.
    Shape *extract_shape(int shapenum);
    // Makes room for a shape number (see the .cc); null when impossible.
    Shape *new_shape(int shapenum);

    int get_num_shapes() const { return num_shapes; }
    bool is_flex() const { return flex; }
    bool is_open() const { return shapes_source || patch_source; }
    int get_u7drag_type() const { return u7drag_type; }

protected:
    std::ifstream file;
    std::unique_ptr<DataSource> shapes_source;
    std::ifstream file2;
    std::unique_ptr<DataSource> patch_source;
    bool flex = true;
    int num_shapes = 0;
    int num_shapes_main = 0;
    int num_shapes_patch = 0;
    std::unique_ptr<Shape[]> shapes;
    int u7drag_type = -1;

private:
    // The main file's name as shown in reports, and the shapes whose damage
    // was reported (each once).
    std::string shown_name;
    std::vector<bool> damage_told;
};

// The world shapes file, which also carries the per-shape information.
class Shapes_vga_file : public Vga_file {
public:
    Shapes_vga_file() = default;
    explicit Shapes_vga_file(const char *nm, int u7drag = -1, const char *nm2 = nullptr);
    ~Shapes_vga_file() override;

    // Opens "<STATIC>/shapes.vga", patched by "<PATCH>/shapes.vga" when that
    // exists, with a fresh information table.
    void init();
    // Fills the information table from the shape data files, once.
    void read_shape_data(bool first_part, bool editing);

    Shape_info &get_info(int shapenum) { return info[shapenum]; }
    autoarray<Shape_info> &get_info_table() { return info; }
    bool is_info_read() const { return info_read; }

protected:
    autoarray<Shape_info> info;
    bool info_read = false;
};
