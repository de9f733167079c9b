// The cheat switches; start-up loads whether cheats are on at all.
#pragma once

class Game_window;

class Cheat_tools {
public:
    // "config/gameplay/cheat" (default "no"): "yes" switches cheats on.
    void load_setting();
    void bind(Game_window *g) { gwin = g; }
    bool enabled() const { return cheats_enabled; }
    void set_enabled(bool tf) { cheats_enabled = tf; }
    // God mode: the party's health cannot fall.
    bool in_god_mode() const { return god_mode; }
    void set_god_mode(bool tf) { god_mode = tf; }
    // The map editor: no egg is active while it is on.
    bool in_map_editor() const { return map_editor; }
    void flip_map_editor() { map_editor = !map_editor; }
    // Archwizard mode: every spell can be cast, for nothing.
    bool in_wizard_mode() const { return wizard_mode; }
    void set_wizard_mode(bool tf) { wizard_mode = tf; }

private:
    Game_window *gwin = nullptr;
    bool cheats_enabled = false;
    bool god_mode = false;
    bool map_editor = false;
    bool wizard_mode = false;
};

extern Cheat_tools cheat;
