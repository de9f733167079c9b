// Animators under the virtual clock and the sounds of objects, played on
// channels that record what the mixer would be told.
#include "objects/animate.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "actors/actors.h"
#include "audio/audio.h"
#include "engine/game.h"
#include "engine/gameclk.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "engine/tqueue.h"
#include "files/databuf.h"
#include "objects/animated.h"
#include "objects/contain.h"
#include "objects/objsound.h"
#include "support/world/world_fixture.h"

namespace {

// Shape numbers carry meaning here: frame rules and sounds depend on them and on Quarn_Game. The
// two noisy shapes share sound 49 so that they compete for it.
enum {
    cycling = 100,    // animated, 4 frames
    still = 101,      // animated, 1 frame, with a sound bit
    noisy = 612,      // sound 49 only
    noisy2 = 613,     // sound 49 only
    clock_face = 284, // 12 frames
    one_shot = 768,   // 8 frames
    flame = 862,      // 5 frames
    sixes = 153,      // 12 frames
    person = 107,
    bag = 802
};

// Channels that play every effect and remember what they were told.
struct Recording_channels : Sfx_channels {
    struct Channel {
        int sound = -1, volume = -1, angle = -1;
        bool playing = false;
    };
    // Channel numbers count up and are not reused, so a halted channel keeps its record and a test
    // can still look at it.
    int play(int num, int volume, int, int repeat) override {
        int ch = next++;
        channels[ch] = {num, volume, -1, true};
        repeats.push_back(repeat);
        return ch;
    }
    bool is_playing(int ch) override { return channels.count(ch) && channels[ch].playing; }
    void set_volume(int ch, int v) override { channels[ch].volume = v; }
    void set_position(int ch, int angle, int) override { channels[ch].angle = angle; }
    void halt(int ch) override { channels[ch].playing = false; }
    std::map<int, Channel> channels;
    std::vector<int> repeats;
    int next = 0;
};

struct Test_npc : Npc_actor {
    using Npc_actor::Npc_actor;
    void handle_event(uint32_t, intptr_t) override {}
};

// Puts animators on a virtual clock that starts at 1000 ms and moves when a test advances it.
// Audio plays into the recording channels, and the shapes are described before the world is built.
class Animators : public ::testing::Test {
protected:
    void SetUp() override {
        Ticks::use_virtual(1000);
        forget_object_sfx();
        auto frames = [&](int shnum, int n, bool animated, bool sound) {
            auto &d = w.shape(shnum);
            d.rle.assign(n, World_fixture::box(8, 8));
            d.tfa[0] = static_cast<unsigned char>((animated ? World_fixture::tfa0_animated : 0) |
                                                  (sound ? World_fixture::tfa0_sound : 0));
        };
        frames(cycling, 4, true, false);
        frames(still, 1, true, true);
        frames(noisy, 1, false, true);
        frames(noisy2, 1, false, true);
        frames(clock_face, 12, true, false);
        frames(one_shot, 8, true, false);
        frames(flame, 5, true, false);
        frames(sixes, 12, true, false);
        w.shape(person).shape_class = 12;
        w.shape(bag).shape_class = 6;
        w.build();
        Audio::create_instance();
        auto rec = std::make_unique<Recording_channels>();
        // The plain pointer is taken before ownership moves to Audio. It is good until TearDown
        // puts the old channels back.
        channels = rec.get();
        old_channels = Audio::get_ptr()->set_channels(std::move(rec));
    }
    void TearDown() override {
        Audio::get_ptr()->set_channels(std::move(old_channels));
        forget_object_sfx();
        Audio::destroy_instance();
        Quarn_Game = FIRST_GAME_PART;
        Ticks::use_real();
    }
    Time_sensitive_queue *tq() { return w.gwin()->get_tqueue(); }
    // Runs the queue at each 10 ms up to ms from now.
    void run_for(uint32_t ms) {
        // The queue runs after each advance, so an event due at the very end of the span still
        // happens. A span of 15 would advance 20.
        for (uint32_t t = 0; t < ms; t += 10) {
            Ticks::advance(10);
            tq()->activate(Ticks::now());
        }
    }
    // The object joins the map through move. A test ends it with remove_this(), or with
    // remove_this(true) when it goes on using the object or deletes it itself.
    template <class T>
    T *place(int shnum, int tx, int ty, int frame = 0) {
        auto *obj = new T(shnum, frame, 0, 0, 0);
        obj->move(tx, ty, 0);
        return obj;
    }

    World_fixture w;
    Recording_channels *channels = nullptr;
    std::unique_ptr<Sfx_channels> old_channels;
};

TEST_F(Animators, TheShapeChoosesTheKind) {
    Animated_ireg_object a(cycling, 0, 0, 0), b(still, 0, 0, 0), c(noisy, 0, 0, 0);
    EXPECT_NE(dynamic_cast<Frame_animator *>(a.get_animator()), nullptr);
    EXPECT_NE(dynamic_cast<Wiggle_animator *>(b.get_animator()), nullptr);
    // The sound bit alone names no sound: this shape has the bit but finds no number, while 612
    // finds 49.
    EXPECT_EQ(b.get_animator()->get_sfx(), -1);
    EXPECT_NE(dynamic_cast<Sfx_animator *>(c.get_animator()), nullptr);
    EXPECT_EQ(c.get_animator()->get_sfx(), 49);
    EXPECT_FALSE(a.get_animator()->is_animating());
    // Creating an animator does not queue it, so there is nothing to remove.
    EXPECT_FALSE(tq()->remove(a.get_animator()));
}

TEST_F(Animators, FrameRulesOnTheVirtualClock) {
    // A plain cycle takes its frame from the clock, so cycling found at 2 starts at 0. The
    // one-shot climbs from its found frame and holds at 7. Flame stays at 0 if found there, or
    // else cycles through 1 to 4. Sixes found at 8 runs to 11 and goes back to 6, the start of its
    // group.
    struct Case {
        int game, shape, found;
        std::vector<int> frames; // at 100 ms steps from a multiple of 100
    } cases[] = {
        {FIRST_GAME_PART, cycling, 2, {0, 1, 2, 3, 0}},
        {FIRST_GAME_PART, one_shot, 3, {3, 4, 5, 6, 7, 7, 7}},
        {FIRST_GAME_PART, flame, 0, {0, 0, 0}},
        {FIRST_GAME_PART, flame, 2, {1, 2, 3, 4, 1}},
        {SECOND_GAME_PART, sixes, 8, {8, 9, 10, 11, 6, 7}},
        {SECOND_GAME_PART, one_shot, 0, {0, 1, 2}},
    };
    for (const Case &c : cases) {
        Quarn_Game = c.game;
        // The clock is set before the object is made, because a one-shot counts from its creation.
        // At 24 steps, cycles of 4 and of 6 both stand at their start.
        Ticks::set(2400); // a multiple of 4 and 6 steps
        Animated_ireg_object obj(c.shape, c.found, 0, 0);
        auto *fa = static_cast<Frame_animator *>(obj.get_animator());
        EXPECT_GE(fa->get_frame_count(), 1);
        for (size_t i = 0; i < c.frames.size(); i++) {
            int frame = fa->get_next_frame();
            EXPECT_EQ(frame, c.frames[i]) << c.shape << " from " << c.found << " step " << i;
            Ticks::advance(100);
        }
    }
    // Found past the shape's frames: the cycle stays inside them.
    Animated_ireg_object past(flame, 9, 0, 0);
    for (int i = 0; i < 6; i++) {
        int frame = past.get_animator()->get_next_frame();
        EXPECT_GE(frame, 0);
        EXPECT_LE(frame, 4);
        Ticks::advance(100);
    }
    // A script that sets the one-shot back restarts it there.
    Quarn_Game = FIRST_GAME_PART;
    Animated_ireg_object shot(one_shot, 3, 0, 0);
    // Nine steps from frame 3 would reach 12, so the shot holds at its last frame, 7.
    Ticks::advance(900);
    EXPECT_EQ(shot.get_animator()->get_next_frame(), 7);
    shot.set_frame(2);
    EXPECT_EQ(shot.get_animator()->get_next_frame(), 2);
    Ticks::advance(100);
    EXPECT_EQ(shot.get_animator()->get_next_frame(), 3);
}

TEST_F(Animators, ClockFaceShowsTheHour) {
    Animated_ireg_object face(clock_face, 0, 0, 0);
    Game_clock *clock = w.gwin()->get_clock();
    // Hour 15 on a face of 12 frames is frame 3.
    clock->set_time(0, 15, 0);
    EXPECT_EQ(face.get_animator()->get_next_frame(), 3);
    // Five seconds of ticks leave the face alone, since its frame follows the game clock's hour.
    Ticks::advance(5000);
    EXPECT_EQ(face.get_animator()->get_next_frame(), 3);
}

TEST_F(Animators, PaintStartsAndLeavingTheWindowStops) {
    auto *obj = place<Animated_ireg_object>(cycling, 5, 5);
    Animator *a = obj->get_animator();
    obj->paint();
    EXPECT_TRUE(a->is_animating());
    EXPECT_EQ(tq()->time_left(a, Ticks::now()), 20);
    std::vector<int> seen;
    // The clock goes from 1000 to 1400. After the first event at 1020 the rest fall on multiples
    // of 100, so at 1400 the next one is 100 ms away.
    for (int i = 0; i < 4; i++) {
        run_for(100);
        seen.push_back(obj->get_framenum());
    }
    // Each step lands on the 100 ms grid.
    EXPECT_EQ(tq()->time_left(a, Ticks::now()) + Ticks::now() % 100, 100u);
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_NE(seen[0], seen[1]);
    // Out of the window: it stops at its next event and stays out.
    obj->move(1500, 1500, 0);
    // The pending event is at most 100 ms away, so 200 ms is enough to reach it. It finds the
    // object outside the window and does not queue itself again.
    run_for(200);
    EXPECT_FALSE(a->is_animating());
    EXPECT_EQ(tq()->time_left(a, Ticks::now()), -1);
    // Back in view, the next paint resumes it 20 ms later.
    obj->move(5, 5, 0);
    obj->paint();
    EXPECT_TRUE(a->is_animating());
    obj->remove_this();
}

TEST_F(Animators, AnimatorStopsInsideAContainer) {
    auto *obj = place<Animated_ireg_object>(cycling, 5, 5);
    obj->paint();
    Container_game_object b(bag, 0, 0, 0);
    obj->remove_this(true);
    obj->get_animator()->start_animation(); // as a paint in a gump would
    ASSERT_TRUE(b.add(obj, true));
    // The start left an event in the queue. When it comes, the holder is inside the bag and the
    // animation ends.
    run_for(100);
    EXPECT_FALSE(obj->get_animator()->is_animating());
    EXPECT_EQ(tq()->time_left(obj->get_animator(), Ticks::now()), -1);
}

// An entry left in the queue would call a deleted animator, so a holder must withdraw its own when
// it is destroyed. The blocks go through three holder classes and the frame, wiggle and sound
// animators.
TEST_F(Animators, DeletingAHolderTakesItsAnimatorOutOfTheQueue) {
    {
        auto *o = place<Animated_ireg_object>(cycling, 5, 5);
        o->paint();
        o->remove_this(true);
        o->paint(); // queued again while off the map
        delete o;
    }
    {
        auto *o = new Animated_object(cycling, 0, 3, 3, 0);
        o->paint();
        delete o;
    }
    {
        auto *o = new Animated_ifix_object(still, 0, 3, 3, 0);
        o->paint();
        delete o;
    }
    {
        auto *o = new Animated_ireg_object(noisy, 0, 3, 3, 0);
        o->paint();
        delete o;
    }
    EXPECT_TRUE(tq()->empty());
    run_for(300); // nothing left to call
}

TEST_F(Animators, WiggleKeepsItsPlacedTile) {
    auto *obj = place<Animated_ireg_object>(still, 20, 20);
    obj->paint();
    // Ten steps would show offsets that add up: the object has to stay within two tiles of where
    // it was placed.
    for (int i = 0; i < 10; i++) {
        run_for(100);
        Tile_position t = obj->get_tile();
        EXPECT_GE(t.tx, 20);
        EXPECT_LE(t.tx, 22);
        EXPECT_GE(t.ty, 20);
        EXPECT_LE(t.ty, 22);
        EXPECT_EQ(obj->get_original_tile_position(), Tile_position(20, 20, 0));
        EXPECT_EQ(obj->get_framenum(), 0);
    }
    obj->remove_this();
}

TEST_F(Animators, SavedWithTheFrameOfThePresentTime) {
    Animated_ireg_object obj(cycling, 0, 0, 0);
    // 2300 ms is 23 steps, and 23 % 4 gives frame 3. The written record gets that frame while the
    // object in memory keeps frame 0.
    Ticks::set(2300);
    std::vector<unsigned char> buf(64);
    BufferDataSource out(buf.data(), static_cast<uint32_t>(buf.size()));
    obj.write_ireg(&out);
    EXPECT_EQ(buf[4] >> 2, 3); // frame bits of the shape word
    EXPECT_EQ(obj.get_framenum(), 0);
}

class Object_sounds : public Animators {
protected:
    void SetUp() override {
        Animators::SetUp();
        avatar = std::make_unique<Test_npc>("", person);
        avatar->move(100, 100, 0);
        w.gwin()->set_main_actor(avatar.get());
    }
    void TearDown() override {
        // The window drops its pointer first. The avatar then leaves the map without being
        // deleted, since the fixture owns it, and is destroyed while the world still exists.
        w.gwin()->set_main_actor(nullptr);
        avatar->remove_this(true);
        avatar.reset();
        Animators::TearDown();
    }
    std::unique_ptr<Test_npc> avatar;
};

TEST_F(Object_sounds, NearestObjectHoldsTheSound) {
    Ireg_game_object near(noisy, 0, 0, 0), far(noisy2, 0, 0, 0);
    near.move(103, 100, 0);
    far.move(100, 107, 0);
    // The far object, 7 tiles from the avatar, starts the sound; the near one, 3 tiles away, then
    // takes it over.
    play_object_sfx(&far, 49, false);
    play_object_sfx(&near, 49, false);
    Positional_sfx *p = find_object_sfx(49);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->get_object(), &near);
    int ch = p->get_channel();
    ASSERT_GE(ch, 0);
    // One entry means the takeover kept the running channel and did not start the effect anew.
    EXPECT_EQ(channels->repeats, std::vector<int>{-1});
    play_object_sfx(&far, 49, false); // ignored while the nearer plays
    EXPECT_EQ(p->get_object(), &near);
    play_object_sfx(&far, 49, true); // not the holder: keeps playing
    EXPECT_TRUE(channels->channels[ch].playing);
    play_object_sfx(&near, 49, true);
    EXPECT_FALSE(channels->channels[ch].playing);
    EXPECT_EQ(p->get_channel(), -1);
    play_object_sfx(&far, 49, false);
    EXPECT_EQ(p->get_object(), &far);
    EXPECT_GE(p->get_channel(), 0);
    play_object_sfx(&far, 49, true);
    // Both objects live on the stack, so they leave the map before they go out of scope.
    near.remove_this(true);
    far.remove_this(true);
}

TEST_F(Object_sounds, VolumeAndDirectionFollowTheAvatar) {
    // Volume falls with distance: 128 next to the avatar, 81 at 10 tiles, 8 at 40. The angle goes
    // clockwise at 88 a quarter turn: 0 north, 88 east, 176 south.
    struct Case {
        int dx, dy, volume, angle;
    } cases[] = {
        {1, 0, 128, 88},
        {0, -10, 81, 0},
        {0, 40, 8, 176},
        {0, 0, 128, 0},
    };
    for (const Case &c : cases) {
        forget_object_sfx();
        Ireg_game_object obj(noisy, 0, 0, 0);
        obj.move(100 + c.dx, 100 + c.dy, 0);
        play_object_sfx(&obj, 49, false); // starts
        play_object_sfx(&obj, 49, false); // adjusts
        Positional_sfx *p = find_object_sfx(49);
        ASSERT_GE(p->get_channel(), 0);
        const auto &ch = channels->channels[p->get_channel()];
        EXPECT_EQ(ch.volume, c.volume) << c.dx << "," << c.dy;
        EXPECT_EQ(ch.angle, c.angle) << c.dx << "," << c.dy;
        obj.remove_this(true);
    }
    // Farther than 90 tiles the sound stops.
    forget_object_sfx();
    Ireg_game_object obj(noisy, 0, 0, 0);
    obj.move(100, 100, 0);
    play_object_sfx(&obj, 49, false);
    // Kept now because get_channel() gives -1 once the sound has stopped.
    int ch = find_object_sfx(49)->get_channel();
    obj.move(100, 200, 0);
    play_object_sfx(&obj, 49, false);
    EXPECT_EQ(find_object_sfx(49)->get_channel(), -1);
    EXPECT_FALSE(channels->channels[ch].playing);
    obj.remove_this(true);
}

TEST_F(Object_sounds, ShapeTableFollowsTheFirstLookup) {
    Quarn_Game = FIRST_GAME_PART;
    EXPECT_EQ(get_shape_sfx(305), 78);
    // The table was built at the first lookup, for the part then set. A change of Quarn_Game does
    // not touch it until forget_object_sfx() drops it.
    Quarn_Game = SECOND_GAME_PART;
    EXPECT_EQ(get_shape_sfx(305), 78); // not rebuilt
    forget_object_sfx();
    EXPECT_EQ(get_shape_sfx(305), -1);
    EXPECT_EQ(get_shape_sfx(893), 36);
    EXPECT_EQ(get_shape_sfx(252), -1); // no effects file of that name
    // The second part's numbers for the engine's.
    Quarn_Game = SECOND_GAME_PART;
    Audio::get_ptr()->open_sfx_file();
    // Shape 612 stands for sound 49 in the first part and gives 109 once the effects are opened
    // for the second.
    EXPECT_EQ(get_shape_sfx(612), 109);
    EXPECT_EQ(get_shape_sfx(334), 111);
    Quarn_Game = FIRST_GAME_PART;
    Audio::get_ptr()->open_sfx_file();
}

TEST_F(Object_sounds, SoundStopsWithItsHolder) {
    auto *obj = place<Animated_ireg_object>(noisy, 102, 100);
    // Brings tile (102, 100) into the window; outside it the animator would stop at its next
    // event.
    w.gwin()->set_scroll_corner(90, 90);
    obj->paint();
    run_for(250);
    Positional_sfx *p = find_object_sfx(49);
    ASSERT_NE(p, nullptr);
    int ch = p->get_channel();
    ASSERT_GE(ch, 0);
    EXPECT_TRUE(channels->channels[ch].playing);
    // Removal by itself silences the channel and empties the queue, with no further run of the
    // clock.
    obj->remove_this();
    EXPECT_FALSE(channels->channels[ch].playing);
    EXPECT_TRUE(tq()->empty());
}

TEST(Audio_channels, MixerChannelsWithoutEffectsPlayNothing) {
    Audio::create_instance();
    Audio *audio = Audio::get_ptr();
    EXPECT_EQ(audio->play_sound_effect(49, 128, 4, -1), -1);
    EXPECT_FALSE(audio->is_channel_playing(0));
    audio->halt_channel(0); // harmless without an open mixer
    // -1 is what a play that failed returns, so this call has to accept it as a channel.
    audio->set_channel_volume(-1, 10);
    Audio::destroy_instance();
}

} // namespace
