// The effects manager: the running special effects and the floating texts
// shown over objects. Only the text list that the world's objects use is
// kept here so far; the effects themselves, the texts' timing and their
// painting come with the game window's effects.
#pragma once

#include <memory>
#include <string>
#include <vector>

class Game_object;
class Game_window;

// A floating text over an object.
class Text_effect {
public:
    Text_effect(const std::string &m, Game_object *it) : msg(m), item(it) {}
    const std::string &get_msg() const { return msg; }
    Game_object *get_item() const { return item; }

private:
    std::string msg;
    Game_object *item; // borrowed
};

class Effects_manager {
public:
    explicit Effects_manager(Game_window *g) : owner(g) {}
    Effects_manager(const Effects_manager &) = delete;
    Effects_manager &operator=(const Effects_manager &) = delete;

    // Shows the text over the object; nothing when the text is null or the
    // object already shows one.
    void add_item_text(const char *msg, Game_object *item);
    // Takes away the text shown over the object.
    void remove_item_text(Game_object *item);
    void remove_all_text() { texts.clear(); }
    // The text shown over the object, or null.
    const Text_effect *find_item_text(Game_object *item) const;
    // Newest first.
    const std::vector<std::unique_ptr<Text_effect>> &get_texts() const { return texts; }

private:
    Game_window *owner;
    std::vector<std::unique_ptr<Text_effect>> texts;
};
