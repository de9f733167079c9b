// Reading a dense superchunk (256 chunks of 5, 20 or 50 objects each) from
// its movable-object file, and releasing it to its raw records and reading
// it back from them, as the camera's moves do. Reports objects per second,
// the pairs that placing them considers for the paint order and those whose
// screen areas meet, so that the order's rules are asked. Also the chunk
// cache's blocked-tile test over a whole superchunk, in tiles per second.
// With --instructions (under callgrind, `scripts/bench --callgrind gamemap`)
// it counts the instructions of one read from the file instead, next to a
// plain copy of the file's bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "files/flex.h"
#include "files/utils.h"
#include "map/gamemap.h"
#include "measure.h"
#include "objects/chunkcache.h"
#include "objects/chunks.h"
#include "objects/gameobj.h"
#include "shapes/shapeinf.h"
#include "shapes/shapeman.h"
#include "shapes/shapes.h"
#include "shapes/vgafile.h"
#include "support/archive_builder.h"
#include "world_shapes.h"

namespace {

const int num_shapes = 1024;
const int sh_ground = 1, sh_item = 100;

void write_file(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A world of one ground and one object shape, a map of terrain 0, empty
// fixed-object files and a movable-object file of superchunk 0 with n
// objects in every chunk.
class World {
public:
    explicit World(int n) {
        sman = bench_world::load_shapes(dir.file("shapes.vga"), num_shapes, [](int s) {
            return s == sh_ground ? bench_world::tile_entry(false)
                   : s == sh_item ? bench_world::tile_entry(true)
                                  : std::string();
        });
        Shapes_vga_file &vga = sman->get_shapes();
        // Solid, so that the chunk caches have something to count.
        const unsigned char solid_tfa[3] = {1 << 3, 0, 0};
        vga.get_info(sh_item).set_tfa(solid_tfa);
        vga.get_info(sh_item).set_3d(1, 1, 1);

        std::string terrain(512, '\0');
        for (int i = 0; i < 256; i++)
            terrain[2 * i] = static_cast<char>(sh_ground);
        write_file(dir.file("j4chunks"), terrain);
        write_file(dir.file("j4map"), std::string(144 * 512, '\0'));
        {
            std::ofstream out(dir.file("j4ifix00"), std::ios::binary);
            Flex_writer w(out, "Quarn", 256);
            for (int k = 0; k < 256; k++)
                w.end_object();
            w.close();
        }
        std::string ireg;
        std::srand(3);
        for (int k = 0; k < 256; k++) {
            for (int i = 0; i < n; i++) {
                int tx = std::rand() % 16, ty = std::rand() % 16, lift = std::rand() % 5;
                const unsigned char e[11] = {10,
                                             static_cast<unsigned char>(((k % 16) << 4) | tx),
                                             static_cast<unsigned char>(((k / 16) << 4) | ty),
                                             sh_item,
                                             0,
                                             static_cast<unsigned char>(lift << 4),
                                             0,
                                             0,
                                             0,
                                             0,
                                             0};
                ireg.append(reinterpret_cast<const char *>(e), sizeof(e));
            }
            ireg.append(2, '\0');
        }
        write_file(dir.file("j4ireg00"), ireg);
        add_path_key("<STATIC>", dir.path());
        add_path_key("<GAMEDAT>", dir.path());
        Ticks::use_virtual(1000);
        gwin = new Game_window(320, 200);
        gwin->get_map()->init();
    }
    ~World() { delete gwin; }
    // The released objects wait in the deferred-deletion list: let them go.
    void flush() {
        Ticks::advance(200000);
        gwin->flush_removed_objects();
    }
    Temp_dir dir;
    std::unique_ptr<Shape_manager> sman;
    Game_window *gwin = nullptr;
};

void BM_read_from_file(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    World world(n);
    Game_map *map = world.gwin->get_map();
    uint64_t compares = 0, met = 0;
    for (auto _ : state) {
        uint64_t before = Game_object::render_order_comparisons, met_before = Map_chunk::areas_met;
        map->read_superchunk(0);
        compares += Game_object::render_order_comparisons - before;
        met += Map_chunk::areas_met - met_before;
        state.PauseTiming();
        map->clear();
        map->init();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 256 * n);
    state.counters["compares_per_read"] =
        benchmark::Counter(static_cast<double>(compares) / state.iterations());
    state.counters["compares_per_object"] =
        benchmark::Counter(static_cast<double>(compares) / (state.iterations() * 256.0 * n));
    state.counters["areas_met_per_object"] =
        benchmark::Counter(static_cast<double>(met) / (state.iterations() * 256.0 * n));
}

void BM_release_and_read_back(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    World world(n);
    Game_map *map = world.gwin->get_map();
    map->read_superchunk(0);
    uint64_t compares = 0, met = 0;
    for (auto _ : state) {
        map->cache_out_superchunk(0);
        uint64_t before = Game_object::render_order_comparisons, met_before = Map_chunk::areas_met;
        map->read_superchunk(0);
        compares += Game_object::render_order_comparisons - before;
        met += Map_chunk::areas_met - met_before;
        state.PauseTiming();
        world.flush();
        state.ResumeTiming();
    }
    if (map->get_kept_ireg_size(0) != -1)
        state.SkipWithError("the kept records were not used");
    state.SetItemsProcessed(state.iterations() * 256 * n);
    state.counters["compares_per_read"] =
        benchmark::Counter(static_cast<double>(compares) / state.iterations());
    state.counters["compares_per_object"] =
        benchmark::Counter(static_cast<double>(compares) / (state.iterations() * 256.0 * n));
    state.counters["areas_met_per_object"] =
        benchmark::Counter(static_cast<double>(met) / (state.iterations() * 256.0 * n));
}

// The single-tile blocked test over every tile of a read superchunk, its
// chunk caches built beforehand.
void BM_blocked_tile(benchmark::State &state) {
    World world(20);
    Game_map *map = world.gwin->get_map();
    map->read_superchunk(0);
    for (int cy = 0; cy < c_chunks_per_schunk; cy++)
        for (int cx = 0; cx < c_chunks_per_schunk; cx++)
            map->get_chunk(cx, cy)->need_cache();
    int blocked = 0;
    for (auto _ : state) {
        for (int ty = 0; ty < c_tiles_per_schunk; ty++)
            for (int tx = 0; tx < c_tiles_per_schunk; tx++) {
                Tile_position t(tx, ty, 0);
                blocked += Map_chunk::is_blocked(t, 1, move_walk, 1, -1);
            }
        benchmark::DoNotOptimize(blocked);
    }
    state.SetItemsProcessed(state.iterations() * c_tiles_per_schunk * c_tiles_per_schunk);
    state.counters["blocked_share"] = benchmark::Counter(
        static_cast<double>(blocked) /
        (static_cast<double>(state.iterations()) * c_tiles_per_schunk * c_tiles_per_schunk));
}

// Instructions of reading superchunk 0 from the file at n objects a chunk,
// `calls` times, the clearing in between left out; then as many plain
// copies of the file's bytes. Dumps labelled as the script's report reads
// them.
int count_read_instructions(int n, double goal_instructions) {
#ifdef QUARN_HAVE_CALLGRIND
    if (!RUNNING_ON_VALGRIND) {
        std::fprintf(stderr, "--instructions only counts under callgrind\n");
        return 1;
    }
    const int calls = 2;
    World world(n);
    Game_map *map = world.gwin->get_map();
    const std::string ireg = world.dir.file("j4ireg00");
    auto read = [map] {
        map->read_superchunk(0);
        CALLGRIND_TOGGLE_COLLECT;
        map->clear();
        map->init();
        CALLGRIND_TOGGLE_COLLECT;
    };
    auto copy = [&ireg] {
        std::size_t len = 0;
        benchmark::DoNotOptimize(read_game_file(ireg, len));
    };
    const std::string name = "read_from_file/" + std::to_string(n);
    auto count = [&](const char *role, const std::function<void()> &fn) {
        fn();
        CALLGRIND_ZERO_STATS;
        for (int i = 0; i < calls; ++i)
            fn();
        char label[256];
        std::snprintf(label, sizeof label, "%s|%s|%d|0|%.0f", role, name.c_str(), calls,
                      goal_instructions);
        CALLGRIND_DUMP_STATS_AT(label);
    };
    count("work", read);
    count("file_copy", copy);
    return 0;
#else
    (void)n;
    (void)goal_instructions;
    std::fprintf(stderr, "built without valgrind's headers: no instruction counts\n");
    return 1;
#endif
}

} // namespace

BENCHMARK(BM_blocked_tile);
BENCHMARK(BM_read_from_file)->Arg(5)->Arg(20)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_release_and_read_back)->Arg(5)->Arg(20)->Arg(50)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    if (argc > 1 && std::strcmp(argv[1], "--instructions") == 0) {
        // 1 ms is about 9 M instructions here; the goals are 1 ms at 20
        // objects a chunk and 3 ms at 50.
        int status = count_read_instructions(20, 9e6);
        return status ? status : count_read_instructions(50, 27e6);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
