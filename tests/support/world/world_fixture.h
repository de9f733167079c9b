// A small world for tests: a shape manager whose world shapes are written
// by the project's own shape builder, with hand-set shape information, and
// a game window without a display.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "support/shape_builder.h"

class Chunk_terrain;
class Game_map;
class Game_window;
class Shape_manager;
class Weapon_data;
class Ammo_data;

// Marks every superchunk of the map read, so that nothing looks for the map
// files the fixture does not write.
void mark_superchunks_read(Game_map *map);
// Lays one flat shape over the chunks from (0, 0) to (chunks - 1, chunks - 1); the terrain
// returned must outlive the map's use of it.
std::unique_ptr<Chunk_terrain> lay_flat_ground(Game_map *map, int shape, int chunks);
// Gives a shape weapon information whose only value is its damage.
void set_weapon_damage(Shape_manager *sman, int shnum, int damage);
// Gives a shape the weapon or ammunition record, passed through its file
// form.
void set_weapon_record(Shape_manager *sman, int shnum, const Weapon_data &rec);
void set_ammo_record(Shape_manager *sman, int shnum, const Ammo_data &rec);

class World_fixture {
public:
    // tfa bits used by the world.
    enum {
        tfa0_sound = 1 << 0,
        tfa0_animated = 1 << 2,
        tfa0_solid = 1 << 3,
        tfa0_water = 1 << 4,
        tfa1_field = 1 << 4,
        tfa1_door = 1 << 5,
        tfa1_barge = 1 << 6,
        tfa2_roof = 1 << 6,
        tfa2_translucent = 1 << 7
    };
    struct Shape_def {
        int xtiles = 1, ytiles = 1, ztiles = 0;
        int shape_class = 0;
        unsigned char tfa[3] = {0, 0, 0};
        int weight = 0, volume = 0;
        bool occludes = false;
        // Frames; empty gives one 8 x 8 run-length frame anchored at its
        // bottom-right pixel.
        std::vector<Shape_builder::Block> rle;
        // 8 x 8 ground tiles, added after the run-length frames.
        std::vector<unsigned char> flats;
    };

    // Every shape number below `num_shapes` has information; shapes not
    // defined have no frames.
    explicit World_fixture(int num_shapes = 1100);
    ~World_fixture();

    Shape_def &shape(int shnum) { return defs[shnum]; }
    // Frames of a sprite (shape file 3); a sprite named with no frames has
    // none. The file is written only when a sprite is named.
    std::vector<Shape_builder::Block> &sprite(int num) { return sprites[num]; }
    // Frames of a paperdoll shape (shape file 2), as for sprites.
    std::vector<Shape_builder::Block> &paperdoll(int num) { return paperdolls[num]; }
    // Frames of a gump shape (shape file 1). Every gump shape below
    // `num_gumps` not named here is a plain 60 x 40 frame with its origin
    // at the top left, so that windows open.
    std::vector<Shape_builder::Block> &gump(int num) { return gumps[num]; }
    static constexpr int num_gumps = 128;
    // A w x h-pixel frame anchored at its bottom-right pixel.
    static Shape_builder::Block box(int w, int h, unsigned char color = 7);
    // Writes the shapes, loads them and opens a w x h game window.
    void build(int win_w = 320, int win_h = 200);

    Game_window *gwin() const { return window.get(); }
    Shape_manager *sman() const { return manager.get(); }

private:
    int num_shapes;
    std::map<int, Shape_def> defs;
    std::map<int, std::vector<Shape_builder::Block>> sprites;
    std::map<int, std::vector<Shape_builder::Block>> paperdolls;
    std::map<int, std::vector<Shape_builder::Block>> gumps;
    Temp_dir dir;
    std::unique_ptr<Shape_manager> manager;
    std::unique_ptr<Game_window> window;
};
