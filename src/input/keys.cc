/*
 * Binds key combinations to rows of the action table and runs the bound row when a key goes down
 * or up. The constructor fills two file-wide name maps, which parse_line uses to turn a text line
 * into a key code, a modifier mask, an action and up to four numbers. Both loaders clear the old
 * state and then feed lines to parse_line, which records the binding and its help text. At run
 * time handle_event looks up the key and passes the result to run_action, which decides whether
 * the handler may run.
 */
#include "input/keys.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>

#include "cheats/cheat.h"
#include "engine/game.h"
#include "engine/gamewin.h"
#include "files/exceptions.h"
#include "files/j4file.h"
#include "files/utils.h"
#include "gumps/text_gump.h"
#include "video/input.h"

namespace {

// Names are in upper case because parse_line looks up the upper-cased token. The codes must equal
// the key values that events carry, since handle_event looks those up directly. One-character keys
// have no row here: parse_line works out their code from the character.
const struct {
    const char *name;
    uint32_t code;
} key_name_table[] = {{"BACKSPACE", 8}, {"TAB", 9},     {"ENTER", 13},     {"PAUSE", 19},
                      {"ESC", 27},      {"SPACE", 32},  {"DEL", 127},      {"KP0", 256},
                      {"KP1", 257},     {"KP2", 258},   {"KP3", 259},      {"KP4", 260},
                      {"KP5", 261},     {"KP6", 262},   {"KP7", 263},      {"KP8", 264},
                      {"KP9", 265},     {"KP.", 266},   {"KP/", 267},      {"KP*", 268},
                      {"KP-", 269},     {"KP+", 270},   {"KP_ENTER", 271}, {"UP", 273},
                      {"DOWN", 274},    {"RIGHT", 275}, {"LEFT", 276},     {"INSERT", 277},
                      {"HOME", 278},    {"END", 279},   {"PAGEUP", 280},   {"PAGEDOWN", 281},
                      {"F1", 282},      {"F2", 283},    {"F3", 284},       {"F4", 285},
                      {"F5", 286},      {"F6", 287},    {"F7", 288},       {"F8", 289},
                      {"F9", 290},      {"F10", 291},   {"F11", 292},      {"F12", 293},
                      {"F13", 294},     {"F14", 295},   {"F15", 296},      {"", 0}};

std::map<std::string, uint32_t> key_names;
std::map<std::string, const Key_action *> action_names;

// Only the "C" locale's white space counts, whatever the process locale.
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string upper(std::string s) {
    for (char &c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

void skip_space(const std::string &s, std::size_t &p) {
    while (p < s.size() && is_space(s[p]))
        p++;
}

std::string word(const std::string &s, std::size_t &p) {
    std::size_t start = p;
    while (p < s.size() && !is_space(s[p]))
        p++;
    return s.substr(start, p - start);
}

bool starts_with_nocase(const std::string &s, std::size_t p, const char *prefix) {
    for (std::size_t i = 0; prefix[i]; i++, p++)
        if (p >= s.size() || std::toupper(static_cast<unsigned char>(s[p])) != prefix[i])
            return false;
    return true;
}

} // namespace

Keybinder::Keybinder() {
    for (int i = 0; key_name_table[i].name[0]; i++)
        key_names.emplace(key_name_table[i].name, key_name_table[i].code);
    for (int i = 0; key_actions[i].name[0]; i++)
        action_names.emplace(key_actions[i].name, &key_actions[i]);
}

void Keybinder::clear() {
    bindings.clear();
    key_help.clear();
    cheat_help.clear();
}

void Keybinder::add_binding(uint32_t key, uint32_t mod, const Key_action *action, int n,
                            const int *params) {
    Bound_action b;
    b.action = action;
    // Parameters beyond the fourth are dropped, and slots not supplied keep the -1 from
    // Bound_action. Binding the same key and modifiers again replaces the earlier action.
    for (int i = 0; i < 4 && i < n; i++)
        b.params[i] = params[i];
    bindings[{key, mod}] = b;
}

// The modifiers must match exactly: a binding for Ctrl-S is not found when mod holds Shift too.
// The pointer leads into the map and is valid until clear empties it.
const Bound_action *Keybinder::find(uint32_t key, uint32_t mod) const {
    auto it = bindings.find({key, mod});
    return it == bindings.end() ? nullptr : &it->second;
}

bool Keybinder::handle_event(const Input_event &ev) {
    if (ev.type != Input_event::key_down && ev.type != Input_event::key_up)
        return false;
    // Copies just the three modifiers a binding line can name, so that other bits in ev.mod can't
    // make the lookup miss.
    uint32_t mod = 0;
    if (ev.mod & mod_shift)
        mod |= mod_shift;
    if (ev.mod & mod_ctrl)
        mod |= mod_ctrl;
    if (ev.mod & mod_alt)
        mod |= mod_alt;
    const Bound_action *b = find(static_cast<uint32_t>(ev.key), mod);
    if (!b)
        return false;
    return run_action(*b, ev.type == Input_event::key_down);
}

// Returns true even when a check stops the handler, so handle_event reports a bound key as handled
// whether or not it did something. b.action must not be null.
bool Keybinder::run_action(const Bound_action &b, bool pressed) {
    const Key_action &row = *b.action;
    if (row.cheat && !cheat.enabled())
        return true;
    if (row.game != 0 && row.game != Game::get_game_type())
        return true;
    if (!row.allowed_while_frozen) {
        Game_window *gw = Game_window::get_instance();
        if (gw && gw->main_actor_frozen() && !cheat.in_map_editor())
            return true;
    }
    if (pressed) {
        if (row.handler)
            row.handler(b.params, row);
    } else if (row.release_handler) {
        row.release_handler(b.params, row);
    }
    return true;
}

void Keybinder::parse_line(const std::string &text) {
    // A line ends at a NUL byte, as a C string would.
    const std::string line = text.substr(0, text.find('\0'));
    std::size_t p = 0;
    skip_space(line, p);
    if (p >= line.size() || line[p] == '#')
        return;

    uint32_t mod = 0;
    bool have_key = false;
    uint32_t key = 0;
    std::string token;
    // Strips modifier prefixes one at a time, in any order, then takes the rest of the word as the
    // key. For "Ctrl-Alt-s" p goes 0, 5, 9 and the token is "s".
    while (p < line.size() && !is_space(line[p])) {
        if (starts_with_nocase(line, p, "ALT-")) {
            mod |= mod_alt;
            p += 4;
        } else if (starts_with_nocase(line, p, "CTRL-")) {
            mod |= mod_ctrl;
            p += 5;
        } else if (starts_with_nocase(line, p, "SHIFT-")) {
            mod |= mod_shift;
            p += 6;
        } else {
            token = word(line, p);
            std::string up = upper(token);
            if (up.size() == 1) {
                unsigned char c = static_cast<unsigned char>(up[0]);
                if (c >= 33 && c <= 122 && c != '%') {
                    // The token was upper-cased, so letters go back to their lower-case codes: "s"
                    // becomes 'S', 83, and is stored as 115. Shift counts only when written as a
                    // prefix.
                    key = (c >= 'A' && c <= 'Z') ? c + 32 : c;
                    have_key = true;
                } else {
                    std::cerr << "Keybinder: unsupported key: " << token << std::endl;
                }
            } else {
                auto it = key_names.find(up);
                if (it == key_names.end()) {
                    std::cerr << "Keybinder: unsupported key: " << token << std::endl;
                    return;
                }
                key = it->second;
                have_key = true;
            }
            break;
        }
    }
    // There is no key when white space directly follows a prefix, as in "Ctrl- s", or when a
    // single character was refused above.
    if (!have_key) {
        std::cerr << "Keybinder: parse error in line: " << line.substr(p) << std::endl;
        return;
    }

    skip_space(line, p);
    std::string name = upper(word(line, p));
    auto act = action_names.find(name);
    if (act == action_names.end()) {
        std::cerr << "Keybinder: unsupported action: " << name << std::endl;
        return;
    }
    const Key_action *row = act->second;

    int params[4] = {-1, -1, -1, -1};
    int n = 0;
    skip_space(line, p);
    // Stops at a word that starts with '#', or after four numbers. strtol yields 0 for a word that
    // is not a number, and slots not reached stay -1: "3 7 # Open" gives {3, 7, -1, -1} with n =
    // 2.
    while (p < line.size() && line[p] != '#' && n < 4) {
        std::string num = word(line, p);
        params[n++] = static_cast<int>(std::strtol(num.c_str(), nullptr, 10));
        skip_space(line, p);
    }

    std::string help;
    bool show = row->show_in_help;
    if (n == 4 && p < line.size() && line[p] != '#') {
        // A fifth word: it and the rest of the line are ignored.
        help = row->description;
    } else if (p < line.size() && line[p] == '#') {
        // "#-" hides the binding from the help, while other text after '#' replaces the row's
        // description and is shown even if show_in_help is false.
        if (p + 1 < line.size() && line[p + 1] == '-') {
            show = false;
        } else {
            p++;
            skip_space(line, p);
            help = line.substr(p);
            show = true;
        }
    } else {
        help = row->description;
    }
    // Modifiers come out in a fixed order but the key as typed: "shift-ctrl-s" with the help text
    // "Save" reads "Ctrl-Shift-s - Save".
    if (show) {
        std::string h;
        if (mod & mod_ctrl)
            h += "Ctrl-";
        if (mod & mod_alt)
            h += "Alt-";
        if (mod & mod_shift)
            h += "Shift-";
        h += token + " - " + help;
        (row->cheat ? cheat_help : key_help).push_back(h);
    }
    add_binding(key, mod, row, n, params);
}

void Keybinder::parse_buffer(const char *text, std::size_t len) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < len; i++)
        if (text[i] == '\n') {
            parse_line(std::string(text + start, i - start));
            start = i + 1;
        }
}

void Keybinder::load_from_file(const std::string &name) {
    // Clearing comes before the open, so if that throws, the binder is left with no bindings.
    clear();
    std::cout << "Loading keybindings from file " << name << std::endl;
    std::ifstream in;
    open_game_istream(in, name, true);
    std::string line;
    // getline sets eof when the last line has no line feed, so that line may hold 1022 characters
    // and the others 1021. Lines bound before an overlong one stay bound.
    while (std::getline(in, line)) {
        // The line feed counts toward the limit of 1022 characters read.
        if (line.size() + (in.eof() ? 0 : 1) > 1022) {
            std::cerr << "Keybinder: parse error: line too long. Skipping rest of file."
                      << std::endl;
            return;
        }
        parse_line(line);
    }
}

void Keybinder::load_defaults() {
    clear();
    std::cout << "Loading default keybindings" << std::endl;
    Game *game = Game::get_current();
    Game_resource res = game ? game->get_resource("config/defaultkeys") : Game_resource();
    if (!res.str) {
        std::cerr << "Keybinder: the game type names no default key bindings" << std::endl;
        return;
    }
    J4object entry(res.str, res.num);
    std::size_t len = 0;
    // data owns the bytes until parse_buffer is done, which copies each line into a string of its
    // own.
    std::unique_ptr<unsigned char[]> data = entry.retrieve(len);
    if (data)
        parse_buffer(reinterpret_cast<const char *>(data.get()), len);
}

namespace {
// The lines in a scroll, a page turned on every click.
void show_in_scroll(const std::vector<std::string> &lines) {
    Scroll_gump scroll;
    for (const std::string &l : lines)
        scroll.add_text(l.c_str());
    scroll.show_pages();
}
} // namespace

void Keybinder::show_help() const {
    show_in_scroll(key_help);
}

void Keybinder::show_cheat_help() const {
    show_in_scroll(cheat_help);
}
