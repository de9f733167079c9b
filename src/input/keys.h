// The key binder turns key presses and releases into key actions, read
// from a binding file or the game part's default bindings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct Input_event;

// One row of the action table.
struct Key_action {
    const char *name;
    void (*handler)(const int *params, const Key_action &row);
    void (*release_handler)(const int *params, const Key_action &row);
    const char *description;
    bool show_in_help;
    bool cheat;
    int game; // 0 any game type, else the only one it runs in
    bool allowed_while_frozen;
};

// The action table, ended by a row with an empty name.
extern const Key_action key_actions[];

struct Key_binding {
    uint32_t key;
    uint32_t mod;
    bool operator<(const Key_binding &o) const { return key != o.key ? key < o.key : mod < o.mod; }
};

struct Bound_action {
    const Key_action *action = nullptr;
    int params[4] = {-1, -1, -1, -1};
};

class Keybinder {
public:
    Keybinder();
    virtual ~Keybinder() = default;

    void add_binding(uint32_t key, uint32_t mod, const Key_action *action, int n,
                     const int *params);
    // Runs the action bound to the key event; false when none is bound.
    virtual bool handle_event(const Input_event &ev);
    bool run_action(const Bound_action &b, bool pressed);
    void parse_line(const std::string &line);
    void parse_buffer(const char *text, std::size_t len);
    // Throws file_open_exception when the file cannot be opened.
    void load_from_file(const std::string &name);
    void load_defaults();
    void show_help() const;
    void show_cheat_help() const;

    const Bound_action *find(uint32_t key, uint32_t mod) const;
    const std::map<Key_binding, Bound_action> &get_bindings() const { return bindings; }
    const std::vector<std::string> &get_key_help() const { return key_help; }
    const std::vector<std::string> &get_cheat_help() const { return cheat_help; }

private:
    void clear();

    std::map<Key_binding, Bound_action> bindings;
    std::vector<std::string> key_help;
    std::vector<std::string> cheat_help;
};

// The binder of the game loaded last, or null before a game's files.
extern Keybinder *keybinder;
