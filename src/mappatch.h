// Run-time corrections of the world's data, filed by superchunk and applied
// each time their superchunk is read into memory.
#pragma once

#include <map>
#include <vector>

#include "tiles.h"

// Names one object by where it lies and what it is (c_any: any quality or
// frame; a negative shape: any shape).
struct Map_patch_spec {
    Tile_position loc;
    int shapenum = c_any;
    int framenum = c_any;
    int quality = c_any;
    Map_patch_spec() = default;
    Map_patch_spec(const Tile_position &t, int sh, int fr = c_any, int q = c_any)
        : loc(t), shapenum(sh), framenum(fr), quality(q) {}
};

class Map_patch {
public:
    explicit Map_patch(const Map_patch_spec &s) : spec(s) {}
    virtual ~Map_patch() = default;
    virtual bool apply() = 0;
    const Map_patch_spec &get_spec() const { return spec; }

protected:
    Map_patch_spec spec;
};

// Owns its patches.
class Map_patch_collection {
public:
    Map_patch_collection() = default;
    ~Map_patch_collection();
    Map_patch_collection(const Map_patch_collection &) = delete;
    Map_patch_collection &operator=(const Map_patch_collection &) = delete;

    // Files the patch under the superchunk of its tile (divisions truncate).
    void add(Map_patch *p);
    // Applies the superchunk's patches in the order they were added.
    void apply(int schunk);
    size_t count(int schunk) const {
        auto it = patches.find(schunk);
        return it == patches.end() ? 0 : it->second.size();
    }

private:
    std::map<int, std::vector<Map_patch *>> patches;
};
