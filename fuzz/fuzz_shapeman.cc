// The shape manager's whole load over a damaged file: a game tree of shape
// archives, palettes, fonts, translucency tables and shape data files
// written by the project's builders, one of which is replaced by the input.
// The first byte picks the file (its value modulo the number of files, low
// five bits), whether the rest replaces it whole or is laid over it from the
// offset in bytes 1-3 (bit 6), whether it is missing instead (bit 5) and the
// game part (bit 7). What loaded is then used: frames fetched and painted,
// translucent ones through the tables, text in every font, information read.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "files/exceptions.h"
#include "files/j4file.h"
#include "files/utils.h"
#include "overlay.h"
#include "shapes/ammoinf.h"
#include "shapes/armorinf.h"
#include "shapes/font.h"
#include "shapes/monsters.h"
#include "shapes/shapeinf.h"
#include "shapes/shapeman.h"
#include "shapes/weaponinf.h"
#include "support/archive_builder.h"
#include "support/shape_builder.h"
#include "support/shape_files_builder.h"
#include "video/ibuf8.h"
#include "video/palette.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The position in this list is the file number an input picks and the index into Tree's baseline
// and present, so inserting or reordering names changes what existing inputs damage. Five bits
// pick the number, so names past the 32nd would not be reached.
const char *const file_names[] = {
    "static/shapes.vga",   "patch/shapes.vga",   "static/xform.tbl",  "static/palettes.flx",
    "static/fonts.vga",    "patch/fonts.vga",    "static/gumps.vga",  "patch/gumps.vga",
    "static/sprites.vga",  "static/faces.vga",   "data/quarn.flx",    "game.flx",
    "qm/paperdol.vga",     "qm/gumps.vga",       "qm/shapes.vga",     "static/paperdol.vga",
    "static/shpdims.dat",  "static/wgtvol.dat",  "static/tfa.dat",    "static/ready.dat",
    "static/armor.dat",    "static/weapons.dat", "static/ammo.dat",   "static/wihh.dat",
    "static/monsters.dat", "static/equip.dat",   "static/occlude.dat"};
const int num_names = sizeof(file_names) / sizeof(file_names[0]);

// Run-length frames of patterned pixels, or ground tiles of one colour.
Bytes shape_entry(int w, int h, int color, int frames, bool flats = false) {
    // Frame f is f pixels wider than the first, or f colours higher for flats, so the frames of
    // one shape differ. Flats ignore w and h.
    Shape_builder b;
    for (int f = 0; f < frames; f++) {
        if (flats)
            b.flat_tile(static_cast<unsigned char>(color + f));
        else
            b.rle_frame(Shape_builder::Block::pattern(w + f, h, w - 1, h - 1, f));
    }
    return b.entry();
}

Bytes pairs(int a, int b) {
    // The mask keeps each byte within 0 to 63: pairs(1, 3) gives 1, 4, 7 and so on up to 61, then
    // 64 wraps to 0.
    Bytes p(64);
    for (int i = 0; i < 64; i++)
        p[i] = static_cast<unsigned char>((a + b * i) & 63);
    return p;
}

// The undamaged game tree, built once and shared by all inputs. Members are destroyed in reverse
// order, so the manager goes before the palette it was given a pointer to, and the directory goes
// last.
struct Tree {
    Temp_dir dir;
    std::string game_flx;
    // Stays empty for a file the builders did not write, so an overlay on such a file starts from
    // nothing.
    Bytes baseline[num_names];
    bool present[num_names] = {};
    Game_palette palette;
    std::unique_ptr<Shape_manager> sm;
    std::unique_ptr<Image_buffer8> buf;

    Tree() {
        std::cout.setstate(std::ios::failbit);
        std::cerr.setstate(std::ios::failbit);
        Shape_files_builder files;
        // The frame count follows from the shape number: shape 3 gets 3 % 4 + 1 = 4 frames, shape
        // 721 gets 2.
        for (int s : {2, 3, 150, 721, 989, 1025})
            files.shape(0, s, shape_entry(3, 2, 250, s % 4 + 1));
        files.shape(0, 10, shape_entry(8, 8, 30, 3, true));
        files.shape(3, 2, shape_entry(4, 4, 247, 2));
        files.static_paperdolls(true);
        std::vector<Bytes> xforms;
        // Each table multiplies the colour by a different factor, modulo 256: table 0 sends colour
        // 100 to 300 & 255 = 44.
        for (int k = 0; k < Shape_manager::num_xforms; k++) {
            Bytes t(256);
            for (int c = 0; c < 256; c++)
                t[c] = static_cast<unsigned char>((c * (k + 3)) & 0xff);
            xforms.push_back(t);
        }
        files.xform_table(xforms);
        Bytes wpn = Shapeinfo_builder::record(150, Weapon_data::record_size);
        wpn[4] = 3;
        files.info()
            .tfa(2, 0, 0, 0x80)
            .tfa(150, 4, 6, 0x80)
            .tfa(989, 0, 0, 0x80)
            .wgtvol(150, 10, 20)
            .shpdims(150, 2, 3)
            .ready(150, 1)
            .weapon(wpn)
            .armor(Shapeinfo_builder::record(151, Armor_data::record_size))
            .ammo(Shapeinfo_builder::record(152, Ammo_data::record_size))
            .monster(Shapeinfo_builder::record(153, Monster_data::record_size))
            .equip_set({{150, 50, 1}, {151, 100, 2}})
            .wihh(150, pairs(1, 3))
            .wihh_shapes(160)
            .occlude(150);
        game_flx = files.write(dir.path());
        // The directory has to exist even if it holds no files, because an input may be written to
        // one of the patch names.
        make_dir(dir.file("patch"));
        add_path_key("<PATCH>", dir.file("patch"));
        // The snapshot is taken after the builders have written and before any input touches the
        // tree; restore() depends on that.
        for (int k = 0; k < num_names; k++) {
            present[k] = file_exists(dir.file(file_names[k]));
            if (present[k])
                baseline[k] = read_bytes_file(dir.file(file_names[k]));
        }
        buf.reset(new Image_buffer8(64, 48, true));
    }

    // Puts file k back as the snapshot had it. A file that was absent then is deleted, or a
    // leftover from one input would change what later inputs load.
    void restore(int k) {
        if (present[k])
            write_bytes_file(dir.file(file_names[k]), baseline[k]);
        else
            std::remove(dir.file(file_names[k]).c_str());
    }
};

void use(Shape_manager &sm, Image_buffer8 &buf) {
    buf.fill_all(0);
    shape_paint_buffer = &buf;
    Shapes_vga_file &shapes = sm.get_shapes();
    const int n = shapes.get_num_shapes();
    // Shapes up to 160 are visited one by one, then every 13th (173, 186 and so on), which keeps a
    // run short when a damaged archive claims many shapes.
    for (int s = 0; s < n; s += s < 160 ? 1 : 13) {
        const int frames = shapes.get_num_frames(s);
        // Two frame numbers past the reported count are asked for as well, so get_shape() must
        // cope with frames that do not exist.
        for (int f = 0; f < frames + 2 && f < Vga_file::max_frames; f++) {
            Shape_frame *frame = sm.get_shape(s, f);
            if (frame) {
                sm.paint_shape(20, 20, frame, (f & 1) != 0);
                frame->get_width();
            }
            // The same frame number with bit 5 set, so frame 3 also asks for 35.
            if (Shape_frame *r = sm.get_shape(s, f | 32))
                sm.paint_shape(30, 10, r);
        }
    }
    // Information is looked up only if it was read, and the limit of 1036 goes slightly past 1024
    // shapes.
    if (shapes.is_info_read())
        for (int s = 0; s < n && s < 1036; s++) {
            Shape_info &info = sm.get_info(s);
            info.get_3d_height();
            info.get_weight();
            info.get_shape_class();
        }
    for (int file = 1; file < Shape_manager::num_files; file++) {
        Vga_file *vga = sm.get_file(file);
        if (!vga)
            continue;
        // The four frames are requested without asking for the count, so a shape with fewer is
        // also probed past its end.
        for (int s = 0; s < vga->get_num_shapes() && s < 4; s++)
            for (int f = 0; f < 4; f++)
                if (Shape_frame *frame = vga->get_shape(s, f))
                    sm.paint_shape(10, 30, frame, true);
    }
    // Besides letters, this covers a line break, a tab, double spaces and two bytes above 127,
    // which are negative where char is signed.
    static const char text[] = "the quick brown fox\njumps  over\tthe lazy dog \xff\x80";
    // Both ends are deliberately one outside the valid font numbers, -1 and num_fonts.
    for (int fnum = -1; fnum <= Shape_manager::num_fonts; fnum++) {
        sm.get_text_width(fnum, text);
        sm.get_text_height(fnum);
        sm.paint_text(fnum, text, -3, 10);
        sm.paint_text_box(fnum, text, 2, 2, 50, 40, 1, true, fnum % Shape_manager::num_xforms);
    }
    for (int x = 0; x < Shape_manager::num_xforms; x++)
        buf.fill_translucent8(0, 10, 10, x * 5, 5, sm.get_xform(x));
    buf.fill_translucent8(0, 20, 20, 30, 20, sm.get_invis_xform());
    shape_paint_buffer = nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static Tree tree;
    if (size < 1)
        return 0;
    // With 27 names the values 27 to 31 wrap round: 29 picks number 2, static/xform.tbl.
    const int which = (data[0] & 31) % num_names;
    const std::string path = tree.dir.file(file_names[which]);
    // Bit 5 is tested first, so bit 6 has no effect when both are set.
    if (data[0] & 0x20) {
        std::remove(path.c_str());
    } else if (data[0] & 0x40) {
        // The offset needs bytes 1 to 3. Returning here is possible without a restore because
        // nothing has been written yet.
        if (size < 4)
            return 0;
        size_t at = 0;
        write_bytes_file(path, fuzz_overlay(tree.baseline[which], data, size, at));
    } else {
        write_bytes_file(path, Bytes(data + 1, data + size));
    }
    // Archives are opened afresh: the manager's cache holds the last ones.
    J4FileManager::get_ptr()->reset();
    // The old manager is destroyed first; the next line alone would construct the new one while
    // the old still existed.
    tree.sm.reset();
    tree.sm.reset(new Shape_manager());
    Shape_manager::Setup setup;
    setup.game_type = (data[0] & 0x80) ? Shape_manager::SECOND_PART : Shape_manager::FIRST_PART;
    setup.game_flx = tree.game_flx;
    setup.palette = &tree.palette;
    tree.sm->set_setup(setup);
    try {
        tree.sm->load_all();
        use(*tree.sm, *tree.buf);
        // A reload of one kind over the same files.
        tree.sm->reload_file(size % 6);
        use(*tree.sm, *tree.buf);
    } catch (const quarn_exception &) {
        // Damaged data: the documented answer.
    }
    // Outside the try block, so the tree is repaired after a failed load too. One file is enough,
    // since an input changes only the one it picked.
    tree.restore(which);
    return 0;
}
