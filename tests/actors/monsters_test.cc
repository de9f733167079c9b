/*
 * Spawns monsters into a small flat world and checks how they are set up, listed, stepped and
 * removed. The fixture first builds shapes, ground, a hand-made monster record, an equipment set
 * and a camera actor, because spawning and stepping depend on them. Spawned monsters join a list
 * that owns them, so tests hold plain pointers and follow first_monster() and next_monster() to
 * see who is left. The clock, the equipment table and the time queue outlast a single call, so
 * TearDown resets them before the next test.
 */
#include "actors/monsters.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "effects/earthquake.h"
#include "engine/game.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "engine/tqueue.h"
#include "files/databuf.h"
#include "map/gamemap.h"
#include "objects/chunkcache.h"
#include "objects/chunks.h"
#include "objects/chunkter.h"
#include "objects/egg.h"
#include "shapes/monsters.h"
#include "shapes/shapeinf.h"
#include "shapes/shapeman.h"
#include "support/world/world_fixture.h"

namespace {

enum {
    ground = 300,
    troll = 530,
    plain_shape = 531, // no monster information
    sword = 600,
    gem = 601,
    quaker = 501,
    slime = 529
};

class Monsters : public ::testing::Test {
protected:
    void SetUp() override {
        // Time stands at 1000 until a test passes a later value to the queue, so nothing depends
        // on real delays.
        Ticks::use_virtual(1000);
        std::srand(3);
        w.shape(ground).flats = {1};
        for (int s : {troll, plain_shape, quaker, slime}) {
            w.shape(s).ztiles = 3;
            // Sixty-four frames cover the frame numbers used below, up to 0x30 (48) for the step
            // and the neighbour bits of the slimes.
            w.shape(s).rle.assign(64, World_fixture::box(8, 8));
        }
        w.build();
        gwin = w.gwin();
        mark_superchunks_read(gwin->get_map());
        terrain = lay_flat_ground(gwin->get_map(), ground, 4);
        // The troll: strength 20, alignment 1, walking, equipment set 1.
        unsigned char rec[Monster_data::record_size] = {};
        // The shape number is stored low byte first: 530 is 0x212, so 0x12 and then 0x02.
        rec[0] = troll & 0xff;
        rec[1] = troll >> 8;
        // Properties sit in the upper six bits: 20 << 2 stores 80, which reads back as strength
        // 20.
        rec[2] = 20 << 2;
        rec[3] = 12 << 2;
        rec[4] = 9 << 2;
        // Combat shares its byte with the alignment in the low two bits: (7 << 2) | 1 is 29.
        rec[5] = static_cast<unsigned char>((7 << 2) | 1);
        rec[6] = 3 << 4; // armour
        rec[9] = 4;      // walks
        rec[14] = 1;
        BufferDataSource in(rec, sizeof(rec));
        auto m = std::make_unique<Monster_data>();
        m->read(in);
        w.sman()->get_info(troll).attach_monster_info(std::move(m));
        // Set 1: a sword always, a gem never.
        unsigned char eq[1 + 60] = {1};
        eq[1] = sword & 0xff;
        eq[2] = sword >> 8;
        eq[3] = 100;
        eq[4] = 1;
        eq[7] = gem & 0xff;
        eq[8] = gem >> 8;
        eq[9] = 0;
        eq[10] = 1;
        BufferDataSource ein(eq, sizeof(eq));
        Monster_data::read_equip(ein);
        camera = std::make_unique<Main_actor>("", troll, 0);
        camera->move(30, 30, 0);
        gwin->set_camera_actor(camera.get());
    }
    void TearDown() override {
        Monster_data::clear_equip();
        gwin->get_tqueue()->clear();
        // Passing true leaves the object alive, since the unique_ptr still owns it; false would
        // delete it and the pointer would delete it again.
        camera->remove_this(true);
        gwin->clear_world();
        Ticks::use_real();
    }
    static int listed() {
        int n = 0;
        for (Monster_actor *m = Monster_actor::first_monster(); m; m = m->next_monster())
            n++;
        return n;
    }
    // Members are destroyed in reverse order, so the terrain, declared before the world, outlives
    // the map that uses it, and the camera goes first.
    std::unique_ptr<Chunk_terrain> terrain;
    World_fixture w;
    Game_window *gwin = nullptr;
    std::unique_ptr<Main_actor> camera;
};

TEST_F(Monsters, MadeByShape) {
    EXPECT_NE(dynamic_cast<Slime_actor *>(Monster_actor::make_for_shape(slime).get()), nullptr);
    EXPECT_NE(dynamic_cast<Quaking_actor *>(Monster_actor::make_for_shape(quaker).get()), nullptr);
    EXPECT_NE(dynamic_cast<Quaking_actor *>(Monster_actor::make_for_shape(380).get()), nullptr);
    // The game is a global and is put back by hand two lines down. The check between is an EXPECT,
    // which does not leave the test early.
    Quarn_Game = SECOND_GAME_PART;
    EXPECT_EQ(dynamic_cast<Quaking_actor *>(Monster_actor::make_for_shape(380).get()), nullptr);
    Quarn_Game = FIRST_GAME_PART;
    std::unique_ptr<Monster_actor> m = Monster_actor::make_for_shape(troll);
    EXPECT_EQ(m->get_usecode(), troll);
    EXPECT_EQ(m->get_npc_num(), -1);
    // Making a monster does not list it; spawning or moving it into the world does.
    EXPECT_FALSE(m->is_listed());
}

TEST_F(Monsters, SpawnedFromTheMonsterInformation) {
    // Schedule -1 and alignment 0 leave the choice to the defaults: loitering, and the alignment 1
    // of the record. The second spawn below gives both explicitly and gets them.
    Monster_actor *m = Monster_actor::spawn(troll, Tile_position(10, 10, 0), -1, 0, true, true);
    EXPECT_EQ(m->get_alignment(), 1);
    EXPECT_EQ(m->get_property(Actor::strength), 20);
    EXPECT_EQ(m->get_property(Actor::health), 20);
    EXPECT_EQ(m->get_property(Actor::dexterity), 12);
    EXPECT_EQ(m->get_property(Actor::combat), 7);
    EXPECT_TRUE(m->get_type_flag(5)); // walks
    EXPECT_TRUE(m->get_flag(Actor::is_temporary));
    EXPECT_EQ(m->get_schedule_type(), Actor::loiter_schedule);
    EXPECT_EQ(m->count_objects(sword), 1);
    EXPECT_EQ(m->count_objects(gem), 0);
    // All 3 points come from the monster record; the sword it carries adds none.
    EXPECT_EQ(m->total_armour(), 3);
    EXPECT_EQ(m->get_tile(), Tile_position(10, 10, 0));
    Monster_actor *hostile =
        Monster_actor::spawn(plain_shape, Tile_position(12, 10, 0), 15, 2, false, false);
    EXPECT_EQ(hostile->get_alignment(), 2);
    EXPECT_EQ(hostile->get_property(Actor::strength), 4); // the default information
    EXPECT_EQ(hostile->get_schedule_type(), Actor::wait_schedule);
    EXPECT_EQ(Monster_actor::first_monster(), hostile); // newest first
    EXPECT_EQ(listed(), 2);
}

TEST_F(Monsters, TheListOwnsAndForgets) {
    Monster_actor *a = Monster_actor::spawn(troll, Tile_position(10, 10, 0), -1, 0, false, false);
    Monster_actor::spawn(troll, Tile_position(-1, 0, 0), -1, 0, false, false); // not placed
    EXPECT_EQ(listed(), 2);
    a->remove_this(true); // kept: out of the list, the caller holds it
    EXPECT_EQ(listed(), 1);
    std::unique_ptr<Monster_actor> kept(a);
    a->move(11, 10, 0);
    EXPECT_EQ(listed(), 2);
    // The unique_ptr must let go first, because remove_this(false) deletes the monster itself.
    kept.release()->remove_this(false); // deleted at once
    EXPECT_EQ(listed(), 1);
    Monster_actor::delete_all();
    EXPECT_EQ(Monster_actor::first_monster(), nullptr);
}

TEST_F(Monsters, StepsStayNearTheCamera) {
    Monster_actor *m = Monster_actor::spawn(troll, Tile_position(20, 20, 0), 10, 0, false, false);
    EXPECT_TRUE(m->step(Tile_position(21, 20, 0), 0x30));
    EXPECT_EQ(m->get_tile(), Tile_position(21, 20, 0));
    EXPECT_EQ(m->get_framenum(), 0x30);
    m->set_flag(Actor::paralyzed);
    EXPECT_FALSE(m->step(Tile_position(22, 20, 0), 0));
    m->clear_flag(Actor::paralyzed);
    // Three superchunks away from the camera is no place to go.
    EXPECT_FALSE(m->step(Tile_position(21 + 3 * 256, 20, 0), 0));
    EXPECT_EQ(m->get_tile(), Tile_position(21, 20, 0));
}

TEST_F(Monsters, AQuakeAtEveryFifthStep) {
    auto *q = static_cast<Quaking_actor *>(
        Monster_actor::spawn(quaker, Tile_position(20, 20, 0), 10, 0, false, false));
    // Steps to tiles 21 through 24 leave the queue empty. They are ASSERTs because a refused step
    // would spoil the count.
    for (int i = 1; i <= 4; i++)
        ASSERT_TRUE(q->step(Tile_position(20 + i, 20, 0), 0));
    EXPECT_TRUE(gwin->get_tqueue()->empty());
    ASSERT_TRUE(q->step(Tile_position(25, 20, 0), 0));
    EXPECT_FALSE(gwin->get_tqueue()->empty());
    EXPECT_EQ(q->get_steps_taken(), 0);
    // The clock stays at 1000; the queue is run as if it were 1010, which starts the quake, and
    // then 1200, which ends it.
    gwin->get_tqueue()->activate(Ticks::now() + 10);
    EXPECT_TRUE(Earthquake::quaking);
    gwin->get_tqueue()->activate(Ticks::now() + 200); // the quake ends and goes
    EXPECT_FALSE(Earthquake::quaking);
}

TEST_F(Monsters, SlimesShowTheirNeighbours) {
    Monster_actor *north =
        Monster_actor::spawn(slime, Tile_position(20, 18, 0), 10, 0, false, false);
    Monster_actor *south =
        Monster_actor::spawn(slime, Tile_position(20, 22, 0), 10, 0, false, false);
    Monster_actor *mid = Monster_actor::spawn(slime, Tile_position(20, 20, 0), 10, 0, false, false);
    // Bit 1 stands for a neighbour to the north and bit 3 for one to the south, so the middle
    // slime shows 2 + 8 = 10. Bit 0 is masked out because it says nothing about neighbours.
    EXPECT_EQ(mid->get_framenum() & ~1, (1 << 1) | (1 << 3));
    EXPECT_EQ(north->get_framenum() & (1 << 3), 1 << 3);
    EXPECT_EQ(south->get_framenum() & (1 << 1), 1 << 1);
    mid->remove_this(false); // gone: the neighbours lose it
    // The outer slimes are four tiles apart, too far to count as neighbours of each other, so no
    // bits remain.
    EXPECT_EQ(north->get_framenum() & ~1, 0);
    EXPECT_EQ(south->get_framenum() & ~1, 0);
}

// A monster egg makes from 1 to its count of monsters (exactly one for 1,
// none for 0) at free spots within 5 tiles, temporary, with the egg's
// schedule and alignment, and watched by the proximity checks; after the
// armageddon it makes none.
TEST_F(Monsters, EggsSpawnTheirMonsters) {
    struct Case {
        int count;
        bool armageddon;
        int least, most;
    };
    const Case cases[] = {{0, false, 0, 0}, {1, false, 1, 1}, {5, false, 1, 5}, {5, true, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << (c.armageddon ? " armageddon" : ""));
        gwin->set_armageddon(c.armageddon);
        Egg_word wd;
        wd.type = Egg_object::monster;
        wd.criteria = Egg_object::external_criteria;
        // The data word packs the schedule in the high byte, the count from bit 2 up and the
        // alignment in the low two bits. With count 5 and schedule 15 it is 3840 + 20 + 2 = 3862.
        auto *egg = new Egg_object(275, 0, 0, 0, 0, wd, 100,
                                   (Actor::wait_schedule << 8) | (c.count << 2) | 2, troll);
        egg->move(40, 40, 0);
        egg->hatch(nullptr, true);
        // The list is copied first, since removing a monster deletes the very node that
        // next_monster() would be called on.
        std::vector<Monster_actor *> made;
        for (Monster_actor *m = Monster_actor::first_monster(); m; m = m->next_monster())
            made.push_back(m);
        EXPECT_GE(static_cast<int>(made.size()), c.least);
        EXPECT_LE(static_cast<int>(made.size()), c.most);
        for (Monster_actor *m : made) {
            EXPECT_LE(m->get_tile().distance(Tile_position(40, 40, 0)), 5);
            EXPECT_TRUE(m->get_flag(Actor::is_temporary));
            EXPECT_TRUE(m->is_nearby());
            EXPECT_EQ(m->get_schedule_type(), Actor::wait_schedule);
            EXPECT_EQ(m->get_alignment(), 2);
            m->remove_this(false);
        }
        egg->remove_this();
    }
    gwin->set_armageddon(false);
}

} // namespace
