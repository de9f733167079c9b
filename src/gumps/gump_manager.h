// The list of open gumps, as far as the world asks it.
#pragma once

#include <algorithm>
#include <vector>

#include "gumps/gump.h"
#include "objects/gameobj.h"

class Gump_manager : public Game_singletons {
public:
    void add_gump(Gump *g) { open_gumps.push_back(g); }
    void remove_gump(Gump *g) {
        open_gumps.erase(std::remove(open_gumps.begin(), open_gumps.end(), g), open_gumps.end());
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

private:
    std::vector<Gump *> open_gumps; // not owned here yet
};
