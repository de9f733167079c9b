// The script machine as the world sees it.
#pragma once

#include "engine/singles.h"

class Game_object;

class Usecode_machine : public Game_singletons {
public:
    // Script events.
    enum {
        npc_proximity = 0,
        double_click = 1,
        death = 2, // first game part: a creature's own death script
        egg_proximity = 3,
        weapon = 4,
        readied = 5,
        unreadied = 6,
        died = 7
    };
    virtual ~Usecode_machine() = default;
    // Runs script function `id` for an object with an event.
    virtual int call_usecode(int id, Game_object *item, int event) = 0;
    // Whether a script is running now.
    virtual bool in_usecode() const = 0;
};
