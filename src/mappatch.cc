/*
 * Files patches by superchunk number and runs a superchunk's list on request.
 */
#include "mappatch.h"

Map_patch_collection::~Map_patch_collection() {
    for (auto &e : patches)
        for (Map_patch *p : e.second)
            delete p;
}

void Map_patch_collection::add(Map_patch *p) {
    const Tile_position &t = p->get_spec().loc;
    // Superchunks are numbered row by row.
    int schunk = (t.ty / c_tiles_per_schunk) * c_num_schunks + t.tx / c_tiles_per_schunk;
    patches[schunk].push_back(p);
}

void Map_patch_collection::apply(int schunk) {
    auto it = patches.find(schunk);
    if (it == patches.end())
        return;
    // Results are ignored, so a patch returning false does not stop the rest.
    for (Map_patch *p : it->second)
        p->apply();
}
