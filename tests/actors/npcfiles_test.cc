/*
 * Checks that characters, monsters and schedules survive being saved and loaded, and that damaged
 * or missing files do limited harm. Helpers build the exact bytes of npc.dat, monsnpcs.dat and
 * schedule.dat; the tests write them to a temporary game directory, load them through the game
 * window and compare the actors or the bytes saved again. A second directory plays the static
 * data, which supplies schedules when the game has none. Loading needs a schedule file in one of
 * the two, so even tests that ignore schedules write an empty one first.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "actors/monsters.h"
#include "engine/game.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "engine/tqueue.h"
#include "files/atomic_file.h"
#include "files/databuf.h"
#include "files/exceptions.h"
#include "files/utils.h"
#include "map/gamemap.h"
#include "objects/barge.h"
#include "schedules/schedule.h"
#include "shapes/shapeinf.h"
#include "shapes/shapeman.h"
#include "support/archive_builder.h"
#include "support/world/actor_snapshot.h"
#include "support/world/cast_builder.h"
#include "support/world/world_fixture.h"
#include "usecode/ucsched.h"

namespace {

enum {
    person = 500,
    sword = 510,
    coins = 520, // a quantity
    troll = 530, // 16 frames: a monster shape
    wisp = 540,  // one frame: not a monster the file may hold
    bag = 550
};

using Bytes = std::vector<unsigned char>;

// Writes one actor's record to memory with the same code that saves the game. The optional tile is
// recorded as its position, which lets an actor that was never placed be written as if it stood
// there.
Bytes record_of(Actor *a, const Tile_position *at = nullptr) {
    std::ostringstream out;
    {
        StreamDataSource sink(&out);
        Actor::save_record(a, &sink, at);
    }
    const std::string s = out.str();
    return Bytes(s.begin(), s.end());
}

void append(Bytes &b, const Bytes &more) {
    b.insert(b.end(), more.begin(), more.end());
}

void put16(Bytes &b, int v) {
    b.push_back(static_cast<unsigned char>(v & 0xff));
    b.push_back(static_cast<unsigned char>((v >> 8) & 0xff));
}

// The period comes first here but last in Schedule_entry::set, so mind the order when adding
// entries.
Bytes entry(int period, int type, int tx, int ty) {
    Schedule_entry e;
    e.set(tx, ty, type, period);
    unsigned char b[4];
    e.write(b);
    return Bytes(b, b + 4);
}

// A schedule file: the count, the end indexes as given, the entries.
Bytes schedule_bytes(uint32_t n, const std::vector<int> &ends, const std::vector<Bytes> &entries) {
    // The count is passed apart from the end indexes so that a test can make the two disagree.
    Bytes b = {static_cast<unsigned char>(n & 0xff), static_cast<unsigned char>((n >> 8) & 0xff),
               static_cast<unsigned char>((n >> 16) & 0xff),
               static_cast<unsigned char>((n >> 24) & 0xff)};
    // Each end index closes one NPC's run of entries and opens the next. Ends 0, 2, 3 give NPC 0
    // nothing, NPC 1 entries 0 and 1, and NPC 2 entry 2.
    for (int e : ends)
        put16(b, e);
    for (const Bytes &e : entries)
        append(b, e);
    return b;
}

class Npc_files : public ::testing::Test {
protected:
    void SetUp() override {
        Ticks::use_virtual(1000);
        // Sixteen frames are the fewest a shape may have to be accepted from the monster file.
        for (int f = 0; f < 16; f++)
            w.shape(troll).rle.push_back(World_fixture::box(8, 8));
        w.shape(wisp).rle.push_back(World_fixture::box(8, 8));
        w.shape(coins).shape_class = 3;
        w.shape(bag).shape_class = 6;
        w.shape(721).ztiles = 4; // the avatar stands tall enough to ride
        w.build();
        w.sman()->get_info(sword).set_ready_type(0);
        // Both path keys lead to temporary directories, so loading and saving work on files the
        // test controls. Keeping them apart lets a test tell the game's schedule from the static
        // one.
        add_path_key("<GAMEDAT>", gamedat.path());
        add_path_key("<STATIC>", statics.path());
        gwin = w.gwin();
        mark_superchunks_read(gwin->get_map());
        Game::set_new_game_from_static(false);
    }
    void TearDown() override {
        // A test that stops early may leave a fault armed, which would then hit the file work of a
        // later test.
        clear_file_faults();
        gwin->clear_world();
        Usecode_script::clear();
        Ticks::use_real();
    }
    // The avatar and two people, the second out of the game's first group.
    Bytes npc_bytes(int story = 2) {
        Main_actor av("Avatar", 721, 0, 1024);
        av.set_flag(Actor::met); // the avatar always knows itself
        Npc_actor one("One", person, 1, 1025), two("Two", person, 2, 1026);
        // In the form a restarted schedule leaves: no next type.
        one.set_next_schedule(255);
        two.set_next_schedule(255);
        const Tile_position places[] = {{1000, 1000, 0}, {1003, 1001, 0}, {1005, 999, 2}};
        Bytes b;
        // Two counts open the file: the first group, which includes the avatar, and the rest. With
        // story at 2 they are 2 and 1, and the three records follow in NPC order.
        put16(b, story);
        put16(b, 3 - story);
        append(b, record_of(&av, &places[0]));
        append(b, record_of(&one, &places[1]));
        append(b, record_of(&two, &places[2]));
        return b;
    }
    // The monster file is a two-byte count and then records in the same form as the characters'.
    // The monsters stand in a row from tile 1010, one tile apart.
    Bytes monster_bytes(int count) {
        Bytes b;
        put16(b, count);
        for (int i = 0; i < count; i++) {
            Monster_actor m("", troll, -1, -1);
            m.set_next_schedule(255);
            const Tile_position at(1010 + i, 1004, 0);
            append(b, record_of(&m, &at));
        }
        return b;
    }
    // The world emptied and the characters read again.
    void reload() {
        gwin->clear_world();
        mark_superchunks_read(gwin->get_map());
        gwin->load_npcs();
    }
    void write(const char *name, const Bytes &b) { write_bytes_file(gamedat.file(name), b); }
    Bytes read(const char *name) { return read_bytes_file(gamedat.file(name)); }
    static int listed_monsters() {
        int n = 0;
        for (Monster_actor *m = Monster_actor::first_monster(); m; m = m->next_monster())
            n++;
        return n;
    }
    static int schedule_count(Actor *a) {
        // Starting from -1 shows a count that was never filled in, as distinct from an empty
        // schedule.
        int count = -1;
        a->as_npc()->schedule_list(count);
        return count;
    }

    World_fixture w;
    Temp_dir gamedat, statics;
    Game_window *gwin = nullptr;
};

TEST(Schedule_entries, FileFormAndTiles) {
    Schedule_entry e;
    // The first byte holds the type in its upper five bits and the time in the lower three: 0x5b
    // is 01011 011, type 11 at time 3. The other bytes are x, y and superchunk.
    const unsigned char b[4] = {0x5b, 1, 2, 3};
    e.read(b);
    EXPECT_EQ(e.time, 3);
    EXPECT_EQ(e.type, 11);
    e.time = 7;
    e.type = 31;
    unsigned char out[4];
    e.write(out);
    // Type 31 and time 7 are the largest values that fit, and together they set all eight bits.
    EXPECT_EQ(out[0], 0xff);
    e.type = 40; // only five bits are stored
    e.write(out);
    // 40 loses its top bit and is stored as 8, without disturbing the time bits.
    EXPECT_EQ(out[0] >> 3, 40 & 31);
    e.set(700, 1300, 14, 2);
    // Superchunks are 256 tiles wide and 12 to a row: 700 is in column 2 and 1300 in row 5, so 5 *
    // 12 + 2 = 62. The remainders are 700 - 512 = 188 and 1300 - 1280 = 20.
    EXPECT_EQ(e.superchunk, 62);
    EXPECT_EQ(e.x, 188);
    EXPECT_EQ(e.y, 20);
    EXPECT_EQ(e.get_tile(), Tile_position(700, 1300, 0));
}

// Every character comes back as it was written, where it was written, with
// all it carries; written again, the file has the same bytes.
TEST_F(Npc_files, GeneratedCastsComeBackWhole) {
    write("schedule.dat", schedule_bytes(0, {}, {}));
    for (unsigned seed = 1; seed <= 40; seed++) {
        SCOPED_TRACE(seed);
        Bytes bytes;
        std::vector<std::string> before;
        std::vector<Tile_position> places;
        {
            // The seed fixes the cast, so a failing trace can be replayed. The numbers a
            // distribution draws may differ between standard libraries, so replay it with the same
            // one.
            std::mt19937 rng(seed);
            Cast_builder cast({person, sword, coins, bag}, [&rng](int lo, int hi) {
                return std::uniform_int_distribution<int>(lo, hi)(rng);
            });
            bytes = cast.file();
            // The cast is destroyed at the end of this block, so its state is kept as text to
            // compare with the loaded actors.
            for (auto &a : cast.actors)
                before.push_back(actor_snapshot(a.get()));
            places = cast.places;
        }
        write("npc.dat", bytes);
        // The first round reads the builder's bytes, the second reads what save_npcs() wrote, so a
        // loss that only shows on the second load is caught too.
        for (int round = 0; round < 2; round++) {
            SCOPED_TRACE(round);
            reload();
            ASSERT_EQ(gwin->get_num_npcs(), static_cast<int>(before.size()));
            for (size_t n = 0; n < before.size(); n++) {
                Actor *a = gwin->get_npc(static_cast<int>(n));
                ASSERT_NE(a, nullptr);
                EXPECT_EQ(actor_snapshot(a), before[n]) << "NPC " << n;
                // A negative x marks a character with no place in the world.
                if (places[n].tx < 0)
                    EXPECT_FALSE(a->in_world()) << "NPC " << n;
                else
                    EXPECT_EQ(a->get_tile(), places[n]) << "NPC " << n;
            }
            gwin->save_npcs();
            ASSERT_EQ(read("npc.dat"), bytes);
        }
        gwin->clear_world();
        Usecode_script::clear();
    }
}

// The characters read onto a barge that is moving ride it.
TEST_F(Npc_files, ABargeMovingBeforeTheCharactersCameGathersThem) {
    write("npc.dat", npc_bytes());
    write("schedule.dat", schedule_bytes(0, {}, {}));
    // The avatar stands at (1000, 1000) and One at (1003, 1001).
    auto *barge = new Barge_object(bag, 0, 0, 0, 0, 3, 3, 0);
    barge->move(1001, 1001, 0);
    // The barge is set moving before any character exists, so its riders can only be gathered by
    // load_npcs().
    gwin->set_moving_barge(barge);
    EXPECT_TRUE(barge->get_riders().empty());
    gwin->load_npcs();
    const Object_vector riders = barge->get_riders();
    // The barge is 3 by 3 tiles and holds the avatar but not One, who stands two tiles further
    // east.
    EXPECT_EQ(riders, Object_vector{gwin->get_main_actor()});
    // The window must drop the barge before it is removed, or it would keep a pointer to an object
    // that is gone.
    gwin->set_moving_barge(nullptr);
    barge->remove_this();
}

// A new game's choices for the avatar give the NPCs the schedules of the
// morning and write the characters' file at once; without choices nothing
// is written. Either way the choices are spent.
TEST_F(Npc_files, ANewGamesChoicesGiveTheMorningsSchedules) {
    const Bytes npcs = npc_bytes();
    // The ends 0, 1, 1 give the single entry to One and none to Two. Its tile is where One already
    // stands.
    write("schedule.dat", schedule_bytes(3, {0, 1, 1}, {entry(2, 11, 1003, 1001)}));
    for (bool chosen : {false, true}) {
        SCOPED_TRACE(chosen ? "chosen" : "none");
        write("npc.dat", npcs);
        gwin->clear_world();
        mark_superchunks_read(gwin->get_map());
        if (chosen)
            Game::set_avatar_sex(1);
        gwin->init_actors();
        // A value of -1 means that no choice is waiting.
        EXPECT_EQ(Game::get_avatar_sex(), -1);
        ASSERT_EQ(gwin->get_num_npcs(), 3);
        // No save is called here, so any change in the file was made by init_actors() itself.
        const Bytes now = read("npc.dat");
        if (!chosen) {
            EXPECT_EQ(now, npcs);
            continue;
        }
        ASSERT_GT(now.size(), 4u + 52);
        // The counts take four bytes, so this is byte 52 of the avatar's record. Flag 9 is bit 1
        // of the second flag byte, hence the mask 2.
        EXPECT_TRUE(now[4 + 52] & 2); // the avatar's type flag 9: female
        const int type = gwin->get_npc(1)->get_schedule_type();
        // One may have taken up the schedule already or still be walking to its place.
        EXPECT_TRUE(type == Actor::loiter_schedule || type == Actor::walk_to_schedule) << type;
    }
    // With the characters read already, the choices are only spent.
    Game::set_avatar_sex(0);
    Actor *avatar = gwin->get_main_actor();
    gwin->init_actors();
    EXPECT_EQ(Game::get_avatar_sex(), -1);
    // The same pointer shows that the characters were not read a second time.
    EXPECT_EQ(gwin->get_main_actor(), avatar);
}

TEST_F(Npc_files, TheThreeFilesComeBackByteForByte) {
    const Bytes npcs = npc_bytes(), mons = monster_bytes(2);
    const Bytes sched = schedule_bytes(
        3, {0, 2, 3}, {entry(0, 11, 1003, 1001), entry(3, 14, 700, 1300), entry(5, 15, 1005, 999)});
    write("npc.dat", npcs);
    write("monsnpcs.dat", mons);
    write("schedule.dat", sched);
    gwin->load_npcs();
    ASSERT_EQ(gwin->get_num_npcs(), 3);
    EXPECT_EQ(listed_monsters(), 2);
    EXPECT_EQ(schedule_count(gwin->get_npc(1)), 2);
    EXPECT_EQ(schedule_count(gwin->get_npc(2)), 1);
    int n = 0;
    const Schedule_entry *list = gwin->get_npc(1)->as_npc()->schedule_list(n);
    EXPECT_EQ(list[1].get_tile(), Tile_position(700, 1300, 0));
    // With the files deleted, the bytes read below can only come from the save and not from the
    // setup.
    for (const char *f : {"npc.dat", "monsnpcs.dat", "schedule.dat"})
        std::remove(gamedat.file(f).c_str());
    gwin->save_npcs();
    EXPECT_EQ(read("npc.dat"), npcs);
    EXPECT_EQ(read("monsnpcs.dat"), mons);
    EXPECT_EQ(read("schedule.dat"), sched);
}

TEST_F(Npc_files, DeadAndMissingMonstersWriteOnlyTheLiving) {
    write("npc.dat", npc_bytes());
    write("schedule.dat", schedule_bytes(0, {}, {}));
    gwin->load_npcs(); // no monster file: no monsters, no message
    EXPECT_EQ(listed_monsters(), 0);
    gwin->save_npcs();
    // Having no monsters still produces a file, with a count of zero.
    EXPECT_EQ(read("monsnpcs.dat"), (Bytes{0, 0}));
    Monster_actor *a =
        Monster_actor::spawn(troll, Tile_position(1010, 1010, 0), -1, 0, false, false);
    Monster_actor::spawn(troll, Tile_position(1012, 1010, 0), -1, 0, false, false);
    a->set_flag(Actor::dead);
    gwin->save_npcs();
    const Bytes m = read("monsnpcs.dat");
    ASSERT_GE(m.size(), 2u);
    // The dead monster is still listed when the game is saved, so the count must be of the records
    // written and not of the list.
    EXPECT_EQ(m[0] | (m[1] << 8), 1);
}

TEST_F(Npc_files, ABrokenMonsterRecordTakesOnlyItself) {
    write("npc.dat", npc_bytes());
    write("schedule.dat", schedule_bytes(0, {}, {}));
    Bytes mons = monster_bytes(3);
    // The count still says three; the two whole records are kept although the third ends too soon.
    mons.resize(mons.size() - 20); // the third record cut short
    write("monsnpcs.dat", mons);
    gwin->load_npcs();
    EXPECT_EQ(listed_monsters(), 2);
    // A shape of fewer than 16 frames ends the file.
    Bytes odd = monster_bytes(2);
    // After the two-byte count, bytes 2 and 3 of the first record hold the shape. It has ten bits,
    // 540 being 0x1c and 2, so the upper six bits of the second byte are kept.
    odd[2 + 2] = wisp & 0xff;
    odd[2 + 3] = static_cast<unsigned char>((odd[2 + 3] & 0xfc) | (wisp >> 8));
    write("monsnpcs.dat", odd);
    reload();
    // The second record is sound, but reading stops at the bad first one, so neither monster
    // appears.
    EXPECT_EQ(listed_monsters(), 0);
}

TEST_F(Npc_files, CharactersFileFaults) {
    write("schedule.dat", schedule_bytes(0, {}, {}));
    // No NPC at all in the counts: the avatar is still read and kept.
    Bytes none = npc_bytes();
    none[0] = none[1] = none[2] = none[3] = 0;
    write("npc.dat", none);
    gwin->load_npcs();
    EXPECT_EQ(gwin->get_num_npcs(), 1);
    EXPECT_NE(gwin->get_main_actor(), nullptr);
    // A record cut short is an error naming the file.
    Bytes cut = npc_bytes();
    // Taking 30 bytes off the end damages the last character only, yet the whole load fails,
    // unlike with the monster file.
    cut.resize(cut.size() - 30);
    write("npc.dat", cut);
    try {
        reload();
        FAIL() << "a truncated file was read";
    } catch (const quarn_exception &e) {
        // The message must hold the real path, not the path key.
        EXPECT_NE(std::string(e.what()).find(resolve_path_key("<GAMEDAT>/npc.dat")),
                  std::string::npos)
            << e.what();
    }
}

TEST_F(Npc_files, DamagedScheduleFilesKeepWhatIsSound) {
    write("npc.dat", npc_bytes());
    struct Case {
        const char *what;
        Bytes file;
        int one, two; // entries of NPCs 1 and 2 afterwards
    };
    std::vector<Bytes> many(300, entry(1, 11, 1000, 1000));
    // Falling ends give Two the run from 2 to 1, taken as empty. An end of 9 with two entries is
    // cut to 2, so Two keeps one. Superchunk 144 is the first past the 12 by 12 world (0 to 143),
    // so that entry is dropped and its neighbour stays. Lists stop at 255 entries.
    const Case cases[] = {
        {"all ends equal", schedule_bytes(3, {0, 0, 0}, {}), 0, 0},
        {"falling ends", schedule_bytes(3, {0, 2, 1}, {entry(1, 11, 5, 5), entry(2, 11, 6, 6)}), 2,
         0},
        {"ends past the entries",
         schedule_bytes(3, {0, 1, 9}, {entry(1, 11, 5, 5), entry(2, 3, 6, 6)}), 1, 1},
        {"more than 255", schedule_bytes(3, {0, 300, 300}, many), 255, 0},
        {"outside the world",
         schedule_bytes(3, {0, 2, 2}, {Bytes{0x08, 1, 1, 144}, entry(2, 11, 6, 6)}), 1, 0},
        {"more NPCs than the game",
         schedule_bytes(9, {0, 1, 1, 1, 1, 1, 1, 1, 1}, {entry(1, 11, 5, 5)}), 1, 0},
        {"count past the bytes", schedule_bytes(1000, {0, 1}, {}), 0, 0},
        {"no count", Bytes{1, 0}, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        write("schedule.dat", c.file);
        // The characters' file stays the same throughout, so the counts depend on the schedule
        // file alone.
        reload();
        ASSERT_EQ(gwin->get_num_npcs(), 3);
        EXPECT_EQ(schedule_count(gwin->get_npc(1)), c.one);
        EXPECT_EQ(schedule_count(gwin->get_npc(2)), c.two);
    }
}

TEST_F(Npc_files, TheStaticScheduleStandsInAndRevertsOne) {
    write("npc.dat", npc_bytes());
    // The table covers only two NPCs, the avatar and One, which leaves Two without a static
    // schedule to go back to.
    write_bytes_file(statics.file("schedule.dat"),
                     schedule_bytes(2, {0, 1}, {entry(4, 14, 1003, 1001)}));
    gwin->load_npcs(); // no schedule file of the game: the static one
    EXPECT_EQ(schedule_count(gwin->get_npc(1)), 1);
    EXPECT_EQ(schedule_count(gwin->get_npc(2)), 0);
    std::unique_ptr<Schedule_entry[]> mine(new Schedule_entry[2]);
    gwin->get_npc(2)->as_npc()->install_schedule_list(std::move(mine), 2);
    gwin->revert_npc_schedule(gwin->get_npc(2)); // past the static table: kept
    EXPECT_EQ(schedule_count(gwin->get_npc(2)), 2);
    // An empty list replaces One's schedule, so the entry counted after the revert must have been
    // read from the static file again.
    gwin->get_npc(1)->as_npc()->install_schedule_list(nullptr, 0);
    gwin->revert_npc_schedule(gwin->get_npc(1));
    EXPECT_EQ(schedule_count(gwin->get_npc(1)), 1);
    gwin->revert_npc_schedule(gwin->get_npc(0)); // the avatar has none
    std::remove(statics.file("schedule.dat").c_str());
    // With neither schedule file present, loading fails instead of going on without schedules.
    EXPECT_THROW(reload(), quarn_exception);
}

TEST_F(Npc_files, AFailedWriteKeepsThePreviousFiles) {
    const Bytes npcs = npc_bytes();
    write("npc.dat", npcs);
    write("schedule.dat", schedule_bytes(0, {}, {}));
    gwin->load_npcs();
    // The three faults strike at different stages of replacing a file, and each must leave the old
    // one whole. The characters' file is written first, so it is the one the error names.
    for (File_op op : {File_op::write, File_op::fsync, File_op::rename}) {
        fail_file_op(op, 1);
        try {
            gwin->save_npcs();
            FAIL() << "a failed write was reported as done";
        } catch (const file_write_exception &e) {
            EXPECT_EQ(std::string(e.what()),
                      "Error writing to file " + resolve_path_key("<GAMEDAT>/npc.dat"));
        }
        // Faults are cleared before the checks, so that they cannot touch the reads below or the
        // next pass.
        clear_file_faults();
        EXPECT_EQ(read("npc.dat"), npcs);
        EXPECT_FALSE(file_exists(gamedat.file("monsnpcs.dat"))); // never reached
    }
}

} // namespace
