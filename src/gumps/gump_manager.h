// The list of open gumps, as far as the world asks it.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "gumps/gump.h"
#include "objects/gameobj.h"

class Gump_manager : public Game_singletons {
public:
    // Reads its two settings from the configuration.
    Gump_manager();
    // "config/gameplay/right_click_closes_gumps".
    bool right_click_closes_gumps() const { return right_click_closes; }
    void set_right_click_closes_gumps(bool tf) { right_click_closes = tf; }
    void add_gump(Gump *g) { open_gumps.push_back(g); }
    void append_gump(Gump *g) { add_gump(g); }
    // Takes the gump out of the list without deleting it.
    void remove_gump(Gump *g) {
        open_gumps.erase(std::remove(open_gumps.begin(), open_gumps.end(), g), open_gumps.end());
    }
    // Takes the gump out and deletes it when the manager made it.
    void close_gump(Gump *g) {
        remove_gump(g);
        opened.erase(std::remove_if(opened.begin(), opened.end(),
                                    [g](const std::unique_ptr<Gump> &o) { return o.get() == g; }),
                     opened.end());
    }
    // Closes every open gump, the persistent ones only when asked.
    void close_all_gumps(bool persistent = false) {
        std::vector<Gump *> all = open_gumps;
        for (Gump *g : all)
            if (persistent || !g->is_persistent())
                close_gump(g);
    }
    // "config/gameplay/gumps_dont_pause_game".
    bool gumps_dont_pause_game() const { return dont_pause; }
    void set_gumps_dont_pause_game(bool tf) { dont_pause = tf; }
    // Whether any gump is open, persistent ones included.
    bool showing_gumps() const { return !open_gumps.empty(); }
    // Whether a gump is open, persistent ones left out when asked.
    bool showing_gumps(bool no_persistent) const {
        if (!no_persistent)
            return showing_gumps();
        return std::any_of(open_gumps.begin(), open_gumps.end(),
                           [](const Gump *g) { return !g->is_persistent(); });
    }
    // The open gump showing the object's owner, or null.
    Gump *find_gump_for_object(Game_object *obj) const {
        Container_game_object *owner = obj->get_owner();
        if (!owner)
            return nullptr;
        for (Gump *g : open_gumps)
            if (g->get_container() == owner)
                return g;
        return nullptr;
    }
    // The topmost gump with a painted pixel at the point; persistent ones
    // only when asked.
    Gump *find_gump_at(int x, int y, bool persistent = true) const {
        for (auto it = open_gumps.rbegin(); it != open_gumps.rend(); ++it)
            if ((persistent || !(*it)->is_persistent()) && (*it)->has_point(x, y))
                return *it;
        return nullptr;
    }
    // A double click: true when a gump lies at the point; obj is the object
    // it shows there (left alone otherwise). With close_on_empty a click on
    // nothing in the gump closes it.
    bool double_clicked(int x, int y, Game_object *&obj, bool close_on_empty) {
        Gump *g = find_gump_at(x, y, true);
        if (!g)
            return false;
        if (Game_object *found = g->find_object(x, y)) {
            obj = found;
            return true;
        }
        if (Gump_button *b = g->on_button(x, y))
            b->double_clicked(x, y);
        else if (close_on_empty)
            close_gump(g);
        return true;
    }
    // The open gump of that shape showing the object, or null.
    Gump *find_gump_by_shape(Game_object *obj, int shapenum) const {
        for (Gump *g : open_gumps)
            if (g->get_object() == obj && g->get_shapenum() == shapenum)
                return g;
        return nullptr;
    }
    // Opens the gump of that shape for the object, or raises the one of
    // that shape already open for it to the top. New ones cascade from a tenth of the
    // window; `area` is where a container's contents are shown.
    void open_gump(Game_object *obj, int shapenum,
                   const Rectangle &area = Rectangle(52, 22, 60, 40), int win_w = 320,
                   int win_h = 200) {
        for (auto it = open_gumps.begin(); it != open_gumps.end(); ++it)
            if ((*it)->get_object() == obj && (*it)->get_shapenum() == shapenum) {
                Gump *g = *it;
                open_gumps.erase(it);
                open_gumps.push_back(g);
                return;
            }
        opened.push_back(std::make_unique<Gump>(obj, obj->as_container(), shapenum));
        Gump *g = opened.back().get();
        g->set_pos((cascade + 1) * win_w / 10, (cascade + 1) * win_h / 10);
        g->set_object_area(area);
        cascade = cascade + 1 == 8 ? 0 : cascade + 1;
        open_gumps.push_back(g);
    }
    // How many of a pile to move. TODO(gumps): the number slider; until
    // then a chooser installed here answers, else the slider's starting
    // value stands, as when it is confirmed untouched.
    using Number_chooser = int (*)(int minval, int maxval, int step, int defval);
    static void set_number_chooser(Number_chooser c) { chooser = c; }
    int prompt_for_number(int minval, int maxval, int step, int defval) {
        return chooser ? chooser(minval, maxval, step, defval) : defval;
    }
    // Asks "Do you really want to quit?"; yes sets quit_code to 1. Answers
    // whether quit_code is 1.
    bool confirm_quit();
    // The open gumps, the topmost last.
    const std::vector<Gump *> &get_open_gumps() const { return open_gumps; }

private:
    std::vector<Gump *> open_gumps;            // in painting order
    std::vector<std::unique_ptr<Gump>> opened; // those open_gump made
    int cascade = 0;
    bool dont_pause = false;
    bool right_click_closes = true;
    static inline Number_chooser chooser = nullptr;
};
