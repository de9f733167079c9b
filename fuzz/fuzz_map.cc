// The map side of the world over damaged files: the terrain file, the map
// file, a fixed-object file and a movable-object file of a small game tree
// written by the world builder. The first byte picks the file (low two
// bits), whether the rest replaces it whole or is laid over it from the
// offset in bytes 1-3 (bit 2), whether the file is missing (bit 5), map
// editing (bit 6) and the game part (bit 7).
//
// After the map is read, the superchunks are read, painted and walked; the
// fixed objects are written to the patch directory, the superchunk is
// released to its kept records and read back from both, and the same
// objects must come back.
#include <dirent.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "engine/game.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "engine/tqueue.h"
#include "files/exceptions.h"
#include "files/utils.h"
#include "map/gamemap.h"
#include "overlay.h"
#include "support/archive_builder.h"
#include "support/world/world_builder.h"
#include "support/world/world_fixture.h"
#include "usecode/ucsched.h"
#include "world_use.h"

namespace {

using Bytes = std::vector<unsigned char>;
using W = World_builder;

const char *const file_names[4] = {"static/j4chunks", "static/j4map", "static/j4ifix00",
                                   "gamedat/j4ireg00"};

struct World {
    World_fixture fixture;
    Temp_dir dir;
    Bytes baseline[4];
    Game_window *gwin = nullptr;

    World() {
        std::cout.setstate(std::ios::failbit);
        std::cerr.setstate(std::ios::failbit);
        Ticks::use_virtual(1000);
        fixture.shape(0).flats = {1, 2};
        fixture.shape(10).flats = {3, 4};
        fixture.shape(120); // a run-length ground tile becomes an object
        // Every class the readers tell apart, in bands of shape numbers.
        for (int s = 150; s < 1100; s++) {
            World_fixture::Shape_def &d = fixture.shape(s);
            switch (s % 8) {
                case 1:
                    d.shape_class = 3; // quantities
                    break;
                case 2:
                    d.shape_class = 5; // flags in the quality byte
                    break;
                case 3:
                    d.shape_class = 6; // containers
                    d.volume = 20;
                    break;
                case 4:
                    d.shape_class = 7; // eggs
                    break;
                case 5:
                    d.shape_class = 7;
                    d.tfa[0] = World_fixture::tfa0_animated;
                    break;
                case 6:
                    d.tfa[0] = World_fixture::tfa0_animated | World_fixture::tfa0_solid;
                    d.ztiles = 2;
                    break;
                case 7:
                    d.tfa[1] = World_fixture::tfa1_door;
                    d.tfa[2] = World_fixture::tfa2_roof;
                    d.xtiles = d.ytiles = 2;
                    d.ztiles = 1;
                    break;
                default:
                    d.ztiles = s % 3;
                    d.volume = 1;
                    break;
            }
        }
        fixture.shape(400).shape_class = 6; // a body
        fixture.build();
        gwin = fixture.gwin();

        World_builder b;
        std::vector<W::Flat> flats(256);
        for (int i = 0; i < 256; i++)
            flats[i] = i % 5 == 0 ? W::Flat{120, 0} : W::Flat{i % 2 ? 10 : 0, i % 3 == 0};
        int mixed = b.add_terrain(flats);
        int rocky = b.add_terrain(10, 1);
        for (int c = 0; c < 4; c++) {
            b.set_terrain(c, c, mixed);
            b.set_terrain(c + 1, c, rocky);
        }
        b.add_fixed(0, 0, 3, 4, 0, 158, 0);
        b.add_fixed(1, 0, 15, 15, 2, 166, 1);
        b.add_fixed(2, 2, 0, 0, 0, 175, 0);
        Bytes ireg;
        W::append(ireg, W::plain(0, 0, 1, 1, 160, 0, 0, 5));
        W::append(ireg, W::plain(0, 0, 2, 2, 161, 0, 1, 0x85, true));
        W::append(ireg, W::egg(0, 0, 4, 4, 164, 0, 0, 0x0102, 50, 7, 9));
        W::append(ireg, W::container(1, 1, 5, 5, 803, 0, 0, 1, 0, 0, 0, 0));
        W::append(ireg, W::plain(1, 1, 5, 5, 168, 0, 0, 1));
        W::append(ireg, W::container(1, 1, 5, 5, 811, 0, 0, 1, 0, 0, 0, 0));
        W::append(ireg, W::plain(1, 1, 5, 5, 170, 0, 0, 1));
        ireg.push_back(1);
        ireg.push_back(1);
        W::append(ireg, W::container(2, 1, 6, 6, 400, 0, 0, 1, 1, 0x80 | 7, 0, 0));
        W::append(ireg, W::plain(2, 1, 6, 6, 176, 0, 0, 0));
        ireg.push_back(1);
        // A scheduled script for the body.
        W::append(ireg, {255, 1, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0});
        const unsigned char spells[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
        W::append(ireg, W::spellbook(3, 3, 7, 7, 186, 0, 0, spells, 3));
        b.set_ireg(0, ireg);
        b.write(dir.path());
        make_dir(dir.file("patch"));
        add_path_key("<PATCH>", dir.file("patch"));
        for (int k = 0; k < 4; k++)
            baseline[k] = read_bytes_file(dir.file(file_names[k]));
    }

    // The tree as built, nothing written by the engine left in it.
    void restore() {
        for (const char *sub : {"patch", "gamedat"}) {
            const std::string d = dir.file(sub);
            if (DIR *listing = opendir(d.c_str())) {
                while (dirent *e = readdir(listing))
                    if (e->d_name[0] != '.')
                        std::remove((d + "/" + e->d_name).c_str());
                closedir(listing);
            }
        }
        for (int k = 0; k < 4; k++)
            write_bytes_file(dir.file(file_names[k]), baseline[k]);
    }

    void reset() {
        Game_map *map = gwin->get_map();
        gwin->set_moving_barge(nullptr);
        for (int n = 0; n < gwin->get_num_bodies(); n++)
            gwin->set_body(n, nullptr);
        gwin->get_tqueue()->clear();
        Usecode_script::clear();
        map->clear();
        Ticks::advance(400000);
        gwin->flush_removed_objects();
        Game::set_editing(false);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static World world;
    if (size < 1)
        return 0;
    const int which = data[0] & 3;
    const bool overlay = (data[0] & 4) != 0;
    Quarn_Game = (data[0] & 0x80) ? SECOND_GAME_PART : FIRST_GAME_PART;
    Game::set_editing((data[0] & 0x40) != 0);
    const std::string path = world.dir.file(file_names[which]);
    int second = -1; // a superchunk the damage reaches besides the first
    if (data[0] & 0x20) {
        std::remove(path.c_str());
    } else if (overlay) {
        if (size < 4)
            return 0;
        size_t at = 0;
        write_bytes_file(path, fuzz_overlay(world.baseline[which], data, size, at));
        if (which == 1)
            second = static_cast<int>(at / 512) % c_num_superchunks;
    } else {
        write_bytes_file(path, Bytes(data + 1, data + size));
    }

    Game_window *gwin = world.gwin;
    Game_map *map = gwin->get_map();
    try {
        map->init();
        map->read_superchunk(0);
        if (second > 0)
            map->read_superchunk(second);
        // Terrains are painted once: the later reads attach the same ones.
        fuzz_world::use_world(gwin);
        const std::string fixed = fuzz_world::records(map, 0, true);
        const std::string movable = fuzz_world::records(map, 0, false);
        map->write_ifix(0);
        map->cache_out_superchunk(0);
        fuzz_world::use_world(gwin, false);
        if (!map->is_superchunk_read(0)) {
            // Read back from the written fixed objects and the kept
            // records: the same objects come back.
            map->read_superchunk(0);
            fuzz_world::use_world(gwin, false);
            if (fuzz_world::records(map, 0, true) != fixed ||
                fuzz_world::records(map, 0, false) != movable)
                std::abort();
        }
        map->write_ireg();
    } catch (const quarn_exception &) {
        // Damaged data: the documented answer.
    }
    fuzz_world::use_world(gwin, false);
    world.reset();
    world.restore();
    return 0;
}
