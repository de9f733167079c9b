// Teleporting fighters, the music around a battle and the duel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

#include "audio/audio.h"
#include "audio/midi.h"
#include "effects/firefield.h"
#include "effects/sprites.h"
#include "engine/mainloop.h"
#include "gumps/paperdoll_tables.h"
#include "objects/objlist.h"
#include "schedule_fixture.h"
#include "schedules/combat.h"
#include "shapes/shapeinf.h"
#include "shapes/shapeman.h"
#include "support/world/usecode_recorder.h"

namespace {

enum {
    duel_bow = 597,
    duel_sword = 602,
    duel_arrows = 722,
    archery_target = 735,
    straw_dummy = 860,
    shield = 578,
    platform = 990,
    first_theme_start = 100000
};

// The music player's side of the audio object: what was asked of it.
struct Recording_player : Midi_player {
    // Holds the tracks started, in order. A stop does not empty it, so the last track still counts
    // as current afterwards.
    std::vector<int> started;
    int stops = 0;
    int get_current_track() const override { return started.empty() ? -1 : started.back(); }
    bool is_track_playing() const override { return !started.empty(); }
    int get_driver_type() const override { return 0; }
    // Track -1 is the player's stop.
    void start_track(int t, bool, int) override {
        // A negative track is counted as a stop and kept out of the list, so checks on started see
        // real tracks alone.
        if (t < 0)
            stop_music();
        else
            started.push_back(t);
    }
    void start_music_file(const std::string &, int, bool) override {}
    void play_events(Midi_event_list *, bool) override {}
    void stop_music() override { stops++; }
};

// Tracks of the first game part for the music kinds combat asks for.
const int battle_tracks[] = {11, 12};
// As the table in the music kinds test shows, these are the first game part's tracks for kinds 3,
// 0 and 4; the battle tracks above belong to kinds 1 and 2.
const int closing_track = 15, long_closing_track = 9, warning_track = 16;

// The base for the teleport, music and duel tests: a world with fighters, weapons and a recording
// music player. The battle times are static members of Combat_schedule and would carry over from
// one test to the next, so SetUp() resets them.
class Combat_world : public Schedule_world {
protected:
    // The paperdoll tables say which spots show which objects.
    Paperdoll_tables::Override paperdolls;
    void define_shapes() override {
        for (int s : {int(duel_bow), int(duel_sword), int(duel_arrows), int(archery_target),
                      int(straw_dummy), int(shield), int(Fire_field_effect::fire_field_shape)})
            w.shape(s).rle.assign(8, World_fixture::box(8, 8));
        w.shape(duel_arrows).shape_class = Shape_info::quantity_class;
        w.shape(walker).shape_class = Shape_info::human_class; // found as actors
        w.sprite(7).assign(3, World_fixture::box(8, 8));
        auto &p = w.shape(platform);
        // Eight by eight tiles, two lifts high and solid, so that platforms placed eight tiles
        // apart join into one floor.
        p.xtiles = p.ytiles = 8;
        p.ztiles = 2;
        p.tfa[0] = World_fixture::tfa0_solid;
        p.rle.assign(1, World_fixture::box(64, 64));
    }
    void SetUp() override {
        // Saved before the change, and restored at the very end of TearDown(), so the base fixture
        // is set up and taken down under the first game part.
        saved_game = Quarn_Game;
        Quarn_Game = FIRST_GAME_PART;
        Schedule_world::SetUp();
        Shape_manager *sm = w.sman();
        for (int s : {duel_bow, duel_sword, shield})
            sm->get_info(s).set_ready_type(0);        // either hand
        sm->get_info(duel_arrows).set_ready_type(64); // the ammunition spot
        paperdolls.add_item(duel_arrows, -1, 11);
        // Battle music waits unless the camera follows the avatar, so this is the normal case for
        // the tests.
        gwin->set_camera_actor(avatar);
        Audio::create_instance();
        auto p = std::make_unique<Recording_player>();
        // The audio object takes over the player in the next line. This pointer is for looking at
        // the record and ends with destroy_instance().
        player = p.get();
        Audio::get_ptr()->set_midi(std::move(p));
        Audio::get_ptr()->set_music_enabled(true);
        Combat_schedule::battle_start = 0;
        // Stands 30000 before zero on the wrapping counter. With the clock at 100000 that is
        // 130000 ago, well past the 30000 that two themes must lie apart.
        Combat_schedule::last_battle_music = static_cast<uint32_t>(-30000);
        current_ticks = first_theme_start;
    }
    void TearDown() override {
        // Takes the head of the list each time instead of following links, because removing an
        // effect changes the list.
        for (Special_effect *e = gwin->get_effects()->get_effects(); e;
             e = gwin->get_effects()->get_effects())
            gwin->get_effects()->remove_effect(e);
        Schedule_world::TearDown();
        paperdolls.clear();
        // Comes after the base TearDown(), so that music asked for by schedules ending there still
        // finds an audio object.
        Audio::destroy_instance();
        Quarn_Game = saved_game;
    }
    // A non-player character with the alignment, near enough to count.
    Npc_actor *add_npc(int x, int y, int alignment, int num = 2) {
        Npc_actor *a = add_actor(walker, x, y, num);
        a->set_alignment(alignment);
        // The closing and warning tests depend on this list. A test that goes through several
        // cases must take its NPC off again, or it would count in the next one.
        gwin->add_nearby_npc(a);
        return a;
    }
    // The last battle theme started at `at`.
    static void theme_started(uint32_t at) {
        // The same pair of values that start_battle() leaves behind: a theme at 100000 sets
        // battle_start to 99999. A closing theme then moves battle_start up to the current time.
        Combat_schedule::last_battle_music = at;
        Combat_schedule::battle_start = at - 1;
    }
    template <class T>
    T *find_effect() const {
        // Returns the first effect of the wanted type in list order, or nullptr when there is
        // none.
        for (Special_effect *e = gwin->get_effects()->get_effects(); e; e = e->next_effect())
            if (auto *t = dynamic_cast<T *>(e))
                return t;
        return nullptr;
    }

    Recording_player *player = nullptr;
    int saved_game = FIRST_GAME_PART;
};

// --- The audio object's music kinds. ---

TEST(Music_types, map_to_each_game_parts_tracks) {
    // For the kinds 0 to 6 the second part's track is nine less than the first's, such as 15 and 6
    // for kind 3. Kinds outside that range give -1 in both.
    struct Case {
        int type, first, second;
    } cases[] = {{0, 9, 0},  {1, 11, 2}, {2, 12, 3},  {3, 15, 6},  {4, 16, 7},
                 {5, 10, 1}, {6, 18, 9}, {7, -1, -1}, {-1, -1, -1}};
    // This test has no fixture to restore the global, so it does so itself.
    int saved = Quarn_Game;
    for (const Case &c : cases) {
        Quarn_Game = FIRST_GAME_PART;
        EXPECT_EQ(Audio::track_for_type(c.type), c.first) << c.type;
        // The named game shares the first part's tracks.
        Quarn_Game = NAMED_GAME;
        EXPECT_EQ(Audio::track_for_type(c.type), c.first) << c.type;
        Quarn_Game = SECOND_GAME_PART;
        EXPECT_EQ(Audio::track_for_type(c.type), c.second) << c.type;
    }
    Quarn_Game = saved;
}

using Music_by_type = Combat_world;

TEST_F(Music_by_type, plays_the_track_and_a_kind_without_one_stops_the_music) {
    Audio *audio = Audio::get_ptr();
    audio->start_music_by_type(4, false, 0);
    // Kind 9 has no track, and the resulting -1 reaches the player as a stop: the stop count rises
    // and no track is added.
    audio->start_music_by_type(9, false, 0);
    EXPECT_EQ(player->started, std::vector<int>{warning_track});
    EXPECT_EQ(player->stops, 1);
    audio->set_music_enabled(false);
    audio->start_music_by_type(1, false, 0);
    // Still the one track from the start of the test, so the disabled audio object passed nothing
    // on.
    EXPECT_EQ(player->started.size(), 1u);
}

// --- Teleporting. ---

class Teleport : public Combat_world {
protected:
    void SetUp() override {
        Combat_world::SetUp();
        monster = add_npc(22, 20, 2);
        monster->set_target(avatar);
        // The schedule is not given to the monster. The tests call teleport() directly, and no
        // fighting step moves anyone in between.
        sched = std::make_unique<Combat_schedule>(monster, Actor::stand_schedule);
    }
    void TearDown() override {
        // The schedule works on the monster, so it goes before the base fixture takes the actors
        // down.
        sched.reset();
        Combat_world::TearDown();
    }
    Npc_actor *monster = nullptr;
    std::unique_ptr<Combat_schedule> sched;
};

TEST_F(Teleport, needs_a_target) {
    monster->set_target(nullptr);
    EXPECT_FALSE(sched->teleport());
    EXPECT_EQ(monster->get_tile(), Tile_position(22, 20, 0));
}

TEST_F(Teleport, jumps_next_to_the_target_and_leaves_a_fire_field) {
    Tile_position from = monster->get_tile();
    ASSERT_TRUE(sched->teleport());
    Tile_position to = monster->get_tile();
    EXPECT_NE(to, from);
    EXPECT_LE(to.distance(avatar->get_tile()), 4 + 3);
    EXPECT_EQ(to.tz, 0);
    auto *fire = find_effect<Fire_field_effect>();
    ASSERT_NE(fire, nullptr);
    ASSERT_NE(fire->get_field(), nullptr);
    // The fire burns on the tile that was left, while the sparkle below belongs to the tile of
    // arrival.
    EXPECT_EQ(fire->get_field()->get_tile(), from);
    EXPECT_EQ(fire->get_field()->get_shapenum(), Fire_field_effect::fire_field_shape);
    auto *sparkle = find_effect<Sprites_effect>();
    ASSERT_NE(sparkle, nullptr);
    EXPECT_EQ(sparkle->get_pos(), to);
}

TEST_F(Teleport, waits_two_to_four_seconds_between_jumps) {
    std::set<uint32_t> gaps;
    for (int round = 0; round < 12; round++) {
        ASSERT_TRUE(sched->teleport()) << round;
        uint32_t jumped = Ticks::now();
        uint32_t gap = 0;
        do {
            // Back beside the target before each try. A far spot may be refused by chance, so with
            // near ones just the wait can hold the jump back.
            monster->move(22, 20, 0); // every spot near
            Ticks::advance(10);
            gap = Ticks::now() - jumped;
            // Checked before the next try, so with steps of 10 the jump must succeed at 3990 at
            // the latest.
            ASSERT_LT(gap, 4000u) << round;
        } while (!sched->teleport());
        EXPECT_GE(gap, 2000u) << round;
        gaps.insert(gap);
        // Outlasts the longest wait, so the first jump of the next round is free again.
        Ticks::advance(4000);
    }
    EXPECT_GT(gaps.size(), 3u); // the wait is drawn each time
}

TEST_F(Teleport, the_wait_holds_across_the_clocks_wrap) {
    // The clock starts 3999 before its wrap. After 1999 the shortest wait of 2000 is not over; the
    // 2000 added next bring it to exactly 0, where 3999 have passed and every possible wait has
    // ended.
    Ticks::set(static_cast<uint32_t>(-3999));
    ASSERT_TRUE(sched->teleport()); // the first jump is never held back
    Ticks::advance(1999);
    EXPECT_FALSE(sched->teleport());
    Ticks::advance(2000); // 3999 ms on, past the wrap
    EXPECT_TRUE(sched->teleport());
}

TEST_F(Teleport, a_far_spot_is_taken_one_time_in_five) {
    avatar->move(60, 20, 0); // every spot is farther than 6 tiles
    int jumps = 0;
    const int tries = 300;
    for (int i = 0; i < tries; i++) {
        // Longer than the longest wait, which leaves the distance as the reason for a refusal.
        Ticks::advance(4000);
        Tile_position from = monster->get_tile();
        if (sched->teleport()) {
            jumps++;
            EXPECT_GT(from.distance(monster->get_tile()), 6);
            // Returns the monster to its old tile, so that each try has the same distance to
            // cover.
            monster->move(from.tx, from.ty, from.tz);
        } else {
            EXPECT_EQ(monster->get_tile(), from);
        }
    }
    // One in five of 300 tries is 60; anything from 36 to 84 jumps passes, which leaves room for
    // chance.
    EXPECT_GT(jumps, tries / 5 - 25);
    EXPECT_LT(jumps, tries / 5 + 25);
}

TEST_F(Teleport, a_near_spot_is_always_taken) {
    for (int i = 0; i < 30; i++) {
        // The wait is over and the monster is back near its target, so neither the clock nor the
        // distance can refuse the jump.
        Ticks::advance(4000);
        monster->move(22, 20, 0);
        EXPECT_TRUE(sched->teleport()) << i;
    }
}

TEST_F(Teleport, lands_on_top_of_what_is_below_the_spot) {
    // A platform two lifts high under the fighters and every spot near.
    for (int x : {47, 55, 63})
        for (int y : {47, 55, 63})
            place(platform, x, y);
    // Platforms reach up and left from their own tile, so the nine cover x and y from 40 to 63.
    // Both fighters stand on top, at lift 2.
    avatar->move(52, 52, 2);
    monster->move(54, 52, 2);
    ASSERT_TRUE(sched->teleport());
    // A spot taken at floor level would give 0 here.
    EXPECT_EQ(monster->get_lift(), 2);
}

// --- The battle music. ---

using Battle_music = Combat_world;

TEST_F(Battle_music, the_first_theme_is_never_refused) {
    // A schedule made on its own, not given to the avatar, so that start_battle() is the one call
    // that can start music.
    Combat_schedule sched(avatar, Actor::stand_schedule);
    sched.start_battle();
    ASSERT_EQ(player->started.size(), 1u);
    EXPECT_TRUE(player->started[0] == 11 || player->started[0] == 12);
    EXPECT_TRUE(sched.get_music_done());
    EXPECT_EQ(Combat_schedule::last_battle_music, uint32_t(first_theme_start));
    // One less than the theme's start, the pair that theme_started() imitates in other tests.
    EXPECT_EQ(Combat_schedule::battle_start, uint32_t(first_theme_start - 1));
}

TEST_F(Battle_music, two_themes_start_at_least_thirty_seconds_apart) {
    // The last two cases start 10000 before the wrap: at 19999 the difference is 29999 and the
    // theme is refused, at 20000 it is 30000 and the theme plays.
    struct Case {
        uint32_t last, now;
        bool plays;
    } cases[] = {
        {100000, 100000 + 29999, false},
        {100000, 100000 + 30000, true},
        // The difference is taken on the unsigned counter, across its wrap.
        {uint32_t(-10000), 19999, false},
        {uint32_t(-10000), 20000, true},
    };
    for (const Case &c : cases) {
        player->started.clear();
        theme_started(c.last);
        current_ticks = c.now;
        // Each case needs a new schedule, since one that has dealt with its theme does not try
        // again.
        Combat_schedule sched(avatar, Actor::stand_schedule);
        sched.start_battle();
        EXPECT_EQ(player->started.size(), c.plays ? 1u : 0u) << c.now;
        EXPECT_TRUE(sched.get_music_done()) << c.now; // refused counts as done
        // A refusal leaves the old time in place, so the thirty seconds count from the last theme
        // that really played.
        EXPECT_EQ(Combat_schedule::last_battle_music, c.plays ? c.now : c.last) << c.now;
    }
}

TEST_F(Battle_music, either_battle_theme_may_play) {
    std::set<int> heard;
    for (int i = 0; i < 20; i++) {
        // Exactly the smallest permitted gap, so each round plays a theme.
        current_ticks += 30000;
        Combat_schedule sched(avatar, Actor::stand_schedule);
        sched.start_battle();
        ASSERT_FALSE(player->started.empty());
        heard.insert(player->started.back());
    }
    // Comparing whole sets demands that both tracks were heard and that no other one was.
    EXPECT_EQ(heard, std::set<int>(std::begin(battle_tracks), std::end(battle_tracks)));
}

TEST_F(Battle_music, waits_while_the_camera_follows_another) {
    Npc_actor *other = add_npc(30, 30, 0);
    gwin->set_camera_actor(other);
    Combat_schedule sched(avatar, Actor::stand_schedule);
    sched.start_battle();
    EXPECT_TRUE(player->started.empty());
    // Waiting for the camera is not the same as a refusal: the schedule stays undone and can still
    // play its theme.
    EXPECT_FALSE(sched.get_music_done()); // a later step tries again
    gwin->set_camera_actor(avatar);
    sched.start_battle();
    EXPECT_EQ(player->started.size(), 1u);
    // Far beyond the thirty seconds, so the time since the last theme cannot be what keeps the
    // next call silent.
    current_ticks += 60000;
    sched.start_battle(); // done for this schedule
    EXPECT_EQ(player->started.size(), 1u);
}

// --- The closing theme. ---

using Closing_music = Combat_world;

TEST_F(Closing_music, a_longer_battle_makes_the_long_theme_likelier) {
    // The lengths listed are those whose track does not hang on the draw: ten seeds must all give
    // the same one. At 10000 and 15999 that is the short theme, at 90000 the long one.
    struct Case {
        uint32_t lasted;
        int track;
    } cases[] = {{10000, closing_track}, {15999, closing_track}, {90000, long_closing_track}};
    for (const Case &c : cases)
        for (int seed = 1; seed <= 10; seed++) {
            std::srand(seed);
            player->started.clear();
            // Needed on each pass, because the closing theme below moves battle_start and would
            // otherwise count as already played.
            theme_started(first_theme_start);
            current_ticks = first_theme_start + c.lasted;
            Combat_schedule::on_actor_died();
            ASSERT_EQ(player->started, std::vector<int>{c.track}) << c.lasted;
            EXPECT_EQ(Combat_schedule::battle_start, current_ticks);
        }
}

TEST_F(Closing_music, waits_for_the_last_hostile_nearby) {
    // A living NPC of alignment 2 or 3 keeps the battle going. It no longer counts when its attack
    // mode is 7, when it is dead, or when its alignment is 0 or 1.
    struct Case {
        int alignment, attack_mode;
        bool dead;
        bool battle_goes_on;
    } cases[] = {
        {2, 0, false, true}, {3, 2, false, true},  {2, 7, false, false}, // fleeing
        {2, 0, true, false}, {1, 0, false, false}, {0, 0, false, false},
    };
    int num = 2;
    for (const Case &c : cases) {
        Npc_actor *npc = add_npc(25, 25, c.alignment, num++);
        npc->set_attack_mode(c.attack_mode);
        if (c.dead)
            npc->set_flag(Actor::dead);
        player->started.clear();
        theme_started(first_theme_start);
        current_ticks = first_theme_start + 5000;
        Combat_schedule::on_actor_died();
        // Silence and a battle that goes on must agree, so this fails both for music too early and
        // for music that does not come.
        EXPECT_EQ(player->started.empty(), c.battle_goes_on) << c.alignment << c.attack_mode;
        // Leaves the next case with just its own NPC on the list.
        gwin->remove_nearby_npc(npc);
    }
}

TEST_F(Closing_music, is_chosen_once_per_battle_theme) {
    Combat_schedule::on_actor_died(); // the starting values count as a theme
    EXPECT_EQ(player->started.size(), 1u);
    current_ticks += 1000;
    Combat_schedule::on_actor_died();
    // No battle theme has started since the first closing theme, so another death adds nothing.
    EXPECT_EQ(player->started.size(), 1u);
    // Puts a new theme 1000 ahead; the clock then moves 5000, so the death comes 4000 after it and
    // a second closing theme is due.
    theme_started(current_ticks + 1000);
    current_ticks += 5000;
    Combat_schedule::on_actor_died();
    EXPECT_EQ(player->started.size(), 2u);
}

TEST_F(Closing_music, holds_across_the_clocks_wrap) {
    theme_started(uint32_t(-5000));
    // From 5000 before the wrap to 5000 after it makes 10000, a length for which the short theme
    // is certain. A difference that ignored the wrap would not give this.
    current_ticks = 5000; // ten seconds on
    Combat_schedule::on_actor_died();
    EXPECT_EQ(player->started, std::vector<int>{closing_track});
    current_ticks = 6000;
    Combat_schedule::on_actor_died();
    EXPECT_EQ(player->started.size(), 1u);
}

TEST_F(Closing_music, follows_a_foe_killed_by_the_party) {
    // The closing theme needs both conditions: a killer in the party and a foe of alignment 2.
    // Each of the other cases breaks one of them.
    struct Case {
        bool by_party;
        int alignment;
        bool plays;
    } cases[] = {{true, 2, true}, {false, 2, false}, {true, 0, false}, {true, 1, false}};
    int num = 2;
    for (const Case &c : cases) {
        Npc_actor *killer = add_npc(30, 30, 0, num++);
        if (c.by_party)
            killer->set_flag(Actor::in_party);
        Npc_actor *foe = add_npc(31, 30, c.alignment, num++);
        player->started.clear();
        theme_started(first_theme_start);
        current_ticks = first_theme_start + 5000;
        // Off the list before it dies, so the foe cannot itself count as the last hostile still
        // near.
        gwin->remove_nearby_npc(foe);
        foe->perish(killer);
        EXPECT_EQ(player->started.size(), c.plays ? 1u : 0u) << c.by_party << c.alignment;
        gwin->remove_nearby_npc(killer);
    }
}

// --- The warning on leaving combat. ---

class Warning_music : public Combat_world {
protected:
    // The fighter's combat schedule ends.
    void leave_combat(Actor *who) {
        who->set_schedule_type(Actor::combat_schedule,
                               std::make_unique<Combat_schedule>(who, Actor::stand_schedule));
        // Forgets whatever the start of combat played, so that the record holds just the music of
        // leaving it.
        player->started.clear();
        who->set_schedule_type(Actor::stand_schedule);
    }
};

TEST_F(Warning_music, plays_for_a_reachable_foe_less_than_eighteen_tiles_away) {
    // The first two cases mark the limit, 17 tiles and 18. The third is well inside it but walled
    // in, so there the missing path is what prevents the warning.
    struct Case {
        int dx;
        bool walled_in;
        bool warns;
    } cases[] = {{17, false, true}, {18, false, false}, {10, true, false}, {5, false, true}};
    int num = 2;
    for (const Case &c : cases) {
        Npc_actor *foe = add_npc(20 + c.dx, 20, 2, num++);
        std::vector<Game_object *> walls;
        // Builds a closed ring of posts, five by five tiles with the foe at its centre. The four
        // sides share their corners, so each tile is tested first to avoid placing two posts on
        // it.
        if (c.walled_in)
            for (int d = -2; d <= 2; d++)
                for (Tile_position t : {Tile_position(foe->get_tile().tx + d, 18, 0),
                                        Tile_position(foe->get_tile().tx + d, 22, 0),
                                        Tile_position(foe->get_tile().tx - 2, 20 + d, 0),
                                        Tile_position(foe->get_tile().tx + 2, 20 + d, 0)})
                    if (!Game_object::find_blocking(t))
                        walls.push_back(place(post, t.tx, t.ty));
        leave_combat(avatar);
        EXPECT_EQ(player->started, c.warns ? std::vector<int>{warning_track} : std::vector<int>{})
            << c.dx;
        // Foe and walls must go before the next case, or a foe left standing would cause a warning
        // of its own.
        gwin->remove_nearby_npc(foe);
        foe->remove_this(true);
        for (Game_object *wall : walls)
            wall->remove_this();
    }
}

TEST_F(Warning_music, only_for_the_avatar_and_not_during_a_script) {
    // Close enough to warn the avatar, as the last check proves, so the silence before it comes
    // from who leaves combat and from the running script.
    add_npc(25, 20, 2);
    Npc_actor *friend_npc = add_npc(21, 21, 0, 3);
    leave_combat(friend_npc);
    EXPECT_TRUE(player->started.empty());
    {
        // The recorder stands for a running script just within this block; after it the avatar's
        // leaving is heard again.
        Usecode_recorder scripts;
        scripts.running = true;
        leave_combat(avatar);
        EXPECT_TRUE(player->started.empty());
    }
    leave_combat(avatar);
    EXPECT_EQ(player->started, std::vector<int>{warning_track});
}

// --- Weapons for a duel. ---

class Duel_weapon : public Combat_world {
protected:
    void SetUp() override {
        Combat_world::SetUp();
        npc = add_npc(30, 30, 0);
    }
    Game_object *carried(int shape, int spot) {
        auto *obj = new Ireg_game_object(shape, 0, 0, 0);
        // EXPECT rather than ASSERT, because the ASSERT macros can be used just in functions that
        // return nothing.
        EXPECT_TRUE(npc->ready_in_spot(obj, spot));
        return obj;
    }
    Npc_actor *npc = nullptr;
};

TEST_F(Duel_weapon, makes_the_weapon_and_one_to_three_pieces_of_ammunition) {
    std::set<int> counts;
    for (int i = 0; i < 20; i++) {
        // The same NPC is armed twenty times over, so the counts below also show what repeated
        // calls leave behind.
        Combat_schedule::ready_duel_weapon(npc, duel_bow, duel_arrows);
        Game_object *hand = npc->object_in_spot(3);
        ASSERT_NE(hand, nullptr);
        EXPECT_EQ(hand->get_shapenum(), duel_bow);
        Game_object *ammo = npc->object_in_spot(11);
        ASSERT_NE(ammo, nullptr);
        EXPECT_EQ(ammo->get_shapenum(), duel_arrows);
        counts.insert(ammo->get_quantity());
    }
    // Equality of the sets means that each of 1, 2 and 3 came up and no other number did.
    EXPECT_EQ(counts, (std::set<int>{1, 2, 3}));
    int bows = 0, arrows = 0;
    Object_iterator next(npc->get_objects());
    while (Game_object *obj = next.get_next()) {
        bows += obj->get_shapenum() == duel_bow;
        // Counts objects, not pieces: a bundle of three arrows adds one.
        arrows += obj->get_shapenum() == duel_arrows;
    }
    EXPECT_EQ(bows, 1);   // the bow in hand is kept, not made again
    EXPECT_EQ(arrows, 1); // the old ammunition goes
}

TEST_F(Duel_weapon, takes_the_weapon_from_the_pack_and_keeps_the_old_one) {
    Game_object *sword = carried(duel_sword, 3);
    Game_object *bow = carried(duel_bow, 8);
    Game_object *old_arrows = carried(duel_arrows, 11);
    // A shape of -1 asks for no ammunition, and the arrows already carried then stay in their
    // spot.
    Combat_schedule::ready_duel_weapon(npc, duel_bow, -1);
    EXPECT_EQ(npc->object_in_spot(3), bow);
    // The bow moves from spot 8 to spot 3, and the sword it displaces stays with the NPC.
    EXPECT_EQ(sword->get_owner(), npc);
    EXPECT_EQ(npc->object_in_spot(11), old_arrows); // no ammunition asked for
}

TEST_F(Duel_weapon, what_the_hands_cannot_hold_lies_at_its_feet) {
    Game_object *sword = carried(duel_sword, 3);
    // With both hands full and no pack there is no place left for the sword once the bow comes in.
    carried(shield, 8);
    Combat_schedule::ready_duel_weapon(npc, duel_bow, -1);
    ASSERT_NE(npc->object_in_spot(3), nullptr);
    EXPECT_EQ(npc->object_in_spot(3)->get_shapenum(), duel_bow);
    // No owner and still in the world: the sword lies on the map rather than being deleted.
    ASSERT_EQ(sword->get_owner(), nullptr);
    ASSERT_TRUE(sword->in_world());
    EXPECT_LE(sword->get_tile().distance(npc->get_tile()), 3);
}

// --- The duel. ---

// A seed whose first draw modulo n is r.
unsigned seed_drawing(int n, int r) {
    // Tries seeds from 1 upwards until one fits. The result must be possible, with r from 0 to n -
    // 1, as the loop has no other end. The draw made here is used up, so the caller has to seed
    // again with the value returned.
    for (unsigned seed = 1;; seed++) {
        std::srand(seed);
        if (std::rand() % n == r)
            return seed;
    }
}

// The duel with its state at hand, as the fight would leave it.
class Test_duel : public Duel_schedule {
public:
    using Duel_schedule::Duel_schedule;
    // Puts the duel straight into a state such as strike, so that a test can count attacks without
    // playing out a fight.
    void set_state(int s) { state = s; }
};

class Duel : public Combat_world {
protected:
    void SetUp() override {
        Combat_world::SetUp();
        npc = add_npc(40, 40, 0);
    }
    // The NPC in a duel; its first step taken.
    Test_duel *start_duel(Actor *who) {
        // The actor owns the duel after the move below; the pointer returned ends with the actor's
        // next change of schedule.
        auto d = std::make_unique<Test_duel>(who);
        Test_duel *duel = d.get();
        who->set_schedule_type(Actor::duel_schedule, std::move(d));
        return duel;
    }
    // Opponents are chosen with the first draw giving r.
    void collect_with(Duel_schedule *duel, int r) {
        // Seeding afresh makes the next rand() in collect_opponents() the one that gives r modulo
        // 3.
        std::srand(seed_drawing(3, r));
        duel->collect_opponents();
    }
    Npc_actor *npc = nullptr;
};

TEST_F(Duel, starts_at_the_npcs_tile_without_battle_music) {
    Duel_schedule duel(npc);
    EXPECT_EQ(duel.get_duel_start(), npc->get_tile());
    EXPECT_EQ(duel.get_attacks(), 0);
    // A duel names its own type as the one to go back to.
    EXPECT_EQ(duel.get_prev_schedule(), Actor::duel_schedule);
    // The music counts as done from the beginning, which is why start_battle() below has no
    // effect.
    EXPECT_TRUE(duel.get_music_done());
    duel.start_battle();
    EXPECT_TRUE(player->started.empty());
}

TEST_F(Duel, is_what_the_duel_type_builds) {
    std::unique_ptr<Schedule> s = make_schedule(npc, Actor::duel_schedule);
    EXPECT_NE(dynamic_cast<Duel_schedule *>(s.get()), nullptr);
}

TEST_F(Duel, chooses_a_practice_target_and_its_weapon) {
    // A draw of 0 asks for the bow and an archery target, but without a target near it falls back
    // to the sword, even with a dummy at hand. A draw of 1 gives the sword and a dummy if there is
    // one. A draw of 2 gives the sword and no practice target.
    struct Case {
        int r;
        bool target_near, dummy_near;
        int weapon;
        int practice; // shape of the practice target, 0 for none
    } cases[] = {
        {0, true, true, duel_bow, archery_target},
        {0, false, true, duel_sword, 0},
        {1, true, true, duel_sword, straw_dummy},
        {1, true, false, duel_sword, 0},
        {2, true, true, duel_sword, 0},
    };
    int num = 10;
    for (const Case &c : cases) {
        // A new NPC for each case, as weapons left from the one before would change what is handed
        // out.
        npc = add_npc(40, 40, 0, num++); // with empty hands
        Game_object *target = c.target_near ? place(archery_target, 45, 40) : nullptr;
        Game_object *dummy = c.dummy_near ? place(straw_dummy, 35, 40) : nullptr;
        Duel_schedule duel(npc);
        collect_with(&duel, c.r);
        Game_object *hand = npc->object_in_spot(3);
        ASSERT_NE(hand, nullptr) << c.r;
        EXPECT_EQ(hand->get_shapenum(), c.weapon) << c.r;
        Game_object *practice = duel.get_practice_target();
        // Without a practice target the shape is taken as 0, which matches the table.
        EXPECT_EQ(practice ? practice->get_shapenum() : 0, c.practice) << c.r;
        EXPECT_EQ(npc->get_target(), practice) << c.r;
        Game_object *ammo = npc->object_in_spot(11);
        if (c.weapon == duel_bow) {
            ASSERT_NE(ammo, nullptr);
            EXPECT_EQ(ammo->get_shapenum(), duel_arrows);
            EXPECT_GE(ammo->get_quantity(), 1);
            EXPECT_LE(ammo->get_quantity(), 3);
        } else {
            // The sword comes without ammunition, so the spot must stay empty.
            EXPECT_EQ(ammo, nullptr) << c.r;
        }
        for (Game_object *obj : {target, dummy})
            if (obj)
                obj->remove_this();
        npc->remove_this(true);
    }
}

TEST_F(Duel, two_duellists_take_each_other) {
    Npc_actor *other = add_npc(44, 40, 0, 3);
    Npc_actor *busy = add_npc(42, 42, 0, 4); // duels someone else
    Npc_actor *bystander = add_npc(38, 40, 0, 5);
    Npc_actor *far = add_npc(40, 65, 0, 6);
    // The duel under test stands alone, while the other NPCs get theirs as real schedules, which
    // is how they can be recognised as duellists.
    Duel_schedule duel(npc);
    for (Npc_actor *a : {other, busy, far})
        a->set_schedule_type(Actor::duel_schedule, std::make_unique<Duel_schedule>(a));
    bystander->set_schedule_type(Actor::stand_schedule);
    busy->set_target(bystander);
    // An NPC that already has a target is passed over, as the busy one is, unless that target is
    // this duellist.
    other->set_target(npc); // its own opponent still counts
    collect_with(&duel, 2);
    std::vector<Actor *> found;
    for (const Object_handle<Actor> &h : duel.get_opponents())
        found.push_back(h.get());
    // The others each fail for one reason: the busy one fights the bystander, the bystander is not
    // in a duel, and the far one stands 25 tiles away.
    EXPECT_EQ(found, std::vector<Actor *>{other});
    EXPECT_EQ(duel.get_practice_target(), nullptr);
}

TEST_F(Duel, every_eighth_attack_walks_back_near_the_duel_spot) {
    Game_object *dummy = place(straw_dummy, 41, 40);
    Test_duel *duel = start_duel(npc);
    collect_with(duel, 1);
    ASSERT_EQ(duel->get_practice_target(), dummy);
    Tile_position start = duel->get_duel_start();
    for (int round = 1; round <= 3; round++) {
        // Thirty tiles from the duel spot, so a destination within 15 of it can only mean a walk
        // back.
        npc->move(start.tx + 30, start.ty, 0); // the fight has taken it away
        // Set anew for each round, because the eighth attack of the round before has cleared it.
        npc->set_target(dummy);
        for (int i = 1; i <= 8; i++) {
            // Odd steps strike and even ones fire, which shows that both kinds of attack are
            // counted together.
            duel->set_state(i % 2 ? Combat_schedule::strike : Combat_schedule::fire);
            npc->run_schedule_step();
        }
        // The count runs on from round to round, to 8, 16 and 24, so the walk back comes at
        // multiples of eight.
        EXPECT_EQ(duel->get_attacks(), 8 * round);
        EXPECT_EQ(npc->get_target(), nullptr) << round;
        Tile_position to = npc->destination();
        EXPECT_NE(to, npc->get_tile()) << round;
        EXPECT_LE(to.distance(start), 12 + 3) << round;
    }
}

TEST_F(Duel, a_target_showing_a_hit_starts_the_round_over) {
    // Of the frames tried, 3 and 6 count as a hit and start the round over; 0, 2 and 4 are left
    // alone and the attack is simply counted.
    struct Case {
        int frame;
        bool reset;
    } cases[] = {{0, false}, {2, false}, {3, true}, {4, false}, {6, true}};
    for (const Case &c : cases) {
        Game_object *target = place(archery_target, 44, 40);
        Test_duel *duel = start_duel(npc);
        collect_with(duel, 0);
        ASSERT_EQ(duel->get_practice_target(), target);
        npc->move(50, 40, 0);
        target->change_frame(c.frame);
        duel->set_state(Combat_schedule::strike);
        npc->run_schedule_step();
        // The reset also takes back the attack just made, so the count is 0 and not 1.
        EXPECT_EQ(duel->get_attacks(), c.reset ? 0 : 1) << c.frame;
        // A target that showed a hit is set back to frame 0, ready for the next round.
        EXPECT_EQ(target->get_framenum(), c.reset ? 0 : c.frame) << c.frame;
        if (c.reset) {
            EXPECT_EQ(npc->get_target(), nullptr);
            EXPECT_LE(npc->destination().distance(duel->get_duel_start()), 12 + 3);
        }
        // Ends the duel while its practice target still exists; the target is removed just
        // afterwards.
        npc->set_schedule_type(Actor::stand_schedule);
        target->remove_this();
    }
}

TEST_F(Duel, its_end_hands_out_no_weapons) {
    // Ending the avatar's duel looks for foes the plain way, not the duel's.
    avatar->set_schedule_type(Actor::duel_schedule);
    ASSERT_NE(dynamic_cast<Duel_schedule *>(avatar->get_schedule()), nullptr);
    avatar->set_schedule_type(Actor::stand_schedule);
    EXPECT_EQ(avatar->object_in_spot(3), nullptr);
    // Had the duel's own choice of opponents run at the end, the avatar would now hold a weapon,
    // as the NPCs in the practice target test do.
    EXPECT_TRUE(avatar->get_objects().is_empty());
}

TEST_F(Duel, two_duellists_spar_until_the_duel_ends) {
    Npc_actor *other = add_npc(43, 40, 0, 3);
    std::vector<Npc_actor *> duellists{npc, other};
    for (Npc_actor *a : duellists) {
        a->set_property(Actor::strength, 60);
        a->set_property(Actor::health, 60);
        a->set_property(Actor::combat, 10);
        // Keeps the sparring from ending in a death before both have made their eight attacks.
        a->set_flag(Actor::cant_die);
    }
    for (Npc_actor *a : duellists)
        a->set_schedule_type(Actor::duel_schedule);
    std::vector<Tile_position> spots;
    // Read right after the start, as the checks at the end measure how far each fighter has
    // strayed from its own spot.
    for (Npc_actor *a : duellists)
        spots.push_back(static_cast<Duel_schedule *>(a->get_schedule())->get_duel_start());
    int most[2] = {0, 0};
    bool rested[2] = {false, false};
    // Runs until both fighters have rested or the time limit is reached. The checks after it tell
    // the two apart.
    run_until(
        [&] {
            for (int i = 0; i < 2; i++) {
                auto *d = dynamic_cast<Duel_schedule *>(duellists[i]->get_schedule());
                // Skips a fighter that has some other schedule at this moment, instead of reading
                // a duel that is not there.
                if (!d)
                    continue;
                most[i] = std::max(most[i], d->get_attacks());
                // Exactly eight attacks and no target is the pause after the eighth attack, when
                // the fighter has let go of its opponent to walk back.
                if (d->get_attacks() == 8 && !duellists[i]->get_target())
                    rested[i] = true;
            }
            return rested[0] && rested[1];
        },
        180000);
    for (int i = 0; i < 2; i++) {
        EXPECT_GE(most[i], 8) << i;
        EXPECT_TRUE(rested[i]) << i;
        EXPECT_EQ(duellists[i]->get_schedule_type(), Actor::duel_schedule) << i;
        EXPECT_LE(duellists[i]->get_tile().distance(spots[i]), 24) << i;
    }
    EXPECT_TRUE(player->started.empty()); // duels never start battle music
    // The end of the duel: each keeps the one sword it fought with.
    for (Npc_actor *a : duellists) {
        a->set_schedule_type(Actor::stand_schedule);
        int swords = 0;
        Object_iterator next(a->get_objects());
        while (Game_object *obj = next.get_next())
            swords += obj->get_shapenum() == duel_sword;
        // Opponents may be chosen many times during the run, and one sword at the end shows that
        // the weapon in hand was kept rather than made again.
        EXPECT_EQ(swords, 1);
    }
}

} // namespace
