#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "actors/actors.h"
#include "effects/earthquake.h"
#include "effects/effects.h"
#include "effects/firefield.h"
#include "effects/projectile.h"
#include "effects/sprites.h"
#include "effects/weather.h"
#include "engine/gameclk.h"
#include "engine/gamewin.h"
#include "engine/mainloop.h"
#include "engine/ticks.h"
#include "engine/tqueue.h"
#include "files/databuf.h"
#include "gumps/gump_manager.h"
#include "map/gamemap.h"
#include "objects/egg.h"
#include "objects/iregobj.h"
#include "shapes/shapeinf.h"
#include "shapes/shapeman.h"
#include "support/world/world_fixture.h"
#include "video/ibuf8.h"

namespace {

// The keg and the fire field take their numbers from the effect classes, since the tested code
// tells these shapes apart by number.
enum {
    thing = 100,
    keg = Explosion_effect::powder_keg,
    field = Fire_field_effect::fire_field_shape,
    person = 107,
    arrow = 300,     // 24 frames: one per direction and more
    wall = 301,      // 5 lifts high
    dart = 302,      // one frame
    blob = 303,      // 5 frames: not drawn in flight
    boomerang = 304, // a thrown weapon that returns
    no_frames = 305
};

// An object that counts the hits it takes.
struct Target : Ireg_game_object {
    using Ireg_game_object::Ireg_game_object;
    // Does no damage, so the object outlives the blow and its record can be read afterwards.
    Game_object *attacked(Game_object *att, int weapon, int ammo) override {
        hits.push_back({att, weapon, ammo});
        return this;
    }
    struct Hit {
        Game_object *attacker;
        int weapon, ammo;
    };
    std::vector<Hit> hits;
};

// A monster: deleted at once, not kept for later deletion.
struct Monster : Target {
    using Target::Target;
    bool is_monster() override { return true; }
};

struct Test_npc : Npc_actor {
    using Npc_actor::Npc_actor;
    // Does nothing when its turn in the queue comes, so that actors stay where a test puts them.
    void handle_event(uint32_t, intptr_t) override {}
};

class Effects : public ::testing::Test {
protected:
    void SetUp() override {
        Ticks::use_virtual(100000);
        // A fixed seed makes rand() give the same sequence in every run.
        std::srand(7);
        w.shape(thing);
        w.shape(keg).shape_class = 4; // has hit points, hence a quality
        w.shape(person).shape_class = 12;
        w.shape(field).tfa[0] = World_fixture::tfa0_animated;
        w.shape(field).tfa[1] = World_fixture::tfa1_field;
        w.shape(field).rle = {World_fixture::box(8, 8, 3), World_fixture::box(8, 8, 3),
                              World_fixture::box(8, 8, 3), World_fixture::box(8, 8, 3),
                              World_fixture::box(8, 8, 3), World_fixture::box(8, 8, 3)};
        // Sprite 1 gets 16 frames and the others as many as their own number: 5 has five, 16 has
        // sixteen, 3 has three. The tests count steps by these lengths.
        for (int n : {1, 5, 16, 3})
            w.sprite(n).assign(n == 1 ? 16 : n, World_fixture::box(4, 4, 9));
        w.sprite(2).assign(2, World_fixture::box(8, 8, 11));  // clouds
        w.sprite(8).assign(4, World_fixture::box(33, 8, 13)); // vortex: 33 wide
        w.sprite(9);                                          // no frames
        for (int n : {18, 19, 23})
            w.sprite(n).assign(3, World_fixture::box(4, 4, 9));
        // Each frame has its own colour, 40 plus its number, so a single pixel on the screen tells
        // which frame was drawn.
        for (int i = 0; i < 24; i++)
            w.shape(arrow).rle.push_back(
                World_fixture::box(2, 2, static_cast<unsigned char>(40 + i)));
        for (int n : {int(dart), int(boomerang), 565, 287, 554, 639, 82, 78})
            w.shape(n).rle = {World_fixture::box(2, 2, 60)};
        w.shape(blob).rle.assign(5, World_fixture::box(2, 2, 61));
        w.shape(wall).ztiles = 5;
        w.shape(wall).tfa[0] = World_fixture::tfa0_solid;
        w.shape(wall).rle = {World_fixture::box(8, 8, 62)};
        w.build(320, 200);
        gw = w.gwin();
        eman = gw->get_effects();
        tq = gw->get_tqueue();
        mark_superchunks_read(gw->get_map());
        gw->set_scroll_corner(0, 0);
        // One known background colour lets the rain test tell drops and restored pixels apart.
        gw->get_win_ib8()->fill_all(20);
        // This flag is static and would carry over from an earlier test.
        Lightning_effect::active = false;
        // The damage is set first because the next line uses the weapon record without testing for
        // null.
        set_weapon_damage(w.sman(), boomerang, 3);
        w.sman()->get_info(boomerang).get_weapon_info()->set_returns(true);
    }
    void TearDown() override {
        eman->remove_all_effects(false);
        // A test may have made an actor on its own stack the main actor, and the window must not
        // keep that pointer.
        gw->set_main_actor(nullptr);
        Ticks::use_real();
    }
    template <class T = Target>
    T *place(int shnum, int x, int y, int lift = 0, int frame = 0) {
        auto *obj = new T(shnum, frame, 0, 0);
        // The object enters the world by being moved to its tile. Callers only borrow the pointer;
        // apart from monsters, the tests do not delete what they place.
        obj->move(x, y, lift);
        return obj;
    }
    // Runs the queue over ms milliseconds in steps of 5.
    void run(uint32_t ms) {
        // The queue is activated before each advance and once more after the last, so entries due
        // exactly at the end run too: run(10) activates at 0, 5 and 10.
        for (uint32_t t = 0; t < ms; t += 5) {
            tq->activate(Ticks::now());
            Ticks::advance(5);
        }
        tq->activate(Ticks::now());
    }
    // One step of every missile now due, then the missiles' step delay.
    void missile_step() {
        // Activates before advancing, so the first call runs a step that is due at once, and the
        // clock is left standing at the time of the next step.
        tq->activate(Ticks::now());
        Ticks::advance(gw->get_frame_delay() / 2);
    }
    template <class T>
    T *find_effect() const {
        // New effects go to the head of the list, so this finds the newest of type T, or null when
        // there is none.
        for (Special_effect *e = eman->get_effects(); e; e = e->next_effect())
            if (auto *t = dynamic_cast<T *>(e))
                return t;
        return nullptr;
    }
    static int count_effects(Effects_manager *m) {
        int n = 0;
        for (Special_effect *e = m->get_effects(); e; e = e->next_effect())
            n++;
        return n;
    }
    World_fixture w;
    Game_window *gw = nullptr;
    Effects_manager *eman = nullptr;
    Time_sensitive_queue *tq = nullptr;
};

// A storm's number is 2, and as it was added last it wins over the clouds. Four effects are added
// by hand and the storm adds two of its own, which makes six without the queue having run.
TEST_F(Effects, WeatherNumberIsTheNewestThatHasOne) {
    EXPECT_EQ(eman->get_weather(), 0);
    eman->add_effect(new Rain_effect(10, 0));
    eman->add_effect(new Lightning_effect(10, 0));
    EXPECT_EQ(eman->get_weather(), 0); // a storm's own parts do not count
    eman->add_effect(new Clouds_effect(10, 0));
    eman->add_effect(new Storm_effect(10, 0));
    EXPECT_EQ(eman->get_weather(), 2);
    EXPECT_EQ(count_effects(eman), 6); // the storm brought its rain and lightning
}

TEST_F(Effects, FarWeatherGoesAndWeatherZeroTakesAll) {
    Test_npc av("", person);
    av.move(10, 50, 0);
    gw->set_main_actor(&av);
    Game_object *near = place(thing, 3000, 50); // 82 tiles round the world
    Game_object *far = place(thing, 2900, 50);  // 182 tiles
    eman->add_effect(new Sparkle_effect(10, 0, near));
    eman->add_effect(new Clouds_effect(10, 0, far));
    eman->add_effect(new Lightning_effect(10, 0)); // no egg: never far
    eman->add_effect(new Sprites_effect(5, Tile_position(10, 10, 0)));
    // Distance is measured from the main actor across the world's edge: 3072 - 3000 + 10 = 82 is
    // within 120, 182 is not. The sparkle, the lightning and the sprite remain, and the number 3
    // is the sparkle's.
    eman->remove_weather_effects(120);
    ASSERT_EQ(count_effects(eman), 3);
    EXPECT_EQ(eman->get_weather(), 3);
    // Zero ignores distance and takes effects without an egg as well. The sprite is no weather and
    // stays.
    eman->remove_weather_effects(0);
    ASSERT_EQ(count_effects(eman), 1);
    EXPECT_FALSE(eman->get_effects()->is_weather());
    EXPECT_EQ(gw->get_dirty(), gw->get_win_rect());
    eman->remove_all_effects(false);
    EXPECT_TRUE(tq->empty()); // removal took the queued entries out
    av.remove_this(true);
}

TEST_F(Effects, SpriteShowsEachFrameOnceThenEnds) {
    auto *sp = new Sprites_effect(5, Tile_position(10, 10, 0), 2, -3);
    eman->add_effect(sp);
    int x0, y0;
    sp->screen_pos(x0, y0);
    // The frame is read before each activation, so step 0 still shows frame 0. Five activations
    // also move the sprite five times, by 5 * 2 = 10 and 5 * -3 = -15 pixels.
    for (int step = 0; step < 5; step++) {
        EXPECT_EQ(sp->get_framenum(), step);
        // Cleared so that only this step can have marked the window.
        gw->clear_dirty();
        tq->activate(Ticks::now());
        EXPECT_TRUE(gw->is_dirty());
        EXPECT_TRUE(gw->get_painted());
        Ticks::advance(gw->get_frame_delay());
    }
    int x, y;
    sp->screen_pos(x, y);
    EXPECT_EQ(x - x0, 10);
    EXPECT_EQ(y - y0, -15);
    gw->clear_dirty();
    tq->activate(Ticks::now()); // the sixth step
    // With no frame left, the step removes the effect, marks the whole window for repainting and
    // queues nothing more. sp is gone from here on.
    EXPECT_EQ(eman->get_effects(), nullptr);
    EXPECT_EQ(gw->get_dirty(), gw->get_win_rect());
    EXPECT_TRUE(tq->empty());
}

TEST_F(Effects, SpriteLiftCountsInWholeTiles) {
    auto *at0 = new Sprites_effect(5, Tile_position(10, 10, 0));
    auto *at5 = new Sprites_effect(5, Tile_position(10, 10, 5));
    eman->add_effect(at0);
    eman->add_effect(at5);
    int x0, y0, x5, y5;
    at0->screen_pos(x0, y0);
    at5->screen_pos(x5, y5);
    // Lift 5 moves a sprite by 5 / 2 = 2 whole tiles, which is 16 pixels, and not by the 5 * 4 =
    // 20 pixels that an object would move.
    EXPECT_EQ(x0 - x5, 16);
    EXPECT_EQ(y0 - y5, 16);
}

TEST_F(Effects, SpriteOrCloudsWithoutFramesEndAtOnce) {
    eman->add_effect(new Sprites_effect(9, Tile_position(10, 10, 0)));
    // With no frame to show, the very first step removes the sprite.
    tq->activate(Ticks::now());
    EXPECT_EQ(eman->get_effects(), nullptr);
}

TEST_F(Effects, EffectsArePaintedOverTheMap) {
    eman->add_effect(new Sprites_effect(5, Tile_position(10, 10, 0)));
    // Painting alone draws the effect; the queue has not run yet.
    gw->paint();
    // A 4 x 4 frame anchored at its bottom-right pixel, at tile (10, 10).
    EXPECT_EQ(gw->get_win_ib8()->get_pixel8(80, 80), 9);
    EXPECT_EQ(gw->get_win_ib8()->get_pixel8(77, 77), 9);
}

TEST_F(Effects, ExplosionBlastsAQuarterThrough) {
    Target *keg1 = place(keg, 20, 20);
    Target *near = place(thing, 24, 20);
    Target *outside = place(thing, 26, 20);
    // The -1 means that no weapon is named. The blow then carries the exploding shape's number
    // negated, here -704.
    auto *ex = new Explosion_effect(Tile_position(20, 20, 0), keg1, 0, -1);
    EXPECT_EQ(keg1->get_quality(), 1); // marked as going off
    eman->add_effect(ex);
    // Sprite 1 has 16 frames and the blast comes at 16 / 4 = 4. These four steps show frames 0 to
    // 3, so nothing may be struck yet.
    for (int step = 0; step < 4; step++) {
        tq->activate(Ticks::now());
        Ticks::advance(gw->get_frame_delay());
    }
    EXPECT_EQ(ex->get_exploder(), keg1);
    EXPECT_TRUE(near->hits.empty());
    tq->activate(Ticks::now()); // frame 4 of 16
    EXPECT_EQ(ex->get_exploder(), nullptr);
    EXPECT_EQ(keg1->get_chunk(), nullptr); // removed from the world
    // The thing 4 tiles away is struck and the one 6 tiles away is not.
    ASSERT_EQ(near->hits.size(), 1u);
    EXPECT_EQ(near->hits[0].attacker, nullptr);
    EXPECT_EQ(near->hits[0].weapon, -keg);
    EXPECT_TRUE(outside->hits.empty());
}

TEST_F(Effects, StruckKegsSetEachOtherOff) {
    // Real kegs, 3 tiles apart: a keg's blast strikes the other with -704.
    auto *first = place<Ireg_game_object>(keg, 20, 20);
    auto *second = place<Ireg_game_object>(keg, 23, 20);
    EXPECT_EQ(first->attacked(nullptr, keg, 0), first);
    auto *ex = dynamic_cast<Explosion_effect *>(eman->get_effects());
    ASSERT_NE(ex, nullptr);
    EXPECT_EQ(ex->get_exploder(), first);
    EXPECT_EQ(ex->get_pos(), Tile_position(20, 20, 0));
    // The quality doubles as the mark that a keg is going off, which is why a second blow on it is
    // ignored.
    EXPECT_EQ(first->get_quality(), 1);
    // Going off already: another blow starts nothing more.
    first->attacked(nullptr, keg, 0);
    EXPECT_EQ(eman->get_effects(), ex);
    // Any other weapon leaves a keg alone.
    second->attacked(nullptr, thing, 0);
    EXPECT_EQ(eman->get_effects(), ex);
    // Five steps, 0 to 4, reach the blast at frame 4. It strikes the second keg, whose own
    // explosion then stands at the head of the list.
    for (int step = 0; step <= 4; step++) {
        tq->activate(Ticks::now());
        Ticks::advance(gw->get_frame_delay());
    }
    auto *chained = dynamic_cast<Explosion_effect *>(eman->get_effects());
    ASSERT_NE(chained, nullptr);
    // The first explosion still has frames to show, so its address cannot have been reused and a
    // different pointer proves a second one.
    EXPECT_NE(chained, ex);
    EXPECT_EQ(chained->get_exploder(), second);
    EXPECT_EQ(second->get_quality(), 1);
}

TEST_F(Effects, VortexHuntsFromBeyondTwoTiles) {
    Test_npc victim("", person);
    struct Case {
        int tx, ty, x, y;
    } cases[] = {{12, 12, 10, 10}, {13, 10, 11, 10}, {7, 14, 9, 11}};
    victim.move(10, 10, 0);
    victim.set_property(Actor::health, 1000); // it lives through the hunt
    // With a victim given, the tile argument is not used: the vortex starts where the victim
    // stands, at (10, 10), as the first case shows.
    auto *v = new Death_vortex(&victim, Tile_position(0, 0, 0));
    eman->add_effect(v);
    for (const Case &c : cases) {
        victim.move(c.tx, c.ty, 0);
        // Two tiles away the vortex stays put. Farther off it moves one tile towards the victim in
        // each step: (13, 10) draws it to (11, 10), and (7, 14) to (9, 11).
        tq->activate(Ticks::now());
        Ticks::advance(100);
        EXPECT_EQ(v->get_pos(), Tile_position(c.x, c.y, 0)) << c.tx << "," << c.ty;
        // Both go back to (10, 10) so that each case starts from the same place.
        victim.move(10, 10, 0);
        v->set_pos(Tile_position(10, 10, 0));
    }
    victim.remove_this(true);
}

TEST_F(Effects, VortexSparesThePartyAndEndsAfterTwentySeconds) {
    Test_npc friend_npc("", person), foe("", person);
    friend_npc.move(30, 30, 0);
    friend_npc.set_flag(in_party_flag);
    foe.move(31, 30, 0);
    std::vector<Actor *> hurt;
    Death_vortex::victims(Tile_position(30, 30, 0), 33, hurt); // reach 33 / 16 = 2
    ASSERT_EQ(hurt.size(), 1u);
    EXPECT_EQ(hurt[0], &foe);
    friend_npc.set_property(Actor::health, 200);
    foe.set_property(Actor::health, 200);
    eman->add_effect(new Death_vortex(nullptr, Tile_position(30, 30, 0)));
    tq->activate(Ticks::now()); // the first step hurts at once
    EXPECT_EQ(foe.get_property(Actor::health), 160);
    // A round takes 40 health. Steps come every 100 ms, and the one at 1000 is not yet past the
    // full second, so the second round falls at 1100: after 1095 ms nothing more has been lost,
    // after 1105 it has.
    run(1095); // the next round runs in the first step after a second
    EXPECT_EQ(foe.get_property(Actor::health), 160);
    run(10);
    EXPECT_EQ(foe.get_property(Actor::health), 120);
    EXPECT_EQ(friend_npc.get_property(Actor::health), 200);
    // The remaining 120 would last only three more rounds, and the foe has to live until the
    // vortex ends.
    foe.set_property(Actor::health, 2000);
    // Brings the time since the first step to 19990 ms, just short of the end; the next 20 ms pass
    // it.
    run(19990 - 1105);
    EXPECT_NE(eman->get_effects(), nullptr);
    run(20);
    EXPECT_EQ(eman->get_effects(), nullptr);
    friend_npc.remove_this(true);
    foe.remove_this(true);
}

TEST_F(Effects, DeletedMonsterIsLetGoByEveryEffect) {
    Monster *m = place<Monster>(thing, 40, 40);
    auto *sp = new Sprites_effect(16, m);
    auto *ex = new Explosion_effect(Tile_position(40, 40, 0), m);
    eman->add_effect(sp);
    eman->add_effect(ex);
    m->say("Grr");
    ASSERT_NE(eman->find_item_text(m), nullptr);
    // Now a sprite, an explosion, a text and a missile each hold a pointer to the monster.
    auto *shot = new Projectile_effect(Tile_position(30, 40, 0), m, dart, dart);
    eman->add_effect(shot);
    // Since the monster's memory is freed right here, all of them must have dropped their pointers
    // before the queue runs again.
    m->remove_this(false);
    delete m; // monsters go at once
    EXPECT_EQ(ex->get_exploder(), nullptr);
    EXPECT_EQ(shot->get_target(), nullptr);
    EXPECT_EQ(eman->get_texts(), nullptr);
    run(1000); // the steps touch nothing that went
    // Without its object the sprite stays at the last tile it had.
    EXPECT_EQ(sp->get_pos(), Tile_position(40, 40, 0));
}

TEST_F(Effects, RainDrawsDropsAndPutsThePixelsBack) {
    Image_buffer8 *ib = gw->get_win_ib8();
    // Drops are drawn by passing the pixel beneath through table 8. Background 20 becomes 33
    // there, which no box in this world uses.
    w.sman()->get_xform(8).colors[20] = 33;
    auto *rain = new Rain_effect(1, 0, 200, -1);
    eman->add_effect(rain);
    tq->activate(Ticks::now());
    EXPECT_TRUE(gw->get_painted());
    int drawn = 0, saved = 0;
    for (int i = 0; i < 200; i++) {
        const Raindrop &d = rain->get_drop(i);
        // Drops keep to the left seven eighths and the top three quarters of the window, below 280
        // across and 150 down.
        ASSERT_LT(d.ax, 320 - 320 / 8);
        ASSERT_LT(d.ay, 200 - 200 / 4);
        saved += d.oldpix == 20;
        drawn += ib->get_pixel8(d.ax, d.ay) == 33;
    }
    // Drops may share a pixel; a later one then saves the earlier's colour.
    EXPECT_GT(saved, 150);
    EXPECT_GT(drawn, 150);
    // The next step puts every saved pixel back before drawing anew.
    std::vector<std::pair<int, int>> old;
    for (int i = 0; i < 200; i++)
        old.push_back({rain->get_drop(i).ax, rain->get_drop(i).ay});
    Ticks::advance(100);
    tq->activate(Ticks::now());
    int restored = 0;
    for (auto &p : old) {
        if (std::count(old.begin(), old.end(), p) > 1)
            continue; // shared pixels come back in drawing order
        bool covered = false;
        // A pixel where some drop has just landed is drawn over again, so only the uncovered ones
        // have to show the background.
        for (int i = 0; i < 200; i++)
            covered |= rain->get_drop(i).ax == p.first && rain->get_drop(i).ay == p.second;
        if (!covered) {
            ASSERT_EQ(ib->get_pixel8(p.first, p.second), 20);
            restored++;
        }
    }
    // Guards against a loop that skipped nearly everything and so tested nothing.
    EXPECT_GT(restored, 100);
    // A game minute lasts 4000 ms. With the 100 above this reaches 3990, and the last 10 complete
    // the minute.
    run(3890); // one game minute in all
    EXPECT_NE(eman->get_effects(), nullptr);
    run(10);
    EXPECT_EQ(eman->get_effects(), nullptr);
}

// An effect kept by its maker, not handed to the manager, stops when it
// ends but stays its maker's: neither deleted nor taken for the manager's.
TEST_F(Effects, AnEffectNotHandedOverEndsButStaysItsMakers) {
    // Lasts 100 game minutes, so it is still running when the other one ends after a single
    // minute.
    auto *kept_by_manager = new Rain_effect(100, 0, 10, -1);
    eman->add_effect(kept_by_manager);
    auto own = std::make_unique<Rain_effect>(1, 0, 10, -1);
    run(4000); // past its game minute
    EXPECT_FALSE(own->in_queue());
    EXPECT_EQ(own->get_num_drops(), 10); // still there to look at
    EXPECT_EQ(eman->get_effects(), kept_by_manager);
    eman->remove_all_effects(false);
}

TEST_F(Effects, RainStandsStillWhileAGumpIsOpen) {
    auto *rain = new Rain_effect(1, 0, 10, -1);
    eman->add_effect(rain);
    tq->activate(Ticks::now());
    // A copy, taken after the first step has given the drops their places, so that later steps can
    // be compared with it.
    const Raindrop d0 = rain->get_drop(0);
    Gump g(nullptr, 0, 0, 0);
    current_ticks = Ticks::now(); // the pass's time, at which the gump pauses the game
    gw->get_gump_man()->append_gump(&g);
    ASSERT_TRUE(tq->paused());
    Ticks::advance(100);
    tq->activate_always(Ticks::now()); // what the loop runs while paused
    EXPECT_EQ(rain->get_drop(0).ay, d0.ay);
    // The gump lives on the stack, so the manager must let go of it before the test returns.
    // Removing it also ends the pause, and the plain activate() below runs the rain again.
    gw->get_gump_man()->remove_gump(&g);
    Ticks::advance(100);
    tq->activate(Ticks::now()); // it falls down and to the right again
    EXPECT_GT(rain->get_drop(0).ay, d0.ay);
    EXPECT_GT(rain->get_drop(0).ax, d0.ax);
}

TEST_F(Effects, StormDarkensFromItsFirstStepUntilRemoved) {
    Game_clock *clk = gw->get_clock();
    const int before = clk->get_overcast();
    // Its first step is a second away. Removing it earlier must not lower an overcast count that
    // it never raised.
    auto *early = new Storm_effect(2, 1000);
    eman->add_effect(early);
    eman->remove_all_effects(false); // before its first step
    EXPECT_EQ(clk->get_overcast(), before);
    auto *storm = new Storm_effect(2, 0);
    eman->add_effect(storm);
    tq->activate(Ticks::now());
    EXPECT_EQ(clk->get_overcast(), before + 1);
    // Two game minutes of 4000 ms each.
    EXPECT_EQ(storm->get_stop_time(), Ticks::now() + 8000);
    eman->remove_all_effects(false);
    EXPECT_EQ(clk->get_overcast(), before);
}

TEST_F(Effects, LightningWaitsInADungeon) {
    auto *l = new Lightning_effect(0, 0);
    eman->add_effect(l);
    // The flag is shared by all lightning, so setting it by hand plays the part of another flash.
    // While it is set this effect must neither flash nor give up its place in the list.
    Lightning_effect::active = true; // another one is flashing
    run(1000);
    EXPECT_FALSE(l->is_flashing());
    EXPECT_EQ(eman->get_effects(), l);
    Lightning_effect::active = false;
}

TEST_F(Effects, CloudsDrift) {
    auto *c = new Clouds_effect(1, 0);
    eman->add_effect(c);
    // A reference into the effect itself, good only until the effect ends in the run below.
    const auto &clouds = c->get_clouds();
    ASSERT_GE(clouds.size(), 2u);
    ASSERT_LE(clouds.size(), 6u);
    for (const auto &cl : clouds)
        EXPECT_FALSE(cl->get_deltax() == 0 && cl->get_deltay() == 0);
    tq->activate(Ticks::now()); // every cloud starts a crossing
    for (const auto &cl : clouds) {
        EXPECT_GT(cl->get_count(), 0);
        EXPECT_GE(cl->get_start_time(), Ticks::now());
        // Clouds set out at scattered times up to 6.5 seconds ahead. The effect lasts only 4
        // seconds, so a cloud may never set out at all.
        EXPECT_LT(cl->get_start_time(), Ticks::now() + 6500);
    }
    run(4000);
    EXPECT_EQ(eman->get_effects(), nullptr); // one game minute
}

TEST_F(Effects, EarthquakeShiftsThePictureAndEnds) {
    Image_buffer8 *ib = gw->get_win_ib8();
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++)
            ib->put_pixel8(static_cast<unsigned char>((x + 3 * y) & 0xff), x, y);
    auto *quake = new Earthquake(2);
    // A quake goes straight into the time queue and is not handed to the effects manager, so it
    // has to delete itself after its last step, here the second.
    tq->add(Ticks::now() + 10, quake, 0);
    Ticks::advance(10);
    tq->activate(Ticks::now());
    EXPECT_TRUE(Earthquake::quaking);
    EXPECT_FALSE(gw->get_painted());
    // Away from the edges the picture is where it was.
    for (int y = 4; y < 196; y += 17)
        for (int x = 4; x < 316; x += 13)
            ASSERT_EQ(ib->get_pixel8(x, y), (x + 3 * y) & 0xff) << x << "," << y;
    Ticks::advance(100);
    tq->activate(Ticks::now());
    EXPECT_FALSE(Earthquake::quaking);
    EXPECT_TRUE(tq->empty()); // it deleted itself
}

// However far it got, a quake queued when the world is cleared goes with
// it (the leak check sees one left behind).
TEST_F(Effects, EarthquakeGoesWithTheClearedWorld) {
    // No step leaves the quake still waiting; one step leaves it in the middle of its five.
    // Clearing the world must work for both and bring the static flag back down.
    for (int steps_run : {0, 1}) {
        SCOPED_TRACE(steps_run);
        tq->add(Ticks::now() + 10, new Earthquake(5), 0);
        for (int i = 0; i < steps_run; i++) {
            Ticks::advance(100);
            tq->activate(Ticks::now());
        }
        EXPECT_EQ(Earthquake::quaking, steps_run > 0);
        gw->clear_world();
        EXPECT_TRUE(tq->empty());
        EXPECT_FALSE(Earthquake::quaking);
    }
}

TEST_F(Effects, FireFieldBurnsThenDiesDown) {
    auto *fire = new Fire_field_effect(Tile_position(50, 50, 0));
    eman->add_effect(fire);
    Game_object *f = fire->get_field();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->get_shapenum(), field);
    EXPECT_TRUE(f->get_tile() == Tile_position(50, 50, 0));
    // The burning time varies between 3 and 5 seconds, so the test asks the queue how long is left
    // and does not assume a figure.
    EXPECT_EQ(tq->time_left(fire, Ticks::now()) >= 3000, true);
    EXPECT_LT(tq->time_left(fire, Ticks::now()), 5000);
    f->set_frame(5); // its animation shows frame 5 when it burns out
    // Advances exactly to the moment the fire burns out.
    Ticks::advance(static_cast<uint32_t>(tq->time_left(fire, Ticks::now())));
    auto *animated = dynamic_cast<Animated_egg_object *>(f);
    ASSERT_NE(animated, nullptr);
    EXPECT_NE(animated->get_animator(), nullptr);
    // Whatever frame the animation had reached, the fire dies down through 3, 2, 1 and 0, one per
    // frame delay. The animator has to be gone first, or it would go on changing the frame.
    for (int frame : {3, 2, 1, 0}) {
        tq->activate(Ticks::now());
        EXPECT_EQ(animated->get_animator(), nullptr); // it stands still
        EXPECT_EQ(f->get_framenum(), frame);
        Ticks::advance(gw->get_frame_delay());
    }
    // The step after frame 0 takes both the effect and the field object away.
    tq->activate(Ticks::now());
    EXPECT_EQ(eman->get_effects(), nullptr);
    EXPECT_EQ(f->get_chunk(), nullptr);
}

// An actor that records its hits instead of taking them.
struct Struck_npc : Test_npc {
    using Test_npc::Test_npc;
    Game_object *attacked(Game_object *att, int weapon, int ammo) override {
        hits.push_back({att, weapon, ammo});
        return this;
    }
    std::vector<Target::Hit> hits;
};

TEST_F(Effects, ArrowFliesEastFacingEastAndLands) {
    Target *mark = place(thing, 110, 100);
    auto *shot = new Projectile_effect(Tile_position(100, 100, 0), mark, arrow, arrow);
    eman->add_effect(shot);
    const int east = 8 + 4; // the directed frames start at 8, north first
    // The flight runs from tile 100 to 110, outside the 40 tiles seen from corner (0, 0), so the
    // view is moved over it.
    gw->set_scroll_corner(95, 90);
    for (int step = 1; step <= 10; step++) {
        missile_step();
        EXPECT_EQ(shot->get_pos(), Tile_position(100 + step, 100, 0));
        EXPECT_EQ(shot->get_framenum(), east);
    }
    // Drawn where its tile is, in the colour of its frame.
    gw->paint();
    // Tile (110, 100) lies at pixel (120, 80) in this view, and frame 12 has colour 52.
    EXPECT_EQ(gw->get_win_ib8()->get_pixel8((110 - 95) * 8, (100 - 90) * 8), 40 + east);
    // Ten steps bring the missile onto the target's tile without a hit; only the eleventh strikes
    // and ends the effect.
    EXPECT_TRUE(mark->hits.empty());
    missile_step(); // the line is used up: the hit
    ASSERT_EQ(mark->hits.size(), 1u);
    EXPECT_EQ(mark->hits[0].weapon, arrow);
    EXPECT_EQ(mark->hits[0].ammo, arrow);
    EXPECT_EQ(eman->get_effects(), nullptr);
    EXPECT_TRUE(tq->empty());
}

TEST_F(Effects, MissileFramesByTheSpritesFrameCount) {
    struct Case {
        int shape, frame;
    } cases[] = {
        {arrow, 8 + 6 /* south-east */}, {dart, 0}, {blob, -1}, {no_frames, -1}, {keg, -1}};
    w.shape(keg).rle = {World_fixture::box(2, 2, 60)};
    for (const Case &c : cases) {
        auto *shot =
            new Projectile_effect(Tile_position(10, 10, 0), Tile_position(15, 15, 0), c.shape, 0);
        // A frame of -1 means that the missile is not drawn. Sixteen directions start at frame 8
        // and run clockwise from north, so with east at 4 and south at 8, south-east is 6 and
        // gives frame 14.
        EXPECT_EQ(shot->get_framenum(), c.frame) << c.shape;
        eman->add_effect(shot);
    }
}

TEST_F(Effects, WeaponInformationNamesWhatFlies) {
    unsigned char rec[Weapon_data::record_size] = {};
    // The record holds shape numbers low byte first: 300 is stored as 44 and 1. Bytes 4 and 5 name
    // the shape that flies, so a thrown dart is shown as an arrow.
    rec[0] = dart & 0xff;
    rec[1] = dart >> 8;
    rec[4] = arrow & 0xff;
    rec[5] = arrow >> 8;
    BufferDataSource in(rec, sizeof(rec));
    w.sman()->get_info(dart).set_weapon_info(true)->read(in, true);
    // For the blob it is the ammunition record that makes the missile unblockable; the dart has no
    // such setting and can be stopped.
    w.sman()->get_info(blob).set_ammo_info(true)->set_no_blocking(true);
    auto *shot = new Projectile_effect(Tile_position(10, 10, 0), Tile_position(20, 10, 0), dart, 0);
    eman->add_effect(shot);
    EXPECT_EQ(shot->get_sprite_shape(), arrow);
    EXPECT_EQ(shot->get_framenum(), 8 + 4);
    EXPECT_FALSE(shot->get_no_blocking());
    auto *pass = new Projectile_effect(Tile_position(10, 10, 0), Tile_position(20, 10, 0), blob, 0);
    eman->add_effect(pass);
    EXPECT_TRUE(pass->get_no_blocking());
}

TEST_F(Effects, MissileAtATileStopsAtAWallAndHitsIt) {
    Target *block = place(wall, 105, 100);
    // Aimed at a tile and not at an object, so a blow can only come from something met on the way.
    auto *shot =
        new Projectile_effect(Tile_position(100, 100, 0), Tile_position(110, 100, 0), 565, 565);
    eman->add_effect(shot);
    // Four steps reach tile 104, the last free one before the wall at 105.
    for (int step = 1; step <= 4; step++)
        missile_step();
    EXPECT_EQ(shot->get_pos(), Tile_position(104, 100, 0));
    missile_step(); // into the wall
    ASSERT_EQ(block->hits.size(), 1u);
    EXPECT_EQ(block->hits[0].weapon, 565);
    // The arrow's impact picture, on the tile before the wall.
    auto *mark = find_effect<Sprites_effect>();
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->get_pos(), Tile_position(104, 100, 0));
    EXPECT_EQ(find_effect<Projectile_effect>(), nullptr);
}

TEST_F(Effects, MissileIsTestedJustAboveEachFifthLift) {
    // A wall standing from lift wall_lift one lift high.
    struct Case {
        int missile_lift, wall_lift;
        bool hit;
    } cases[] = {{0, 1, true}, {0, 0, false}, {5, 6, true}, {5, 5, false}, {7, 7, true}};
    // Only one lift high, so that each wall stands at exactly the lift under test.
    w.sman()->get_info(wall).set_3d(1, 1, 1);
    for (const Case &c : cases) {
        Target *block = place(wall, 105, 100, c.wall_lift);
        // At a multiple of five the test is made one lift higher: a missile at 0 is tested at 1
        // and one at 5 at 6, while one at 7 is tested at 7. A wall at the missile's own lift 0 or
        // 5 is therefore missed.
        auto *shot = new Projectile_effect(Tile_position(100, 100, c.missile_lift),
                                           Tile_position(110, 100, c.missile_lift), dart, dart);
        eman->add_effect(shot);
        run(2000);
        EXPECT_EQ(block->hits.size(), c.hit ? 1u : 0u) << c.missile_lift << " " << c.wall_lift;
        // Taken away so that the next case meets only its own wall.
        block->remove_this(false);
    }
}

TEST_F(Effects, UnblockableMissileFliesThroughWalls) {
    Target *block = place(wall, 105, 100);
    w.sman()->get_info(blob).set_ammo_info(true)->set_no_blocking(true);
    // The blob has five frames and so is not drawn, but it still flies its whole line and ends at
    // the target tile.
    eman->add_effect(
        new Projectile_effect(Tile_position(100, 100, 0), Tile_position(110, 100, 0), blob, blob));
    run(2000);
    EXPECT_TRUE(block->hits.empty());
    EXPECT_EQ(eman->get_effects(), nullptr);
}

TEST_F(Effects, MissileShapesLeaveTheirEffects) {
    Struck_npc creature("", person);
    creature.move(60, 60, 0);
    // Shape 639 turns into a vortex that hunts the creature, and no ordinary blow is struck.
    eman->add_effect(new Projectile_effect(Tile_position(55, 60, 0), &creature, 639, 639));
    run(1000);
    auto *vortex = find_effect<Death_vortex>();
    ASSERT_NE(vortex, nullptr);
    EXPECT_EQ(vortex->get_target(), &creature);
    EXPECT_TRUE(creature.hits.empty()); // the vortex does the harm
    // Removed so that the vortex cannot interfere with the second missile.
    eman->remove_all_effects(false);

    Target *mark = place(thing, 70, 60);
    eman->add_effect(new Projectile_effect(Tile_position(65, 60, 0), mark, 82, 82));
    run(1000);
    auto *blast = find_effect<Explosion_effect>();
    ASSERT_NE(blast, nullptr);
    EXPECT_EQ(blast->get_exploder(), nullptr);
    // The missile has landed well within the second just run, but its explosion waits more than
    // two seconds longer, so nothing has been struck yet.
    EXPECT_GT(tq->time_left(blast, Ticks::now()), 2000);
    EXPECT_TRUE(mark->hits.empty()); // only the blast, later, hits it
    creature.remove_this(true);
}

TEST_F(Effects, ShotFromATallAttackerStartsBesideItsTop) {
    w.sman()->get_info(person).set_3d(2, 2, 2);
    Struck_npc shooter("", person), victim("", person);
    shooter.move(50, 50, 0);
    victim.move(40, 60, 0);
    auto *shot = new Projectile_effect(&shooter, &victim, dart, dart);
    eman->add_effect(shot);
    // The shooter is 2 x 2 tiles and 2 lifts high, and its body reaches west and north from its
    // tile. With the victim to the south-west the shot starts just outside, at 50 - 2 = 48 and 50
    // + 1 = 51, at lift 2 - 1 = 1.
    EXPECT_EQ(shot->get_pos(), Tile_position(48, 51, 1));
    EXPECT_EQ(shot->get_attacker(), &shooter);
    run(3000);
    ASSERT_EQ(victim.hits.size(), 1u);
    EXPECT_EQ(victim.hits[0].attacker, &shooter);
    shooter.remove_this(true);
    victim.remove_this(true);
}

TEST_F(Effects, MissileWithoutLengthHitsAtOnce) {
    Target *mark = place(thing, 20, 20);
    eman->add_effect(new Projectile_effect(Tile_position(20, 20, 0), mark, dart, dart));
    // Start and target share a tile, so there is no line to fly and the first step already
    // strikes.
    tq->activate(Ticks::now());
    EXPECT_EQ(mark->hits.size(), 1u);
    EXPECT_EQ(eman->get_effects(), nullptr);
}

TEST_F(Effects, ThrownWeaponReturnsToItsThrower) {
    Struck_npc thrower("", person);
    thrower.move(80, 80, 0);
    Target *mark = place(thing, 86, 80);
    eman->add_effect(new Projectile_effect(&thrower, mark, boomerang, boomerang));
    run(1000);
    ASSERT_EQ(mark->hits.size(), 1u);
    // The missile that struck has ended. This is a second one on its way back, with the thrower as
    // its target.
    auto *back = find_effect<Projectile_effect>();
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->is_return_path());
    EXPECT_EQ(back->get_target(), &thrower);
    run(1000);
    EXPECT_EQ(eman->get_effects(), nullptr);
    // An actor catches the weapon by taking it into its own things.
    EXPECT_NE(thrower.find_item(boomerang, c_any, c_any), nullptr);
    thrower.remove_this(true);
}

TEST_F(Effects, ReturningWeaponRefusedByTheThrowerDropsAtItsFeet) {
    Target *thrower = place(thing, 80, 80); // takes nothing in
    Target *mark = place(thing, 86, 80);
    eman->add_effect(new Projectile_effect(thrower, mark, boomerang, boomerang));
    run(2000);
    EXPECT_EQ(eman->get_effects(), nullptr);
    // The weapon must lie on the thrower's own tile, and there must be exactly one of it.
    Object_vector here;
    Game_object::find_nearby_at(here, Tile_position(80, 80, 0), boomerang, 0, 0);
    ASSERT_EQ(here.size(), 1u);
    EXPECT_EQ(here[0]->get_tile(), Tile_position(80, 80, 0));
}

TEST_F(Effects, ReturningWeaponOfAThrowerThatWentTouchesNothing) {
    Monster *thrower = place<Monster>(thing, 80, 80);
    Target *mark = place(thing, 86, 80);
    eman->add_effect(new Projectile_effect(thrower, mark, boomerang, boomerang));
    // Long enough for the hit, but short enough that the weapon is still on its way back when the
    // thrower goes.
    run(1000);
    auto *back = find_effect<Projectile_effect>();
    ASSERT_NE(back, nullptr);
    thrower->remove_this(false);
    delete thrower;
    EXPECT_EQ(back->get_target(), nullptr);
    run(1000); // lands, touching nothing that went
    EXPECT_EQ(eman->get_effects(), nullptr);
}

TEST_F(Effects, CenteredNoticeTakesThePlaceOfEveryText) {
    gw->set_scroll_corner(100, 50);
    Target *talker = place(thing, 110, 60);
    // One text fixed to a place and one tied to an object: the notice has to clear away both
    // kinds.
    eman->add_text("here", 16, 16);
    eman->add_item_text("Hi", talker);
    EXPECT_EQ(eman->get_texts()->get_pos(), Text_effect::text_tile(talker));
    eman->center_text("Notice");
    ASSERT_NE(eman->get_texts(), nullptr);
    EXPECT_EQ(eman->get_texts()->next_text(), nullptr);
    // Without a font the message measures 0: its corner is the middle.
    EXPECT_EQ(eman->get_texts()->get_pos(), Tile_position(100 + 160 / 8, 50 + 100 / 8, 0));
    EXPECT_EQ(eman->find_item_text(talker), nullptr);
}

TEST_F(Effects, OneTextPerObjectAndNoneWithoutAMessage) {
    Target *talker = place(thing, 20, 20);
    // A null message adds no text at all.
    eman->add_item_text(nullptr, talker);
    EXPECT_EQ(eman->get_texts(), nullptr);
    eman->add_item_text("one", talker);
    // While the first text stands, a second one for the same object is dropped, not swapped in.
    // Once the first is removed the object can have a new one.
    eman->add_item_text("two", talker);
    ASSERT_NE(eman->find_item_text(talker), nullptr);
    EXPECT_EQ(eman->find_item_text(talker)->get_msg(), "one");
    EXPECT_EQ(eman->get_texts()->next_text(), nullptr);
    eman->remove_item_text(talker);
    EXPECT_EQ(eman->get_texts(), nullptr);
    eman->add_item_text("three", talker);
    EXPECT_EQ(eman->find_item_text(talker)->get_msg(), "three");
}

TEST_F(Effects, AtSignsAtTheEndsBecomeQuotes) {
    struct Case {
        const char *in, *shown;
    } cases[] = {{"@Hail@", "\"Hail\""}, {"a@b", "a@b"}, {"@", "\""}, {"", ""}, {"x@", "x\""}};
    // Only an @ at the very start or end is changed, and a lone @ is both at once yet gives a
    // single quote. Earlier texts stay, but the newest is at the head of the list.
    for (const Case &c : cases) {
        eman->add_text(c.in, 0, 0);
        EXPECT_EQ(eman->get_texts()->get_msg(), c.shown) << c.in;
    }
}

TEST_F(Effects, TextFollowsItsObjectAndEndsOnTimeWhilePaused) {
    Target *talker = place(thing, 20, 20);
    eman->add_item_text("Follow", talker);
    Text_effect *txt = eman->find_item_text(talker);
    // A copy, as the text moves along with its object.
    const Tile_position start = txt->get_pos();
    tq->pause(Ticks::now());
    talker->move(24, 22, 0);
    // activate_always() runs the text although the queue is paused. Nine steps leave it standing
    // with its count going up; the tenth deletes it, so txt must not be used after that.
    for (int step = 1; step < 10; step++) {
        tq->activate_always(Ticks::now());
        EXPECT_EQ(txt->get_num_ticks(), step);
        Ticks::advance(gw->get_frame_delay());
    }
    EXPECT_EQ(txt->get_pos(), Text_effect::text_tile(talker));
    // The object moved by 4 and 2 tiles, and the text by the same amount.
    EXPECT_EQ(txt->get_pos(), Tile_position(start.tx + 4, start.ty + 2, 0));
    tq->activate_always(Ticks::now()); // the tenth step
    EXPECT_EQ(eman->get_texts(), nullptr);
    tq->end_pause(Ticks::now());
}

TEST(Text_messages, EmptyMessageIsShown) {
    World_fixture w;
    w.build();
    Ticks::use_virtual(0);
    // An empty string has no first or last character to look at, yet unlike null it counts as a
    // message. The second text shows that the manager goes on working afterwards.
    w.gwin()->get_effects()->add_text("", 10, 10);
    w.gwin()->get_effects()->add_text("@", 10, 10);
    EXPECT_EQ(w.gwin()->get_effects()->get_texts()->get_msg(), "\"");
    Ticks::use_real();
}

} // namespace
