// Objects read from the object files but not yet in the world. A
// superchunk's terrains, fixed and movable objects are all read first and
// placed together once every read has succeeded, so a damaged file leaves
// the map, the body list and the running scripts as they were.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "map/gamemap.h"
#include "objects/gameobj.h"

class Chunk_terrain;
class Dead_body;

struct Game_map::Pending {
    struct Terrain {
        int cx, cy;
        Chunk_terrain *terrain; // in the map's terrain list
    };
    // A chunk's fixed objects, after which its dungeon levels are set up.
    struct Fixed_chunk {
        int cx, cy;
        std::vector<std::unique_ptr<Game_object>> objects;
    };
    struct Movable {
        std::unique_ptr<Game_object> obj;
        int cx, cy;                       // its place in the world
        Game_object *container = nullptr; // the caller's container, asked first
        int ready_spot = -1;
        bool egg = false;
        bool moving_barge = false; // becomes the moving barge when there is none
    };
    struct Script {
        Game_object *obj;
        std::vector<unsigned char> saved;
    };

    // In placing order.
    std::vector<Terrain> terrains;
    std::vector<Fixed_chunk> fixed;
    std::vector<Movable> movables;
    std::vector<std::pair<int, Dead_body *>> bodies;
    std::vector<Script> scripts;
};
