// Eggs: what reading makes of their entries, their areas, when movement
// sets them off and what their hatching does.
#include "objects/egg.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

#include "actors/actors.h"
#include "cheats/cheat.h"
#include "effects/effects.h"
#include "effects/projectile.h"
#include "effects/weather.h"
#include "engine/game.h"
#include "engine/gameclk.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "engine/tqueue.h"
#include "objects/chunks.h"
#include "objects/iregobj.h"
#include "objects/launcher.h"
#include "support/world/usecode_recorder.h"
#include "support/world/world_fixture.h"

namespace {

enum {
    egg_shape = 275,
    item = 100,
    person = 107,
    glowing = 108, // animated
    wall = 109     // solid, 5 lifts high
};

// Ignores its events, so running the time queue in a test cannot set the avatar acting on its own.
struct Test_npc : Npc_actor {
    using Npc_actor::Npc_actor;
    void handle_event(uint32_t, intptr_t) override {}
};

class Eggs : public ::testing::Test {
protected:
    void SetUp() override {
        // With virtual ticks the time stands still until a test advances it, which lets the queue
        // delays be compared exactly.
        Ticks::use_virtual(1000);
        // Eight frames, because some eggs below use frame 6.
        w.shape(egg_shape).rle.assign(8, World_fixture::box(4, 4));
        w.shape(egg_shape).shape_class = 7;
        w.shape(item);
        w.shape(person).shape_class = 12;
        w.shape(glowing).rle.assign(4, World_fixture::box(4, 4));
        w.shape(glowing).tfa[0] = World_fixture::tfa0_animated;
        w.shape(glowing).shape_class = 7;
        w.shape(wall).ztiles = 5;
        w.shape(wall).tfa[0] = World_fixture::tfa0_solid;
        w.build();
        avatar = std::make_unique<Test_npc>("", person);
        // Party eggs look for this flag; the tests set a plain item without it against the avatar.
        avatar->set_flag(in_party_flag);
        w.gwin()->set_main_actor(avatar.get());
    }
    // The window lets go of the avatar before it is deleted, so it never holds a dangling pointer.
    // The game part and the tick source are global and must be put back for later tests.
    void TearDown() override {
        w.gwin()->set_main_actor(nullptr);
        avatar.reset();
        Quarn_Game = FIRST_GAME_PART;
        Ticks::use_real();
    }
    // An egg as the reader makes it, placed at (tx, ty, lift).
    Egg_object *egg(int type, int criteria, int dist, int tx, int ty, int lift = 0, int prob = 100,
                    int d1 = 0, int d2 = 0, bool once = false, bool auto_reset = false,
                    int frame = 0, bool hatched = false) {
        // There is no parameter for nocturnal, so the test that needs it fills in its own word.
        Egg_word wd;
        wd.type = type;
        wd.criteria = criteria;
        wd.distance = dist;
        wd.once = once;
        wd.auto_reset = auto_reset;
        wd.hatched = hatched;
        // Created at zero and then moved to its place in the world. The two data words d1 and d2
        // mean something different for each egg type.
        auto *e = new Egg_object(egg_shape, frame, 0, 0, 0, wd, prob, d1, d2);
        e->move(tx, ty, lift);
        return e;
    }
    std::string printed(const std::function<void()> &fn) {
        std::ostringstream out;
        auto *old = std::cout.rdbuf(out.rdbuf());
        fn();
        // The old buffer has to be back before out goes away, or std::cout would be left writing
        // to a destroyed stream.
        std::cout.rdbuf(old);
        return out.str();
    }

    World_fixture w;
    std::unique_ptr<Test_npc> avatar;
};

// One word is reused for three eggs, so the hatched mark set at the start stays on throughout. A
// missile egg drops that mark, a teleport entry with frame 6 becomes a path egg, and an auto-reset
// usecode egg with party_near reads as avatar_near. The quality is the low byte of the first data
// word: 0x1234 gives 0x34 and 0x0207 gives 7.
TEST_F(Eggs, ReadingConvertsSomeEntries) {
    Egg_word wd;
    wd.type = Egg_object::missile;
    wd.hatched = true;
    Egg_object m(egg_shape, 0, 0, 0, 0, wd, 100, 0, 0);
    EXPECT_FALSE(m.is_hatched());
    wd.type = Egg_object::teleport;
    Egg_object p(egg_shape, 6, 0, 0, 0, wd, 100, 0x1234, 0);
    EXPECT_EQ(p.get_type(), Egg_object::path);
    EXPECT_EQ(p.get_raw_quality(), 0x34);
    wd.type = Egg_object::usecode;
    wd.criteria = Egg_object::party_near;
    wd.auto_reset = true;
    Egg_object u(egg_shape, 0, 0, 0, 0, wd, 100, 0x0207, 0);
    EXPECT_EQ(u.get_criteria(), Egg_object::avatar_near);
    EXPECT_EQ(u.get_raw_quality(), 7);
}

TEST_F(Eggs, PartyNearSteppingIn) {
    Egg_object *e = egg(Egg_object::usecode, Egg_object::party_near, 2, 100, 100);
    // Distance 2 around tile 100 runs from 98 to 102, a side of 2 * 2 + 1 = 5. Going from 97 to 98
    // enters the area and sets the egg off; going from 98 to 99 starts inside it and does not.
    EXPECT_EQ(e->get_area(), Rectangle(98, 98, 5, 5));
    EXPECT_TRUE(e->is_active(avatar.get(), 98, 100, 0, 97, 100));
    EXPECT_FALSE(e->is_active(avatar.get(), 99, 100, 0, 98, 100));
    Ireg_game_object stranger(item, 0, 0, 0);
    EXPECT_FALSE(e->is_active(&stranger, 98, 100, 0, 97, 100));
    // Two lifts above: only the second part lets it go on.
    EXPECT_FALSE(e->is_active(avatar.get(), 98, 100, 2, 97, 100));
    Quarn_Game = SECOND_GAME_PART;
    EXPECT_TRUE(e->is_active(avatar.get(), 98, 100, 2, 97, 100));
    // The egg stays quiet while the map editor is on. The setting is global, so it is toggled back
    // right after the check.
    cheat.set_map_editor(!cheat.in_map_editor());
    EXPECT_FALSE(e->is_active(avatar.get(), 98, 100, 0, 97, 100));
    cheat.set_map_editor(!cheat.in_map_editor());
    e->remove_this();
}

TEST_F(Eggs, AvatarFarSteppingOut) {
    Egg_object *e = egg(Egg_object::usecode, Egg_object::avatar_far, 2, 100, 100);
    // The area is one tile wider on each side than for a near egg: 97 to 103. That outer ring is
    // where leaving shows: 98 to 97 steps out onto it and counts, while 97 to 96 is already beyond
    // it and 97 to 98 goes inward.
    EXPECT_EQ(e->get_area(), Rectangle(97, 97, 7, 7));
    EXPECT_TRUE(e->is_active(avatar.get(), 97, 100, 0, 98, 100));
    EXPECT_FALSE(e->is_active(avatar.get(), 96, 100, 0, 97, 100));
    EXPECT_FALSE(e->is_active(avatar.get(), 98, 100, 0, 97, 100));
    e->remove_this();
}

TEST_F(Eggs, SomethingOnTakesItemsNotActors) {
    Egg_object *e = egg(Egg_object::usecode, Egg_object::something_on, 1, 100, 100, 4);
    Ireg_game_object thing(item, 0, 0, 0);
    // The egg lies at lift 4, and the table brackets its reach: from one lift below it, 3, to
    // three above, 7. The item's old and new tile are the same, so no step is needed.
    struct Case {
        int lift;
        bool active;
    } cases[] = {{2, false}, {3, true}, {4, true}, {7, true}, {8, false}};
    for (const Case &c : cases)
        EXPECT_EQ(e->is_active(&thing, 100, 100, c.lift, 100, 100), c.active) << c.lift;
    EXPECT_FALSE(e->is_active(avatar.get(), 100, 100, 4, 100, 100));
    e->remove_this();
}

TEST_F(Eggs, NocturnalEggsSleepInTheMorning) {
    Egg_word wd;
    wd.type = Egg_object::usecode;
    wd.criteria = Egg_object::avatar_footpad;
    wd.nocturnal = true;
    auto *e = new Egg_object(egg_shape, 0, 0, 0, 0, wd, 100, 0, 0);
    e->move(100, 100, 0);
    // The cases pin the end of the quiet time to the minute: 8:59 is still inactive and 9:00 is
    // active. Noon counts as active too.
    struct Case {
        int hour, minute;
        bool active;
    } cases[] = {{6, 0, false}, {8, 59, false}, {9, 0, true}, {12, 0, true}, {0, 0, true}};
    for (const Case &c : cases) {
        w.gwin()->get_clock()->set_time(0, c.hour, c.minute);
        EXPECT_EQ(e->is_active(avatar.get(), 100, 100, 0, 99, 100), c.active) << c.hour;
    }
    e->remove_this();
}

TEST_F(Eggs, HatchingRollsTheChanceAndRemovesOnceEggs) {
    Usecode_recorder uc;
    // Probability 0 leaves the egg with an empty area, although its distance is 1. The last
    // argument, 77, is the usecode function it calls.
    Egg_object *never = egg(Egg_object::usecode, Egg_object::party_near, 1, 50, 50, 0, 0, 0, 77);
    EXPECT_TRUE(never->get_area().is_empty());
    // A lost roll still marks the egg as hatched; only its action is left out, so no call is
    // recorded.
    never->hatch(avatar.get(), false);
    EXPECT_TRUE(never->is_hatched());
    EXPECT_TRUE(uc.calls.empty());
    never->hatch(avatar.get(), true); // the roll of 0 always acts
    ASSERT_EQ(uc.calls.size(), 1u);
    EXPECT_EQ(uc.calls[0].id, 77);
    EXPECT_EQ(uc.calls[0].item, never);
    EXPECT_EQ(uc.calls[0].event, Usecode_machine::egg_proximity);
    // Hatched, not reset: inactive until reset.
    Egg_object *e = egg(Egg_object::usecode, Egg_object::avatar_footpad, 0, 60, 60);
    e->hatch(nullptr, true);
    EXPECT_FALSE(e->is_active(avatar.get(), 60, 60, 0, 59, 60));
    e->reset();
    EXPECT_TRUE(e->is_active(avatar.get(), 60, 60, 0, 59, 60));
    Egg_object *once =
        egg(Egg_object::path, Egg_object::avatar_footpad, 0, 70, 70, 0, 100, 0, 0, true);
    // A path egg has no action of its own and just prints this line. The once egg then takes
    // itself out of the world into the window's removed list, which is why it is missing from the
    // clean-up below.
    EXPECT_EQ(printed([&] { once->hatch(nullptr, false); }), "Egg not actioned\n");
    EXPECT_TRUE(w.gwin()->get_removed().contains(once));
    never->remove_this();
    e->remove_this();
}

TEST_F(Eggs, ButtonsHatchExternalEggsNearby) {
    // The button's first data word, 10, is its reach in tiles. Two external eggs lie 5 tiles off,
    // but one is already hatched; the third is 20 tiles away, and the egg at (203, 203) has
    // another criterion.
    Egg_object *button =
        egg(Egg_object::button, Egg_object::external_criteria, 0, 200, 200, 0, 100, 10);
    Egg_object *a = egg(Egg_object::path, Egg_object::external_criteria, 0, 205, 200);
    Egg_object *done = egg(Egg_object::path, Egg_object::external_criteria, 0, 200, 205, 0, 100, 0,
                           0, false, false, 0, true);
    Egg_object *other = egg(Egg_object::path, Egg_object::avatar_footpad, 0, 203, 203);
    Egg_object *far = egg(Egg_object::path, Egg_object::external_criteria, 0, 220, 200);
    std::string out = printed([&] { button->hatch(nullptr, false); });
    EXPECT_EQ(out, "Egg not actioned\n"); // only the one unhatched external egg
    EXPECT_TRUE(a->is_hatched());
    EXPECT_FALSE(other->is_hatched());
    EXPECT_FALSE(far->is_hatched());
    for (Egg_object *e : {button, a, done, other, far})
        e->remove_this();
}

TEST_F(Eggs, TeleportTargets) {
    mark_superchunks_read(w.gwin()->get_map());
    avatar->move(300, 301, 0);
    // Quality 255: a superchunk and a tile in it; the party goes there.
    Egg_object *t = egg(Egg_object::teleport, Egg_object::party_near, 1, 300, 300, 0, 100,
                        (13 << 8) | 255, (7 << 8) | 5);
    // The high byte of the first word is superchunk 13. With 12 superchunks to a row that is
    // column 1, row 1, each 256 tiles wide. The second word adds 5 to x and 7 to y: 256 + 5 = 261
    // and 256 + 7 = 263.
    EXPECT_EQ(printed([&] { t->hatch(avatar.get(), true); }), "Should teleport to (261, 263)\n");
    EXPECT_EQ(avatar->get_tile(), Tile_position(261, 263, 0));
    // A superchunk past the world's names none: nobody moves.
    Egg_object *bad =
        egg(Egg_object::teleport, Egg_object::party_near, 1, 310, 300, 0, 100, (144 << 8) | 255, 0);
    // The world has 12 * 12 = 144 superchunks, numbered 0 to 143, so 144 is the first number that
    // fails.
    EXPECT_EQ(printed([&] { bad->hatch(avatar.get(), true); }), "Should teleport to (-1, -1)\n");
    EXPECT_EQ(avatar->get_tile(), Tile_position(261, 263, 0));
    // Otherwise the path egg of the same quality nearby.
    Egg_object *to = egg(Egg_object::teleport, Egg_object::party_near, 1, 400, 400, 0, 100, 9);
    // Entered as a teleport egg, but frame 6 turns it into a path egg when it is built. Its
    // quality 9 matches the egg above.
    Egg_object *mark = egg(Egg_object::teleport, Egg_object::external_criteria, 0, 420, 410, 0, 100,
                           9, 0, false, false, 6);
    EXPECT_EQ(mark->get_type(), Egg_object::path);
    // Set off by something outside the party, it only says where.
    Game_object *stone = new Ireg_game_object(item, 0, 0, 0);
    stone->move(401, 400, 0);
    EXPECT_EQ(printed([&] { to->hatch(stone, true); }), "Should teleport to (420, 410)\n");
    EXPECT_EQ(avatar->get_tile(), Tile_position(261, 263, 0));
    EXPECT_EQ(printed([&] { to->hatch(avatar.get(), true); }), "Should teleport to (420, 410)\n");
    EXPECT_EQ(avatar->get_tile(), Tile_position(420, 410, 0));
    for (Game_object *e : {static_cast<Game_object *>(t), static_cast<Game_object *>(bad),
                           static_cast<Game_object *>(to), static_cast<Game_object *>(mark), stone})
        e->remove_this();
    // The true keeps the actor from being deleted here, since the fixture's unique_ptr owns it.
    avatar->remove_this(true);
}

TEST_F(Eggs, VoiceEggsAskForTheirSpeech) {
    Usecode_recorder machine;
    Egg_object *e =
        egg(Egg_object::voice, Egg_object::external_criteria, 0, 120, 120, 0, 100, 0x107);
    e->hatch(nullptr, true);
    // The speech number is the low byte of the data, so 0x107 asks for speech 7.
    EXPECT_EQ(machine.speeches, std::vector<int>{7});
    e->remove_this();
}

TEST_F(Eggs, ObjectEggsLayTemporaryObjects) {
    // The second data word holds the shape in its low ten bits and the frame above them: 3 * 1024
    // + 100 gives frame 3 of shape 100.
    Egg_object *e = egg(Egg_object::monster, Egg_object::avatar_footpad, 0, 130, 140, 2, 100,
                        1 << 2, (3 << 10) | item);
    e->hatch(nullptr, true);
    Object_vector found;
    // A reach of 0 looks at the egg's own tile only, so the object must have been laid exactly
    // there.
    Game_object::find_nearby_at(found, Tile_position(130, 140, 2), item, 0, 0);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->get_framenum(), 3);
    EXPECT_EQ(found[0]->get_lift(), 2);
    EXPECT_TRUE(found[0]->get_flag(okay_to_take_flag));
    EXPECT_TRUE(found[0]->get_flag(is_temporary_flag));
    e->remove_this();
}

TEST_F(Eggs, AnimatedEggsAlwaysShowAndLeaveTheQueueWhenDeleted) {
    Egg_word wd;
    wd.type = Egg_object::path;
    wd.criteria = Egg_object::external_criteria;
    auto *e = new Animated_egg_object(glowing, 0, 0, 0, 0, wd, 100, 0, 0);
    e->move(10, 10, 0);
    EXPECT_TRUE(e->is_findable());
    e->paint();
    EXPECT_TRUE(e->get_animator()->is_animating());
    printed([&] { e->activate(); });
    EXPECT_FALSE(e->is_hatched());
    // The true takes the egg out of the world without deleting it. Painting it once more gives the
    // animator a chance to queue itself again, so the empty queue after the delete shows that the
    // destructor took it out.
    e->remove_this(true);
    e->paint();
    delete e;
    EXPECT_TRUE(w.gwin()->get_tqueue()->empty());
    // Plain eggs show only while the window shows eggs.
    Egg_object *plain = egg(Egg_object::path, Egg_object::external_criteria, 0, 20, 20);
    EXPECT_FALSE(plain->is_findable());
    w.gwin()->set_paint_eggs(true);
    EXPECT_TRUE(plain->is_findable());
    w.gwin()->set_paint_eggs(false);
    plain->remove_this();
}

} // namespace

namespace {

// The target lies twenty tiles along the direction, wrapped to a world 3072 tiles wide, and keeps
// its lift. Directions run clockwise from 0, north. East from 3070 gives 3090 - 3072 = 18, and
// west from 5 gives -15 + 3072 = 3057. Directions 3 and 7 move both coordinates.
TEST(Launchers, FixedShotsAimBeforeWrapping) {
    struct Case {
        int tx, ty, dir, x, y;
    } cases[] = {
        {100, 100, 2, 120, 100}, {3070, 50, 2, 18, 50},   {5, 50, 6, 3057, 50},
        {50, 2, 0, 50, 3054},    {3071, 3071, 3, 19, 19}, {100, 100, 7, 80, 80},
    };
    for (const Case &c : cases) {
        Tile_position t = Missile_launcher::fixed_target(Tile_position(c.tx, c.ty, 4), c.dir);
        EXPECT_EQ(t, Tile_position(c.x, c.y, 4)) << c.tx << "," << c.ty << " dir " << c.dir;
    }
}

TEST_F(Eggs, MissileEggsOwnALauncherThatStopsOutOfView) {
    // The second data word holds the delay in its high byte and the direction in its low byte,
    // here 0 and 2, east.
    Egg_object *e = egg(Egg_object::missile, Egg_object::external_criteria, 0, 10, 10, 0, 100, item,
                        (0 << 8) | 2);
    e->hatch(nullptr, true);
    Missile_launcher *l = e->get_launcher();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->get_projectile(), 856);
    EXPECT_EQ(l->get_dir(), 2);
    Time_sensitive_queue *tq = w.gwin()->get_tqueue();
    // Hatching only queues the launcher; the shot comes when the queue runs.
    tq->activate(Ticks::now());
    EXPECT_EQ(l->get_last_target(), Tile_position(30, 10, 0));
    EXPECT_EQ(tq->time_left(l, Ticks::now()), 1); // a delay of 0 waits 1 ms
    // Scrolled out of view: the next event stops it; a paint starts it.
    w.gwin()->set_scroll_corner(500, 500);
    Ticks::advance(5);
    tq->activate(Ticks::now());
    // The queue answers -1 for an object that is not in it.
    EXPECT_EQ(tq->time_left(l, Ticks::now()), -1);
    e->paint();
    EXPECT_GE(tq->time_left(l, Ticks::now()), 0);
    // Removing the egg takes the launcher out of the queue with it.
    e->remove_this();
    EXPECT_EQ(e->get_launcher(), nullptr);
    Time_sensitive *obj;
    intptr_t udata;
    // The launcher may be gone by now, so its old pointer is only compared and never followed.
    Time_sensitive_queue_iterator it(tq);
    while (it.next(obj, udata))
        EXPECT_NE(obj, l);
    // Deleted with its launcher queued.
    Egg_object *e2 =
        egg(Egg_object::missile, Egg_object::external_criteria, 0, 12, 10, 0, 100, item, 3 << 8);
    w.gwin()->set_scroll_corner(0, 0);
    e2->hatch(nullptr, true);
    // Taking the egg out of its chunk directly skips remove_this, so the launcher is still queued
    // when the destructor runs. Had the destructor left it there, the queue run below, 100 ms on,
    // would call a deleted object.
    e2->get_chunk()->remove(e2);
    delete e2;
    tq->activate(Ticks::now() + 100);
}

// The newest missile in flight, or null.
Projectile_effect *newest_missile(Game_window *gw) {
    // Other effects such as weather share this list, so they are passed over. The first projectile
    // is the newest because the list has its latest effect at the head.
    for (Special_effect *e = gw->get_effects()->get_effects(); e; e = e->next_effect())
        if (auto *p = dynamic_cast<Projectile_effect *>(e))
            return p;
    return nullptr;
}

TEST_F(Eggs, MissileEggsShootAlongTheirDirectionOrAtThePartyInLine) {
    Game_window *gw = w.gwin();
    Time_sensitive_queue *tq = gw->get_tqueue();
    // Matches the 5 in the high byte of the eggs' data below: the launcher's delay counts in
    // frames.
    const int period = 5 * gw->get_frame_delay();
    // Direction 2, east: toward the tile twenty on.
    Egg_object *east = egg(Egg_object::missile, Egg_object::external_criteria, 0, 10, 10, 0, 100,
                           item, 5 << 8 | 2);
    east->hatch(nullptr, true);
    tq->activate(Ticks::now());
    Projectile_effect *shot = newest_missile(gw);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->get_target(), nullptr);
    EXPECT_EQ(shot->get_pos(), Tile_position(11, 10, 0)); // its first step came at once
    // The missile moves on after half a frame delay, well short of the launcher's period, so no
    // second shot is due yet.
    Ticks::advance(gw->get_frame_delay() / 2);
    tq->activate(Ticks::now());
    EXPECT_EQ(shot->get_pos(), Tile_position(12, 10, 0));
    east->remove_this();
    // Clears the first shot, so that the next search can find only one from the egg below.
    gw->get_effects()->remove_all_effects(false);

    // Direction 9: at the avatar, while nothing stands in the line.
    avatar->move(16, 20, 0);
    Egg_object *aimed = egg(Egg_object::missile, Egg_object::external_criteria, 0, 10, 20, 0, 100,
                            item, 5 << 8 | 9);
    aimed->hatch(nullptr, true);
    tq->activate(Ticks::now());
    shot = newest_missile(gw);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->get_target(), avatar.get());
    gw->get_effects()->remove_all_effects(false);
    auto *block = new Ireg_game_object(wall, 0, 0, 0);
    // The solid wall stands between the egg at x 10 and the avatar at x 16, on the same row.
    block->move(13, 20, 0);
    // A whole period has to pass, or the launcher would not be due and a missing missile would
    // prove nothing.
    Ticks::advance(period);
    tq->activate(Ticks::now());
    EXPECT_EQ(newest_missile(gw), nullptr);
    Missile_launcher *l = aimed->get_launcher();
    EXPECT_EQ(tq->time_left(l, Ticks::now()), period); // it keeps its period
    aimed->remove_this();
    block->remove_this();
    avatar->remove_this(true);
}

TEST_F(Eggs, WeatherEggsStartAndEndTheWeather) {
    Effects_manager *eman = w.gwin()->get_effects();
    // The low byte of the data is the weather and the high byte its length in minutes.
    auto weather_egg = [&](int wnum, int len) {
        return egg(Egg_object::weather, Egg_object::external_criteria, 0, 30, 30, 0, 100,
                   len << 8 | wnum);
    };
    Egg_object *storm = weather_egg(2, 0);
    EXPECT_EQ(printed([&] { storm->hatch(nullptr, true); }), "Current weather is 0; setting 2\n");
    EXPECT_EQ(eman->get_weather(), 2);
    auto *st = dynamic_cast<Storm_effect *>(eman->get_effects());
    ASSERT_NE(st, nullptr);
    // A game minute is 4000 ms here, so the storm ends 480000 ms from now.
    EXPECT_EQ(st->get_stop_time(), Ticks::now() + 120 * 4000); // length 0 is 120 minutes
    EXPECT_EQ(st->get_eggloc(), Tile_position(30, 30, 0));
    auto count = [&] {
        int n = 0;
        for (Special_effect *e = eman->get_effects(); e; e = e->next_effect())
            n++;
        return n;
    };
    // Counted rather than taken as 1, as a storm may bring further effects with it. The second egg
    // for weather 2 must leave the number unchanged.
    const int with_storm = count();
    printed([&] { weather_egg(2, 5)->hatch(nullptr, true); }); // the same weather
    EXPECT_EQ(count(), with_storm);
    printed([&] { weather_egg(6, 5)->hatch(nullptr, true); });
    EXPECT_EQ(eman->get_weather(), 6);
    printed([&] { weather_egg(3, 5)->hatch(nullptr, true); }); // in place of all other weather
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(eman->get_weather(), 3);
    // Weather 0 starts nothing and clears what is there, so the effect list ends up empty.
    printed([&] { weather_egg(0, 0)->hatch(nullptr, true); });
    EXPECT_EQ(eman->get_effects(), nullptr);
}

} // namespace
