// The game's work directory: the game window's state file, the check of a
// work directory to continue, and the loading picture.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "actors/actors.h"
#include "actors/party.h"
#include "audio/audio.h"
#include "audio/bgnoise.h"
#include "config/configuration.h"
#include "effects/effects.h"
#include "engine/game.h"
#include "engine/gameclk.h"
#include "engine/gamewin.h"
#include "engine/mainloop.h"
#include "engine/startup.h"
#include "engine/ticks.h"
#include "engine/tqueue.h"
#include "files/atomic_file.h"
#include "files/exceptions.h"
#include "files/utils.h"
#include "gumps/gump_manager.h"
#include "input/keys.h"
#include "map/gamemap.h"
#include "map/savegame.h"
#include "objects/chunkcache.h"
#include "objects/chunks.h"
#include "shapes/font.h"
#include "shapes/items.h"
#include "shapes/shapeman.h"
#include "shapes/shapes.h"
#include "usecode/ucmachine.h"
#include "video/ibuf8.h"
#include "video/imagewin.h"
#include "video/palette.h"

namespace {
const char gamewin_file[] = "<GAMEDAT>/gamewin.dat";

unsigned get16(const unsigned char *p) {
    return p[0] | (p[1] << 8);
}
uint32_t get32(const unsigned char *p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void put16(unsigned char *&p, unsigned v) {
    *p++ = v & 0xff;
    *p++ = (v >> 8) & 0xff;
}
void put32(unsigned char *&p, uint32_t v) {
    put16(p, v & 0xffff);
    put16(p, v >> 16);
}

// A clock field out of its range is brought into it and reported: passed on,
// it would reach the schedules and the palettes.
int checked(int v, int max, const char *what, const std::string &name) {
    if (v <= max)
        return v;
    std::cerr << "Warning: " << name << ": " << what << " " << v << " is out of range; using "
              << max << std::endl;
    return max;
}
} // namespace

void Game_window::read_state(const unsigned char *data, size_t len, const std::string &name) {
    if (len < 10)
        throw file_read_exception(name);
    // Checked as a whole before anything changes.
    int tx = get16(data), ty = get16(data + 2);
    if (tx >= c_num_tiles || ty >= c_num_tiles)
        throw quarn_exception(name + ": view tile (" + std::to_string(tx) + ", " +
                              std::to_string(ty) + ") lies outside the world");
    int day = static_cast<int16_t>(get16(data + 4));
    if (day < 0) {
        std::cerr << "Warning: " << name << ": day " << day << " is out of range; using 0"
                  << std::endl;
        day = 0;
    }
    int hour = checked(get16(data + 6), 23, "hour", name);
    int minute = checked(get16(data + 8), 59, "minute", name);
    scroll_tx = tx;
    scroll_ty = ty;
    clock->set_time(day, hour, minute);
    if (len < 14) {
        special_light_end = 0;
        armageddon = false;
        return;
    }
    special_light_end = static_cast<int32_t>(get32(data + 10));
    armageddon = false;
    Audio *audio = Audio::get_ptr();
    if (len < 22) {
        saved_music_stop = true;
        if (audio)
            audio->stop_music();
        return;
    }
    saved_music_stop = false;
    saved_music_track = static_cast<int32_t>(get32(data + 14));
    saved_music_repeat = get32(data + 18) != 0;
    if (audio)
        audio->start_music(saved_music_track, saved_music_repeat);
    if (len >= 23)
        armageddon = data[22] == 1;
}

void Game_window::read() {
    if (clock->get_queue_count() < 1)
        time_queue->add(Ticks::now(), clock.get(), reinterpret_cast<intptr_t>(this));
    if (!game_path_exists(gamewin_file))
        return;
    size_t len;
    // Never more than the complete form is needed.
    std::unique_ptr<unsigned char[]> data;
    try {
        data = read_game_file(gamewin_file, len, 4096);
    } catch (const file_open_exception &) {
        return;
    }
    read_state(data.get(), len, gamewin_file);
    set_scroll_corner(scroll_tx, scroll_ty);
}

void Game_window::write() {
    unsigned char buf[23], *p = buf;
    put16(p, static_cast<unsigned>(scroll_tx));
    put16(p, static_cast<unsigned>(scroll_ty));
    put16(p, static_cast<unsigned>(clock->get_day()));
    put16(p, static_cast<unsigned>(clock->get_hour()));
    put16(p, static_cast<unsigned>(clock->get_minute()));
    put32(p, static_cast<uint32_t>(special_light_end));
    // TODO(audio): the music player's current track and repeat flag;
    // until it tells them the file says that nothing played.
    put32(p, 0xffffffffu);
    put32(p, 0);
    *p++ = armageddon ? 1 : 0;
    replace_game_file(gamewin_file, buf, sizeof(buf));
}

bool Game_window::init_gamedat(bool create) {
    if (create) {
        std::cout << "Creating 'gamedat' files." << std::endl;
        if (is_path_key_defined("<PATCH>") && game_path_exists("<PATCH>/initgame.dat")) {
            restore_gamedat("<PATCH>/initgame.dat");
        } else {
            restore_gamedat("<STATIC>/initgame.dat");
            // The actor records read a new game from the static data.
            Game::set_new_game_from_static(true);
        }
        if (Game::is_editing() && !game_path_exists("<GAMEDAT>/identity"))
            replace_game_file("<GAMEDAT>/identity", Game::get_game_title() + "\n");
        std::ostringstream ver;
        print_version_info(ver);
        replace_game_file("<GAMEDAT>/newgame.ver", ver.str());
        read_save_names();
        return true;
    }
    bool editing = Game::is_editing();
    if (!editing &&
        (game_path_exists("<GAMEDAT>/j4nbuf.dat") || !game_path_exists("<GAMEDAT>/npc.dat")))
        return false;
    // Without an identity file the work directory cannot be matched to the
    // game: it is not one to continue.
    if (!game_path_exists("<GAMEDAT>/identity"))
        return false;
    size_t len;
    std::unique_ptr<unsigned char[]> data;
    try {
        data = read_game_file("<GAMEDAT>/identity", len, 1 << 20);
    } catch (const file_exception &) {
        return false;
    }
    std::string id(reinterpret_cast<const char *>(data.get()), len < 256 ? len : 256);
    size_t cut = id.find_first_of(std::string("\x1a\r\n", 3));
    if (cut != std::string::npos)
        id.resize(cut);
    std::cout << "Gamedat identity " << id << std::endl;
    std::unique_ptr<char[]> static_id = get_game_identity("<STATIC>/initgame.dat");
    if (!static_id || id != static_id.get())
        return false;
    read_save_names();
    return true;
}

void Game_window::show_loading_screen() {
    if (load_screen_tick != 0)
        return;
    if (Quarn_Game == FIRST_GAME_PART) {
        load_screen_first = 128;
        load_screen_count = 80;
    } else {
        load_screen_first = 16;
        load_screen_count = 96;
    }
    draw_loading_noise();
    if (palette) {
        if (Quarn_Game == FIRST_GAME_PART && game_path_exists("<STATIC>/intropal.dat"))
            palette->load("<STATIC>/intropal.dat", 2);
        else if (Quarn_Game == SECOND_GAME_PART && game_path_exists("<STATIC>/mainshp.flx"))
            palette->load("<STATIC>/mainshp.flx", 1);
        palette->apply(false);
    }
    if (window)
        window->show();
    // 0 means "not shown": a start at tick 0 still counts as shown.
    load_screen_tick = static_cast<int32_t>(Ticks::now()) | (Ticks::now() == 0 ? 1 : 0);
}

void Game_window::draw_loading_noise() {
    const int w = get_width(), h = get_height();
    const int low = load_screen_first, high = load_screen_first + load_screen_count - 1;
    Image_buffer8 *ib = get_win_ib8();
    int cx, cy, cw, ch;
    ib->get_clip(cx, cy, cw, ch);
    const bool whole = ib->get_bits() && cx == 0 && cy == 0 && cw >= w && ch >= h &&
                       ib->get_width() == w && ib->get_height() == h;
    // Start-up shows the picture twice (unpacking the new game, then loading
    // it): the noise drawn the first time serves again.
    const size_t bytes = static_cast<size_t>(w) * h;
    if (whole && loading_picture.size() == bytes && loading_picture_w == w &&
        loading_picture_h == h && loading_picture_low == low) {
        // The draw the noise would take, so later draws stay as they were.
        (void)std::rand();
        for (int y = 0; y < h; ++y)
            std::memcpy(ib->get_bits() + static_cast<size_t>(y) * ib->get_line_width(),
                        loading_picture.data() + static_cast<size_t>(y) * w, w);
        set_painted();
        return;
    }
    fill_noise(w, h, 0, 0, low, high);
    if (!whole)
        return;
    loading_picture.resize(bytes);
    for (int y = 0; y < h; ++y)
        std::memcpy(loading_picture.data() + static_cast<size_t>(y) * w,
                    ib->get_bits() + static_cast<size_t>(y) * ib->get_line_width(), w);
    loading_picture_w = w;
    loading_picture_h = h;
    loading_picture_low = low;
}

void Game_window::animate_loading_screen() {
    uint32_t now = Ticks::now();
    if (load_screen_tick == 0 || static_cast<uint32_t>(load_screen_tick) + 75 >= now)
        return;
    // Four steps, sent to the display once.
    for (int i = 0; i < 4; i++)
        if (window)
            window->rotate_colors(load_screen_first, load_screen_count, i == 3);
    if (window)
        window->show();
    clear_painted();
    load_screen_tick = static_cast<int32_t>(now);
}

namespace {

// The loading picture's random numbers: one draw of the C library's
// generator seeds a cheap one, since the picture takes some two million
// draws. Only the upper half of each step is used (the lower bits of a
// power-of-two congruential generator repeat too soon).
class Noise_random {
public:
    explicit Noise_random(uint64_t seed) : state(seed) {}
    uint32_t next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 32);
    }

private:
    uint64_t state;
};

// A value below n from the top of the 32-bit fraction r, leaving the rest
// in r: several small draws from one word.
inline uint32_t take_below(uint32_t &r, uint32_t n) {
    const uint64_t t = static_cast<uint64_t>(r) * n;
    r = static_cast<uint32_t>(t);
    return static_cast<uint32_t>(t >> 32);
}

// Blobs reach 9 pixels beyond their centre each way.
constexpr int blob_reach = 9;
// A plus sign's place: 17 x 17 offsets from the blob's centre.
constexpr int plus_spread = 17;
constexpr int plus_places = plus_spread * plus_spread;
// The table of places: 2 to the power of 32 - place_shift entries.
constexpr int place_shift = 19;
constexpr size_t place_table = size_t(1) << (32 - place_shift);

} // namespace

void Game_window::fill_noise(int w, int h, int x, int y, int low, int high) {
    Image_buffer8 *ib = get_win_ib8();
    ib->fill8(static_cast<unsigned char>(low), w, h, x, y);
    set_painted();
    if (w <= 0 || h <= 0 || !ib->get_bits())
        return;
    // The blobs are drawn unclipped into a margin-wide copy of the area,
    // which goes back to the buffer cut to its clip rectangle: the same
    // pixels as clipping every bar, without a test per bar.
    int cx0, cy0, cw, ch;
    ib->get_clip(cx0, cy0, cw, ch);
    const Rectangle clip =
        Rectangle(cx0, cy0, cw, ch).intersect(Rectangle(0, 0, ib->get_width(), ib->get_height()));
    const Rectangle reach(x - blob_reach, y - blob_reach, w + 2 * blob_reach, h + 2 * blob_reach);
    const Rectangle back = reach.intersect(clip);
    if (back.w <= 0 || back.h <= 0)
        return;
    const int pitch = reach.w;
    // Not cleared: what lies outside `back` is drawn over but never read.
    std::unique_ptr<unsigned char[]> scratch(
        new unsigned char[static_cast<size_t>(pitch) * reach.h]);
    unsigned char *const bits = ib->get_bits();
    const int line = ib->get_line_width();
    auto at = [&](int px, int py) {
        return scratch.get() + static_cast<size_t>(py - reach.y) * pitch + (px - reach.x);
    };
    for (int r = back.y; r < back.y + back.h; ++r)
        std::memcpy(at(back.x, r), bits + static_cast<size_t>(r) * line + back.x, back.w);

    // Where each plus sign's middle lies from its blob's centre, drawn at
    // random into a table: a blob's six are six entries from a random start
    // (bars at (dx - 9, dy - 8) across and (dx - 8, dy - 9) down, three long,
    // dx and dy from 0 to 16).
    const uint32_t colours = static_cast<uint32_t>(high - low + 1);
    Noise_random random(static_cast<uint64_t>(std::rand()));
    // The table holds the places as seen from a blob at the area's corner.
    unsigned char *const origin = at(x, y);
    std::unique_ptr<unsigned char *[]> places(new unsigned char *[place_table + 6]);
    for (size_t n = 0; n < place_table + 6; n++) {
        unsigned char *&place = places[n];
        uint32_t r = random.next();
        const int k = static_cast<int>(take_below(r, plus_places));
        place =
            origin + static_cast<ptrdiff_t>(k / plus_spread - 8) * pitch + (k % plus_spread - 8);
    }
    const long count = static_cast<long>(w) * h;
    for (long i = 0; i < count; i++) {
        uint32_t r = random.next();
        const auto pix = static_cast<unsigned char>(low + take_below(r, colours));
        const uint32_t cx = take_below(r, static_cast<uint32_t>(w));
        const uint32_t cy = take_below(r, static_cast<uint32_t>(h));
        const size_t centre = static_cast<size_t>(cy) * pitch + cx;
        unsigned char *const *six = places.get() + (random.next() >> place_shift);
        for (int j = 0; j < 6; j++) {
            unsigned char *const p = six[j] + centre;
            p[-1] = p[0] = p[1] = pix;
            p[-pitch] = p[pitch] = pix;
        }
    }
    for (int r = back.y; r < back.y + back.h; ++r)
        std::memcpy(bits + static_cast<size_t>(r) * line + back.x, at(back.x, r), back.w);
}

void Game_window::clear_screen(bool show) {
    get_win_ib8()->fill_all(0);
    if (show) {
        if (window)
            window->show();
        clear_painted();
    }
}

void Game_window::init_files(bool show_loading) {
    if (show_loading)
        show_loading_screen();
    // The script machine reads the game's script file and its patch.
    if (Game_singletons::ucmachine == usecode.get())
        Game_singletons::ucmachine = nullptr;
    usecode.reset();
    usecode = Usecode_machine::create();
    Game_singletons::init(this);
    animate_loading_screen();
    if (shapes) {
        // What the shape manager needs of the chosen game before it opens
        // the archives.
        Shape_manager::Setup setup;
        setup.game_type = Quarn_Game == FIRST_GAME_PART    ? Shape_manager::FIRST_PART
                          : Quarn_Game == SECOND_GAME_PART ? Shape_manager::SECOND_PART
                                                           : Shape_manager::OTHER_GAME;
        if (Game *game = Game::get_current()) {
            const Game_resource flx = game->get_resource("files/gameflx");
            if (flx.str)
                setup.game_flx = flx.str;
        }
        setup.palette = palette.get();
        setup.fatal = [](const char *msg) { Game_window::abort(msg); };
        shapes->set_setup(setup);
        shapes->load_all();
    }
    animate_loading_screen();

    std::string text_name = "<STATIC>/text.flx";
    if (is_path_key_defined("<PATCH>") && game_path_exists("<PATCH>/text.flx"))
        text_name = "<PATCH>/text.flx";
    std::ifstream txt, msg;
    if (!open_game_istream(txt, text_name))
        throw file_open_exception(text_name);
    if (game_path_exists("<DATA>/quarnmsg.txt"))
        open_game_istream(msg, "<DATA>/quarnmsg.txt", true);
    setup_item_text(txt, msg);
    read_item_text = true;

    uint32_t now = Ticks::now();
    std::srand(now);
    if (clock->get_queue_count() < 1)
        time_queue->add(now, clock.get(), reinterpret_cast<intptr_t>(this));
    if (Game *game = Game::get_current())
        set_scroll_corner(game->start_view_tile_x(), game->start_view_tile_y());

    // A new binder for each game's files. A user file that cannot be read
    // is reported and the defaults are kept, so start-up goes on.
    if (keybinder == keys.get())
        keybinder = nullptr;
    keys = std::make_unique<Keybinder>();
    std::string keyfile = "(default)";
    if (config) {
        std::string key = "config/disk/game/" + Game::get_game_title() + "/keys";
        config->value(key, keyfile, "(default)");
        if (keyfile == "(default)")
            config->set(key, keyfile, true);
    }
    bool loaded = false;
    if (keyfile != "(default)") {
        try {
            keys->load_from_file(keyfile);
            loaded = true;
        } catch (const quarn_exception &e) {
            std::cerr << "Cannot read key bindings " << keyfile << ": " << e.what()
                      << "; using the default bindings" << std::endl;
        }
    }
    if (!loaded) {
        try {
            keys->load_defaults();
        } catch (const quarn_exception &e) {
            std::cerr << "Cannot read the default key bindings: " << e.what() << std::endl;
        }
    }
    keybinder = keys.get();
    animate_loading_screen();
    int fps = 5;
    if (config)
        config->value_int("config/video/fps", fps, 5);
    set_frame_delay_from_fps(fps);
}

void Game_window::init_actors() {
    // The choices are cleared, the new-game flag kept: the characters' file
    // is the initial game's until the engine writes it.
    auto clear_choices = [] {
        Game::set_avatar_name("");
        Game::clear_avatar_sex();
        Game::clear_avatar_skin();
    };
    if (main_actor) {
        clear_choices();
        return;
    }
    load_npcs(); // with the monsters and the schedules
    const int sex = Game::get_avatar_sex(), skin = Game::get_avatar_skin();
    const bool chosen =
        sex == 0 || sex == 1 || Game::get_avatar_name() != nullptr || (skin >= 0 && skin <= 2);
    clear_choices();
    if (chosen) {
        update_npc_schedules(2, 7, false);
        save_npcs();
    }
}

void Game_window::setup_game() {
    map->init();
    current_ticks = Ticks::now();
    init_actors();
    animate_loading_screen();
    // TODO(usecode): the script machine reads its saved state and, in the
    // first part, the intro flag that frees or freezes the avatar; until
    // then only the party's part of the state is read here.
    {
        size_t len = 0;
        std::unique_ptr<unsigned char[]> state;
        try {
            state = read_game_file("<GAMEDAT>/usecode.dat", len, 1u << 20);
        } catch (const quarn_exception &) {
            len = 0; // no saved state: no party
        }
        party->restore_from_state(state.get(), len);
    }
    animate_loading_screen();
    animate_loading_screen();
    if (palette)
        palette->fade_out(30);
    clear_screen(true);
    load_screen_tick = 0;
    // The scripts of what the party has readied, the avatar's first.
    Actor *members[9];
    const int count = get_party(members, true);
    for (int i = 0; i < count; i++)
        members[i]->init_readied();
    time_stop_end = 0;
    if (main_actor && main_actor->in_world()) {
        // The eggs under the avatar, as if it had just come.
        const Tile_position t = main_actor->get_tile();
        Map_chunk *chunk = map->get_chunk(main_actor->get_cx(), main_actor->get_cy());
        Chunk_blocking_cache *cache = chunk->need_cache();
        if (unsigned bits = cache->get_egg_bits(t.tx % c_tiles_per_chunk, t.ty % c_tiles_per_chunk))
            cache->activate_eggs(main_actor, chunk, t.tx, t.ty, t.tz, -1, -1, bits, false);
    }
    set_all_dirty();
    set_painted();
    if (gumps)
        gumps->close_all_gumps(true);
    // TODO(gumps): the party's portrait bar opens here when "config/gameplay/facestats" asks.
    clock->reset_palette();
    if (palette)
        palette->fade_in(6);
}

void Game_window::reload_game() {
    if (Audio *audio = Audio::get_ptr())
        audio->stop_sound_effects();
    show_loading_screen();
    clear_world();
    // Clearing the world emptied the queue; the ambient sound starts again
    // as it does at start-up, 5 seconds on.
    if (background_noise)
        time_queue->add(Ticks::now() + 5000, background_noise.get(),
                        reinterpret_cast<intptr_t>(this));
    read();
    setup_game();
}

void Game_window::write_game() {
    Image_buffer8 *ib = get_win_ib8();
    if (shapes) {
        ib->fill_translucent8(0, get_width(), get_height(), 0, 0, shapes->get_xform(3));
        if (Font *font = shapes->get_font(0)) {
            const char *msg = "Saving Game";
            font->paint_text(ib, msg, get_width() / 2 - font->get_text_width(msg) / 2,
                             get_height() / 2 - font->get_text_height());
        }
    }
    if (window)
        window->show();
    clear_painted();
    // Written beside the work directory and swapped in whole: a write that
    // fails or is cut short never leaves files of two moments side by side.
    Savegame::Gamedat_update update;
    map->write_ireg();
    save_npcs(); // with the schedules and the monsters
    // TODO(usecode): the script machine's state (flags, statics, party,
    // timers and, in the second part, the keyring).
    write();
    write_saveinfo();
    update.commit(); // flushes everything to storage first
}

std::unique_ptr<Shape_file> Game_window::thumbnail_shape(const unsigned char *pixels) {
    const int w = Image_window8::thumb_w, h = Image_window8::thumb_h;
    auto shape = std::make_unique<Shape_file>();
    shape->add_frame(std::make_unique<Shape_frame>(pixels, w, h, 0, 0, true), 0);
    return shape;
}

std::unique_ptr<Shape_file> Game_window::create_mini_screenshot() {
    set_all_dirty();
    paint_map_area(*render_state, 0, 0, get_width(), get_height());
    clear_dirty();
    std::unique_ptr<Shape_file> shape;
    if (window)
        if (std::unique_ptr<unsigned char[]> pixels = window->thumbnail_screenshot())
            shape = thumbnail_shape(pixels.get());
    set_all_dirty();
    paint();
    return shape;
}

void Game_window::start_new_game() {
    init_gamedat(true);
    reload_game();
}

void Game_window::write_map() {
    map->write_static();
    write_game();
    save_gamedat("<PATCH>/initgame.dat", "Saved map");
}

void Game_window::read_usecode_patch() {
    static const char *const name = "<PATCH>/usecode";
    Usecode_machine *machine = Game_singletons::ucmachine;
    if (!machine || !is_path_key_defined("<PATCH>") || !game_path_exists(name))
        return;
    std::ifstream in;
    open_game_istream(in, name);
    machine->read_usecode(in, true);
}
