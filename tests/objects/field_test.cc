// Fields acting on the actors in them, and mirrors following the space in
// front of them.
#include "objects/field.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "actors/actors.h"
#include "engine/game.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "engine/tqueue.h"
#include "objects/animate.h"
#include "support/world/world_fixture.h"

namespace {

enum {
    person = 107,
    block = 101,
    fire = 561,
    small_fire = 895,
    poison = 900,
    sleep_shape = 902,
    hazard = 756,
    mirror = 268
};

struct Test_npc : Npc_actor {
    using Npc_actor::Npc_actor;
    // Queue entries that reach this actor do nothing, so in these tests its state changes only
    // through the fields and the test body.
    void handle_event(uint32_t, intptr_t) override {}
};

class Fields : public ::testing::Test {
protected:
    // The order matters: shapes are described first, build() then makes the world from them, and
    // only after that can an actor be created and moved onto the map.
    void SetUp() override {
        Ticks::use_virtual(1000);
        // The fields' chances come from rand: each test starts from the
        // sequence it has in a process of its own, whatever ran before.
        std::srand(1);
        // Ten frames per field shape, because a test below starts an animation from frame 9, the
        // last of them.
        for (int s : {fire, small_fire, poison, sleep_shape, hazard}) {
            w.shape(s).rle.assign(10, World_fixture::box(8, 8));
            w.shape(s).tfa[1] = World_fixture::tfa1_field;
        }
        w.shape(mirror).rle.assign(6, World_fixture::box(8, 8));
        w.shape(person).shape_class = 12;
        auto &b = w.shape(block);
        b.tfa[0] = World_fixture::tfa0_solid;
        b.ztiles = 4;
        w.build();
        avatar = std::make_unique<Test_npc>("", person);
        avatar->set_flag(in_party_flag);
        avatar->set_property(Actor::health, 30);
        // Most field tests put their field on this same tile, so the avatar stands in it without
        // being moved.
        avatar->move(50, 50, 0);
        w.gwin()->set_main_actor(avatar.get());
    }
    void TearDown() override {
        // The window holds a plain pointer to the avatar, so it is cleared before the avatar is
        // taken off the map and freed.
        w.gwin()->set_main_actor(nullptr);
        avatar->remove_this(true);
        avatar.reset();
        // The mirror test switches the game part, which is global and would otherwise leak into
        // later tests.
        Quarn_Game = FIRST_GAME_PART;
        Ticks::use_real();
    }
    // Puts a new field on the map at lift 0. The fixture keeps no list of fields, so a test whose
    // field is still there at the end removes it itself.
    Field_object *field(int shnum, int type, int tx, int ty) {
        auto *f = new Field_object(shnum, 0, 0, 0, 0, static_cast<unsigned char>(type));
        f->move(tx, ty, 0);
        return f;
    }
    World_fixture w;
    std::unique_ptr<Test_npc> avatar;
};

// Being poisoned and the field going away are one outcome: for each seed either both happen or
// neither does.
TEST_F(Fields, PoisonTakesHoldHalfTheTimeAndThenGoes) {
    int poisoned = 0;
    for (unsigned seed = 1; seed <= 20; seed++) {
        std::srand(seed);
        avatar->clear_flag(poisoned_flag);
        Field_object *f = field(poison, Egg_object::poison_field, 50, 50);
        f->hatch(avatar.get(), false);
        // A field that went is only filed for deferred deletion, so its pointer can be looked up
        // in the removed list.
        bool gone = w.gwin()->get_removed().contains(f);
        EXPECT_EQ(gone, avatar->get_flag(poisoned_flag)) << seed;
        poisoned += gone;
        // A field that stayed would share the tile with the one the next seed creates.
        if (!gone)
            f->remove_this();
    }
    // Twenty seeds must show both outcomes. The exact share is left open, since it depends on the
    // rand sequence.
    EXPECT_GT(poisoned, 0);
    EXPECT_LT(poisoned, 20);
}

// A false result from field_effect means the field stays, which is why one field can serve all ten
// rounds. Health and sleep are set again each round, so each loss is measured from 30 and must lie
// between 5 and 8.
TEST_F(Fields, FireHurtsAndWakes) {
    Field_object *f = field(fire, Egg_object::fire_field, 50, 50);
    for (int i = 0; i < 10; i++) {
        avatar->set_property(Actor::health, 30);
        avatar->set_flag(asleep_flag);
        EXPECT_FALSE(f->field_effect(avatar.get()));
        int lost = 30 - avatar->get_property(Actor::health);
        EXPECT_GE(lost, 5);
        EXPECT_LE(lost, 8);
        EXPECT_FALSE(avatar->get_flag(asleep_flag));
    }
    f->remove_this();
}

TEST_F(Fields, HazardHasNoAnimatorAndStays) {
    Field_object *f = field(hazard, Egg_object::hazard_field, 50, 50);
    EXPECT_EQ(f->get_animator(), nullptr);
    // Painting and hatching both have to cope with the null animator.
    f->paint();
    f->hatch(avatar.get(), false);
    EXPECT_FALSE(w.gwin()->get_removed().contains(f));
    f->remove_this();
}

TEST_F(Fields, ActivationSkipsTheDeadAndThoseBeside) {
    Field_object *f = field(sleep_shape, Egg_object::sleep_field, 52, 50);
    // The effect depends on chance, so a single activation without sleep would prove little; ten
    // seeds make a wrong hit likely to show.
    for (unsigned seed = 1; seed <= 10; seed++) {
        std::srand(seed);
        f->activate(0); // two tiles away: untouched
    }
    EXPECT_FALSE(avatar->get_flag(asleep_flag));
    EXPECT_FALSE(w.gwin()->get_removed().contains(f));
    f->remove_this();
}

// Every character near the view standing in the field is acted on at an
// activation, not only the avatar; the dead and those beside it are not.
TEST_F(Fields, ActivationActsOnEveryNearbyCharacterInIt) {
    // Fire costs at least 5 health on each hit, so one activation is enough here and no seeds are
    // tried.
    Field_object *f = field(fire, Egg_object::fire_field, 30, 30);
    Test_npc in_it("", person, 3), dead("", person, 4), beside("", person, 5);
    in_it.move(30, 30, 0);
    // Same tile as the first character, so the dead flag alone explains why this one keeps its
    // health.
    dead.move(30, 30, 0);
    dead.set_flag(dead_flag);
    beside.move(32, 30, 0);
    for (Test_npc *n : {&in_it, &dead, &beside}) {
        n->set_property(Actor::health, 30);
        w.gwin()->add_nearby_npc(n);
    }
    f->activate(0);
    EXPECT_LT(in_it.get_property(Actor::health), 30);
    EXPECT_EQ(dead.get_property(Actor::health), 30);
    EXPECT_EQ(beside.get_property(Actor::health), 30);
    EXPECT_EQ(avatar->get_property(Actor::health), 30); // elsewhere
    // These actors live on the stack: passing true takes them off the map without handing them
    // over for deletion.
    for (Test_npc *n : {&in_it, &dead, &beside})
        n->remove_this(true);
    f->remove_this();
}

TEST_F(Fields, AFieldThatWentStopsActing) {
    // A sleep field that puts the avatar to sleep goes, and its animator with it.
    avatar->move(10, 10, 0); // in view
    Field_object *f = field(sleep_shape, Egg_object::sleep_field, 10, 10);
    // Painting puts the animator in the time queue; the loop then drives it there.
    f->paint();
    // At most 400 steps of 10 ticks, so a field that never takes hold ends in a failed check and
    // not in an endless loop.
    for (int i = 0; i < 400 && f->in_world(); i++) {
        Ticks::advance(10);
        w.gwin()->get_tqueue()->activate(Ticks::now());
    }
    EXPECT_FALSE(f->in_world());
    EXPECT_TRUE(avatar->get_flag(asleep_flag));
    // The field can still be read after it went, because deletion is deferred.
    EXPECT_FALSE(f->get_animator()->is_animating());
    EXPECT_EQ(w.gwin()->get_tqueue()->time_left(f->get_animator(), Ticks::now()), -1);
}

TEST_F(Fields, FieldFramesRestartAtTheirRecycleFrame) {
    Field_object *f = field(poison, Egg_object::poison_field, 20, 20);
    f->set_frame(9);
    f->paint();
    auto *fa = static_cast<Field_frame_animator *>(f->get_animator());
    fa->set_activated(false);
    Ticks::advance(20);
    w.gwin()->get_tqueue()->activate(Ticks::now());
    EXPECT_EQ(f->get_framenum(), 6);
    Time_sensitive *a = f->get_animator();
    EXPECT_GE(w.gwin()->get_tqueue()->time_left(a, Ticks::now()), 0);
    // Passing true leaves the object alive and owned by the test, so it can be painted once more
    // and then deleted by hand.
    f->remove_this(true);
    f->paint(); // queued again off the map, then deleted
    delete f;
    Time_sensitive *obj;
    intptr_t udata;
    Time_sensitive_queue_iterator it(w.gwin()->get_tqueue());
    // The animator died with its field, so its old address is only compared here, never followed.
    while (it.next(obj, udata))
        EXPECT_NE(obj, a);
}

TEST_F(Fields, MirrorShowsWhatStandsBeforeIt) {
    auto *m = new Mirror_object(mirror, 0, 0, 0, 0);
    m->move(60, 60, 0);
    // The area spans x 59 to 64 and y 57 to 62. The block placed at (61, 59) below falls inside
    // it.
    EXPECT_EQ(m->get_area(), Rectangle(59, 57, 6, 6));
    m->hatch(nullptr, false);
    EXPECT_EQ(m->get_framenum(), 0);
    auto *b = new Ireg_game_object(block, 0, 0, 0);
    b->move(61, 59, 0);
    // The frame follows the area only when the mirror is hatched, so each change in front of it is
    // followed by another hatch.
    m->hatch(nullptr, false);
    EXPECT_EQ(m->get_framenum(), 1);
    b->remove_this();
    m->hatch(nullptr, false);
    EXPECT_EQ(m->get_framenum(), 0);
    m->set_frame(2);
    EXPECT_FALSE(m->is_active(nullptr, 0, 0, 0, 0, 0));
    m->set_frame(3);
    EXPECT_FALSE(m->is_active(nullptr, 0, 0, 0, 0, 0));
    // Frame 3 is unchanged here; the game part alone turns the answer from false to true.
    Quarn_Game = SECOND_GAME_PART;
    EXPECT_TRUE(m->is_active(nullptr, 0, 0, 0, 0, 0));
    m->remove_this();
}

} // namespace
