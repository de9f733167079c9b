/*
 * Turns the frames and shape data collected in the fixture into shape files in a temporary
 * directory, loads them into a shape manager and opens a game window over it. Shapes, sprites,
 * paperdolls and gumps must be named before build(), which reads those maps once. The free
 * functions work on the finished world: they prepare the map and its ground, or give a shape
 * weapon and ammunition data by feeding record bytes to the engine's reader.
 */
#include "support/world/world_fixture.h"

#include <algorithm>

#include "engine/gamewin.h"
#include "files/databuf.h"
#include "map/gamemap.h"
#include "objects/chunks.h"
#include "objects/chunkter.h"
#include "shapes/ammoinf.h"
#include "shapes/shapeinf.h"
#include "shapes/shapeman.h"
#include "shapes/weaponinf.h"

World_fixture::World_fixture(int n) : num_shapes(n) {}

World_fixture::~World_fixture() {
    window.reset(); // deletes the world's objects while shapes still exist
    manager.reset();
}

Shape_builder::Block World_fixture::box(int w, int h, unsigned char color) {
    return Shape_builder::Block::solid(w, h, color, w - 1, h - 1);
}

void World_fixture::build(int win_w, int win_h) {
    std::vector<Shape_builder::Bytes> entries(num_shapes);
    for (auto &d : defs) {
        Shape_builder b;
        if (d.second.rle.empty() && d.second.flats.empty())
            b.rle_frame(box(8, 8));
        for (const auto &blk : d.second.rle)
            b.rle_frame(blk);
        for (unsigned char c : d.second.flats)
            b.flat_tile(c);
        // A definition numbered num_shapes or higher gets no entry in the file.
        if (d.first < num_shapes)
            entries[d.first] = b.entry();
    }
    std::string path = dir.file("shapes.vga");
    Shape_builder::write_flex(path, entries);
    manager.reset(new Shape_manager());
    Shapes_vga_file &shapes = manager->get_shapes();
    shapes.load(path.c_str());
    shapes.get_info_table().set_size(num_shapes);
    for (auto &d : defs) {
        Shape_info &info = shapes.get_info(d.first);
        // The low four bits of the second byte come from shape_class, whatever tfa[1] has there:
        // tfa1_door (0x20) with class 9 gives 0x29.
        unsigned char tfa[3] = {
            d.second.tfa[0],
            static_cast<unsigned char>((d.second.tfa[1] & 0xf0) | (d.second.shape_class & 15)),
            d.second.tfa[2]};
        info.set_tfa(tfa);
        info.set_3d(d.second.xtiles, d.second.ytiles, d.second.ztiles);
        info.set_weight_volume(static_cast<unsigned char>(d.second.weight),
                               static_cast<unsigned char>(d.second.volume));
        info.set_occludes(d.second.occludes);
    }
    auto write_named = [this](const std::map<int, std::vector<Shape_builder::Block>> &named,
                              const char *name, int file) {
        if (named.empty())
            return;
        // The map is sorted, so its last key sets the size. Naming 2 and 5 makes six entries, of
        // which 0, 1, 3 and 4 stay empty.
        std::vector<Shape_builder::Bytes> out(named.rbegin()->first + 1);
        for (auto &sp : named) {
            Shape_builder b;
            for (const auto &blk : sp.second)
                b.rle_frame(blk);
            // Without frames the entry stays empty instead of holding a shape built from nothing.
            if (!sp.second.empty())
                out[sp.first] = b.entry();
        }
        const std::string out_path = dir.file(name);
        Shape_builder::write_flex(out_path, out);
        manager->get_file(file)->load(out_path.c_str());
    };
    write_named(sprites, "sprites.vga", 3);
    write_named(paperdolls, "paperdol.vga", 2);
    {
        // Unlike sprites, gumps are written even when none is named. Naming gump 130 makes 131
        // entries, and 128 and 129 then get the plain frame too.
        std::vector<Shape_builder::Bytes> gentries(
            std::max(num_gumps, gumps.empty() ? 0 : gumps.rbegin()->first + 1));
        for (size_t n = 0; n < gentries.size(); n++) {
            Shape_builder b;
            auto it = gumps.find(static_cast<int>(n));
            if (it == gumps.end())
                b.rle_frame(Shape_builder::Block::solid(60, 40, 9));
            else
                for (const auto &blk : it->second)
                    b.rle_frame(blk);
            // Naming a gump and giving it no frames leaves its entry empty, which is how a test
            // takes a gump away.
            if (it == gumps.end() || !it->second.empty())
                gentries[n] = b.entry();
        }
        std::string gpath = dir.file("gumps.vga");
        Shape_builder::write_flex(gpath, gentries);
        manager->get_file(1)->load(gpath.c_str());
    }
    // The window comes last, when the shape files and shape information are in place.
    window.reset(new Game_window(win_w, win_h));
}

void mark_superchunks_read(Game_map *map) {
    for (int s = 0; s < c_num_superchunks; s++)
        map->set_superchunk_read(s, true);
}

std::unique_ptr<Chunk_terrain> lay_flat_ground(Game_map *map, int shape, int chunks) {
    unsigned char data[Chunk_terrain::record_size];
    for (int i = 0; i < 256; i++) {
        data[2 * i] = static_cast<unsigned char>(shape & 0xff);
        // The frame bits stay 0 only for shapes below 1024; a larger number would run into them.
        data[2 * i + 1] = static_cast<unsigned char>(shape >> 8);
    }
    auto terrain = std::make_unique<Chunk_terrain>(data);
    for (int cx = 0; cx < chunks; cx++)
        for (int cy = 0; cy < chunks; cy++)
            map->get_chunk(cx, cy)->create_terrain_objects(terrain.get());
    return terrain;
}

void set_weapon_damage(Shape_manager *sman, int shnum, int damage) {
    // All bytes but the shape number and the damage stay zero. The damage is one byte, so 256
    // would become 0.
    unsigned char rec[Weapon_data::record_size] = {};
    rec[0] = static_cast<unsigned char>(shnum & 0xff);
    rec[1] = static_cast<unsigned char>(shnum >> 8);
    rec[6] = static_cast<unsigned char>(damage);
    BufferDataSource in(rec, sizeof(rec));
    sman->get_info(shnum).set_weapon_info(true)->read(in, true);
}

void set_weapon_record(Shape_manager *sman, int shnum, const Weapon_data &rec) {
    unsigned char bytes[Weapon_data::record_size];
    // Writing the record and reading it back leaves the shape with just what the file form can
    // hold.
    rec.write(shnum, bytes, true);
    BufferDataSource in(bytes, sizeof(bytes));
    sman->get_info(shnum).set_weapon_info(true)->read(in, true);
}

void set_ammo_record(Shape_manager *sman, int shnum, const Ammo_data &rec) {
    unsigned char bytes[Ammo_data::record_size];
    rec.write(shnum, bytes);
    BufferDataSource in(bytes, sizeof(bytes));
    sman->get_info(shnum).set_ammo_info(true)->read(in);
}
