#include "video/palette.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "engine/ticks.h"
#include "files/exceptions.h"
#include "files/j4file.h"
#include "files/utils.h"
#include "video/ibuf8.h"
#include "video/imagewin.h"

namespace {

const char palettes_file[] = "<STATIC>/palettes.flx";

// A colour must come closer than this to be the nearest.
constexpr long nearest_limit = 0xfffffff;

using Bytes = std::unique_ptr<unsigned char[]>;

// One archive entry; null with length 0 when the archive lacks it.
Bytes retrieve_entry(const std::string &fname, int index, size_t &len) {
    J4object obj(fname, index);
    size_t n = 0;
    Bytes data(obj.retrieve(n));
    len = data ? n : 0;
    return data;
}

} // namespace

Game_palette::Game_palette(Image_window8 *win)
    : window(win), brightness(100), max_val(63), palette(-1), faded_out(false),
      fades_enabled(true) {
    std::memset(pal1, 0, sizeof(pal1));
    std::memset(pal2, 0, sizeof(pal2));
}

void Game_palette::load(const char *fname, int index, const char *xfname, int xfindex) {
    const std::string name(fname);
    size_t len = 0;
    Bytes data;
    if (name.compare(0, 9, "<STATIC>/") == 0 && is_path_key_defined("<PATCH>")) {
        // A patch archive without the entry (or no patch archive at all) is
        // the normal case: fall back to the static file.
        try {
            data = retrieve_entry("<PATCH>/" + name.substr(9), index, len);
        } catch (const quarn_exception &) {
            data.reset();
            len = 0;
        }
    }
    if (!data || len == 0)
        data = retrieve_entry(name, index, len);

    if (len == palette_bytes) {
        if (xfindex >= 0 && xfname) {
            size_t xlen = 0;
            Bytes xform = retrieve_entry(xfname, xfindex, xlen);
            // A short remap table maps the colours it covers; the rest stay put.
            for (int i = 0; i < num_colors; i++) {
                const int src = static_cast<size_t>(i) < xlen ? xform[i] : i;
                std::memcpy(pal1 + 3 * i, data.get() + 3 * src, 3);
            }
        } else {
            std::memcpy(pal1, data.get(), palette_bytes);
        }
        std::memset(pal2, 0, sizeof(pal2));
    } else if (len >= 2 * static_cast<size_t>(palette_bytes)) {
        for (int k = 0; k < palette_bytes; k++) {
            pal1[k] = data[2 * k];
            pal2[k] = data[2 * k + 1];
        }
    } else {
        throw quarn_exception("Palette entry " + std::to_string(index) + " of " + name + " has " +
                              std::to_string(len) + " bytes, not 768 or 1536");
    }
}

void Game_palette::select(int pal, int new_brightness, bool update) {
    if ((pal == -1 || pal == palette) && (new_brightness == -1 || new_brightness == brightness))
        return;
    if (pal != -1)
        palette = pal;
    if (new_brightness > 0)
        brightness = new_brightness;
    if (faded_out)
        return; // the next fade in brings the new choice up
    if (palette >= 0)
        load(palettes_file, palette);
    apply(update);
}

void Game_palette::send(const unsigned char *pal, bool show) {
    if (!window)
        return;
    window->set_palette(pal, max_val, brightness);
    if (show)
        window->show();
}

void Game_palette::apply(bool update) {
    send(pal1, update);
}

void Game_palette::fade_step(const unsigned char *to, const unsigned char *from, int i, int steps,
                             unsigned char *out) {
    if (steps < 1) {
        std::memcpy(out, to, palette_bytes);
        return;
    }
    for (int k = 0; k < palette_bytes; k++)
        out[k] = static_cast<unsigned char>(from[k] + i * (to[k] - from[k]) / steps);
}

void Game_palette::fade_run(bool in, int steps) {
    // Without fades, or with no steps to take, the end colours show at once.
    if (!fades_enabled || steps == 0) {
        send(in ? pal1 : pal2, true);
        return;
    }
    if (steps < 0)
        return;
    unsigned char work[palette_bytes];
    uint32_t due = Ticks::now() + fade_step_ms;
    for (int n = 0; n <= steps; n++) {
        const int i = in ? n : steps - n;
        fade_step(pal1, pal2, i, steps, work);
        send(work, false);
        // Late steps are sent but not shown, so the fade keeps its length.
        if (window && (n == steps || Ticks::now() < due))
            window->show();
        for (uint32_t now = Ticks::now(); now < due; now = Ticks::now())
            Ticks::delay(due - now);
        due += fade_step_ms;
    }
}

void Game_palette::fade_out(int steps) {
    fade_run(false, steps);
}

void Game_palette::fade_in(int steps) {
    fade_run(true, steps);
}

void Game_palette::fade(int steps, int in, int pal) {
    if (pal == -1)
        pal = palette;
    if (pal >= 0)
        load(palettes_file, pal);
    if (in)
        fade_in(steps);
    else
        fade_out(steps);
    faded_out = !in;
}

void Game_palette::flash() {
    const int old = palette;
    select(flash_palette, -1, true);
    if (window)
        window->show();
    Ticks::delay(flash_ms);
    select(old, -1, true);
    if (flash_notify)
        flash_notify();
}

void Game_palette::set_color(int n, int r, int g, int b) {
    if (n < 0 || n >= num_colors)
        return;
    pal1[3 * n] = static_cast<unsigned char>(r);
    pal1[3 * n + 1] = static_cast<unsigned char>(g);
    pal1[3 * n + 2] = static_cast<unsigned char>(b);
}

void Game_palette::set_palette_data(const unsigned char *data) {
    std::memcpy(pal1, data, palette_bytes);
    std::memset(pal2, 0, sizeof(pal2));
}

int Game_palette::nearest_color(int r, int g, int b) const {
    int best = -1;
    long best_dist = nearest_limit;
    for (int i = 0; i < first_special_color; i++) {
        const long dr = r - pal1[3 * i];
        const long dg = g - pal1[3 * i + 1];
        const long db = b - pal1[3 * i + 2];
        const long dist = dr * dr + dg * dg + db * db;
        if (dist < best_dist) {
            best_dist = dist;
            best = i;
        }
    }
    return best;
}

namespace {

// The nearest of the searchable colours by a search outward over the colours
// sorted by their sum of components: a colour whose sum differs by d lies at
// least d * d / 3 away, so once that passes the best distance so far, so does
// the rest of that side. The answers are those of the plain search, ties to
// the lower index included. Components are bytes.
class Nearest_colour_search {
public:
    Nearest_colour_search(const unsigned char *pal, int count) : size(count) {
        // Sorted by counting the sums: stable, so equal sums keep index order.
        int at[max_sum + 2] = {};
        for (int i = 0; i < count; i++)
            at[pal[3 * i] + pal[3 * i + 1] + pal[3 * i + 2] + 1]++;
        for (int v = 0; v <= max_sum; v++)
            at[v + 1] += at[v];
        std::copy(at, at + max_sum + 1, from_sum);
        for (int i = 0; i < count; i++) {
            const int r = pal[3 * i], g = pal[3 * i + 1], b = pal[3 * i + 2];
            const int k = at[r + g + b]++;
            entries[k] = {r, g, b, r + g + b, i};
            place[i] = k;
        }
    }

    // `hint` (a colour index or -1), likely near, lets the search stop soon.
    int find(int r, int g, int b, int hint) const {
        const int sum = r + g + b;
        int best = static_cast<int>(nearest_limit);
        int best_index = -1;
        int reach = 3 * best; // how far a sum may differ, squared
        auto consider = [&](const Entry &e) {
            const int dr = r - e.r, dg = g - e.g, db = b - e.b;
            const int dist = dr * dr + dg * dg + db * db;
            if (dist < best || (dist == best && best_index >= 0 && e.index < best_index)) {
                best = dist;
                best_index = e.index;
                reach = 3 * best;
            }
        };
        if (hint >= 0 && hint < size)
            consider(entries[place[hint]]);
        const Entry *const first = entries;
        const Entry *const end = entries + size;
        const Entry *const start = first + from_sum[sum];
        for (const Entry *e = start; e < end; ++e) {
            const int d = e->sum - sum;
            if (d * d > reach)
                break;
            consider(*e);
        }
        for (const Entry *e = start; e > first;) {
            --e;
            const int d = sum - e->sum;
            if (d * d > reach)
                break;
            consider(*e);
        }
        return best_index;
    }

private:
    static constexpr int max_sum = 3 * 255;
    struct Entry {
        int r, g, b, sum, index;
    };
    Entry entries[Game_palette::num_colors];
    int place[Game_palette::num_colors]; // colour index -> sorted place
    short from_sum[max_sum + 1];         // sum -> first sorted place not below it
    int size;
};

} // namespace

void Game_palette::build_blend_table(int r, int g, int b, int alpha, unsigned char *table) const {
    const int ur = static_cast<unsigned char>(r);
    const int rest = 255 - alpha;
    // Eleven tables of 256 searches each at start-up: worth a sorted search.
    const Nearest_colour_search search(pal1, first_special_color);
    int last = -1;
    for (int i = 0; i < num_colors; i++) {
        const int nr = ur * alpha / 255 + rest * pal1[3 * i] / 255;
        const int ng = g * alpha / 255 + rest * pal1[3 * i + 1] / 255;
        const int nb = b * alpha / 255 + rest * pal1[3 * i + 2] / 255;
        // Neighbouring colours mostly blend to neighbours. Components outside
        // a byte (from odd arguments) take the plain search.
        const bool bytes = (nr | ng | nb) >= 0 && nr < 256 && ng < 256 && nb < 256;
        last = bytes ? search.find(nr, ng, nb, last) : nearest_color(nr, ng, nb);
        table[i] = static_cast<unsigned char>(last);
    }
}

void Game_palette::show_palette_grid() {
    if (!window)
        return;
    Image_buffer8 *buf = window->get_ib8();
    for (int row = 0; row < 16; row++)
        for (int col = 0; col < 16; col++)
            buf->fill8(static_cast<unsigned char>(col + 16 * row), 8, 8, 8 * col, 8 * row);
}
