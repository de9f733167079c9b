// The actor-record reader over arbitrary bytes. The first byte picks the
// game part (bit 7), a new game (bit 6), whether stored script functions
// are kept (bit 5) and the kind of character (bits 0-1); the rest is a run
// of records read one after another, as the actor files hold them. Every
// actor read is written and read back until its record settles: a
// record the engine wrote once more must read back to the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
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
#include "map/gamemap.h"
#include "shapes/shapeinf.h"
#include "shapes/shapeman.h"
#include "support/world/world_fixture.h"
#include "usecode/ucsched.h"
#include "world_use.h"

namespace {

World_fixture *make_world() {
    auto *w = new World_fixture(1100);
    // A few classes, so that the contents take every kind of entry.
    w->shape(3).shape_class = 6;   // containers
    w->shape(4).shape_class = 7;   // eggs
    w->shape(5).shape_class = 3;   // quantities
    w->shape(6).shape_class = 8;   // spellbooks
    w->shape(400).shape_class = 6; // a body shape's class
    std::cout.setstate(std::ios::failbit);
    std::cerr.setstate(std::ios::failbit);
    Ticks::use_virtual(1000);
    w->build();
    for (int s = 100; s < 200; s++)
        w->sman()->get_info(s).set_ready_type(static_cast<unsigned char>(s * 8));
    return w;
}

std::unique_ptr<Actor> make_actor(int kind) {
    switch (kind) {
        case 0:
            return std::make_unique<Main_actor>("", 0, 0);
        case 1:
            return std::make_unique<Npc_actor>("", 0, 5);
        case 2:
            return std::make_unique<Monster_actor>("", 0, -1);
        default:
            return std::make_unique<Npc_actor>("", 0, 300);
    }
}

int number_of(int kind) {
    static const int nums[4] = {0, 5, -1, 300};
    return nums[kind & 3];
}

std::string record_of(Actor *a) {
    std::ostringstream bytes;
    {
        StreamDataSource out(&bytes);
        Actor::save_record(a, &out);
    }
    return bytes.str();
}

void take_away(std::vector<std::unique_ptr<Actor>> &actors) {
    for (auto &a : actors)
        a->remove_this(true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static World_fixture *w = make_world();
    Game_window *gwin = w->gwin();
    if (!gwin || size < 1)
        return 0;
    Quarn_Game = (data[0] & 0x80) ? SECOND_GAME_PART : FIRST_GAME_PART;
    Game::set_new_game_from_static((data[0] & 0x40) != 0);
    const bool keep = (data[0] & 0x20) != 0;
    const int kind = data[0] & 3;
    BufferDataSource in(data + 1, static_cast<uint32_t>(size - 1));
    std::vector<std::unique_ptr<Actor>> actors;
    int fix = 0;
    size_t whole = 0; // actors read without an error
    for (int i = 0; i < 4 && !in.at_end(); i++) {
        actors.push_back(make_actor(kind));
        try {
            Actor::load_record(actors.back().get(), &in, number_of(kind), keep, fix);
            whole++;
        } catch (const quarn_exception &) {
            break; // damaged data: the documented answer
        }
    }
    {
        fuzz_world::Live live;
        std::ostringstream bytes;
        StreamDataSource sink(&bytes);
        for (auto &a : actors)
            fuzz_world::walk(a.get(), live, sink);
    }
    Game::set_new_game_from_static(false);
    // Reading an own record may still settle a state once (an actor read
    // asleep with shape 0 lies down only when read with its shape), so the
    // record written after one more read must read back unchanged.
    std::vector<std::unique_ptr<Actor>> again;
    auto reread = [&](const std::string &bytes) {
        BufferDataSource back(bytes.data(), static_cast<uint32_t>(bytes.size()));
        again.push_back(make_actor(kind));
        int fix2 = 0;
        try {
            Actor::load_record(again.back().get(), &back, number_of(kind), keep, fix2);
        } catch (const quarn_exception &) {
            std::abort(); // the engine's own record must read back
        }
        if (!back.at_end())
            std::abort();
        return record_of(again.back().get());
    };
    // The frame may still turn on reading (an actor laid down gets a
    // random rotation): the frame bits are left out of the comparison.
    auto without_frame = [](std::string r) {
        if (r.size() > 3)
            r[3] = static_cast<char>(r[3] & 3);
        return r;
    };
    for (size_t i = 0; i < whole; i++) {
        const std::string full = reread(record_of(actors[i].get()));
        const std::string settled = without_frame(full);
        const std::string second = without_frame(reread(full));
        if (second != settled) {
            if (std::getenv("QUARN_FUZZ_DEBUG"))
                for (size_t k = 0; k < std::max(settled.size(), second.size()); k++)
                    if (k >= settled.size() || k >= second.size() || settled[k] != second[k])
                        std::fprintf(stderr, "%zu: %02x %02x\n", k,
                                     k < settled.size() ? settled[k] & 0xff : 0xfff,
                                     k < second.size() ? second[k] & 0xff : 0xfff);
            std::abort();
        }
    }
    for (int n = 0; n < gwin->get_num_bodies(); n++)
        gwin->set_body(n, nullptr);
    gwin->get_tqueue()->clear();
    Usecode_script::clear();
    take_away(actors);
    take_away(again);
    actors.clear();
    again.clear();
    gwin->get_map()->clear();
    gwin->flush_removed_objects();
    return 0;
}
