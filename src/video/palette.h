// The screen's 256-colour palette in the game's own form (components 0-63):
// loading from palette archives, brightness, fades, flash and nearest-colour
// search.
#pragma once

#include <functional>

class Image_window8;

class Game_palette {
public:
    static constexpr int num_colors = 256;
    static constexpr int palette_bytes = 3 * num_colors; // 768
    // Colours from here up cycle or are special; searches never pick them.
    static constexpr int first_special_color = 224;
    static constexpr int fade_step_ms = 20;
    static constexpr int flash_palette = 8;
    static constexpr int flash_ms = 100;

    explicit Game_palette(Image_window8 *win = nullptr);
    ~Game_palette() = default;
    Game_palette(const Game_palette &) = delete;
    Game_palette &operator=(const Game_palette &) = delete;

    // Reads entry `index` of `fname` (a <STATIC> file is looked for under
    // <PATCH> first). A 768-byte entry is one palette, remapped through entry
    // `xfindex` of `xfname` when that index is 0 or more; a longer entry is two
    // palettes interleaved byte by byte. Throws quarn_exception for an entry of
    // any other length, leaving the colours as they were.
    void load(const char *fname, int index, const char *xfname = nullptr, int xfindex = -1);
    // Picks palette `pal` of "<STATIC>/palettes.flx" and brightness `new_brightness`
    // (-1 keeps either) and shows them, unless the screen is faded out.
    void select(int pal, int new_brightness = -1, bool update = true);
    // Sends the colours to the window; with `update` the window is shown.
    void apply(bool update = true);

    void fade_out(int steps);
    void fade_in(int steps);
    // Loads palette `pal` (-1: the current one) and fades it in or out.
    void fade(int steps, int in, int pal = -1);
    // Palette 8 for 100 ms, then the current one again.
    void flash();

    void set_color(int n, int r, int g, int b);
    // The FLI player's colour chunks: 768 bytes into pal1, pal2 cleared.
    void set_palette_data(const unsigned char *data);
    void set_brightness(int b) { brightness = b; }
    int get_brightness() const { return brightness; }
    // A maximum below 1 is taken as 1, so the window never divides by zero.
    void set_max_val(int v) { max_val = v < 1 ? 1 : v; }
    int get_max_val() const { return max_val; }
    int get_palette_index() const { return palette; }
    bool is_faded_out() const { return faded_out; }
    void set_fades_enabled(bool on) { fades_enabled = on; }
    bool get_fades_enabled() const { return fades_enabled; }
    Image_window8 *get_window() const { return window; }
    void set_window(Image_window8 *win) { window = win; }
    // Called at the end of `flash`; the game window sets its painted flag here.
    void set_flash_notify(std::function<void()> fn) { flash_notify = std::move(fn); }

    const unsigned char *get_pal1() const { return pal1; }
    const unsigned char *get_pal2() const { return pal2; }
    int get_red(int n) const { return pal1[3 * n]; }
    int get_green(int n) const { return pal1[3 * n + 1]; }
    int get_blue(int n) const { return pal1[3 * n + 2]; }

    // Index among colours 0-223 nearest to (r, g, b); the lower index wins a tie.
    int nearest_color(int r, int g, int b) const;
    // table[i] = the colour nearest to colour i blended toward (r, g, b) by
    // alpha / 255. `table` holds 256 bytes.
    void build_blend_table(int r, int g, int b, int alpha, unsigned char *table) const;
    // 16 x 16 squares of 8 x 8 pixels, one per colour, at the window's top left.
    void show_palette_grid();

    // The working palette of fade step i of `steps` between `to` (i = steps)
    // and `from` (i = 0). `steps` below 1 gives `to`.
    static void fade_step(const unsigned char *to, const unsigned char *from, int i, int steps,
                          unsigned char *out);

private:
    void send(const unsigned char *pal, bool show);
    void fade_run(bool in, int steps);

    Image_window8 *window;
    unsigned char pal1[palette_bytes];
    unsigned char pal2[palette_bytes];
    int brightness;
    int max_val;
    int palette;
    bool faded_out;
    bool fades_enabled;
    std::function<void()> flash_notify;
};
