// A small world for the schedule tests: open ground, walls of posts, an
// avatar and NPCs with pictures, the view at a chosen corner and the time
// queue run under the virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "effects/effects.h"
#include "engine/gameclk.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "engine/tqueue.h"
#include "map/gamemap.h"
#include "objects/chunkcache.h"
#include "objects/iregobj.h"
#include "schedules/basic.h"
#include "support/world/world_fixture.h"

class Schedule_world : public ::testing::Test {
protected:
    enum {
        post = 310,   // solid 1 x 1 x 5: a wall
        lamp = 322,   // a lamp of the first game part's night list
        sign = 526,   // worked by day
        marker = 607, // path marker
        walker = 500,
        person = 502 // solid: it blocks the others
    };
    void SetUp() override {
        Ticks::use_virtual(100000);
        std::srand(5);
        solid(post, 5);
        solid(lamp, 4);
        solid(sign, 2);
        w.shape(marker).rle.assign(32, World_fixture::box(2, 2));
        w.shape(walker).ztiles = 4;
        w.shape(walker).rle.assign(64, World_fixture::box(8, 8));
        solid(person, 4);
        w.shape(person).rle = w.shape(walker).rle;
        define_shapes();
        w.build();
        gwin = w.gwin();
        mark_superchunks_read(gwin->get_map());
        gwin->set_scroll_corner(0, 0);
        gwin->get_clock()->set_time(0, 12, 0);
        avatar = add_actor<Main_actor>(walker, 20, 20, 0);
        gwin->set_main_actor(avatar);
    }
    void TearDown() override {
        for (auto &a : actors) {
            a->set_schedule_type(Actor::stand_schedule);
            a->remove_this(true);
        }
        gwin->get_tqueue()->clear();
        Ticks::use_real();
    }
    // The suite's own shapes, defined before the world is built.
    virtual void define_shapes() {}
    void solid(int shnum, int z) {
        auto &s = w.shape(shnum);
        s.ztiles = z;
        s.tfa[0] = World_fixture::tfa0_solid;
    }
    Game_object *place(int shape, int x, int y, int frame = 0, int quality = 0) {
        auto *obj = new Ireg_game_object(shape, frame, 0, 0);
        obj->set_raw_quality(quality);
        obj->move(x, y, 0);
        return obj;
    }
    template <class T = Npc_actor>
    T *add_actor(int shape, int x, int y, int num = 1) {
        actors.emplace_back(new T("Npc" + std::to_string(num), shape, num));
        auto *a = static_cast<T *>(actors.back().get());
        a->set_type_flags(move_walk);
        a->set_flag(Actor::met);
        a->move(x, y, 0);
        return a;
    }
    // Runs the time queue in steps of 50 ms until done or the time is up.
    void run_until(const std::function<bool()> &done, uint32_t ms = 60000) {
        for (uint32_t t = 0; t < ms && !done(); t += 50) {
            Ticks::advance(50);
            gwin->get_tqueue()->activate(Ticks::now());
        }
    }
    void run_for(uint32_t ms) {
        run_until([] { return false; }, ms);
    }
    // The texts shown over an object, newest first.
    std::vector<std::string> texts_over(Game_object *obj) const {
        std::vector<std::string> out;
        for (Text_effect *t = gwin->get_effects()->get_texts(); t; t = t->next_text())
            if (t->get_item() == obj)
                out.push_back(t->get_msg());
        return out;
    }

    World_fixture w;
    Game_window *gwin = nullptr;
    Actor *avatar = nullptr;
    std::vector<std::unique_ptr<Actor>> actors;
};
