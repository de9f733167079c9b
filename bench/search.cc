// Object searches over the square a full view needs (24 tiles around the
// view's centre: 49 x 49 tiles over 4 x 4 chunks) with 20 or 50 objects in
// every chunk. Reports objects examined per second, beside a plain walk of
// the same chunk lists as the baseline. The schedules' closest-object
// lookups (20 to 32 tiles in a dense town block) are held to an
// instruction goal under callgrind.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "files/flex.h"
#include "map/gamemap.h"
#include "measure.h"
#include "objects/chunks.h"
#include "objects/iregobj.h"
#include "shapes/shapeinf.h"
#include "shapes/shapeman.h"
#include "shapes/shapes.h"
#include "shapes/vgafile.h"
#include "support/archive_builder.h"
#include "world_shapes.h"

namespace {

const int num_shapes = 1024;
const int first_item = 100, num_items = 10;
const int centre = 1000, distance = 24;

// Ten item shapes (one of them an egg class, one hidden from searches)
// spread over the chunks around the centre; one in eight invisible. With
// `reach` the objects fill the chunks `reach` tiles around the centre.
class World {
public:
    explicit World(int per_chunk, int reach = distance, int items = num_items) {
        const std::string tile = bench_world::tile_entry(true);
        sman = bench_world::load_shapes(dir.file("shapes.vga"), num_shapes, [&](int s) {
            return s >= first_item && s < first_item + num_items ? tile : std::string();
        });
        Shapes_vga_file &vga = sman->get_shapes();
        for (int s = first_item; s < first_item + items; s++) {
            unsigned char tfa[3] = {0, 0, 0};
            if (s == first_item + 1)
                tfa[1] = Shape_info::egg_class;
            if (s == first_item + 2)
                tfa[1] = 0x80;
            vga.get_info(s).set_tfa(tfa);
            vga.get_info(s).set_3d(1, 1, 1);
        }
        Ticks::use_virtual(1000);
        gwin = new Game_window(320, 200);
        std::srand(5);
        int c0 = (centre - reach) / c_tiles_per_chunk, c1 = (centre + reach) / c_tiles_per_chunk;
        for (int cy = c0; cy <= c1; cy++)
            for (int cx = c0; cx <= c1; cx++)
                for (int i = 0; i < per_chunk; i++) {
                    auto *obj = new Ireg_game_object(first_item + std::rand() % items, 0, 0, 0);
                    if (std::rand() % 8 == 0)
                        obj->set_flag(invisible_flag);
                    obj->move(cx * c_tiles_per_chunk + std::rand() % 16,
                              cy * c_tiles_per_chunk + std::rand() % 16, std::rand() % 5);
                    examined++;
                }
    }
    ~World() { delete gwin; }
    Temp_dir dir;
    std::unique_ptr<Shape_manager> sman;
    Game_window *gwin = nullptr;
    int64_t examined = 0; // objects in the chunks a search walks
};

void report(benchmark::State &state, const World &world) {
    state.SetItemsProcessed(state.iterations() * world.examined);
}

// The plain walk of the chunk lists that a square of the reach covers.
int walk_lists(World &world, int reach) {
    const int c0 = (centre - reach) / c_tiles_per_chunk, c1 = (centre + reach) / c_tiles_per_chunk;
    int n = 0;
    for (int cy = c0; cy <= c1; cy++)
        for (int cx = c0; cx <= c1; cx++) {
            Object_iterator next(world.gwin->get_map()->get_chunk(cx, cy)->get_objects());
            while (Game_object *obj = next.get_next())
                n += obj->get_shapenum() & 1;
        }
    return n;
}

void BM_walk_lists(benchmark::State &state) {
    World world(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(walk_lists(world, distance));
    report(state, world);
}

void BM_find_nearby_any(benchmark::State &state) {
    World world(static_cast<int>(state.range(0)));
    Object_vector vec;
    for (auto _ : state) {
        vec.clear();
        Game_object::find_nearby_at(vec, Tile_position(centre, centre, 0), c_any, distance, 0);
        benchmark::DoNotOptimize(vec.data());
    }
    report(state, world);
    state.counters["found"] = static_cast<double>(vec.size());
}

void BM_find_nearby_shape(benchmark::State &state) {
    World world(static_cast<int>(state.range(0)));
    Object_vector vec;
    for (auto _ : state) {
        vec.clear();
        Game_object::find_nearby_at(vec, Tile_position(centre, centre, 0), first_item + 5, distance,
                                    0xb0);
        benchmark::DoNotOptimize(vec.data());
    }
    report(state, world);
    state.counters["found"] = static_cast<double>(vec.size());
}

void BM_find_closest(benchmark::State &state) {
    World world(static_cast<int>(state.range(0)));
    Ireg_game_object *me = new Ireg_game_object(first_item, 0, 0, 0);
    me->move(centre, centre, 0);
    int shapes[] = {first_item + 3, first_item + 7};
    for (auto _ : state)
        benchmark::DoNotOptimize(me->find_closest(shapes, 2, distance));
    // Counted as two searches over the square, as one shape at a time
    // takes; the nearest-first search examines fewer.
    state.SetItemsProcessed(state.iterations() * 2 * (world.examined + 1));
}

} // namespace

BENCHMARK(BM_walk_lists)->Arg(20)->Arg(50);
BENCHMARK(BM_find_nearby_any)->Arg(20)->Arg(50);
BENCHMARK(BM_find_nearby_shape)->Arg(20)->Arg(50);
BENCHMARK(BM_find_closest)->Arg(20)->Arg(50);

namespace {

// A dense town block: 96 objects in every chunk, of 60 shapes, so that the
// two shapes asked for (a bed and a chair, say) are few among them.
const int dense_per_chunk = 96, dense_items = 60;

World &dense_world() {
    static World world(dense_per_chunk, 32, dense_items);
    return world;
}

void add_closest_case(int dist) {
    measure::Case c;
    c.name = "find_closest/dense_block_" + std::to_string(dist);
    c.work = [dist] {
        static Ireg_game_object *me = nullptr;
        if (!me) {
            dense_world();
            me = new Ireg_game_object(first_item, 0, 0, 0);
            me->move(centre, centre, 0);
        }
        int shapes[] = {first_item + 23, first_item + 47};
        benchmark::DoNotOptimize(me->find_closest(shapes, 2, dist));
    };
    // The plain walk of the chunk lists the square covers.
    c.baseline = [dist] { benchmark::DoNotOptimize(walk_lists(dense_world(), dist)); };
    c.baseline_name = "walk_lists";
    c.goal_instructions = 50000;
    measure::cases().push_back(std::move(c));
}

} // namespace

int main(int argc, char **argv) {
    add_closest_case(20);
    add_closest_case(32);
    return measure::main(argc, argv);
}
