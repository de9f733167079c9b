// The movable- and fixed-object readers over arbitrary bytes. The first
// byte picks the reader (low three bits: kept records, a file, a
// container's list, fixed records, the work directory's file, kept records
// read back, or a fixed-object file) and the game part (bit 7); the rest is
// the data. A small world of frameless shapes with a few classes
// set stands behind them. Whatever was read, and whatever is left after a
// read that failed, is walked and written, and the bodies and scripts the
// readers registered are checked against the objects in the world.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "engine/game.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "engine/tqueue.h"
#include "files/databuf.h"
#include "files/exceptions.h"
#include "files/flex.h"
#include "files/utils.h"
#include "map/gamemap.h"
#include "objects/chunks.h"
#include "objects/contain.h"
#include "objects/iregobj.h"
#include "scratch.h"
#include "shapes/shapeinf.h"
#include "shapes/shapeman.h"
#include "shapes/vgafile.h"
#include "usecode/ucsched.h"
#include "world_use.h"

namespace {

const int num_shapes = 1100;
std::string dir;

void set_class(Shape_info &info, int cls, int tfa0 = 0, int tfa1 = 0) {
    unsigned char tfa[3] = {static_cast<unsigned char>(tfa0),
                            static_cast<unsigned char>((tfa1 & 0xf0) | cls), 0};
    info.set_tfa(tfa);
}

Game_window *make_world() {
    dir = fuzz_scratch_dir("objfiles");
    std::string shapes = dir + "/shapes.vga";
    {
        std::ofstream out(shapes, std::ios::binary);
        Flex_writer w(out, "shapes", num_shapes);
        for (int i = 0; i < num_shapes; i++)
            w.end_object();
        w.close();
    }
    auto *sman = new Shape_manager();
    Shapes_vga_file &vga = sman->get_shapes();
    vga.load(shapes.c_str());
    vga.get_info_table().set_size(num_shapes);
    // Shape numbers are 10 bits: every class the reader tells apart gets a
    // band of them.
    for (int s = 0; s < 1024; s++) {
        Shape_info &info = vga.get_info(s);
        switch (s % 8) {
            case 1:
                set_class(info, 3);
                break; // quantities
            case 2:
                set_class(info, 5);
                break; // flags in the quality byte
            case 3:
                set_class(info, 6);
                break; // containers
            case 4:
                set_class(info, 7);
                break; // eggs
            case 5:
                set_class(info, 7, 1 << 2);
                break; // animated eggs
            case 6:
                set_class(info, 0, 1 << 2);
                break; // animated objects
            case 7:
                set_class(info, 0, 0, 1 << 4);
                break; // fields
            default:
                set_class(info, 0);
                break;
        }
    }
    add_path_key("<STATIC>", dir);
    add_path_key("<GAMEDAT>", dir);
    std::cout.setstate(std::ios::failbit);
    std::cerr.setstate(std::ios::failbit);
    Ticks::use_virtual(1000);
    return new Game_window(320, 200);
}

// Empties the world again for the next input.
void reset(Game_window *gwin) {
    gwin->set_moving_barge(nullptr);
    for (int n = 0; n < gwin->get_num_bodies(); n++)
        gwin->set_body(n, nullptr);
    gwin->get_tqueue()->clear();
    Usecode_script::clear();
    gwin->get_map()->clear();
    Ticks::advance(400000);
    gwin->flush_removed_objects();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static Game_window *gwin = make_world();
    if (!gwin || size < 1)
        return 0;
    Game_map *map = gwin->get_map();
    Quarn_Game = (data[0] & 0x80) ? SECOND_GAME_PART : FIRST_GAME_PART;
    const uint8_t *body = data + 1;
    const uint32_t len = static_cast<uint32_t>(size - 1);
    try {
        switch (data[0] & 7) {
            case 0: { // kept records in memory
                BufferDataSource in(body, len);
                map->read_ireg_objects(&in, 0, 0, nullptr, 1ul << okay_to_take_flag);
                break;
            }
            case 1: { // a movable-object file
                std::istringstream file(std::string(reinterpret_cast<const char *>(body), len));
                StreamDataSource in(&file);
                map->read_ireg_objects(&in, 176, 176, nullptr, 1ul << okay_to_take_flag);
                break;
            }
            case 2: { // an inventory list of a container
                auto *bag = new Container_game_object(3, 0, 0, 0);
                map->get_chunk(0, 0)->add(bag);
                BufferDataSource in(body, len);
                map->read_ireg_objects(&in, 0, 0, bag, 1ul << okay_to_take_flag);
                map->read_special_ireg_entries(&in, bag);
                break;
            }
            case 3: { // fixed records at an offset and count from the data
                if (len < 4)
                    break;
                BufferDataSource in(body, len);
                uint32_t offset = body[0] | (body[1] << 8);
                uint32_t count = body[2] | (body[3] << 8);
                map->read_ifix_objects(&in, offset, count, 5, 7);
                break;
            }
            case 4: { // a superchunk's movable-object file in the work directory
                {
                    std::ofstream out(dir + "/j4ireg83", std::ios::binary | std::ios::trunc);
                    out.write(reinterpret_cast<const char *>(body), len);
                }
                map->get_ireg_objects(131);
                break;
            }
            case 6: { // the kept records of a released superchunk, read back
                {
                    std::ofstream out(dir + "/j4ireg83", std::ios::binary | std::ios::trunc);
                    out.write(reinterpret_cast<const char *>(body), len);
                }
                map->get_ireg_objects(131);
                map->set_superchunk_read(131, true);
                const std::string before = fuzz_world::records(map, 131, false);
                map->cache_out_superchunk(131);
                fuzz_world::use_world(gwin, false);
                if (map->is_superchunk_read(131))
                    break; // something refused to be written
                map->get_ireg_objects(131);
                map->set_superchunk_read(131, true);
                fuzz_world::use_world(gwin, false);
                // What the engine wrote reads back as the same objects.
                if (fuzz_world::records(map, 131, false) != before)
                    abort();
                break;
            }
            default: { // a whole fixed-object file
                {
                    std::ofstream out(dir + "/j4ifix83", std::ios::binary | std::ios::trunc);
                    out.write(reinterpret_cast<const char *>(body), len);
                }
                map->get_ifix_objects(131);
                break;
            }
        }
        // Whatever was read is written out again.
        std::ostringstream sink;
        StreamDataSource out(&sink);
        map->write_superchunk_objects(0, &out);
    } catch (const quarn_exception &) {
        // Damaged data: the documented answer.
    }
    fuzz_world::use_world(gwin, false);
    reset(gwin);
    return 0;
}
