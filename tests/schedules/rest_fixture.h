// The schedule world with people the searches for sitters and sleepers
// see, and the furniture of beds, chairs, desks and tables.
#pragma once

#include "schedule_fixture.h"

class Rest_world : public Schedule_world {
protected:
    enum {
        chair = 873,
        bench = 292,
        desk = 407,
        bed = 696,
        food = 377,
        table = 971,
        plate = 717
    };
    void SetUp() override {
        w.shape(walker).shape_class = w.shape(person).shape_class = 13; // people
        for (int s : {chair, bench, desk, food, plate})
            w.shape(s).rle.assign(32, World_fixture::box(4, 4));
        w.shape(bed).rle.assign(21, World_fixture::box(8, 8));
        w.shape(bed).xtiles = 2;
        w.shape(bed).ytiles = 3;
        w.shape(bed).ztiles = 1;
        w.shape(bed).tfa[0] = World_fixture::tfa0_solid;
        w.shape(table).rle.assign(4, World_fixture::box(8, 8));
        w.shape(table).xtiles = 3;
        w.shape(table).ytiles = 2;
        w.shape(table).ztiles = 2;
        w.shape(table).tfa[0] = World_fixture::tfa0_solid;
        Schedule_world::SetUp();
    }
    static int pose(Actor *a) { return a->get_framenum() & 0xf; }
    // Runs until the actor shows the pose.
    bool reaches_pose(Actor *a, int p, uint32_t ms = 30000) {
        run_until([&] { return pose(a) == p; }, ms);
        return pose(a) == p;
    }
};
