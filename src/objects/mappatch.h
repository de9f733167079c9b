// Run-time corrections of the world's data, filed by superchunk and applied
// each time their superchunk is read into memory.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "base/tiles.h"

class Game_object;

// Names one object by where it lies and what it is (-359: any quality or
// frame; a negative shape: any shape). In a modify patch's change, -359
// keeps the old shape, frame or quality.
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
    // True when the patch changed the world.
    virtual bool apply() = 0;
    const Map_patch_spec &get_spec() const { return spec; }
    // The first object at the patch's tile that matches what it names, or null.
    Game_object *find();

protected:
    Map_patch_spec spec;
};

// Removes the first matching object, or every one with all.
class Map_patch_remove : public Map_patch {
public:
    Map_patch_remove(const Map_patch_spec &s, bool a = false) : Map_patch(s), all(a) {}
    bool apply() override;

private:
    bool all;
};

// Changes the matching object and moves it to the change's tile.
class Map_patch_modify : public Map_patch {
public:
    Map_patch_modify(const Map_patch_spec &s, const Map_patch_spec &c) : Map_patch(s), changes(c) {}
    bool apply() override;

private:
    Map_patch_spec changes;
};

// Owns its patches.
class Map_patch_collection {
public:
    // Files the patch under the superchunk of its tile (divisions truncate).
    void add(std::unique_ptr<Map_patch> p);
    // Applies the superchunk's patches in the order they were added.
    void apply(int schunk);
    size_t count(int schunk) const {
        auto it = patches.find(schunk);
        return it == patches.end() ? 0 : it->second.size();
    }

private:
    std::map<int, std::vector<std::unique_ptr<Map_patch>>> patches;
};
