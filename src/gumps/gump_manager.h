// The list of open gumps, as far as the world asks it.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "gumps/gump.h"
#include "objects/gameobj.h"

class Gump_manager : public Game_singletons {
public:
    void add_gump(Gump *g) { open_gumps.push_back(g); }
    void remove_gump(Gump *g) {
        open_gumps.erase(std::remove(open_gumps.begin(), open_gumps.end(), g), open_gumps.end());
        opened.erase(std::remove_if(opened.begin(), opened.end(),
                                    [g](const std::unique_ptr<Gump> &o) { return o.get() == g; }),
                     opened.end());
    }
    // Whether any gump is open, persistent ones included.
    bool showing_gumps() const { return !open_gumps.empty(); }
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
    // Opens the gump of that shape for the object, or raises the one
    // already open for it to the top.
    void open_gump(Game_object *obj, int shapenum) {
        for (auto it = open_gumps.begin(); it != open_gumps.end(); ++it)
            if ((*it)->get_object() == obj) {
                Gump *g = *it;
                open_gumps.erase(it);
                open_gumps.push_back(g);
                return;
            }
        opened.push_back(std::make_unique<Gump>(obj, obj->as_container(), shapenum));
        open_gumps.push_back(opened.back().get());
    }
    // The open gumps, the topmost last.
    const std::vector<Gump *> &get_open_gumps() const { return open_gumps; }

private:
    std::vector<Gump *> open_gumps;            // in painting order
    std::vector<std::unique_ptr<Gump>> opened; // those open_gump made
};
