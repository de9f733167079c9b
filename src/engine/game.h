// The game-type object: one exists while a game is played. Through its two
// name tables the rest of the engine finds a game part's shape numbers and
// data entries by a fixed name ("gumps/check", "config/defaultkeys"); it
// holds the menu area, the chosen game's class-wide state and the main game
// menu. The game parts' subclasses register their names and implement the
// sequences.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "engine/singles.h"

enum Game_type {
    FIRST_GAME_PART = 1,
    SECOND_GAME_PART = 2,
    NAMED_GAME = 3
};

// The game type: set when a game is chosen; FIRST_GAME_PART at program start.
extern int Quarn_Game;
// True when the chosen game is one of the two add-ons.
extern bool addon_present;

class Image_buffer8;
class Image_window8;
class Mouse_pointer;
class Vga_file;

// A data resource by name: an archive (null for a pure number) and an
// entry number, or a count.
struct Game_resource {
    const char *str = nullptr;
    int num = 0;
};

class Game : public Game_singletons {
public:
    virtual ~Game();
    Game(const Game &) = delete;
    Game &operator=(const Game &) = delete;

    // --- The game part's sequences. ---
    virtual void play_intro() = 0;
    virtual void play_endgame(bool success) = 0;
    virtual void draw_menu_backdrop() = 0;
    virtual void show_credits() = 0;
    virtual void show_quotes() = 0;
    // True only when a new game was created in the work directory.
    virtual bool create_character(Vga_file *menu_shapes) = 0;
    // The view's top-left tile for a new game.
    virtual int start_view_tile_x() = 0;
    virtual int start_view_tile_y() = 0;
    virtual void show_no_saved_game() = 0;

    // Points the path keys at the game of that type (the title names a game
    // of type NAMED_GAME and is ignored otherwise), reads its identity,
    // builds its game-type object and reports its paths. Null for a type
    // outside 1 to 3 (the report is still printed). The object is owned by
    // the caller; current_game points at it until the next call.
    static std::unique_ptr<Game> create_game(int type, const char *title = nullptr);
    // The game type and add-on flag an initial-game identity stands for;
    // false, leaving both, for an identity that is none of the four.
    static bool type_for_identity(const char *identity, int &type, bool &addon);

    // Runs the main game menu; true when play is to start, false to choose
    // another game.
    bool show_menu(bool skip);

    // --- Name tables. ---
    void add_shape(const char *name, int shapenum);
    // 0 for a name never registered.
    int get_shape_by_name(const char *name) const;
    void add_resource(const char *name, const char *file, int num);
    // {null, 0} for a name never registered.
    Game_resource get_resource(const char *name) const;
    // Containers a named game's data gives a gump: "containers.txt" in the
    // patch or static directory, a line "SHAPE GUMP-NAME" each ('#' starts
    // a comment). Nothing when the file is missing; a line that names no
    // shape or an unregistered gump throws.
    void read_container_gumps();
    void add_container_gump(int shapenum, int gumpshape) { container_gumps[shapenum] = gumpshape; }
    // The gump shape of a listed container shape, -1 for any other.
    int get_container_gump(int shapenum) const {
        auto it = container_gumps.find(shapenum);
        return it == container_gumps.end() ? -1 : it->second;
    }

    // Starts a music track of the game parts (nothing for a named game).
    static void play_music(int track, bool repeat);

    // --- A new game's avatar, chosen on the new-game screen. ---
    static void set_avatar_name(const char *name);
    // Null when none is set.
    static const char *get_avatar_name();
    static void clear_avatar_name();
    static void set_avatar_sex(int sex) { avatar_sex = sex; }
    static int get_avatar_sex() { return avatar_sex; }
    static void clear_avatar_sex() { avatar_sex = -1; }
    static void set_avatar_skin(int skin) { avatar_skin = skin; }
    static int get_avatar_skin() { return avatar_skin; }
    static void clear_avatar_skin() { avatar_skin = -1; }
    static bool get_new_game_from_static() { return new_game_from_static; }
    static void set_new_game_from_static(bool tf) { new_game_from_static = tf; }

    // Waits ms milliseconds in slices (rotating the colour range when one is
    // given): 0 when the time passed, 1 when the player broke the wait, 2
    // when the player skipped.
    static int wait_delay(int ms, int first_colour = 0, int colour_count = 0);
    // The slices wait_delay cuts a wait into.
    static void wait_delay_slices(int ms, int colour_count, int &slices, int &slice_ms);
    // What a wait asks of the input each slice: 0 nothing, 1 break, 2 skip.
    // Without one installed the main loop's event reading answers.
    using Wait_input = int (*)();
    static void set_wait_input(Wait_input f) { wait_input = f; }
    // "You must start a new game first." until a key or click.
    void show_no_saved_game_message();

    // --- The chosen game. ---
    static int get_game_type() { return Quarn_Game; }
    static bool has_addon() { return addon_present; }
    static const std::string &get_game_title() { return game_title; }
    // Map-editing mode: missing static map, terrain and fixed-object files
    // do not stop the game, and a missing menu-shapes file skips the menu.
    static bool is_editing() { return editing_flag; }
    static void set_editing(bool tf) { editing_flag = tf; }
    static Game *get_current() { return current_game; }
    // Makes a game made by hand the running one (tests and tools); the
    // game's destructor clears it again.
    static void set_current(Game *g) { current_game = g; }

    bool get_alternate_intro() const { return alternate_intro; }
    void set_alternate_intro(bool tf) { alternate_intro = tf; }
    Vga_file *get_menu_shapes() const { return menu_shapes.get(); }
    int get_topx() const { return topx; }
    int get_topy() const { return topy; }
    int get_centerx() const { return centerx; }
    int get_centery() const { return centery; }

protected:
    // Loads the menu shapes (a missing file throws unless editing) and
    // takes the menu area from the game window's buffer.
    Game();

    // Prints "<label>: found", or "not found" with the resolved path, on the
    // standard output; true when the game file is there.
    static bool report_found(const char *label, const std::string &path);
    // A sequence that is only shown and not built yet: play goes on.
    static void skip_sequence(const char *what);
    // A screen the game part cannot go without and that is not built yet.
    [[noreturn]] static void not_built(const char *what, const char *part);

    Mouse_pointer *menu_pointer = nullptr;
    int topx = 0, topy = 0;
    int centerx = 0, centery = 0;
    std::unique_ptr<Vga_file> menu_shapes;
    bool alternate_intro = false;
    Image_window8 *win = nullptr;
    Image_buffer8 *ibuf = nullptr;

private:
    struct Resource_entry {
        bool has_file = false;
        std::string file; // a copy, so a name formatted at run time serves too
        int num = 0;
    };
    std::unordered_map<std::string, int> shape_names;
    std::unordered_map<int, int> container_gumps;
    std::unordered_map<std::string, Resource_entry> resources;

    static inline std::string game_title;
    static inline bool editing_flag = false;
    static inline Game *current_game = nullptr;
    static inline std::string avatar_name;
    static inline int avatar_sex = -1;
    static inline int avatar_skin = -1;
    static inline bool new_game_from_static = false;
    static inline Wait_input wait_input = nullptr;
};
