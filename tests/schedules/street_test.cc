/*
 * Asks a pacing NPC, through try_street_maintenance, to take up the work that suits the hour, and
 * checks when it agrees, when it refuses and how the work ends. The helper pacer leaves the NPC
 * idle, so nothing happens until a test makes the call. On success schedule 33 replaces schedule 1
 * and holds a target object; both a finished job and a lost target lead back to 1. The clock and
 * the street objects must be set before the call.
 */
#include <gtest/gtest.h>

#include "actors/actions.h"
#include "actors/actors.h"
#include "schedule_fixture.h"
#include "schedules/basic.h"
#include "support/world/item_texts.h"
#include "support/world/usecode_recorder.h"

namespace {

class Street : public Schedule_world {
protected:
    // A pacing NPC whose schedule is asked directly.
    Npc_actor *pacer(int x, int y, int num = 5) {
        Npc_actor *npc = add_actor(walker, x, y, num);
        // Installed off the map, so that no first step tries one by chance.
        npc->remove_this(true);
        npc->set_schedule_type(1);
        npc->move(x, y, 0);
        npc->replace_action(nullptr);
        // With its action dropped and its queue entry gone, the NPC does nothing of its own accord
        // before the test asks it.
        gwin->get_tqueue()->remove(npc);
        return npc;
    }
    // Null means either that another schedule is installed or that the target is gone, so a caller
    // that cares must check for type 33 as well.
    Game_object *target_of(Actor *npc) {
        auto *s = dynamic_cast<Street_maintenance_schedule *>(npc->get_schedule());
        return s ? s->get_target() : nullptr;
    }
    // A post box around a tile.
    void wall_in(int cx, int cy) {
        // The ring is 5 x 5 tiles with a free 3 x 3 inside: around (10, 10) it fills x 8 and 12
        // and y 8 and 12, 16 posts.
        for (int dx = -2; dx <= 2; dx++)
            for (int dy = -2; dy <= 2; dy++)
                if (std::abs(dx) == 2 || std::abs(dy) == 2)
                    place(post, cx + dx, cy + dy);
    }
};

TEST_F(Street, ShapeListByTheHourAroundEachPeriodChange) {
    Game_object *l = place(lamp, 30, 15);
    Game_object *s = place(sign, 26, 15);
    struct Case {
        int hour, minute;
        Game_object *target;
    };
    // Lamp and sign stand there in every case, so the hour alone decides: lamp from 18:00 to 5:59,
    // nothing from 6:00 to 8:59, sign from 9:00 to 17:59.
    const Case cases[] = {
        {5, 59, l},  {6, 0, nullptr}, {8, 59, nullptr}, {9, 0, s},
        {17, 59, s}, {18, 0, l},      {0, 0, l},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hour * 100 + c.minute);
        gwin->get_clock()->set_time(0, c.hour, c.minute);
        Npc_actor *npc = pacer(28, 18);
        EXPECT_EQ(npc->get_schedule()->try_street_maintenance(), c.target != nullptr);
        EXPECT_EQ(target_of(npc), c.target);
        EXPECT_EQ(npc->get_schedule_type(), c.target ? 33 : 1);
        EXPECT_EQ(npc->reported_schedule_type(), 1);
        npc->set_schedule_type(Actor::stand_schedule);
        npc->remove_this(true);
    }
}

TEST_F(Street, NeverForTheAvatarTheCameraOrOutsideTheWidenedView) {
    place(sign, 26, 15);
    gwin->get_clock()->set_time(0, 10, 0);
    Npc_actor *numberless = pacer(28, 18, 0);
    EXPECT_FALSE(numberless->get_schedule()->try_street_maintenance());
    Npc_actor *camera = pacer(28, 18, 6);
    gwin->set_camera_actor(camera);
    EXPECT_FALSE(camera->get_schedule()->try_street_maintenance());
    gwin->set_camera_actor(avatar);
    // The view is 40 x 25 tiles at (0, 0), widened by 10: x up to 49.
    place(sign, 52, 12);
    // One tile from the sign but at x 51, beyond 49; the NPC at 48 is inside and agrees.
    Npc_actor *far = pacer(51, 12, 7);
    EXPECT_FALSE(far->get_schedule()->try_street_maintenance());
    Npc_actor *near = pacer(48, 12, 8);
    EXPECT_TRUE(near->get_schedule()->try_street_maintenance());
}

TEST_F(Street, FailuresLengthenThePauseAndAreCappedPerAttempt) {
    gwin->get_clock()->set_time(0, 10, 0);
    // Centres 6 apart keep the rings clear of each other, 8 to 12 and then 14 to 18. All five
    // signs are walled in, yet one attempt counts just three failures.
    for (int i = 0; i < 5; i++) {
        wall_in(10 + 6 * i, 10);
        place(sign, 10 + 6 * i, 10);
    }
    Npc_actor *npc = pacer(22, 16);
    Schedule *s = npc->get_schedule();
    const uint32_t t0 = Ticks::now();
    EXPECT_FALSE(s->try_street_maintenance());
    EXPECT_EQ(s->get_street_maintenance_failures(), 3);
    EXPECT_EQ(s->get_street_maintenance_time(), t0 + 30000);
    Ticks::advance(29999);
    EXPECT_FALSE(s->try_street_maintenance()); // too early: nothing counted
    EXPECT_EQ(s->get_street_maintenance_failures(), 3);
    Ticks::advance(1);
    EXPECT_FALSE(s->try_street_maintenance());
    // The count of 3 went with a pause of 30000; now that it reaches 6, the pause is 45000.
    EXPECT_EQ(s->get_street_maintenance_time(), Ticks::now() + 30000 + 15000);
    EXPECT_EQ(s->get_street_maintenance_failures(), 6);
}

TEST_F(Street, WalksWorksTheObjectSaysALineAndGoesBack) {
    Item_texts texts(1200);
    Usecode_recorder uc;
    gwin->get_clock()->set_time(0, 10, 0);
    Game_object *s = place(sign, 34, 12);
    Npc_actor *npc = pacer(26, 12);
    ASSERT_TRUE(npc->get_schedule()->try_street_maintenance());
    // Installing it ran its first step, which handed the walk over.
    EXPECT_FALSE(static_cast<Street_maintenance_schedule *>(npc->get_schedule())->has_path());
    EXPECT_TRUE(npc->get_action()->is_smart_walk());
    run_until([&] { return npc->get_schedule_type() == 1; }, 20000);
    EXPECT_EQ(npc->get_schedule_type(), 1);
    EXPECT_NE(dynamic_cast<Pace_schedule *>(npc->get_schedule()), nullptr);
    ASSERT_EQ(uc.calls.size(), 1u);
    EXPECT_EQ(uc.calls[0].item, s);
    EXPECT_EQ(uc.calls[0].event, 1);
    EXPECT_EQ(npc->get_tile().distance(s->get_tile()), 1);
    bool said = false;
    for (const std::string &t : texts_over(npc))
        said |= t == "t1127";
    EXPECT_TRUE(said);
}

TEST_F(Street, TargetDeletedOnTheWayEndsTheWork) {
    Usecode_recorder uc;
    gwin->get_clock()->set_time(0, 20, 0);
    Game_object *l = place(lamp, 36, 12);
    Npc_actor *npc = pacer(26, 12);
    ASSERT_TRUE(npc->get_schedule()->try_street_maintenance());
    run_for(600);
    // The job must still be under way here, or the null target below would prove nothing.
    ASSERT_EQ(npc->get_schedule_type(), 33);
    l->remove_this(true);
    delete l;
    EXPECT_EQ(target_of(npc), nullptr);
    run_until([&] { return npc->get_schedule_type() == 1; }, 20000);
    EXPECT_EQ(npc->get_schedule_type(), 1);
    EXPECT_TRUE(uc.calls.empty());
}

} // namespace
