// Writes a small but complete game tree for the world's readers: the
// terrain file, the map file, a fixed-object file for every superchunk and
// the work directory's movable-object files, optionally with the shape
// archives and shape data files beside them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/shape_files_builder.h"

class Game_object;

class World_builder {
public:
    using Bytes = std::vector<unsigned char>;
    struct Flat {
        int shapenum = 0, framenum = 0;
    };

    // Starts with terrain 0, every tile flat shape 0 frame 0, under every
    // chunk.
    World_builder();

    // A terrain of one flat everywhere, or of 256 flats (ty * 16 + tx);
    // returns its number.
    int add_terrain(int shapenum, int framenum);
    int add_terrain(const std::vector<Flat> &flats);
    void set_terrain(int cx, int cy, int terrain) { terrain_nums[cx * 192 + cy] = terrain; }
    // A fixed object at chunk (cx, cy) of the world.
    void add_fixed(int cx, int cy, int tx, int ty, int lift, int shapenum, int framenum);
    // The whole movable-object file of a superchunk.
    void set_ireg(int schunk, const Bytes &stream) { iregs[schunk] = stream; }
    Bytes &ireg(int schunk) { return iregs[schunk]; }
    // The map file holds only this many bytes (to test short files).
    void truncate_map(size_t len) { map_len = len; }
    // The shape side, written by write() when asked.
    Shape_files_builder &shape_files() { return shapes; }

    // Writes static/ and gamedat/ under dir and sets <STATIC> and
    // <GAMEDAT> (and with_shapes: the shape files and <DATA>).
    void write(const std::string &dir, bool with_shapes = false) const;

    // Movable entries laid out byte by byte; cx16 and cy16 are the chunk's
    // place in its superchunk.
    static Bytes common(int cx16, int cy16, int tx, int ty, int shapenum, int framenum);
    static Bytes plain(int cx16, int cy16, int tx, int ty, int shapenum, int framenum, int lift,
                       int quality, bool temporary = false);
    static Bytes egg(int cx16, int cy16, int tx, int ty, int shapenum, int framenum, int lift,
                     int type_word, int probability, int data1, int data2);
    // The container kind; contents follow as further entries and the end
    // byte 1 when marker is not 0.
    static Bytes container(int cx16, int cy16, int tx, int ty, int shapenum, int framenum, int lift,
                           int marker, int quality, int body, int resistance, int flags);
    static Bytes spellbook(int cx16, int cy16, int tx, int ty, int shapenum, int framenum, int lift,
                           const unsigned char spells[9], int bookmark);
    // The record that the engine's own writer makes of an object.
    static Bytes record_of(Game_object *obj);
    // Appends b to a.
    static void append(Bytes &a, const Bytes &b) { a.insert(a.end(), b.begin(), b.end()); }

private:
    std::vector<std::vector<Flat>> terrains;
    std::vector<int> terrain_nums; // [cx * 192 + cy]
    struct Fixed {
        int tx, ty, lift, shapenum, framenum;
    };
    std::map<int, std::vector<Fixed>> fixed; // by cx * 192 + cy
    std::map<int, Bytes> iregs;
    size_t map_len = 144 * 512;
    Shape_files_builder shapes;
};
