// The one object that holds the running game together: it owns the map,
// the time queue, the video window and the other engine-wide objects,
// keeps the view position and the dirty area, and lists the characters.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/rect.h"
#include "base/tiles.h"

class Actor;
class Background_noise;
class Barge_object;
class Dead_body;
class Drag_state;
class Effects_manager;
class Game_clock;
class Game_map;
class Game_object;
class Game_palette;
class Gump;
class Gump_manager;
class Image_buffer8;
class Image_window8;
class Keybinder;
class Monster_actor;
class Npc_actor;
class Npc_proximity_handler;
class Party_roster;
class Shape_file;
class ShapeID;
struct Savegame_details;
struct Savegame_party;
class Shape_manager;
class Time_sensitive_queue;
class Usecode_machine;

// Objects taken off the map, each with the tick at which it may be deleted.
// Owns them.
class Removed_objects {
public:
    enum {
        delete_delay = 180000
    };
    Removed_objects() = default;
    ~Removed_objects();
    Removed_objects(const Removed_objects &) = delete;
    Removed_objects &operator=(const Removed_objects &) = delete;

    // Files the object, or renews its entry, due at now + delete_delay.
    void insert(Game_object *obj, uint32_t now);
    // Deletes the objects whose time has passed.
    void flush(uint32_t now);
    bool contains(Game_object *obj) const { return objects.count(obj) != 0; }
    uint32_t due_time(Game_object *obj) const;
    size_t size() const { return objects.size(); }

private:
    std::map<Game_object *, uint32_t> objects;
};

// State of the world painter, kept for the whole run.
struct Render_state {
    int32_t paint_pass = 0; // raised at every paint_map_area
    int32_t max_lift = 31;  // objects at this lift or higher are not painted
};

// The areas to paint for the dirty parts within the box: overlapping parts,
// and parts whose union is no larger than the two, joined; the box alone
// when they cover no less than it.
std::vector<Rectangle> separate_parts(const std::vector<Rectangle> &parts, const Rectangle &box);

class Game_window {
public:
    // The full game window with its video window; start-up creates one.
    Game_window(int width, int height, int scale, int scaler);
    // A game window without a display: a plain image buffer of the given
    // size stands in for the video window. The map and the time queue are
    // real; the other engine-wide objects stay null until given.
    Game_window(int width, int height);
    ~Game_window();
    Game_window(const Game_window &) = delete;
    Game_window &operator=(const Game_window &) = delete;

    static Game_window *get_instance() { return game_window; }

    // Empties the world between games: the time queue, the map with its
    // objects, the characters and the moving barge. Settings, the view and
    // time_stop_end are kept.
    void clear_world();

    // --- The game's files and state. ---
    // The identity stored in a saved-game or initial-game archive: "*" for
    // a zip without one, null for a Flex without one. In editing mode a
    // missing archive has the game's title.
    static std::unique_ptr<char[]> get_game_identity(const char *archive);
    // Makes the work directory ready (a new game when create is set); true
    // when a game is there to play.
    bool init_gamedat(bool create);
    // Loads the chosen game's files (shapes, texts, key bindings, scripts).
    void init_files(bool show_loading);
    // Reads the window's state file.
    void read();
    // Sets the game up from the work directory.
    void setup_game();
    // The avatar and the other characters from "<GAMEDAT>/npc.dat", and
    // back; the monsters' file and the schedules are read and written with
    // them.
    void load_npcs();
    void save_npcs();
    // The live monsters from "<GAMEDAT>/monsnpcs.dat"; a missing file is
    // no monsters.
    void load_monsters();
    // The NPCs' daily lists: "<GAMEDAT>/schedule.dat", else the game's
    // static one.
    void load_schedules();
    void save_schedules();
    // One NPC's list as the game's static schedule file has it.
    void revert_npc_schedule(Actor *npc);
    // The characters from their files; the choices of a new game's avatar
    // give every NPC the schedule of the morning, written back at once.
    void init_actors();
    // Re-reads the game from the work directory.
    void reload_game();
    // A new game in the work directory, then read.
    void start_new_game();
    // The map editor's save: the static map files, the game, and the work
    // directory packed as the patch directory's initial game.
    void write_map();
    // Hands "<PATCH>/usecode", when there is one, to the script machine as
    // a patch of the script file.
    void read_usecode_patch();
    // Writes the live game into the work directory, each file through the
    // atomic-replace helper.
    void write_game();

    // --- Owned objects. ---
    Game_map *get_map() const { return map.get(); }
    Time_sensitive_queue *get_tqueue() const { return time_queue.get(); }
    Effects_manager *get_effects() const { return effects.get(); }
    Game_clock *get_clock() const { return clock.get(); }
    Gump_manager *get_gump_man() const { return gumps.get(); }
    Party_roster *get_party_man() const { return party.get(); }
    Npc_proximity_handler *get_proximity() const { return proximity.get(); }
    Game_palette *get_pal() const { return palette.get(); }
    Shape_manager *get_shape_man() const { return shapes; }
    Usecode_machine *get_usecode() const { return usecode.get(); }
    Background_noise *get_background_noise() const { return background_noise.get(); }
    Image_window8 *get_win() const { return window.get(); }
    // The 8-bit buffer the world is painted into.
    Image_buffer8 *get_win_ib8() const;
    int get_width() const;
    int get_height() const;

    // --- View and geometry. ---
    int get_scrolltx() const { return scroll_tx; }
    int get_scrollty() const { return scroll_ty; }
    const Rectangle &get_scroll_bounds() const { return scroll_bounds; }
    // Sets the view's top-left tile and its centre box, without touching the
    // map; set_scrolls does that and more.
    void set_scroll_corner(int tx, int ty);
    // Moves the view's corner, reads the superchunks it shows and takes the
    // camera actor's roof and dungeon state. No repaint.
    void set_scrolls(int newscrolltx, int newscrollty);
    // The view centred on a packed tile (x low, y high 16 bits).
    void set_scrolls_centred(unsigned packed);
    void center_view(unsigned packed);
    // Scroll one tile, keeping the pixels already painted.
    void shift_view_up() { shift_view(0, -1); }
    void shift_view_down() { shift_view(0, 1); }
    void shift_view_left() { shift_view(-1, 0); }
    void shift_view_right() { shift_view(1, 0); }
    // At most one shift on each axis when the tile, moved up-left by half
    // its lift, leaves the centre box; true when the view moved.
    bool scroll_if_needed(unsigned packed, int lift);
    bool scroll_if_needed(const Tile_position &t) { return scroll_if_needed(t.get_packed(), t.tz); }
    // Whether the tile lies in the superchunks kept around the camera.
    bool is_in_cached_area(int tx, int ty) const;
    void set_camera_actor(Actor *a);
    // Runs when the camera enters another chunk: ends far weather and far
    // scripts, resets the eggs and drops the temporary objects of chunks it
    // left behind, and releases far superchunks.
    void emulate_cache(int oldcx, int oldcy, int newcx, int newcy);
    // Weather started this many tiles from the avatar or more ends when the
    // camera changes chunks.
    static constexpr int far_weather = 120;
    // A new window size, scale or scaler; the new size is shown at the
    // centre.
    void resized(int neww, int newh, int newsc, int newscaler);
    // The moving barge travels, or else the avatar walks.
    bool is_moving() const;
    void show_game_location(int x, int y) const;
    // Screen position of a tile's anchor pixel (its bottom-right pixel) at a
    // lift.
    void get_tile_location(const Tile_position &t, int &x, int &y) const {
        get_tile_location(t.tx, t.ty, t.tz, x, y);
    }
    void get_tile_location(unsigned packed, int lift, int &x, int &y) const {
        get_tile_location(static_cast<short>(packed & 0xffff), static_cast<short>(packed >> 16),
                          lift, x, y);
    }
    void get_shape_location(Game_object *obj, int &x, int &y) const;
    // Screen rectangle of the object's current frame; all zero without one.
    Rectangle get_shape_rect(Game_object *obj) const;
    // The same from the frame's area seen from the world's corner (as the
    // paint-order record keeps it) and the object's tile.
    Rectangle get_shape_rect(const Rectangle &world_area, int tx, int ty) const {
        // The correction of get_tile_location, on the same side.
        int wx = tx - scroll_tx + 1 < -c_num_tiles / 2 ? c_num_tiles : 0;
        int wy = ty - scroll_ty + 1 < -c_num_tiles / 2 ? c_num_tiles : 0;
        return Rectangle(world_area.x + (wx - scroll_tx) * c_tilesize,
                         world_area.y + (wy - scroll_ty) * c_tilesize, world_area.w, world_area.h);
    }
    Rectangle get_win_rect() const;

    // --- Clicks, object lookup, drag and drop (screen pixels). ---
    // The topmost object painted at the point: unflagged shapes before
    // those that lookups rank last; null when none.
    Game_object *find_object(int x, int y);
    // The terrain flat at the point; shape -1, frame 255 without terrain.
    ShapeID get_flat(int x, int y);
    // A single click: the object's name over it (and the editor's
    // selection).
    void identify_at(int x, int y, bool add_to_selection);
    // A double click: uses what lies at the point, or targets it in combat.
    void double_clicked_at(int x, int y);
    // A right click while combat is paused: a party member's next target.
    void select_combat_target_at(int x, int y);
    bool begin_drag(int x, int y);
    bool track_drag(int x, int y);
    bool end_drag(int x, int y, bool moved);
    Drag_state *get_dragging() const { return dragging.get(); }
    Gump *get_dragging_gump() const;
    // Puts the object into the world at a screen point, resting at or up to
    // the allowed fall below the lift; false when there is no room.
    bool drop_at_lift(Game_object *obj, int x, int y, int lift);
    // Whether the receiver's party member can carry the object as well.
    bool check_weight(Game_object *obj, Game_object *receiver);

    // --- Painting. ---
    // Paints ground, flats and objects of every chunk touching the pixel
    // rectangle; answers the light sources seen (10 when only the ground
    // is painted).
    int paint_map_area(Render_state &rs, int x, int y, int w, int h);
    // The world and what lies over it, clipped to the rectangle.
    void paint(int x, int y, int w, int h);
    void paint(const Rectangle &r) { paint(r.x, r.y, r.w, r.h); }
    // Repaints the dirty area within the window and empties it.
    void paint_dirty();
    // Reads the superchunks in view and repaints the whole window.
    void paint();
    // The world seen from another tile into part of the window; the view
    // and skip lift are put back afterwards.
    void paint_map_at_tile(int x, int y, int w, int h, int toptx, int topty, int skip_above);
    Render_state &get_render_state() { return *render_state; }
    // Screen x (or y) of a chunk column (or row).
    static int chunk_screen_pos(int chunk, int scroll);

    // --- Dirty area. ---
    void add_dirty(const Rectangle &r) {
        Rectangle c = r.intersect(get_win_rect());
        if (c.is_empty())
            return;
        add_clipped_dirty(c);
    }
    // The object's area widened by 5 pixels; false when none of it shows.
    bool add_dirty(Game_object *obj) {
        Rectangle r = get_shape_rect(obj);
        r.enlarge(5);
        Rectangle c = r.intersect(get_win_rect());
        if (c.is_empty())
            return false;
        add_clipped_dirty(c);
        return true;
    }
    // An area clipped to the window already.
    void add_clipped_dirty(const Rectangle &c) {
        dirty = dirty.w > 0 ? dirty.add(c) : c;
        add_part(dirty_parts, c, dirty);
    }
    void set_all_dirty() {
        dirty = get_win_rect();
        dirty_parts.assign(1, dirty);
    }
    void clear_dirty() {
        dirty.w = 0;
        dirty_parts.clear();
    }
    const Rectangle &get_dirty() const { return dirty; }
    bool is_dirty() const { return dirty.w > 0; }
    // Something must be shown: the painted area, or all of the window after
    // set_painted (a change that the painted area does not hold).
    bool get_painted() const { return painted; }
    void set_painted() {
        painted = true;
        painted_all = true;
    }
    void clear_painted() {
        painted = false;
        painted_all = false;
        painted_area = Rectangle();
        painted_parts.clear();
    }
    bool get_painted_all() const { return painted_all; }
    // The union of the world areas painted since the window was last shown,
    // and the parts of it that changed (they cover every changed pixel).
    const Rectangle &get_painted_area() const { return painted_area; }
    const std::vector<Rectangle> &get_painted_parts() const { return painted_parts; }
    void add_painted_area(const Rectangle &r) {
        painted = true;
        painted_area = painted_area.is_empty() ? r : painted_area.add(r);
        add_part(painted_parts, r, painted_area);
    }

    // --- Characters. ---
    Actor *get_main_actor() const { return main_actor; }
    Actor *get_camera_actor() const { return camera_actor; }
    void set_main_actor(Actor *a) { main_actor = a; }
    int get_num_npcs() const { return static_cast<int>(npcs.size()); }
    Actor *get_npc(int n) const {
        return n >= 0 && n < static_cast<int>(npcs.size()) ? npcs[n] : nullptr;
    }
    std::vector<Actor *> &get_npcs() { return npcs; }
    // Dead bodies by character number.
    Dead_body *get_body(int n) const {
        return n >= 0 && n < static_cast<int>(bodies.size()) ? bodies[n] : nullptr;
    }
    // Enters a body at index n, first extending the list with nulls.
    void set_body(int n, Dead_body *body);
    int get_num_bodies() const { return static_cast<int>(bodies.size()); }

    // Enters the actor at its number: appended at the end, else replacing a
    // free entry.
    void add_npc(Actor *npc, int num);
    // Index of the first free (null or unused) entry of the list.
    int count_leading_npcs() const;
    // The avatar (when asked) and the party members; answers the count.
    int get_party(Actor **list, bool avatar_too) const;
    // --- Walking the avatar and moving the party. ---
    // While the button is held: toward a screen point, ms per step.
    void start_actor(int x, int y, int speed);
    void walk_toward_point(int x, int y, int speed);
    void stop_avatar();
    // A searched path to the tile under a screen point.
    void path_avatar_to(int x, int y, int speed);
    void teleport_party(const Tile_position &t, bool skip_eggs = false);
    void toggle_combat();
    // Guards come from far away for the avatar.
    void attack_avatar(int guards);
    void call_guards(Actor *witness = nullptr);
    // The party members take up following the avatar.
    void make_party_follow();

    // The proximity checks: an NPC painted in view is queued at once (when
    // not already), one taken off the map leaves them.
    void add_nearby_npc(Npc_actor *npc);
    void remove_nearby_npc(Npc_actor *npc);
    void get_nearby_npcs(std::vector<Actor *> &list) const;
    // Every NPC but the avatar not on the Wait schedule takes up the
    // schedule of the period.
    void update_npc_schedules(int period, int backwards, bool repaint);
    void regenerate_npcs();
    // Whether the avatar's input is frozen.
    bool main_actor_frozen() const;

    // --- Time stop, special light, pause. ---
    // ms: -1 endless, 0 ends the stop; a stop never gets shorter.
    void set_time_stopped(int ms);
    // Milliseconds left (3000 while endless); ends a stop that is over.
    int time_stop_remaining();
    void add_special_light(int units);
    void pause();
    void resume();
    // The infravision cheat: daylight whatever the hour.
    bool get_infravision() const;
    // The guards' shape at a tile.
    int guard_shape(int tx, int ty) const;
    // Uses the first object of the shape, frame and quality (c_any for any)
    // that the party carries, the avatar's first; false when none does.
    bool activate_item(int shnum, int frnum = c_any, int qual = c_any);
    // The nearest character in view who sees the avatar, or null; the
    // nearest one facing away comes back in `away`.
    Actor *find_witness(Actor *&away);
    // The avatar took what was not its own: a witness warns, then calls the
    // guards.
    void theft();
    // The cheat search: the next object of the shape after the first one
    // selected (before it when backwards) is selected, with its outermost
    // owner, and the view centred there; false when there is none.
    bool locate_shape(int shnum, bool backwards);
    // A fatal error: prints the message and throws quit_exception. The
    // window is torn down by whoever owns it, once the stack unwinds.
    [[noreturn]] static void abort(const std::string &msg);

    // --- Game files and the state file. ---
    // Writes the state file through a temporary file.
    void write();
    // Decodes a state file's bytes; exposed for tests of its forms.
    void read_state(const unsigned char *data, size_t len, const std::string &name);
    void show_loading_screen();
    void animate_loading_screen();
    void fill_noise(int w, int h, int x, int y, int low, int high);
    void clear_screen(bool show);
    // The save thumbnail: the world alone, shrunk to 96 x 60 by the video
    // window; null without a display.
    std::unique_ptr<Shape_file> create_mini_screenshot();
    // One run-length frame of 96 x 60 pixels with its origin at the corner.
    static std::unique_ptr<Shape_file> thumbnail_shape(const unsigned char *pixels);
    void set_frame_delay_from_fps(int fps) { frame_delay = 1000 / (fps <= 0 ? 5 : fps); }
    int get_load_screen_tick() const { return load_screen_tick; }
    // The music as the state file found it: track (-1 none), repeat; and
    // whether it asked to stop the music instead.
    int get_saved_music_track() const { return saved_music_track; }
    bool get_saved_music_repeat() const { return saved_music_repeat; }
    bool get_saved_music_stop() const { return saved_music_stop; }

    // --- Deferred deletion. ---
    // Takes the object off the map and files it for deletion; monsters
    // belong to their list and are not filed.
    void file_for_deletion(Game_object *obj);
    void delete_object(Game_object *obj) { file_for_deletion(obj); }
    void flush_removed_objects();
    Removed_objects &get_removed() { return *removed; }

    // --- Flags and settings read across the world. ---
    Barge_object *get_moving_barge() const { return moving_barge; }
    void set_moving_barge(Barge_object *b);
    bool get_paint_eggs() const { return paint_eggs; }
    void set_paint_eggs(bool tf) { paint_eggs = tf; }
    bool get_armageddon() const { return armageddon; }
    void set_armageddon(bool tf) { armageddon = tf; }
    int get_frame_delay() const { return frame_delay; }
    void set_frame_delay(int d) { frame_delay = d; }
    int get_skip_lift() const { return skip_lift; }
    void set_skip_lift(int l) { skip_lift = l; }
    bool is_in_dungeon() const { return in_dungeon != 0; }
    int get_in_dungeon() const { return in_dungeon; }
    bool get_ice_dungeon() const { return ice_dungeon; }
    int get_skip_above_actor() const { return skip_above_actor; }
    // The roof and dungeon state under the avatar, kept by its steps.
    void set_ice_dungeon(bool tf) { ice_dungeon = tf; }
    void set_skip_above_actor(int lift) { skip_above_actor = lift; }
    void set_in_dungeon(int level) { in_dungeon = level; }
    bool in_combat_mode() const { return in_combat; }
    void set_in_combat(bool tf) { in_combat = tf; }
    bool is_running() const { return running; }
    int get_render_pass() const { return render_state->paint_pass; }
    int get_num_story_npcs() const { return num_story_npcs; }
    void set_num_story_npcs(int n) { num_story_npcs = n; }
    int get_time_stop_end() const { return time_stop_end; }
    void set_time_stop_end(int t) { time_stop_end = t; }
    int get_special_light_end() const { return special_light_end; }
    void set_special_light_end(int m) { special_light_end = m; }
    int get_theft_warnings() const { return theft_warnings; }
    int get_theft_cx() const { return theft_cx; }
    int get_theft_cy() const { return theft_cy; }
    // The names of the ten save slots; empty for a slot without one (or
    // outside 0..9).
    const std::string &get_save_name(int slot) const;
    void set_save_name(int slot, const std::string &name);

    // --- Saved games. ---
    // Packs <GAMEDAT> into the slot's file; slots 0 to 9 also take the
    // name into the save-name table.
    void save_gamedat(int slot, const char *savename);
    // Packs <GAMEDAT> into the file, written beside it and renamed over it
    // only when complete; throws file_write_exception on any failure.
    void save_gamedat(const char *fname, const char *savename);
    // The zip forms (levels 1 and 2); false at level 0.
    bool save_gamedat_zip(const char *fname, const char *savename);
    // Unpacks an archive into <GAMEDAT> after the identity check. A damaged
    // archive throws and leaves <GAMEDAT> as it was.
    void restore_gamedat(int slot);
    void restore_gamedat(const char *fname);
    // The zip form; false when the file is a Flex, no zip or missing.
    bool restore_gamedat_zip(const char *fname);
    // Fills the save-name table from the ten slot files.
    void read_save_names();

    // --- Save information. ---
    // Writes saveinfo.dat, scrnshot.shp, quarn.ver and, when missing,
    // newgame.ver into <GAMEDAT>.
    void write_saveinfo();
    // The information of the game in <GAMEDAT>; null where a file is
    // missing.
    void read_gamedat_saveinfo(std::unique_ptr<Shape_file> &map,
                               std::unique_ptr<Savegame_details> &details,
                               std::unique_ptr<Savegame_party[]> &party);
    // The information of a saved game; true when it was read as a zip or a
    // Flex. Outputs whose entries are missing stay unchanged.
    bool read_saveinfo(int slot, std::unique_ptr<char[]> &name, std::unique_ptr<Shape_file> &map,
                       std::unique_ptr<Savegame_details> &details,
                       std::unique_ptr<Savegame_party[]> &party);

    // --- Gameplay settings, read once by the constructor. ---
    bool get_mouse3rd() const { return mouse3rd; }
    void set_mouse3rd(bool tf) { mouse3rd = tf; }
    bool get_fastmouse() const { return fastmouse; }
    void set_fastmouse(bool tf) { fastmouse = tf; }
    bool get_double_click_closes_gumps() const { return double_click_closes_gumps; }
    void set_double_click_closes_gumps(bool tf) { double_click_closes_gumps = tf; }
    int get_text_bg() const { return text_background; }
    void set_text_bg(int c) { text_background = c; }
    int get_step_tile_delta() const { return step_tile_delta; }
    bool get_allow_double_right_move() const { return allow_double_right_move; }
    void set_allow_double_right_move(bool tf) { allow_double_right_move = tf; }
    bool get_walk_in_formation() const { return walk_in_formation; }

private:
    void get_tile_location(int tx, int ty, int lift, int &x, int &y) const;
    void paint_with_dependencies(Render_state &rs, Game_object *obj);
    void read_gameplay_settings();
    void shift_view(int dx, int dy);
    // Paints the world into a screen area at once.
    void paint_area(const Rectangle &r) { paint(r); }
    bool showing_gumps() const;
    // A guard made far from the avatar and counted as near.
    Monster_actor *spawn_guard();

    static Game_window *game_window;

    // Fields in the order of the design; pointers to subsystems not built
    // here stay null in a window without a display.
    std::unique_ptr<Drag_state> dragging;
    std::unique_ptr<Effects_manager> effects;
    std::unique_ptr<Game_clock> clock;
    std::unique_ptr<Game_map> map;
    std::unique_ptr<Render_state> render_state;
    std::unique_ptr<Gump_manager> gumps;
    std::unique_ptr<Keybinder> keys; // remade with each game's files
    std::unique_ptr<Party_roster> party;
    // The video window, closed through the video layer.
    struct Video_closer {
        void operator()(Image_window8 *win) const;
    };
    std::unique_ptr<Image_window8, Video_closer> window;
    std::unique_ptr<Npc_proximity_handler> proximity;
    std::unique_ptr<Game_palette> palette;
    // The shape manager in use: the window's own with a display, else
    // borrowed.
    Shape_manager *shapes = nullptr;
    std::unique_ptr<Shape_manager> own_shapes;
    // The item texts are engine-wide: the window that read them frees them.
    bool read_item_text = false;
    std::unique_ptr<Time_sensitive_queue> time_queue;
    std::unique_ptr<Background_noise> background_noise;
    // The script machine, made when the game's files are read.
    std::unique_ptr<Usecode_machine> usecode;
    bool in_combat = false;
    bool running = true;
    bool ice_dungeon = false;
    bool painted = false;
    bool painted_all = false;
    Rectangle painted_area;
    // The rectangles whose union is the dirty or the painted area; past a
    // few of them, the union alone.
    std::vector<Rectangle> dirty_parts, painted_parts;
    static void add_part(std::vector<Rectangle> &parts, const Rectangle &r, const Rectangle &all) {
        if (parts.size() < 8)
            parts.push_back(r);
        else
            parts.assign(1, all);
    }
    int32_t skip_above_actor = 31;
    int32_t in_dungeon = 0;
    int32_t num_story_npcs = 0;
    int32_t frame_delay = 200;
    int32_t time_stop_end = 0;
    int32_t special_light_end = 0;
    int32_t theft_warnings = 0;
    int16_t theft_cx = 255, theft_cy = 255;
    Barge_object *moving_barge = nullptr;
    Actor *main_actor = nullptr;
    Actor *camera_actor = nullptr;
    std::vector<Actor *> npcs;
    // The characters that load_npcs made; they go with the world.
    std::vector<std::unique_ptr<Actor>> npc_owners;
    std::vector<Dead_body *> bodies;
    std::unique_ptr<Removed_objects> removed;
    int32_t scroll_tx = 0, scroll_ty = 0;
    Rectangle scroll_bounds;
    Rectangle dirty;
    std::array<std::string, 10> save_names;
    bool mouse3rd = false;
    bool fastmouse = false;
    bool double_click_closes_gumps = false;
    int32_t text_background = -1;
    int32_t step_tile_delta = 8;
    bool allow_double_right_move = true;
    int32_t load_screen_tick = 0;
    int32_t load_screen_first = 0;
    int32_t load_screen_count = 0;
    // Fills the window with the loading picture's noise.
    void draw_loading_noise();
    // The loading picture's noise as first drawn, for its later showings.
    std::vector<unsigned char> loading_picture;
    int loading_picture_w = 0, loading_picture_h = 0, loading_picture_low = -1;
    int32_t skip_lift = 16;
    bool paint_eggs = false;
    bool armageddon = false;
    bool walk_in_formation = true;

    // Stands in for the video window's buffer without a display.
    std::unique_ptr<Image_buffer8> headless_buffer;

    // The music request of the last state file read, for the audio.
    int saved_music_track = -1;
    bool saved_music_repeat = false;
    bool saved_music_stop = false;
};
