// A cast of characters made from a run of choices: the avatar and people
// in and out of the game, carrying nothing, loose things, a readied weapon
// or bags within bags, with scripts scheduled for themselves and for what
// they carry. Each character is in the form a loaded one takes, so that
// its file reads back to the same character.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "base/tiles.h"

class Actor;
class Game_object;

class Cast_builder {
public:
    // The shapes used: a person, a weapon that readies in the hand, a
    // quantity and a container.
    struct Shapes {
        int person, sword, coins, bag;
    };
    // Answers a number from lo to hi.
    using Pick = std::function<int(int lo, int hi)>;

    Cast_builder(const Shapes &shapes, Pick pick);
    // Their scripts go with them.
    ~Cast_builder();
    Cast_builder(const Cast_builder &) = delete;
    Cast_builder &operator=(const Cast_builder &) = delete;

    // The characters' file "npc.dat" as the engine writes it.
    std::vector<unsigned char> file() const;

    std::vector<std::unique_ptr<Actor>> actors; // by NPC number
    std::vector<Tile_position> places;          // x -1 out of the game
    int story = 1;                              // the first group's size

private:
    void add(Actor *a, bool in_game);
    Game_object *make_item(int depth);
    void scripts_for(Game_object *obj);

    Shapes shapes;
    Pick pick;
    long next_delay = 100;
};
