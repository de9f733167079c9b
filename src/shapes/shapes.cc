/*
 * Fills and edits the frame table of one shape, decoding frames on demand from a Flex shape file
 * or all together from a single-shape source, and writes the table back out. On demand, load_frame
 * finds the entry, lets Shape_frame::read decode it, then stores the result or mirrors the frame
 * numbered 32 lower. Two counts are kept: num_frames is what the entry holds and what the writers
 * go through, while frames_size is the length of the vector and grows past it when reflections are
 * added. Both are bytes, so a table stops at 255 entries.
 */
#include "shapes/shapes.h"

#include <cassert>
#include <fstream>
#include <iostream>
#include <memory>
#include <ostream>
#include <utility>

#include "files/databuf.h"
#include "files/exceptions.h"
#include "files/utils.h"

namespace {

// Reads the index slot of a shape in a Flex shape file; false when the slot
// lies beyond the data.
bool read_slot(DataSource *src, int shapenum, uint32_t &off, uint32_t &len) {
    // The index starts at byte 128 with eight bytes a shape, so shape 150 has its slot at 128 +
    // 1200 = 1328. The sum is done in 64 bits so that a large shape number cannot wrap back into
    // the file.
    const uint64_t slot = 128 + 8 * static_cast<uint64_t>(shapenum);
    if (slot + 8 > src->size())
        return false;
    src->seek(static_cast<size_t>(slot));
    off = src->read_u32le();
    len = src->read_u32le();
    return true;
}

// Low byte first. A negative extent goes out in two's complement, so -1 becomes FF FF and is -1
// again when the reader casts it to short.
void put_u16(std::ostream &out, int v) {
    out.put(static_cast<char>(v & 0xff));
    out.put(static_cast<char>((v >> 8) & 0xff));
}

void put_u32(std::ostream &out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.put(static_cast<char>((v >> (8 * i)) & 0xff));
}

} // namespace

Shape::Shape(std::unique_ptr<Shape_frame> fr) {
    frames_size = num_frames = 1;
    frames.push_back(std::move(fr));
}

Shape::Shape(int n) {
    create_frames_list(n);
}

bool Shape::is_rle() const {
    // The first frame present decides for the whole shape; a table with nothing loaded counts as
    // run-length.
    for (const auto &f : frames)
        if (f)
            return f->is_rle();
    return true;
}

void Shape::create_frames_list(int nframes) {
    nframes = std::max(0, std::min(nframes, 255));
    frames.clear();
    frames.resize(nframes);
    frames_size = num_frames = static_cast<unsigned char>(nframes);
}

void Shape::reset() {
    frames.clear();
    frames_size = num_frames = 0;
    entry_empty = false;
}

void Shape::take(Shape *sh2) {
    // Taking from itself has to stop here, because reset() would destroy the frames before they
    // could be moved.
    if (!sh2 || sh2 == this)
        return;
    reset();
    frames = std::move(sh2->frames);
    frames_size = sh2->frames_size;
    num_frames = sh2->num_frames;
    sh2->frames.clear();
    sh2->frames_size = sh2->num_frames = 0;
}

Shape_frame *Shape::store_frame(std::unique_ptr<Shape_frame> frame, int framenum) {
    if (framenum < 0 || framenum >= frames_size) {
        std::cerr << "Shape::store_frame:  framenum >= frames_size" << std::endl;
        return nullptr;
    }
    // Keep the frame callers may already hold.
    if (!frames[framenum])
        frames[framenum] = std::move(frame);
    return frames[framenum].get();
}

Shape_frame *Shape::load_frame(DataSource *shapes, int shapenum, int framenum, DataSource *shapes2,
                               int count1, int count2) {
    // Numbers 0-31 are plain frames; 32-63 are either real frames of a long shape or reflections.
    if (shapenum < 0 || framenum < 0 || framenum >= 64)
        return nullptr;
    if (entry_empty && !num_frames)
        return nullptr;
    uint32_t shapeoff = 0, shapelen = 0;
    DataSource *src = nullptr;
    // The patch is tried first. An empty or absent slot there falls through to the main file, and
    // count1 is checked just for that second case.
    if (shapes2 && (count2 == -1 || shapenum < count2) &&
        read_slot(shapes2, shapenum, shapeoff, shapelen) && shapeoff && shapelen)
        src = shapes2;
    if (!src) {
        if (count1 != -1 && shapenum >= count1) {
            std::cerr << "Shape num out of range: " << shapenum << std::endl;
            return nullptr;
        }
        if (!shapes || !read_slot(shapes, shapenum, shapeoff, shapelen))
            return nullptr;
        src = shapes;
    }
    if (!shapelen) {
        entry_empty = true;
        return nullptr;
    }
    auto frame = std::make_unique<Shape_frame>();
    // The count comes back even when the wanted frame is absent or damaged, so the table can be
    // sized from any first request.
    const int n = frame->read(src, shapeoff, shapelen, framenum);
    if (!n)
        entry_empty = true;
    if (!num_frames) {
        num_frames = static_cast<unsigned char>(n);
        enlarge(n);
    }
    // Tiles have no reflections: frame 33 is tile 1, the same wrap that read() applies, and must
    // be cached under 1.
    if (!frame->is_rle())
        framenum %= 32;
    // With 10 run-length frames, a request for 37 mirrors frame 5 and stores it at 37. A request
    // for 45 asks for 13, which has bit 32 clear and so ends as an empty frame instead of
    // recursing again.
    if (framenum >= n && (framenum & 32))
        return load_reflected(src, shapenum, framenum & 31);
    // A frame the shape does not have, or one that did not decode, is not
    // stored: the table may have grown for reflections.
    if (frame->is_empty()) {
        if (framenum >= frames_size)
            std::cerr << "Shape::store_frame:  framenum >= frames_size" << std::endl;
        return nullptr;
    }
    return store_frame(std::move(frame), framenum);
}

Shape_frame *Shape::load_reflected(DataSource *shapes, int shapenum, int framenum) {
    if (framenum < 0 || framenum >= 32)
        return nullptr;
    Shape_frame *orig = get_frame(framenum);
    // The source given here is the one that held the entry, so the original comes from the same
    // file and needs neither patch nor counts.
    if (!orig)
        orig = load_frame(shapes, shapenum, framenum, nullptr, -1, -1);
    if (!orig)
        return nullptr;
    std::unique_ptr<Shape_frame> reflected = orig->reflect();
    if (!reflected)
        return nullptr;
    const int target = framenum + 32;
    // Reflection 37 makes the table 38 long but leaves num_frames alone, so the added slots are
    // not taken for frames of the entry.
    if (target >= frames_size)
        enlarge(target + 1);
    return store_frame(std::move(reflected), target);
}

void Shape::load(DataSource *shape_source) {
    reset();
    if (!shape_source)
        return;
    const size_t total = shape_source->size();
    if (total < 4)
        throw quarn_exception("Shape data too short");
    shape_source->seek(0);
    const uint32_t shapelen = shape_source->read_u32le();
    // The entry's own first word is passed on as its length, so read() sees the two agree and
    // takes the entry as run-length.
    if (shapelen > total)
        throw quarn_exception("Shape data ends before its stated length");
    auto first = std::make_unique<Shape_frame>();
    const int n = first->read(shape_source, 0, shapelen, 0);
    // The table must have its size before store_frame is called, which refuses numbers beyond it.
    // Frames that do not decode leave null slots, so later frames keep their numbers.
    create_frames_list(n);
    if (!n)
        return;
    if (!first->is_empty())
        store_frame(std::move(first), 0);
    for (int i = 1; i < n; ++i) {
        auto fr = std::make_unique<Shape_frame>();
        fr->read(shape_source, 0, shapelen, i);
        if (!fr->is_empty())
            store_frame(std::move(fr), i);
    }
}

void Shape::set_frame(std::unique_ptr<Shape_frame> frame, int framenum) {
    assert(framenum < num_frames);
    if (framenum < 0 || framenum >= num_frames)
        return;
    // The old frame is destroyed, unlike in store_frame, so pointers to it must no longer be used.
    frames[framenum] = std::move(frame);
}

void Shape::add_frame(std::unique_ptr<Shape_frame> frame, int framenum) {
    assert(framenum <= num_frames);
    // A number equal to num_frames appends. At 255 the insert is refused, since the byte count
    // would wrap to 0.
    if (framenum < 0 || framenum > num_frames || frames_size == 255)
        return;
    frames.insert(frames.begin() + framenum, std::move(frame));
    ++frames_size;
    ++num_frames;
}

void Shape::del_frame(int framenum) {
    assert(framenum < num_frames);
    if (framenum < 0 || framenum >= num_frames)
        return;
    frames.erase(frames.begin() + framenum);
    // An empty slot at the end replaces the erased one, keeping the vector as long as frames_size
    // says.
    frames.emplace_back();
    --num_frames;
}

void Shape::resize(int newsize) {
    newsize = std::max(0, std::min(newsize, 255));
    frames.resize(newsize);
    frames_size = num_frames = static_cast<unsigned char>(newsize);
}

void Shape::enlarge(int newsize) {
    newsize = std::min(newsize, 255);
    if (newsize <= frames_size)
        return;
    frames.resize(newsize);
    frames_size = static_cast<unsigned char>(newsize);
}

int Shape::get_size() const {
    int size = 4;
    // Besides its data a frame takes 12 bytes: 4 for its offset and 8 for its extents. Frames of
    // 100 and 50 bytes give 4 + 112 + 62 = 178.
    for (int i = 0; i < num_frames; ++i)
        size += (frames[i] ? frames[i]->get_size() : 0) + 12;
    return size;
}

void Shape::write_to_datasource(DataSource *ds) const {
    const uint32_t first = 4 * num_frames + 4;
    uint32_t total = first;
    for (int i = 0; i < num_frames; ++i)
        total += (frames[i] ? frames[i]->get_size() : 0) + 8;
    ds->write_u32le(total);
    // Offsets count from the start of the shape and are worked out ahead, so the sink is written
    // straight through. Frames of 100 and 50 bytes start at 12 and 120.
    uint32_t off = first;
    for (int i = 0; i < num_frames; ++i) {
        ds->write_u32le(off);
        off += (frames[i] ? frames[i]->get_size() : 0) + 8;
    }
    for (int i = 0; i < num_frames; ++i) {
        const Shape_frame *f = frames[i].get();
        ds->write_u16le(f ? f->get_xright() : 0);
        ds->write_u16le(f ? f->get_xleft() : 0);
        ds->write_u16le(f ? f->get_yabove() : 0);
        ds->write_u16le(f ? f->get_ybelow() : 0);
        if (f && f->get_size())
            ds->write_bytes(reinterpret_cast<const char *>(f->get_data()), f->get_size());
    }
}

void Shape::write(std::ostream &out) const {
    // Checked before anything is written: the kind is that of the first
    // frame there is, and every frame must be of it.
    const Shape_frame *first = nullptr;
    for (int i = 0; i < num_frames && !first; ++i)
        first = frames[i].get();
    if (!first)
        throw quarn_exception("Shape has no frames to write");
    const bool flat = !first->is_rle();
    for (int i = 0; i < num_frames; ++i) {
        const Shape_frame *frame = frames[i].get();
        if (flat && (!frame || frame->is_rle()))
            throw quarn_exception("Flat shape with a missing or run-length frame");
        if (!flat && frame && !frame->is_rle())
            throw quarn_exception("Run-length shape with a flat frame");
    }
    const std::streampos start = out.tellp();
    // Reserves the length word and one offset per frame, filled in later by seeking back; the
    // stream must therefore be seekable.
    if (!flat)
        for (int i = 0; i <= num_frames; ++i)
            put_u32(out, 0);
    for (int i = 0; i < num_frames; ++i) {
        const Shape_frame *frame = frames[i].get();
        if (flat) {
            out.write(reinterpret_cast<const char *>(frame->get_data()), frame->get_size());
            continue;
        }
        const std::streampos pos = out.tellp();
        out.seekp(start + std::streamoff(4 + 4 * i));
        // Relative to start, so a shape can be written in the middle of a larger file.
        put_u32(out, static_cast<uint32_t>(pos - start));
        out.seekp(pos);
        // A frame that did not decode is written empty, as the sink writer
        // does.
        put_u16(out, frame ? frame->get_xright() : 0);
        put_u16(out, frame ? frame->get_xleft() : 0);
        put_u16(out, frame ? frame->get_yabove() : 0);
        put_u16(out, frame ? frame->get_ybelow() : 0);
        if (frame && frame->get_size())
            out.write(reinterpret_cast<const char *>(frame->get_data()), frame->get_size());
    }
    if (flat)
        return;
    const std::streampos end = out.tellp();
    out.seekp(start);
    put_u32(out, static_cast<uint32_t>(end - start));
    // Back to the end, so that whatever the caller writes next follows the shape.
    out.seekp(end);
}

Shape_file::Shape_file(const char *nm) {
    load(nm);
}

Shape_file::Shape_file(DataSource *shape_source) {
    Shape::load(shape_source);
}

void Shape_file::load(const char *nm) {
    std::ifstream in;
    open_game_istream(in, nm);
    StreamDataSource ds(&in);
    // Reads all the frames now, because the stream closes when this function returns.
    Shape::load(&ds);
}
