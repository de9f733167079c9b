// The cheat and editing modes and the cheat actions. While cheats are not
// enabled every action does nothing; the modes are read across the engine.
#pragma once

#include <memory>
#include <vector>

#include "base/tiles.h"

class Actor;
class Game_object;
class Game_window;

class Cheat_tools {
public:
    Cheat_tools();
    ~Cheat_tools();
    Cheat_tools(const Cheat_tools &) = delete;
    Cheat_tools &operator=(const Cheat_tools &) = delete;

    // "config/gameplay/cheat" (default "no"): "yes" switches cheats on.
    void load_setting();
    // Reports when cheats are on; the actions work on the running game's
    // window.
    void bind(Game_window *g);
    bool enabled() const { return cheats_enabled; }
    void set_enabled(bool tf) { cheats_enabled = tf; }

    // --- Modes. The set_ forms change the flag alone, silently. ---
    bool in_god_mode() const { return god_mode; }
    void set_god_mode(bool tf) { god_mode = tf; }
    bool in_wizard_mode() const { return wizard_mode; }
    void set_wizard_mode(bool tf) { wizard_mode = tf; }
    bool in_infravision() const { return infravision; }
    void set_infravision(bool tf) { infravision = tf; }
    bool in_pickpocket() const { return pickpocket; }
    void set_pickpocket(bool tf) { pickpocket = tf; }
    bool in_hack_mover() const { return hack_mover; }
    void set_hack_mover(bool tf) { hack_mover = tf; }
    // The map editor: no egg is active while it is on.
    bool in_map_editor() const { return map_editor; }
    void set_map_editor(bool tf) { map_editor = tf; }
    bool shows_npc_numbers() const { return npc_numbers; }
    void set_npc_numbers(bool tf) { npc_numbers = tf; }
    bool grabs_actor() const { return grab_actor; }
    void set_grab_actor(bool tf) { grab_actor = tf; }
    // The lowest lift that editor drops may fall to, the edit mode (0-3)
    // and the editor's tile grid: nothing in the game changes them, tests
    // set them.
    int get_edit_lift() const { return edit_lift; }
    void set_edit_lift(int lift) { edit_lift = lift; }
    int get_edit_mode() const { return edit_mode; }
    void set_edit_mode(int mode) { edit_mode = mode; }
    bool shows_tile_grid() const { return tile_grid; }
    void set_tile_grid(bool tf) { tile_grid = tf; }

    // --- The toggles, each with its message. ---
    void flip_god_mode();
    void flip_archwizard_mode();
    void flip_infravision();
    void flip_pickpocket();
    void flip_hack_mover();
    void flip_map_editor();
    void flip_npc_numbers();
    void flip_grab_actor();
    void flip_avatar_gender();
    void flip_eggs_display();
    void flip_tovrin_mode();
    void flip_naked();
    void cycle_skin();

    // --- Party, time and the view. ---
    void level_up_party();
    void restore_party();
    void advance_time_period();
    void lower_skip_lift();
    void set_skip_lift(int lift);
    // The party to the tile under the pointer, eggs tried as usual.
    void teleport_to_pointer();

    // --- Objects. ---
    // Gives the avatar the shape last chosen in the shape browser.
    void spawn_browsed_shape();
    void delete_object_at_pointer();

    // --- The editor's selection and clipboard. ---
    const std::vector<Game_object *> &get_selected() const { return selected; }
    bool is_selected(Game_object *obj) const;
    void clear_selection();
    void add_to_selection(Game_object *obj);
    void flip_selected(Game_object *obj);
    void delete_selection();
    void move_selection(int dx, int dy, int dlift);
    // Copy makes new objects; a cut takes the selection out of the world.
    void clip_selection(bool copy);
    // Waits for a click and drops a new copy of the clipboard there.
    void paste_clipboard();
    // Pastes at a screen point without waiting (the click's work).
    void paste_clipboard_at(int cx, int cy);
    size_t clipboard_size() const { return clipboard.size(); }
    // Deletes what the clipboard holds.
    void clear_clipboard();
    // An object leaves the world: it is no longer selected.
    void on_object_removed(Game_object *obj);

    // The cheat console's actor. TODO(cheats): the console that shows it.
    void set_console_actor(Actor *a) { console_actor = a; }
    Actor *get_console_actor() const { return console_actor; }

private:
    void center(const char *msg);
    // Flips a plain flag and says which way it went.
    void flip_and_tell(bool &flag, const char *on, const char *off);
    // The avatar, when cheats are on and the second part is played.
    Actor *second_part_avatar() const;
    void mark_dirty(Game_object *obj);

    // The window of the running game (tests make windows of their own).
    Game_window *gw() const;
    bool god_mode = false;
    bool wizard_mode = false;
    bool map_editor = false;
    int edit_mode = 0;
    int edit_lift = 0;
    bool tile_grid = false;
    std::vector<Game_object *> selected;                 // not owned
    std::vector<std::unique_ptr<Game_object>> clipboard; // off the map
    std::vector<Tile_position> clip_tiles;               // where each came from
    bool infravision = false;
    bool pickpocket = false;
    bool grab_actor = true;
    bool npc_numbers = false;
    bool hack_mover = false;
    bool cheats_enabled = false;
    Actor *console_actor = nullptr;
};

extern Cheat_tools cheat;
