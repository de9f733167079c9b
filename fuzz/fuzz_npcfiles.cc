// The characters' files over arbitrary bytes. The first byte picks the file
// (low two bits: 0 "npc.dat", 1 "monsnpcs.dat", 2 "schedule.dat"; 3 an
// "npc.dat" the engine writes of a cast the rest of the bytes choose) and
// the game part (bit 7); the rest is that file, the other two are small sound
// files written by the engine. The game window reads the three, writes
// them back, and must read what it wrote: once settled, the same bytes and
// the same characters with everything they carry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "actors/monsters.h"
#include "engine/game.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "engine/tqueue.h"
#include "files/databuf.h"
#include "files/exceptions.h"
#include "files/utils.h"
#include "map/gamemap.h"
#include "scratch.h"
#include "shapes/shapeinf.h"
#include "shapes/shapeman.h"
#include "support/archive_builder.h"
#include "support/world/actor_snapshot.h"
#include "support/world/cast_builder.h"
#include "support/world/world_fixture.h"
#include "usecode/ucsched.h"

namespace {

using Bytes = std::vector<unsigned char>;
std::string dir;
Bytes good_npcs, good_monsters, good_schedule;

Bytes record_of(Actor *a, const Tile_position &at) {
    std::ostringstream out;
    {
        StreamDataSource sink(&out);
        Actor::save_record(a, &sink, &at);
    }
    const std::string s = out.str();
    return Bytes(s.begin(), s.end());
}

void append(Bytes &b, const Bytes &more) {
    b.insert(b.end(), more.begin(), more.end());
}

enum {
    person = 500,
    sword = 510,
    coins = 520,
    bag = 550
};

World_fixture *make_world() {
    auto *w = new World_fixture(1100);
    w->shape(coins).shape_class = 3;
    w->shape(bag).shape_class = 6;
    for (int f = 0; f < 16; f++)
        w->shape(530).rle.push_back(World_fixture::box(8, 8));
    w->shape(529).rle = w->shape(530).rle; // slimes
    w->shape(501).rle = w->shape(530).rle; // quaking
    std::cout.setstate(std::ios::failbit);
    std::cerr.setstate(std::ios::failbit);
    Ticks::use_virtual(1000);
    w->build();
    w->sman()->get_info(sword).set_ready_type(0);
    dir = fuzz_scratch_dir("npcfiles");
    add_path_key("<GAMEDAT>", dir);
    add_path_key("<STATIC>", dir + "/none");
    Main_actor av("Avatar", 721, 0, 1024);
    Npc_actor one("One", 500, 1, 1025);
    good_npcs = {2, 0, 0, 0};
    append(good_npcs, record_of(&av, Tile_position(1000, 1000, 0)));
    append(good_npcs, record_of(&one, Tile_position(1002, 1000, 0)));
    Monster_actor m("", 530, -1, -1);
    good_monsters = {1, 0};
    append(good_monsters, record_of(&m, Tile_position(1004, 1000, 0)));
    good_schedule = {2, 0, 0, 0, 0, 0, 1, 0, 0x5b, 232, 232, 39};
    return w;
}

void clear(Game_window *gwin) {
    gwin->clear_world();
    Usecode_script::clear();
    mark_superchunks_read(gwin->get_map());
}

// The characters read with the same random draws each time.
void load(Game_window *gwin) {
    std::srand(1);
    gwin->load_npcs();
}

// Every character and live monster as the files could tell them apart.
std::vector<std::string> snapshots(Game_window *gwin) {
    std::vector<std::string> all;
    for (int n = 0; n < gwin->get_num_npcs(); n++)
        if (Actor *a = gwin->get_npc(n))
            all.push_back(actor_snapshot(a));
    for (Monster_actor *m = Monster_actor::first_monster(); m; m = m->next_monster())
        all.push_back(actor_snapshot(m));
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static World_fixture *w = make_world();
    Game_window *gwin = w->gwin();
    if (!gwin || size < 1)
        return 0;
    Quarn_Game = (data[0] & 0x80) ? SECOND_GAME_PART : FIRST_GAME_PART;
    const int which = data[0] & 3;
    Bytes input(data + 1, data + size);
    std::vector<std::string> made;
    if (which == 3) {
        // A cast the rest of the bytes choose, written by the engine: every
        // character must come back from it as it was.
        Quarn_Game = FIRST_GAME_PART;
        size_t at = 1;
        Cast_builder cast({person, sword, coins, bag}, [&](int lo, int hi) {
            return at < size ? lo + data[at++] % (hi - lo + 1) : lo;
        });
        input = cast.file();
        for (auto &a : cast.actors)
            made.push_back(actor_snapshot(a.get()));
    }
    write_bytes_file(dir + "/npc.dat", which == 0 || which == 3 ? input : good_npcs);
    write_bytes_file(dir + "/monsnpcs.dat", which == 1 ? input : good_monsters);
    write_bytes_file(dir + "/schedule.dat", which == 2 ? input : good_schedule);
    clear(gwin);
    try {
        load(gwin);
    } catch (const quarn_exception &) {
        if (which == 3)
            std::abort(); // the engine's own file must read
        clear(gwin);      // damaged data: the documented answer
        return 0;
    }
    for (size_t n = 0; n < made.size(); n++) {
        Actor *a = gwin->get_npc(static_cast<int>(n));
        if (!a || actor_snapshot(a) != made[n])
            std::abort();
    }
    // What the engine wrote it must read again. A record may settle once
    // on its first reading (see the actor-record target); from then on the
    // files written, read with the same random draws and written again are
    // the same bytes, and every character comes back with all it carries.
    Bytes npcs, mons, sched;
    std::vector<std::string> cast;
    for (int pass = 0; pass < 3; pass++) {
        gwin->save_npcs();
        const Bytes n = read_bytes_file(dir + "/npc.dat");
        const Bytes m = read_bytes_file(dir + "/monsnpcs.dat");
        const Bytes s = read_bytes_file(dir + "/schedule.dat");
        const std::vector<std::string> now = snapshots(gwin);
        if (pass == 2 && (n != npcs || m != mons || s != sched || now != cast))
            std::abort();
        npcs = n;
        mons = m;
        sched = s;
        cast = now;
        if (pass == 2)
            break;
        clear(gwin);
        try {
            load(gwin);
        } catch (const quarn_exception &) {
            std::abort();
        }
    }
    clear(gwin);
    return 0;
}
