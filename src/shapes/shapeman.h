// The shape manager: the one owner of every shape archive the game draws
// from, of the eleven numbered fonts and of the translucency tables.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "shapes/shapeid.h"
#include "shapes/vgafile.h"
#include "video/ibuf.h"

class Font;
class Fonts_vga_file;
class Game_palette;
class Shape_frame;
class Shape_info;

class Shape_manager {
public:
    enum {
        num_files = SF_OTHER, // shape-file numbers 0-8
        num_xforms = 11,      // translucency tables
        num_special_pixels = 4,
        num_fonts = 11
    };
    // Indices of special_pixels.
    enum {
        POISON_PIXEL = 0,
        PROTECT_PIXEL = 1,
        CURSED_PIXEL = 2,
        HIT_PIXEL = 3
    };
    // Game-part values of `Setup::game_type`.
    enum {
        FIRST_PART = 1,
        SECOND_PART = 2,
        OTHER_GAME = 3
    };

    // What the game window hands over before load_all: the running game
    // part, the file of the game's resource "files/gameflx", the game palette
    // (translucency tables are built from it) and its fatal stop.
    struct Setup {
        int game_type = FIRST_PART;
        std::string game_flx;
        Game_palette *palette = nullptr;
        // Prints the message and ends the game; must not return.
        std::function<void(const char *)> fatal;
    };

    static Shape_manager *get_instance() { return instance; }

    Shape_manager();
    ~Shape_manager();
    Shape_manager(const Shape_manager &) = delete;
    Shape_manager &operator=(const Shape_manager &) = delete;

    void set_setup(Setup s) { setup = std::move(s); }
    const Setup &get_setup() const { return setup; }

    // Opens every shape file, the fonts and the translucency tables.
    void load_all();
    // Reopens one kind: 0 world shapes, 1 gumps, 2 fonts, 3 faces, 4 sprites,
    // 5 paperdolls.
    void reload_file(int kind);

    // The shape information of a world shape; shapes 1024-1035 share that of
    // 989 (odd) or 721 (even). Throws the table's range_error outside it.
    Shape_info &get_info(int shapenum);

    Shapes_vga_file &get_shapes() { return shapes; }
    // Shape file 0-8, or null for another number.
    Vga_file *get_file(int n);
    Shape_frame *get_shape(int shapenum, int framenum) {
        return shapes.get_shape(shapenum, framenum);
    }

    Xform_palette *get_xforms() { return xforms; }
    Xform_palette &get_xform(int i) { return xforms[i]; }
    Xform_palette &get_invis_xform() { return *invis_xform; }
    unsigned char get_special_pixel(int which) const { return special_pixels[which]; }
    const unsigned char *get_special_pixels() const { return special_pixels; }

    bool can_use_paperdolls() const { return can_have_paperdolls; }
    bool are_paperdolls_enabled() const { return paperdolls_enabled; }
    void set_paperdoll_status(bool p) { paperdolls_enabled = p; }
    bool have_qm_shapes() const { return has_qm_shapes; }
    // Paperdolls are drawn in the second game part, or in the first when its
    // borrowed files are there and the player wants them.
    bool get_paperdolls_in_use() const {
        return setup.game_type == SECOND_PART || (can_have_paperdolls && paperdolls_enabled);
    }

    // Paints a frame that has data into the shared paint buffer; run-length
    // frames through the translucency tables when `translucent`.
    void paint_shape(int xoff, int yoff, Shape_frame *shape, bool translucent = false);

    // Font operations on the eleven numbered fonts, drawing into the shared
    // paint buffer. A font number outside 0-10 measures 0 and draws nothing.
    int paint_text_box(int fontnum, const char *text, int x, int y, int w, int h, int vert_lead = 0,
                       bool pbreak = false, int shading = -1);
    int paint_text(int fontnum, const char *text, int xoff, int yoff);
    int paint_text_len(int fontnum, const char *text, int textlen, int xoff, int yoff);
    int get_text_width(int fontnum, const char *text);
    int get_text_width_len(int fontnum, const char *text, int textlen);
    int get_text_height(int fontnum);
    int get_text_baseline(int fontnum);
    // Font n for n 0-7, null otherwise.
    Font *get_font(int fontnum);
    Fonts_vga_file *get_fonts() { return fonts.get(); }

    // Reads the tables of "<STATIC>/xform.tbl" into `xforms`: object k fills
    // table 10 - k. An object shorter than 256 bytes fills what it holds and
    // leaves the rest of its table as it was; tables past the archive's last
    // object are left alone. An empty or damaged object throws
    // file_read_exception.
    static void read_xform_table(const char *fname, Xform_palette *tables);
    // Gives every table its built-in blend colour.
    static void set_xform_colors(Xform_palette *tables);
    // Builds every table from the palette's colours and the tables' own
    // blend colours.
    static void build_xforms(const Game_palette &pal, Xform_palette *tables);
    // The four marker colours, nearest in `pal`.
    static void find_special_pixels(const Game_palette &pal, unsigned char *pixels);

private:
    void load_qm_files();
    void load_fonts();
    [[noreturn]] void fatal(const char *msg);
    Font *font(int fontnum);

    static Shape_manager *instance;

    Setup setup;
    Shapes_vga_file shapes;
    Vga_file files[num_files]; // [0] unused: file 0 is `shapes`
    std::unique_ptr<Fonts_vga_file> fonts;
    Xform_palette xforms[num_xforms];
    Xform_palette *invis_xform;
    unsigned char special_pixels[num_special_pixels];
    bool can_have_paperdolls = false;
    bool paperdolls_enabled = false;
    bool has_qm_shapes = false;
};
