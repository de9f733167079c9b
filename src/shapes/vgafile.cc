/*
 * Opens shape archives and hands out their frames, reading each when it is first asked for.
 * Loading opens the main file and the patch, settles whether they are Flex or one-shape files, and
 * sizes the array of Shape objects; get_shape later fills those from the two sources, which stay
 * open for it. A load that fails leaves the object as reset does, with no shapes. Shape pointers
 * lead into the array held here, so a load, a reset or a growing new_shape ends their use. The
 * derived class sizes its information table after loading, from the resulting shape count.
 */
#include "shapes/vgafile.h"

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "files/databuf.h"
#include "files/exceptions.h"
#include "files/flex.h"
#include "files/utils.h"

namespace {

// The entry count of a Flex shape file, checked against the file's size.
int flex_count(DataSource *src, const char *name) {
    const uint64_t total = src->size();
    src->seek(84);
    const uint64_t count = src->read_u32le();
    // The count sits at byte 84 and the index, 8 bytes an entry, starts at 128, so 10 entries need
    // 208 bytes. In 64 bits the sum cannot wrap even for the largest 32-bit count. A count that
    // passes is bounded by the file's size, and so is the index buffer that
    // report_entries_past_end allocates from it.
    if (128 + 8 * count > total)
        throw quarn_exception("Shape file " + resolve_path_key(name) +
                              " is damaged: its index runs past the end");
    return static_cast<int>(count);
}

// Reports, once for the file, the entries of a Flex shape file that reach
// past its end: their shapes are not shown.
void report_entries_past_end(DataSource *src, const char *name, int count) {
    const uint64_t total = src->size();
    // The index lies inside the file (flex_count saw to it): one read.
    std::vector<unsigned char> index(8 * static_cast<size_t>(count));
    src->seek(128);
    src->read_bytes(reinterpret_cast<char *>(index.data()), static_cast<uint32_t>(index.size()));
    BufferDataSource entries(index.data(), static_cast<uint32_t>(index.size()));
    int first = -1, bad = 0;
    for (int i = 0; i < count; ++i) {
        const uint64_t off = entries.read_u32le(), len = entries.read_u32le();
        // Zero length marks an entry without a shape, whatever its offset. In a file of 1000
        // bytes, offset 900 with length 100 still fits, while length 101 is counted.
        if (len && off + len > total) {
            if (first < 0)
                first = i;
            bad++;
        }
    }
    if (bad)
        std::cerr << "Shape file " << resolve_path_key(name)
                  << " is damaged: " << (bad > 1 ? "shapes " : "shape ") << first
                  << (bad > 1 ? " and " + std::to_string(bad - 1) +
                                    " more reach past its end and are not shown"
                              : std::string(" reaches past its end and is not shown"))
                  << std::endl;
}

} // namespace

Vga_file::Vga_file(const char *nm, int u7drag, const char *nm2) : u7drag_type(u7drag) {
    load(nm, nm2);
}

Vga_file::~Vga_file() {
    reset();
}

void Vga_file::reset() {
    // The sources were built on the two streams, so they go before the streams are closed.
    shapes.reset();
    shapes_source.reset();
    patch_source.reset();
    if (file.is_open())
        file.close();
    // Closing does not clear the end-of-file and fail bits; the next load must start with none
    // set.
    file.clear();
    if (file2.is_open())
        file2.close();
    file2.clear();
    num_shapes = num_shapes_main = num_shapes_patch = 0;
    flex = true;
    shown_name.clear();
    damage_told.clear();
}

void Vga_file::load(const char *nm, const char *nm2) {
    reset();
    try {
        bool main_flex = false, patch_flex = false;
        if (nm && game_path_exists(nm)) {
            open_game_istream(file, nm);
            shapes_source.reset(new StreamDataSource(&file));
            main_flex = Flex::is_flex(shapes_source.get());
        }
        if (nm2 && game_path_exists(nm2)) {
            open_game_istream(file2, nm2);
            patch_source.reset(new StreamDataSource(&file2));
            patch_flex = Flex::is_flex(patch_source.get());
        }
        // One file is enough: a missing main file or patch just leaves its source null.
        if (!shapes_source && !patch_source)
            throw file_open_exception(nm ? nm : "");
        // Each file is judged on its own: a patch can only overlay a main file
        // of its own kind.
        if (shapes_source && patch_source && main_flex != patch_flex) {
            std::cout << "Ignoring patch " << nm2 << ": not the same kind of shape file as " << nm
                      << std::endl;
            patch_source.reset();
            file2.close();
        }
        flex = shapes_source ? main_flex : patch_flex;
        shown_name = resolve_path_key(shapes_source ? nm : nm2);
        if (flex) {
            if (shapes_source) {
                num_shapes_main = flex_count(shapes_source.get(), nm);
                report_entries_past_end(shapes_source.get(), nm, num_shapes_main);
            }
            if (patch_source) {
                num_shapes_patch = flex_count(patch_source.get(), nm2);
                report_entries_past_end(patch_source.get(), nm2, num_shapes_patch);
            }
            // A patch may add shapes past the main file's last: 1000 entries patched by 1024 give
            // 1024 shapes.
            num_shapes = std::max(num_shapes_main, num_shapes_patch);
            shapes.reset(new Shape[num_shapes]);
        } else {
            num_shapes = num_shapes_main = num_shapes_patch = 1;
            shapes.reset(new Shape[1]);
            try {
                // A one-shape patch replaces the main file whole; nothing is merged.
                shapes[0].load(patch_source ? patch_source.get() : shapes_source.get());
            } catch (const quarn_exception &e) {
                // The shape's reader knows no file name.
                throw quarn_exception("Shape file " + resolve_path_key(patch_source ? nm2 : nm) +
                                      ": " + e.what());
            }
        }
    } catch (...) {
        // Sources, streams and counts may be half set here, so they are undone before the caller
        // sees the exception.
        reset();
        throw;
    }
}

Shape_frame *Vga_file::get_shape(int shapenum, int framenum) {
    if (!shapes || shapenum < 0 || shapenum >= num_shapes || framenum < 0 || framenum >= max_frames)
        return nullptr;
    Shape &shape = shapes[shapenum];
    if (Shape_frame *frame = shape.get_frame(framenum))
        return frame;
    // Frame 33 is 32 + 1, the reflection of frame 1, unless the shape stores 34 frames or more:
    // stored frames win over reflections.
    if (!flex) {
        // A one-shape file was read whole: only reflections are still to make.
        if (framenum >= shape.get_num_frames() && (framenum & 32))
            return shape.load_reflected(nullptr, shapenum, framenum & 31);
        return nullptr;
    }
    // A frame number past the shape's count, or a reflection that cannot be made, gives null
    // without a report.
    Shape_frame *frame =
        shape.load_frame(shapes_source.get(), shapenum, framenum, patch_source.get(),
                         shapes_source ? num_shapes_main : 0, num_shapes_patch);
    // A frame its shape says it has that did not decode is damage.
    if (!frame && framenum < 32 && framenum < shape.get_num_frames()) {
        // Sized at the first report, and again when new_shape has raised num_shapes since.
        if (damage_told.size() < static_cast<size_t>(num_shapes))
            damage_told.resize(num_shapes);
        if (!damage_told[shapenum]) {
            damage_told[shapenum] = true;
            std::cerr << "Shape file " << shown_name << ": frame " << framenum << " of shape "
                      << shapenum << " is damaged and not shown" << std::endl;
        }
    }
    return frame;
}

int Vga_file::get_num_frames(int shapenum) {
    if (!shapes || shapenum < 0 || shapenum >= num_shapes)
        return 0;
    // A count of 0 may only mean that the shape was not read yet, and asking for frame 0 reads it.
    // A shape without an entry stays at 0 and is tried again on the next call.
    if (!shapes[shapenum].get_num_frames())
        get_shape(shapenum, 0);
    return shapes[shapenum].get_num_frames();
}

Shape *Vga_file::extract_shape(int shapenum) {
    const int n = get_num_frames(shapenum);
    if (!n)
        return nullptr;
    // The results are ignored: a damaged frame stays missing while the others are still read.
    for (int i = 0; i < n; ++i)
        get_shape(shapenum, i);
    return &shapes[shapenum];
}

// The highest number accepted is max_shapes - 1, or 2047. A shape already in range is emptied and
// reused; a higher number grows the array, so new_shape(14) on 10 shapes makes 15, with 10 to 14
// empty.
Shape *Vga_file::new_shape(int shapenum) {
    if (shapenum < 0 || shapenum >= max_shapes)
        return nullptr;
    if (shapenum < num_shapes) {
        shapes[shapenum].reset();
        return &shapes[shapenum];
    }
    if (!flex)
        return nullptr;
    std::unique_ptr<Shape[]> grown(new Shape[shapenum + 1]);
    for (int i = 0; i < num_shapes; ++i)
        grown[i].take(&shapes[i]);
    // The old array is freed here, which ends the use of Shape pointers handed out before. The
    // main and patch counts stay as they are, since the files did not grow.
    shapes = std::move(grown);
    num_shapes = shapenum + 1;
    return &shapes[shapenum];
}

Shapes_vga_file::Shapes_vga_file(const char *nm, int u7drag, const char *nm2)
    : Vga_file(nm, u7drag, nm2) {
    info.set_size(num_shapes);
}

Shapes_vga_file::~Shapes_vga_file() = default;

void Shapes_vga_file::init() {
    const std::string patch = patch_file("shapes.vga");
    load("<STATIC>/shapes.vga", patch.empty() ? nullptr : patch.c_str());
    // This has to follow load, which sets num_shapes. If load throws, the table and info_read keep
    // their former state.
    info.set_size(num_shapes);
    info_read = false;
}
