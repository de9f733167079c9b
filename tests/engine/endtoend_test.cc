// The whole engine on the demo game: start-up through run_engine with a
// configuration naming the demo tree, main-loop passes under SDL's dummy
// drivers with scripted input, checks of what was painted against the
// world the demo builder made, and the quit through the normal path.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "actors/monsters.h"
#include "cheats/cheat.h"
#include "effects/earthquake.h"
#include "effects/effects.h"
#include "effects/showcase.h"
#include "effects/weather.h"
#include "engine/game.h"
#include "engine/gameclk.h"
#include "engine/gamewin.h"
#include "engine/mainloop.h"
#include "engine/startup.h"
#include "engine/ticks.h"
#include "files/utils.h"
#include "gumps/gump_manager.h"
#include "map/gamemap.h"
#include "objects/chunks.h"
#include "objects/gameobj.h"
#include "objects/objlist.h"
#include "schedules/basic.h"
#include "schedules/crafts.h"
#include "schedules/sit.h"
#include "schedules/waiter.h"
#include "shapes/items.h"
#include "shapes/monsters.h"
#include "shapes/shapeinf.h"
#include "shapes/shapeman.h"
#include "support/archive_builder.h"
#include "support/dialog_answers.h"
#include "support/world/demo_run.h"
#include "support/world/demo_world.h"
#include "support/world/usecode_recorder.h"
#include "usecode/conversation.h"
#include "usecode/ucmachine.h"
#include "video/ibuf8.h"
#include "video/input.h"

namespace {

using D = Demo_world;

// Hands out one step a pass: after each event or check the poll answers
// "nothing pending" once, which ends that pass's event handling.
class Paced_input : public Scripted_input {
public:
    struct Step {
        Input_event ev;
        std::function<void()> check; // run instead of an event when set
        bool ends_pass = true;       // else the next step comes in the same pass
    };
    std::vector<Step> steps;
    size_t next = 0;
    bool rest = false;
    int passes = 0;

    bool poll(Input_event &ev) override {
        // A dialog ("Do you really want to quit?") is answered yes.
        if (Scripted_input::events.empty() && Game_singletons::gumpman &&
            Game_singletons::gumpman->get_modal_depth() > 0)
            queue_key('y');
        if (!Scripted_input::events.empty())
            return Scripted_input::poll(ev); // what the loop pushed itself
        if (rest) {
            rest = false;
            return false;
        }
        rest = true;
        ++passes;
        while (next < steps.size() && steps[next].check)
            steps[next++].check();
        if (next >= steps.size())
            return false;
        rest = steps[next].ends_pass;
        ev = steps[next++].ev;
        if (ev.type == Input_event::motion) {
            mouse_x = ev.x;
            mouse_y = ev.y;
        }
        return true;
    }
};

Input_event event(Input_event::Type type, int x = 0, int y = 0) {
    Input_event ev;
    ev.type = type;
    ev.x = x;
    ev.y = y;
    return ev;
}

class End_to_end : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        const char *h = std::getenv("HOME");
        old_home = h ? h : "";
        setenv("HOME", dir.path().c_str(), 1);
        write_config("");
        set_input_source(&input);
    }
    // The demo's configuration, with cheats on and the settings given.
    void write_config(const std::string &extra) {
        write_demo_config(dir, "<gameplay><cheat>yes</cheat></gameplay>" + extra);
    }
    void TearDown() override {
        set_input_source(nullptr);
        reset_command_line_state();
        setenv("HOME", old_home.c_str(), 1);
        EXPECT_EQ(chdir(cwd), 0);
    }
    int run() { return run_demo_engine(dir, out); }
    // A pass with `watch` after it, `passes` times at most; `done()` skips
    // to what comes after them.
    void watch_passes(int passes, const std::function<void()> &watch) {
        for (int i = 0; i < passes; ++i) {
            input.steps.push_back({event(Input_event::other), nullptr});
            input.steps.push_back({Input_event(), watch});
        }
        quit_step = input.steps.size();
    }
    void done() { input.next = quit_step; }
    // The given number of passes, one look between passes, and the quit.
    void look_after(int passes, const std::function<void()> &look) {
        int looked = 0;
        for (int i = 0; i < passes; ++i)
            input.steps.push_back({event(Input_event::other), nullptr});
        input.steps.push_back({Input_event(), [&] {
                                   look();
                                   ++looked;
                               }});
        input.steps.push_back({event(Input_event::quit), nullptr});
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(looked, 1) << out;
    }

    char cwd[4096];
    size_t quit_step = 0;
    std::string old_home, out;
    Temp_dir dir;
    Paced_input input;
};

TEST_F(End_to_end, TheDemoWorldIsPaintedAndTheGameQuitsThroughTheLoop) {
    int floor_checked = 0, tree_checked = 0;
    auto look = [&] {
        Game_window *gw = Game_window::get_instance();
        ASSERT_NE(gw, nullptr);
        // The avatar stands at the start, read from the characters' file.
        ASSERT_NE(gw->get_main_actor(), nullptr);
        EXPECT_EQ(gw->get_main_actor()->get_tile(), Tile_position(D::avatar_tx, D::avatar_ty, 0));
        EXPECT_EQ(gw->get_num_npcs(), 10);
        // Alda and Brom travel with the avatar; Cael has his day's list.
        Actor *party[9];
        ASSERT_EQ(gw->get_party(party, false), 2);
        EXPECT_EQ(party[0]->get_npc_name(), "Alda");
        EXPECT_TRUE(party[1]->get_flag(Actor::in_party));
        int entries = 0;
        gw->get_npc(3)->as_npc()->schedule_list(entries);
        EXPECT_EQ(entries, 2);
        Image_buffer8 *ib = gw->get_win_ib8();
        const int sx = gw->get_scrolltx(), sy = gw->get_scrollty();
        // A floor tile of the house with nothing on it, pixel for pixel: the
        // first inside the walls that no standing object (furniture, people)
        // paints over. Objects paint up and left of their tile.
        Map_chunk *house = gw->get_map()->get_chunk(D::house_cx, D::house_cy);
        struct Reach {
            Tile_position t;
            int w, h; // tiles up and left of t that its picture may cover
        };
        std::vector<Reach> standing;
        for (int i = 0; i < gw->get_num_npcs(); ++i)
            if (Actor *a = gw->get_npc(i))
                standing.push_back({a->get_tile(), 4, 6});
        Object_iterator next(house->get_objects());
        while (Game_object *o = next.get_next()) {
            const Shape_info &info = o->get_info();
            const int up = (o->get_lift() + info.get_3d_height() + 1) / 2;
            if (!o->as_terrain() && info.get_3d_height() > 0)
                standing.push_back({o->get_tile(), info.get_3d_xtiles(o->get_framenum()) + up,
                                    info.get_3d_ytiles(o->get_framenum()) + up});
        }
        int lx = -1, ly = -1;
        for (int ty = D::house_ty0; ty <= D::house_ty1 && lx < 0; ++ty)
            for (int tx = D::house_tx0; tx <= D::house_tx1 && lx < 0; ++tx) {
                const int wx = D::house_cx * 16 + tx, wy = D::house_cy * 16 + ty;
                bool covered = false;
                for (const Reach &r : standing)
                    covered |=
                        r.t.tx >= wx && r.t.tx < wx + r.w && r.t.ty >= wy && r.t.ty < wy + r.h;
                if (!covered) {
                    lx = tx;
                    ly = ty;
                }
            }
        ASSERT_GE(lx, 0);
        const int ftx = D::house_cx * 16 + lx, fty = D::house_cy * 16 + ly;
        const std::vector<unsigned char> floor = D::flat_pixels(D::floor, (lx + ly) % 2);
        const int fx = (ftx - sx) * 8, fy = (fty - sy) * 8;
        ASSERT_TRUE(fx >= 0 && fy >= 0 && fx + 8 <= 320 && fy + 8 <= 200) << fx << "," << fy;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(ib->get_pixel8(fx + x, fy + y), floor[y * 8 + x]) << x << "," << y;
        ++floor_checked;
        // The lone tree's trunk covers the grass behind it.
        int ax, ay;
        gw->get_tile_location(Tile_position(D::tree_tx, D::tree_ty, 0), ax, ay);
        const int tx = ax - 9, ty = ay - 9;
        ASSERT_TRUE(tx >= 0 && ty >= 0 && tx < 320 && ty < 200) << tx << "," << ty;
        EXPECT_EQ(ib->get_pixel8(tx, ty), D::ramp(D::hue_wood, 4));
        const std::vector<unsigned char> grass = D::flat_pixels(D::grass, 0);
        EXPECT_EQ(std::count(grass.begin(), grass.end(), ib->get_pixel8(tx, ty)), 0);
        ++tree_checked;
    };
    Input_event wheel_down = event(Input_event::button_down, 160, 100), wheel_up = wheel_down;
    wheel_down.button = 5;
    wheel_up.button = 4;
    // The view scrolls a screen down and back with the wheel (cheats are
    // on), which reads the world around it and repaints every row.
    input.steps = {{event(Input_event::motion, 100, 80), nullptr}};
    for (const Input_event &wheel : {wheel_down, wheel_up})
        for (int i = 0; i < 25; ++i)
            input.steps.push_back({wheel, nullptr, i == 24});
    input.steps.insert(input.steps.end(), {{event(Input_event::motion, 300, 190), nullptr},
                                           {event(Input_event::other), nullptr},
                                           {Input_event(), look},
                                           {event(Input_event::other), nullptr},
                                           {event(Input_event::quit), nullptr}});
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(floor_checked, 1) << out;
    EXPECT_EQ(tree_checked, 1);
    EXPECT_GE(input.passes, 5);
    EXPECT_EQ(input.next, input.steps.size());
    EXPECT_NE(out.find("Creating 'gamedat' files."), std::string::npos);
    // The new game's work directory holds the initial game.
    for (const char *f : {"identity", "npc.dat", "gamewin.dat", "newgame.ver"})
        EXPECT_TRUE(file_exists(dir.file(std::string("gamedat/") + f))) << f;
}

// The game type the demo set, the cheat switch of its configuration and the
// item names of its text file last as long as the run: a later run or test
// finds what it had.
TEST_F(End_to_end, WhatTheRunSetEngineWideGoesWhenItEnds) {
    ASSERT_EQ(num_item_names, 0);
    const int type = Quarn_Game;
    const bool cheats = cheat.enabled();
    ASSERT_FALSE(cheats); // the configuration's switch makes the difference
    int type_in_play = -1, names_in_play = 0;
    bool cheats_in_play = false;
    look_after(1, [&] {
        type_in_play = Quarn_Game;
        cheats_in_play = cheat.enabled();
        names_in_play = num_item_names;
    });
    EXPECT_EQ(type_in_play, NAMED_GAME);
    EXPECT_TRUE(cheats_in_play);
    EXPECT_GT(names_in_play, 0);
    EXPECT_EQ(Quarn_Game, type);
    EXPECT_EQ(cheat.enabled(), cheats);
    EXPECT_EQ(num_item_names, 0);
}

TEST_F(End_to_end, TheViewOpensOnTheAvatarWithTheWorldPainted) {
    auto look = [&] {
        Game_window *gw = Game_window::get_instance();
        ASSERT_NE(gw, nullptr);
        // Centred on the avatar without any scrolling by the player.
        EXPECT_EQ(gw->get_scrolltx(), D::avatar_tx - gw->get_width() / 16);
        EXPECT_EQ(gw->get_scrollty(), D::avatar_ty - gw->get_height() / 16);
        // The ground around it is painted: no black screen at the start.
        Image_buffer8 *ib = gw->get_win_ib8();
        std::set<int> colours;
        int black = 0;
        for (int y = 0; y < gw->get_height(); y += 4)
            for (int x = 0; x < gw->get_width(); x += 4) {
                colours.insert(ib->get_pixel8(x, y));
                black += ib->get_pixel8(x, y) == 0;
            }
        EXPECT_GT(colours.size(), 8u);
        EXPECT_LT(black, 320 * 200 / 16 / 10);
    };
    look_after(3, look);
}

TEST_F(End_to_end, DoubleClickingCaelStartsAConversation) {
    Ticks::use_virtual(1000);
    auto conv = [] { return Game_window::get_instance()->get_usecode()->get_conversation(); };
    auto text = [&] { return conv()->get_slot(0) ? conv()->get_slot(0)->text : "-"; };
    auto release = [](int x, int y) {
        Input_event ev = event(Input_event::button_up, x, y);
        ev.button = 1;
        return ev;
    };
    auto key = [](int k) {
        Input_event ev = event(Input_event::key_down);
        ev.key = k;
        return ev;
    };
    std::vector<std::string> seen;
    auto look = [&] { seen.push_back(text()); };
    int face = -1, skin_pixel = -1, faces_after = -1;
    bool choices_shown = false;
    for (int i = 0; i < 3; ++i)
        input.steps.push_back({event(Input_event::other), nullptr});
    input.steps.push_back({Input_event(), [&] {
                               Game_window *gw = Game_window::get_instance();
                               Actor *cael = gw->get_npc(3);
                               ASSERT_NE(cael, nullptr);
                               const Rectangle r = gw->get_shape_rect(cael);
                               const int x = r.x + r.w / 2, y = r.y + r.h / 2;
                               ASSERT_EQ(gw->find_object(x, y), cael);
                               // Events come in window pixels.
                               const int scale = pointer_scale();
                               input.events.push_back(release(x * scale, y * scale));
                               input.events.push_back(release(x * scale, y * scale));
                           }});
    input.steps.push_back({event(Input_event::other), nullptr});
    // The face and the first page, painted over the world.
    input.steps.push_back({Input_event(), [&] {
                               look();
                               const Conversation::Face_slot *s = conv()->get_slot(0);
                               ASSERT_NE(s, nullptr);
                               face = s->face_num;
                               skin_pixel = Game_window::get_instance()->get_win_ib8()->get_pixel8(
                                   s->face_rect.x + 18, s->face_rect.y + 16);
                           }});
    input.steps.push_back({release(1, 1), nullptr});
    input.steps.push_back({Input_event(), [&] {
                               look();
                               choices_shown = conv()->get_choices_area().w > 0;
                           }});
    input.steps.push_back({key('1'), nullptr}); // "name"
    input.steps.push_back({Input_event(), look});
    input.steps.push_back({key('3'), nullptr}); // "bye"
    input.steps.push_back({Input_event(), look});
    input.steps.push_back({release(1, 1), nullptr});
    input.steps.push_back({event(Input_event::other), nullptr});
    input.steps.push_back(
        {Input_event(), [&] { faces_after = conv()->get_num_faces_on_screen(); }});
    input.steps.push_back({event(Input_event::quit), nullptr});
    EXPECT_EQ(run(), 0);
    Ticks::use_real();
    EXPECT_EQ(face, 3) << out;
    EXPECT_EQ(skin_pixel, D::ramp(D::hue_skin, 11));
    EXPECT_TRUE(choices_shown);
    EXPECT_EQ(seen, (std::vector<std::string>{"Ho there!", "A fine day for a walk, is it not?",
                                              "They call me Cael.", "Until later, friend."}));
    EXPECT_EQ(faces_after, 0);
}

TEST_F(End_to_end, TheWatchmanPatrolsAlongHisMarkers) {
    auto look = [&] {
        Game_window *gw = Game_window::get_instance();
        ASSERT_NE(gw, nullptr);
        Actor *watch = gw->get_npc(4);
        ASSERT_NE(watch, nullptr);
        EXPECT_EQ(watch->get_npc_name(), "Dorn");
        EXPECT_EQ(watch->get_schedule_type(), 29);
        EXPECT_NE(dynamic_cast<Patrol_schedule *>(watch->get_schedule()), nullptr);
        Object_vector markers;
        watch->find_nearby(markers, D::path_marker, 25, 0);
        EXPECT_EQ(markers.size(), 3u);
    };
    look_after(2, look);
}

TEST_F(End_to_end, TheHousePeopleSleepEatAndWait) {
    auto look = [&] {
        Game_window *gw = Game_window::get_instance();
        ASSERT_NE(gw, nullptr);
        Actor *sleeper = gw->get_npc(5), *diner = gw->get_npc(6), *waiter = gw->get_npc(7);
        ASSERT_TRUE(sleeper && diner && waiter);
        EXPECT_EQ(sleeper->get_npc_name(), "Enna");
        EXPECT_EQ(diner->get_npc_name(), "Fenn");
        EXPECT_EQ(waiter->get_npc_name(), "Gilda");
        auto *sleep = dynamic_cast<Sleep_schedule *>(sleeper->get_schedule());
        ASSERT_NE(sleep, nullptr);
        ASSERT_NE(dynamic_cast<Eat_at_inn_schedule *>(diner->get_schedule()), nullptr);
        auto *serve = dynamic_cast<Waiter_schedule *>(waiter->get_schedule());
        ASSERT_NE(serve, nullptr);
        // The house's furniture answers to what the schedules look for.
        static const int beds[2] = {696, 1011};
        Game_object *bed = sleeper->find_closest(beds, 2, 24);
        ASSERT_NE(bed, nullptr);
        EXPECT_EQ(bed->get_shapenum(), D::bed);
        EXPECT_EQ(bed->get_tile(), Tile_position(D::house_cx * 16 + 12, D::house_cy * 16 + 4, 0));
        if (Game_object *taken = sleep->get_bed()) {
            EXPECT_EQ(taken, bed);
        }
        Object_vector chairs;
        diner->find_closest_list(chairs, Sit_actor_action::chair_shapes, 3, 24);
        EXPECT_EQ(chairs.size(), 2u);
        serve->find_tables(D::table);
        EXPECT_GE(serve->eating_table_count(), 1u);
    };
    look_after(2, look);
}

TEST_F(End_to_end, AtDuskTheLampLighterWalksToHisLampAndReachesUpToIt) {
    Ticks::use_virtual(1000);
    std::unique_ptr<Usecode_recorder> scripts;
    Game_window *gw = nullptr;
    Actor *hob = nullptr, *watchman = nullptr;
    Game_object *lamp = nullptr;
    int sent_at = -1, lit_at = -1, reach_pose = -1, reach_distance = -1;
    bool watchman_drawn = false;
    std::string said;
    auto dusk = [&] {
        gw = Game_window::get_instance();
        ASSERT_NE(gw, nullptr);
        hob = gw->get_npc(8);
        watchman = gw->get_npc(4);
        ASSERT_TRUE(hob && watchman);
        EXPECT_EQ(hob->get_npc_name(), "Hob");
        Object_vector lamps;
        hob->find_nearby(lamps, D::lamp, 20, 0);
        ASSERT_EQ(lamps.size(), 1u);
        lamp = lamps[0];
        EXPECT_EQ(lamp->get_tile(), Tile_position(D::lamp_tx, D::lamp_ty, 0));
        EXPECT_EQ(hob->get_tile().distance(lamp->get_tile()), 2); // his round passes it by
        gw->get_clock()->set_time(0, 17, 59);
        // The lamp's own script would light it; here the call is only seen.
        scripts = std::make_unique<Usecode_recorder>();
        scripts->on_call = [&](int id, Game_object *item, int event) {
            if (item != lamp || lit_at >= 0)
                return;
            EXPECT_EQ(id, D::lamp);
            EXPECT_EQ(event, 1);
            lit_at = gw->get_clock()->get_total_minutes();
            reach_pose = hob->get_framenum() & 15;
            reach_distance = hob->get_tile().distance(lamp->get_tile());
            if (Text_effect *t = gw->get_effects()->find_item_text(hob))
                said = t->get_msg();
        };
    };
    auto watch = [&] {
        auto *work = dynamic_cast<Street_maintenance_schedule *>(hob->get_schedule());
        if (work && sent_at < 0) {
            EXPECT_EQ(work->get_target(), lamp);
            sent_at = gw->get_clock()->get_total_minutes();
        }
        watchman_drawn |= watchman->get_schedule_type() == Schedule::street_maintenance_type;
        if (lit_at >= 0)
            done();
    };
    input.steps.push_back({Input_event(), dusk});
    watch_passes(3600, watch); // three minutes at most
    input.steps.push_back({Input_event(), [&] { scripts.reset(); }});
    input.steps.push_back({event(Input_event::quit), nullptr});
    EXPECT_EQ(run(), 0);
    Ticks::use_real();
    // Sent at dusk, not before; he walked over and reached up to it.
    EXPECT_GE(sent_at, 18 * 60) << out;
    ASSERT_GE(lit_at, sent_at) << out;
    // People the avatar has not met go by their shape's name.
    const size_t walking = out.find("lamplighter walking for street maintenance");
    EXPECT_NE(walking, std::string::npos);
    EXPECT_NE(out.find("lamplighter about to perform street maintenance", walking),
              std::string::npos);
    EXPECT_EQ(reach_distance, 1);
    EXPECT_EQ(reach_pose, 3);
    EXPECT_TRUE(said == "Light for the night." || said == "There, now folk can see." ||
                said == "One more lit.")
        << said;
    EXPECT_FALSE(watchman_drawn);
}

// The demo's door stands open in its doorway (it has no solid volume and
// no script to swing it), so the walk passes it without opening it.
TEST_F(End_to_end, AtNoonCaelWalksIntoTheHouseThroughItsDoor) {
    Ticks::use_virtual(1000);
    Game_window *gw = nullptr;
    Actor *cael = nullptr;
    Tile_position door(-1, -1, -1), last(-1, -1, -1);
    bool on_door = false;
    int inside_at = -1, noon_tile_inside = -1;
    auto inside = [](const Tile_position &t) {
        const int x0 = D::house_cx * 16 + D::house_tx0, y0 = D::house_cy * 16 + D::house_ty0;
        const int x1 = D::house_cx * 16 + D::house_tx1, y1 = D::house_cy * 16 + D::house_ty1;
        return t.tx >= x0 && t.tx <= x1 && t.ty >= y0 && t.ty <= y1;
    };
    auto morning = [&] {
        gw = Game_window::get_instance();
        ASSERT_NE(gw, nullptr);
        cael = gw->get_npc(3);
        ASSERT_NE(cael, nullptr);
        EXPECT_EQ(cael->get_npc_name(), "Cael");
        EXPECT_FALSE(inside(cael->get_tile()));
        Object_vector doors;
        cael->find_nearby(doors, D::door, 30, 0);
        ASSERT_EQ(doors.size(), 1u);
        door = doors[0]->get_tile();
        EXPECT_FALSE(inside(door)); // in the south wall
        gw->get_clock()->set_time(0, 11, 59);
    };
    auto watch = [&] {
        const Tile_position t = cael->get_tile();
        last = t;
        if (gw->get_clock()->get_hour() < 12) {
            EXPECT_FALSE(inside(t)) << "inside before noon";
            return;
        }
        on_door |= t.tx == door.tx && t.ty == door.ty;
        if (inside(t)) {
            if (noon_tile_inside < 0)
                noon_tile_inside = on_door;
            if (on_door) {
                inside_at = gw->get_clock()->get_total_minutes();
                done();
            }
        }
    };
    input.steps.push_back({Input_event(), morning});
    watch_passes(7200, watch); // six minutes at most
    input.steps.push_back({event(Input_event::quit), nullptr});
    EXPECT_EQ(run(), 0);
    Ticks::use_real();
    // His noon place is inside; the only way in is the doorway, so he
    // stood on the door's tile before his first tile inside.
    ASSERT_GE(inside_at, 12 * 60) << out;
    EXPECT_EQ(noon_tile_inside, 1);
    EXPECT_TRUE(inside(last)) << last.tx << "," << last.ty;
}

TEST_F(End_to_end, TheSmithWorksHisForgeRoundTheCycle) {
    Ticks::use_virtual(1000);
    Actor *smith = nullptr;
    Game_object *pit = nullptr, *anvil = nullptr, *trough = nullptr;
    std::vector<int> states;
    int hottest_pit = 0, hottest_blank = 0, fullest_trough = 0;
    bool blank_on_anvil = false, hammer_in_hand = false, tongs_in_hand = false;
    auto find = [](Actor *near, int shape) {
        Object_vector v;
        near->find_nearby(v, shape, 12, 0);
        return v.size() == 1 ? v[0] : nullptr;
    };
    auto meet = [&] {
        Game_window *gw = Game_window::get_instance();
        ASSERT_NE(gw, nullptr);
        smith = gw->get_npc(9);
        ASSERT_NE(smith, nullptr);
        EXPECT_EQ(smith->get_npc_name(), "Ivor");
        EXPECT_EQ(smith->get_schedule_type(), 13);
        pit = find(smith, D::fire_pit);
        anvil = find(smith, D::anvil);
        trough = find(smith, D::trough);
        ASSERT_TRUE(pit && anvil && trough && find(smith, D::bellows));
        EXPECT_EQ(pit->get_tile(), Tile_position(D::fire_pit_tx, D::fire_pit_ty, 0));
    };
    auto watch = [&] {
        auto *forge = dynamic_cast<Forge_schedule *>(smith->get_schedule());
        ASSERT_NE(forge, nullptr);
        if (states.empty() || states.back() != forge->get_state())
            states.push_back(forge->get_state());
        hottest_pit = std::max(hottest_pit, pit->get_framenum());
        fullest_trough = std::max(fullest_trough, trough->get_framenum());
        if (Game_object *b = forge->get_blank()) {
            hottest_blank = std::max(hottest_blank, b->get_framenum());
            const Rectangle top = anvil->get_footprint();
            blank_on_anvil |= !b->get_owner() && b->get_tile().tx == top.x + 2 &&
                              b->get_tile().ty == top.y && b->get_lift() == 1;
        }
        if (Game_object *held = smith->get_readied(8)) {
            hammer_in_hand |= held->get_shapenum() == D::hammer;
            tongs_in_hand |= held->get_shapenum() == D::tongs;
        }
        // Round the whole cycle and back at the fire.
        if (std::find(states.begin(), states.end(), 10) != states.end() && states.back() == 1)
            done();
    };
    input.steps.push_back({Input_event(), meet});
    watch_passes(3600, watch); // three minutes at most
    input.steps.push_back({event(Input_event::quit), nullptr});
    EXPECT_EQ(run(), 0);
    Ticks::use_real();
    // Each state of the cycle in its order, from the walk with the blank
    // to the fire on: bellows, tongs, anvil, hammer, hammering, trough,
    // filling it (it starts dry), tongs, quenching, tongs away, the fire.
    if (!states.empty() && states.front() == 0)
        states.erase(states.begin());
    EXPECT_EQ(states, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 1})) << out;
    EXPECT_EQ(hottest_pit, 3);
    EXPECT_EQ(hottest_blank, 4);
    EXPECT_EQ(fullest_trough, 3);
    EXPECT_TRUE(blank_on_anvil);
    EXPECT_TRUE(hammer_in_hand);
    EXPECT_TRUE(tongs_in_hand);
}

TEST_F(End_to_end, WolvesLoiterEastOfTheTownAsTheirMonsterInformationMakesThem) {
    auto look = [&] {
        Game_window *gw = Game_window::get_instance();
        ASSERT_NE(gw, nullptr);
        std::vector<Monster_actor *> wolves;
        for (Monster_actor *m = Monster_actor::first_monster(); m; m = m->next_monster())
            if (m->get_shapenum() == D::wolf)
                wolves.push_back(m);
        ASSERT_EQ(wolves.size(), size_t(D::wolves));
        const Tile_position den(D::wolf_tx[0], D::wolf_ty[0], 0);
        for (Monster_actor *w : wolves) {
            EXPECT_TRUE(w->in_world());
            EXPECT_EQ(w->get_alignment(), D::wolf_alignment);
            EXPECT_EQ(w->get_schedule_type(), Actor::loiter_schedule);
            EXPECT_LE(w->get_tile().distance(den), 12);
            // Out of the house's reach, off the first screen.
            EXPECT_GT(w->get_tile().distance(gw->get_main_actor()->get_tile()), 24);
            int points = 0, shape = 0;
            EXPECT_EQ(w->best_hand_weapon(points, shape), nullptr);
            EXPECT_EQ(points, D::wolf_bite);
            EXPECT_EQ(w->total_armour(), D::wolf_armour);
        }
        const Monster_data *info = wolves[0]->get_info().get_monster_info();
        ASSERT_NE(info, nullptr);
        EXPECT_TRUE(info->get_cant_talk());
        // A wolf made afresh from the information matches the pack.
        Monster_actor *cub =
            Monster_actor::spawn(D::wolf, Tile_position(den.tx, den.ty + 3, 0), -1, 0, true, false);
        ASSERT_NE(cub, nullptr);
        EXPECT_EQ(cub->get_alignment(), D::wolf_alignment);
        EXPECT_EQ(cub->get_property(Actor::strength), D::wolf_strength);
        EXPECT_EQ(cub->get_property(Actor::health), D::wolf_strength);
        EXPECT_EQ(cub->get_property(Actor::dexterity), D::wolf_dexterity);
        EXPECT_EQ(cub->get_property(Actor::combat), D::wolf_combat);
        EXPECT_EQ(cub->get_type_flags(), wolves[0]->get_type_flags());
        EXPECT_EQ(cub->get_schedule_type(), Actor::loiter_schedule);
        cub->remove_this();
    };
    look_after(2, look);
}

TEST_F(End_to_end, ThePartyInCombatModeFightsTheWolves) {
    Ticks::use_virtual(1000);
    Game_window *gw = nullptr;
    std::vector<Object_handle<Monster_actor>> wolves; // a wolf killed is deleted
    std::vector<Actor *> party;
    std::vector<int> start_health;
    bool party_targets_wolf = false, wolf_targets_party = false, blow_landed = false;
    bool wolf_bled = false;
    std::vector<int> last_health; // of the wolves at the last pass
    auto is_wolf = [&](Game_object *o) {
        for (const auto &w : wolves)
            if (o && w.get() == o)
                return true;
        return false;
    };
    auto is_party = [&](Game_object *o) {
        return o && std::find(party.begin(), party.end(), o) != party.end();
    };
    auto to_the_wolves = [&] {
        gw = Game_window::get_instance();
        ASSERT_NE(gw, nullptr);
        for (Monster_actor *m = Monster_actor::first_monster(); m; m = m->next_monster())
            if (m->get_shapenum() == D::wolf)
                wolves.push_back(m);
        ASSERT_EQ(wolves.size(), size_t(D::wolves));
        Actor *members[9];
        const int n = gw->get_party(members, true);
        party.assign(members, members + n);
        ASSERT_EQ(party.size(), 3u);
        gw->teleport_party(Tile_position(D::wolf_tx[0] - 6, D::wolf_ty[0], 0));
        gw->toggle_combat();
        ASSERT_TRUE(gw->in_combat_mode());
        for (Actor *a : party)
            start_health.push_back(a->get_property(Actor::health));
        for (const auto &w : wolves)
            start_health.push_back(w->get_property(Actor::health));
        for (const auto &w : wolves)
            last_health.push_back(w->get_property(Actor::health));
    };
    auto watch = [&] {
        for (Actor *a : party)
            party_targets_wolf |= is_wolf(a->get_target());
        for (const auto &w : wolves)
            if (w)
                wolf_targets_party |= is_party(w->get_target());
        size_t i = 0;
        for (Actor *a : party)
            blow_landed |= a->get_property(Actor::health) < start_health[i++];
        for (const auto &w : wolves) {
            const int before = start_health[i++];
            blow_landed |= !w || w->get_property(Actor::health) < before;
        }
        // A wounded wolf leaves blood where it stands (or stood a moment
        // ago, a step away).
        for (size_t k = 0; k < wolves.size(); ++k) {
            Monster_actor *w = wolves[k].get();
            if (!w)
                continue;
            const int now = w->get_property(Actor::health);
            if (now < last_health[k]) {
                Object_vector pools;
                wolf_bled |= Game_object::find_nearby_at(pools, w->get_tile(), D::blood, 1, 0) > 0;
            }
            last_health[k] = now;
        }
        if (party_targets_wolf && wolf_targets_party && blow_landed && wolf_bled)
            done();
    };
    input.steps.push_back({event(Input_event::other), nullptr});
    input.steps.push_back({Input_event(), to_the_wolves});
    watch_passes(2400, watch); // two minutes at most
    input.steps.push_back({event(Input_event::quit), nullptr});
    EXPECT_EQ(run(), 0);
    Ticks::use_real();
    // Each side chose the other, blows landed, and the wolves bled.
    EXPECT_TRUE(party_targets_wolf) << out;
    EXPECT_TRUE(wolf_targets_party);
    EXPECT_TRUE(blow_landed);
    EXPECT_TRUE(wolf_bled);
}

// Counts the pixels of one colour in a rectangle of the window's buffer.
int count_colour(Image_buffer8 *ib, int x0, int y0, int w, int h, int colour) {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(ib->get_height(), y0 + h); ++y)
        for (int x = std::max(0, x0); x < std::min(ib->get_width(), x0 + w); ++x)
            n += ib->get_pixel8(x, y) == colour;
    return n;
}

TEST_F(End_to_end, TheEffectsSettingShowsRainAnEarthquakeAndAText) {
    write_config("<debug><show_effects>yes</show_effects></debug>");
    Ticks::use_virtual(1000);
    const int text_colour = 15; // the demo's font 0
    bool shaking = false;
    int drops_seen = 0, drops_on_screen = 0, text_pixels = -1, after_pixels = -1;
    int bx = 0, by = 0, bw = 0, bh = 0;
    auto during = [&] {
        Game_window *gw = Game_window::get_instance();
        ASSERT_NE(gw, nullptr);
        shaking = Earthquake::quaking;
        Rain_effect *rain = nullptr;
        for (Special_effect *e = gw->get_effects()->get_effects(); e; e = e->next_effect())
            if (auto *r = dynamic_cast<Rain_effect *>(e))
                rain = r;
        ASSERT_NE(rain, nullptr);
        // Each drop on the view shows the lightened colour of what it covers.
        Image_buffer8 *ib = gw->get_win_ib8();
        const Xform_palette &light = Shape_manager::get_instance()->get_xform(8);
        for (int i = 0; i < rain->get_num_drops(); ++i) {
            const Raindrop &d = rain->get_drop(i);
            const int x = d.ax - gw->get_scrolltx() * 8, y = d.ay - gw->get_scrollty() * 8;
            if (d.oldpix == 255 || x < 0 || y < 0 || x >= ib->get_width() || y >= ib->get_height())
                continue;
            ++drops_on_screen;
            drops_seen += ib->get_pixel8(x, y) == light.colors[d.oldpix];
        }
        Text_effect *txt = gw->get_effects()->find_item_text(gw->get_main_actor());
        ASSERT_NE(txt, nullptr);
        EXPECT_EQ(txt->get_msg(), showcase_text);
        Shape_manager *sm = Shape_manager::get_instance();
        bx = (txt->get_pos().tx - gw->get_scrolltx()) * 8;
        by = (txt->get_pos().ty - gw->get_scrollty()) * 8;
        bw = sm->get_text_width(0, showcase_text);
        bh = sm->get_text_height(0);
        text_pixels = count_colour(ib, bx, by, bw, bh, text_colour);
    };
    auto after = [&] {
        Game_window *gw = Game_window::get_instance();
        EXPECT_FALSE(Earthquake::quaking);
        EXPECT_EQ(gw->get_effects()->get_texts(), nullptr);
        after_pixels = count_colour(gw->get_win_ib8(), bx, by, bw, bh, text_colour);
    };
    // Passes of 50 ms: the checks at 150 ms, while everything runs, and
    // at 3 s, when the text and the earthquake are over.
    for (int i = 0; i < 3; ++i)
        input.steps.push_back({event(Input_event::other), nullptr});
    input.steps.push_back({Input_event(), during});
    for (int i = 0; i < 57; ++i)
        input.steps.push_back({event(Input_event::other), nullptr});
    input.steps.push_back({Input_event(), after});
    input.steps.push_back({event(Input_event::quit), nullptr});
    EXPECT_EQ(run(), 0);
    Ticks::use_real();
    EXPECT_TRUE(shaking);
    EXPECT_GT(drops_on_screen, 100) << out;
    EXPECT_GT(drops_seen, drops_on_screen / 2);
    EXPECT_GT(text_pixels, after_pixels + 20) << text_pixels << " " << after_pixels;
}

} // namespace

// "h" shows the key help in the demo's scroll, a page a click until the
// last; "i" then opens a party member's inventory window.
TEST_F(End_to_end, TheKeyHelpPagesInAScrollAndTheInventoryOpens) {
    Ticks::use_virtual(1000);
    auto key = [](int k) {
        Input_event ev = event(Input_event::key_down);
        ev.key = k;
        return ev;
    };
    auto release = [](int x, int y) {
        Input_event ev = event(Input_event::button_up, x, y);
        ev.button = 1;
        return ev;
    };
    // The scroll's border colour, counted over the window, and the window's
    // pixels, to tell one page from another.
    auto border = [] {
        Image_buffer8 *ib = Game_window::get_instance()->get_win_ib8();
        int n = 0;
        for (int y = 0; y < ib->get_height(); ++y)
            for (int x = 0; x < ib->get_width(); ++x)
                n += ib->get_pixel8(x, y) == D::ramp(D::hue_sand, 8);
        return n;
    };
    auto pixels = [] {
        Image_buffer8 *ib = Game_window::get_instance()->get_win_ib8();
        std::string px;
        for (int y = 0; y < ib->get_height(); ++y)
            for (int x = 0; x < ib->get_width(); ++x)
                px += static_cast<char>(ib->get_pixel8(x, y));
        return px;
    };
    int before = -1;
    std::vector<int> borders;
    std::vector<std::string> pages;
    for (int i = 0; i < 3; ++i)
        input.steps.push_back({event(Input_event::other), nullptr});
    input.steps.push_back({Input_event(), [&] { before = border(); }});
    input.steps.push_back({key('h'), nullptr});
    // A click while the scroll shows; none once it has gone.
    for (int page = 0; page < 12; ++page) {
        input.steps.push_back({Input_event(), [&] {
                                   borders.push_back(border());
                                   pages.push_back(pixels());
                                   if (borders.back() - before >= 1000)
                                       input.events.push_back(release(1, 1));
                               }});
        input.steps.push_back({event(Input_event::other), nullptr});
    }
    Gump *inventory = nullptr;
    input.steps.push_back({key('i'), nullptr});
    input.steps.push_back({event(Input_event::other), nullptr});
    input.steps.push_back({Input_event(), [&] {
                               Game_window *gw = Game_window::get_instance();
                               Actor *avatar = gw->get_main_actor();
                               inventory = gw->get_gump_man()->find_gump_by_shape(
                                   avatar, avatar->inventory_gump_shape());
                           }});
    input.steps.push_back({event(Input_event::quit), nullptr});
    EXPECT_EQ(run(), 0);
    Ticks::use_real();
    // The scroll shows for the first pages, with its whole border, and each
    // click turns to a new page until it closes.
    ASSERT_GE(borders.size(), 3u) << out;
    const int frame = 2 * (220 + 170) * 2 - 16;
    EXPECT_GE(borders[0] - before, frame) << out;
    EXPECT_GE(borders[1] - before, frame);
    EXPECT_NE(pages[0], pages[1]);
    size_t shown = 0;
    while (shown < borders.size() && borders[shown] - before >= frame)
        ++shown;
    EXPECT_GE(shown, 2u);
    EXPECT_LT(shown, borders.size()) << "the scroll never closed";
    EXPECT_NE(inventory, nullptr);
}
