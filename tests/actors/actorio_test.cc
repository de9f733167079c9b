/*
 * Checks the binary records of actors by saving one, loading the bytes into a fresh actor and
 * saving that again, which must give the same bytes. save() collects a record in a Sink; load()
 * picks the kind of actor from the number and requires the record to be read to its end. Since a
 * field lost in both directions would still give equal bytes, tests also look at the loaded values
 * or at single bytes. Others alter or shorten the bytes, or go through the characters file. The
 * game part and the avatar's name are global and affect loading, so the fixture resets them after
 * each test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "actors/monsters.h"
#include "engine/game.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "engine/tqueue.h"
#include "files/databuf.h"
#include "files/exceptions.h"
#include "files/utils.h"
#include "map/gamemap.h"
#include "objects/contain.h"
#include "objects/iregobj.h"
#include "shapes/shapeinf.h"
#include "shapes/shapeman.h"
#include "support/archive_builder.h"
#include "support/world/world_fixture.h"
#include "usecode/ucsched.h"

namespace {

enum {
    person = 500,
    sword = 510,
    coins = 520,
    troll = 530,
    bag = 540
};

// Bytes written into a growing buffer.
class Sink : public BufferDataSource {
public:
    // The base is built before data exists, so it gets a null buffer first and its pointers are
    // set in the body. The room is fixed at cap bytes; what is written has to fit.
    explicit Sink(size_t cap = 4096) : BufferDataSource(nullptr, 0), data(cap) {
        buf = buf_ptr = data.data();
        size_ = static_cast<uint32_t>(cap);
    }
    // Copies just the part written so far: buf_ptr moves along with the writing while buf stays at
    // the start.
    std::vector<unsigned char> bytes() const {
        return std::vector<unsigned char>(data.begin(), data.begin() + (buf_ptr - buf));
    }

private:
    std::vector<unsigned char> data;
};

class Records : public ::testing::Test {
protected:
    // The shape classes are set before build(), which needs them in place, while the ready type
    // goes into the shape info that exists afterwards.
    void SetUp() override {
        Ticks::use_virtual(1000);
        w.shape(coins).shape_class = 3;
        w.shape(bag).shape_class = 6;
        w.build();
        w.sman()->get_info(sword).set_ready_type(0);
        Game::set_new_game_from_static(false);
    }
    // Actors leave the world and are deleted before the queue and the scripts are cleared. The
    // globals go back to their defaults, or a test that chose the second game part would change
    // the next one.
    void TearDown() override {
        for (auto &a : actors)
            a->remove_this(true);
        actors.clear();
        w.gwin()->get_tqueue()->clear();
        Usecode_script::clear();
        Quarn_Game = FIRST_GAME_PART;
        Game::clear_avatar_name();
        Game::clear_avatar_sex();
        Game::clear_avatar_skin();
        Ticks::use_real();
    }
    static std::vector<unsigned char> save(Actor *a) {
        Sink out;
        Actor::save_record(a, &out);
        return out.bytes();
    }
    // Reads a record into a fresh actor of the kind the number asks for.
    Actor *load(const std::vector<unsigned char> &bytes, int num, int *fix = nullptr) {
        // Reads straight from the caller's bytes without changing them, so one record can be
        // loaded several times.
        BufferDataSource in(bytes.data(), static_cast<uint32_t>(bytes.size()));
        Actor *a;
        // 0 is the avatar, a negative number a monster, the rest are other characters. The actor
        // starts with no name and shape 0, so what the tests find in it came from the record.
        if (num == 0)
            a = new Main_actor("", 0, 0);
        else if (num < 0)
            a = new Monster_actor("", 0, num);
        else
            a = new Npc_actor("", 0, num);
        // Handed to the fixture before reading, so the actor is still freed if load_record()
        // throws.
        actors.emplace_back(a);
        int local_fix = 0;
        Actor::load_record(a, &in, num, false, fix ? *fix : local_fix);
        // Reading too few bytes would put the next record of a file out of step, so the end has to
        // match exactly.
        EXPECT_EQ(in.position(), bytes.size());
        return a;
    }
    Npc_actor *make_npc(const std::string &name, int num) {
        auto *n = new Npc_actor(name, person, num, 1024 + num);
        actors.emplace_back(n);
        return n;
    }
    World_fixture w;
    std::vector<std::unique_ptr<Actor>> actors;
};

TEST_F(Records, NpcRoundTripsByteForByte) {
    Npc_actor *npc = make_npc("Shamino", 5);
    npc->set_frame(17);
    npc->move(1000, 700, 4);
    const int props[][2] = {{Actor::strength, 25},     {Actor::dexterity, 200},
                            {Actor::intelligence, 19}, {Actor::health, 22},
                            {Actor::combat, 27},       {Actor::exp, 123456},
                            {Actor::training, 12},     {Actor::food_level, 30}};
    for (auto &p : props)
        npc->set_property(p[0], p[1]);
    for (int f : {Actor::charmed, Actor::in_party, Actor::met, Actor::cant_die, Actor::misc,
                  Actor::read, Actor::tattooed, Actor::dancing})
        npc->set_flag(f);
    npc->set_extra_flag(5);
    npc->set_type_flags(0x0221);
    npc->set_alignment(2);
    npc->set_ident(21);
    npc->set_temperature(45);
    npc->set_schedule_type(7);
    npc->set_next_schedule(3);
    npc->set_schedule_loc(Tile_position(1234, 2345, 0));
    npc->set_attack_mode(9);
    npc->set_halo(true);
    npc->set_oppressor(12);
    npc->set_face_shapenum(40);
    ASSERT_TRUE(npc->add_readied(new Ireg_game_object(sword, 0, 0, 0), 3));
    auto *purse = new Ireg_game_object(coins, 0, 0, 0);
    purse->set_raw_quality(0);
    ASSERT_TRUE(npc->add(purse, true));

    std::vector<unsigned char> first = save(npc);
    // The name ends at byte 116, so a whole record has at least 117 bytes before the contents.
    ASSERT_GE(first.size(), 117u);
    EXPECT_EQ(first[4] & 7, 3); // contents and scripts follow
    Actor *back = load(first, 5);
    // Equal bytes alone would not show a value that the writer leaves out, hence the separate
    // checks that follow.
    EXPECT_EQ(save(back), first);
    EXPECT_EQ(back->get_npc_name(), "Shamino");
    EXPECT_EQ(back->get_tile(), Tile_position(1000, 700, 4));
    EXPECT_EQ(back->get_framenum(), 17);
    for (auto &p : props)
        EXPECT_EQ(back->get_property(p[0]), p[1]) << p[0];
    EXPECT_EQ(back->get_usecode(), 1024 + 5);
    EXPECT_EQ(back->get_ident(), 21);
    EXPECT_EQ(back->get_temperature(), 45);
    EXPECT_EQ(back->get_alignment(), 2);
    EXPECT_EQ(back->get_oppressor(), 12);
    EXPECT_EQ(back->get_face_shapenum(), 40);
    EXPECT_EQ(back->get_schedule_loc(), Tile_position(1234, 2345, 0));
    ASSERT_NE(back->get_readied(3), nullptr);
    EXPECT_EQ(back->get_readied(3)->get_shapenum(), sword);
    EXPECT_TRUE(back->get_flag(Actor::tattooed));
}

// Scripts are written newest first; reading must start them oldest first,
// or every save and load turns an object's scripts around.
TEST_F(Records, ScheduledScriptsKeepTheirOrderThroughSaveAndLoad) {
    Npc_actor *npc = make_npc("", 12);
    npc->move(400, 400, 0);
    // A container inside the actor with scripts of its own, so the order is checked for nested
    // contents too.
    auto *pouch = new Container_game_object(bag, 0, 0, 0, 0);
    ASSERT_TRUE(npc->add(pouch, true));
    ASSERT_TRUE(pouch->add(new Ireg_game_object(coins, 0, 0, 0), true));
    // Different delays tell the scripts apart in the bytes.
    for (Game_object *obj : {static_cast<Game_object *>(npc), static_cast<Game_object *>(pouch)})
        for (long delay : {30, 50, 70})
            (new Usecode_script(obj))->start(delay + (obj == npc ? 1 : 0));
    const std::vector<unsigned char> first = save(npc);
    Actor *back = load(first, 12);
    EXPECT_EQ(save(back), first);
    std::vector<long> delays;
    for (Usecode_script *s = Usecode_script::find(back); s; s = Usecode_script::find(back, s))
        delays.push_back(w.gwin()->get_tqueue()->time_left(s, Ticks::now()));
    EXPECT_EQ(delays, (std::vector<long>{71, 51, 31})); // newest first, as before
    // A second round gives the same bytes again.
    EXPECT_EQ(save(load(save(back), 12)), first);
}

TEST_F(Records, AvatarKeepsSkinMagicAndMana) {
    Main_actor *av = new Main_actor("Avatar", person, 0, 1024);
    actors.emplace_back(av);
    av->set_flag(Actor::met); // the reader sets it on the avatar
    av->set_skin_color(1);
    av->set_property(Actor::magic, 25);
    av->set_property(Actor::mana, 40); // above 31: masked to its field
    av->set_property(Actor::strength, 70);
    av->move(500, 500, 0);
    std::vector<unsigned char> bytes = save(av);
    // First game: (skin + 1) mod 4 in bits 6-7, strength in bits 0-5.
    EXPECT_EQ(bytes[18], (2 << 6) | (70 & 63));
    EXPECT_EQ(bytes[28] & 0x1f, 40 & 31);
    Actor *back = load(bytes, 0);
    EXPECT_EQ(back->get_skin_color(), 1);
    EXPECT_EQ(back->get_property(Actor::magic), 25);
    EXPECT_EQ(back->get_property(Actor::mana), 8);
    EXPECT_TRUE(back->get_flag(Actor::met));
    EXPECT_EQ(save(back), bytes);
    // Skin 3 is written as 0 and comes back as 3, as does no skin at all
    // (-1, the same plain body).
    for (int skin : {3, -1}) {
        av->set_skin_color(skin);
        EXPECT_EQ(load(save(av), 0)->get_skin_color(), 3) << skin;
    }
    // Freezing would take the skin's bit 7: the flag words bring it back.
    av->set_skin_color(0);
    av->set_flag(Actor::freezing);
    bytes = save(av);
    // Skin 0 is written as 1. Freezing must not add bit 7 to it, which would make this 3.
    EXPECT_EQ(bytes[18] >> 6, 1);
    back = load(bytes, 0);
    EXPECT_EQ(back->get_skin_color(), 0);
    EXPECT_TRUE(back->get_flag(Actor::freezing));
}

TEST_F(Records, MonsterKeepsItsFunctionOnlyWhenAsked) {
    auto *m = new Monster_actor("", troll, -1, 700);
    actors.emplace_back(m);
    m->move(300, 300, 0);
    std::vector<unsigned char> bytes = save(m);
    EXPECT_EQ(load(bytes, -1)->get_usecode(), -1);
    // Done by hand because load() passes false for keeping the function number, and this case
    // needs true.
    BufferDataSource in(bytes.data(), static_cast<uint32_t>(bytes.size()));
    auto *kept = new Monster_actor("", 0, -1);
    actors.emplace_back(kept);
    int fix = 0;
    Actor::load_record(kept, &in, -1, true, fix);
    EXPECT_EQ(kept->get_usecode(), 700);
    EXPECT_EQ(save(kept), bytes);
    // A dead monster is not written at all.
    m->set_flag(Actor::dead);
    Sink out;
    // This call is the one that leaves out dead monsters; not even a partial record may be
    // written.
    Actor::save_record_if_used(m, &out);
    EXPECT_TRUE(out.bytes().empty());
}

TEST_F(Records, NamesAreKeptPrintableAndWhole) {
    Npc_actor *npc = make_npc("Sixteen chars ok", 6);
    std::vector<unsigned char> bytes = save(npc);
    // The name field is bytes 101 to 116. Sixteen characters fill it, so the reader has to stop by
    // length and not look for a 0.
    EXPECT_EQ(bytes[116], 'k'); // no terminating 0
    EXPECT_EQ(load(bytes, 6)->get_npc_name(), "Sixteen chars ok");
    // The third character becomes a control code, and the whole name is dropped, not just that
    // character.
    bytes[103] = 7;
    EXPECT_EQ(load(bytes, 6)->own_name(), "");
}

TEST_F(Records, NegativeHealthAndItsDeathBoundSurvive) {
    Npc_actor *npc = make_npc("", 7);
    npc->set_property(Actor::strength, 30);
    // Strength 30 puts the death bound at -10: -5 is still alive, while -11 further down is dead
    // and kept out of the world.
    npc->set_property(Actor::health, -5);
    npc->move(200, 200, 0);
    Actor *back = load(save(npc), 7);
    EXPECT_EQ(back->get_property(Actor::health), -5);
    EXPECT_FALSE(back->get_flag(Actor::dead));
    EXPECT_TRUE(back->in_world());
    npc->set_property(Actor::health, -11); // below -(30 / 3)
    back = load(save(npc), 7);
    EXPECT_TRUE(back->get_flag(Actor::dead));
    EXPECT_FALSE(back->in_world());
}

TEST_F(Records, ValuesNeverSpillIntoNeighbouringBits) {
    Npc_actor *npc = make_npc("", 8);
    npc->set_property(Actor::strength, 200);
    npc->set_property(Actor::intelligence, 40);
    std::vector<unsigned char> bytes = save(npc);
    // 200 & 63 is 8. Without the mask the higher bits of 200 would land in bits 6 and 7, which
    // belong to other values.
    EXPECT_EQ(bytes[18], 200 & 63);
    EXPECT_EQ(bytes[20], 40 & 31); // read, tournament and polymorph bits clear
    Actor *back = load(bytes, 8);
    EXPECT_FALSE(back->get_flag(Actor::read));
    EXPECT_FALSE(back->get_flag(Actor::polymorphed));
    // The first game part has no polymorph: a record that claims one reads
    // back as the plain shape, and writes the same record again.
    bytes[20] |= 0x80;
    back = load(bytes, 8);
    EXPECT_FALSE(back->get_flag(Actor::polymorphed));
    EXPECT_EQ(back->get_shapenum(), person);
    std::vector<unsigned char> again = save(back);
    EXPECT_EQ(save(load(again, 8)), again);
}

TEST_F(Records, OutOfGameRuleAndTheFixFlag) {
    Npc_actor *npc = make_npc("", 9);
    npc->set_unused(true);
    std::vector<unsigned char> bytes = save(npc);
    EXPECT_EQ(bytes[14] | bytes[15], 0);
    EXPECT_TRUE(load(bytes, 9)->is_unused());
    // An avatar record with the word at 0 sets the fix flag first.
    Main_actor *av = new Main_actor("", person, 0);
    actors.emplace_back(av);
    av->set_unused(true);
    // One variable is passed to both loads, and their order matters: the avatar's record sets it
    // to 1, and then the same zero word no longer marks the other character as unused.
    int fix = 0;
    load(save(av), 0, &fix);
    EXPECT_EQ(fix, 1);
    EXPECT_FALSE(load(bytes, 9, &fix)->is_unused());
}

TEST_F(Records, PolymorphedActorComesBackPolymorphed) {
    Quarn_Game = SECOND_GAME_PART;
    Npc_actor *npc = make_npc("", 10);
    npc->set_polymorph(troll);
    std::vector<unsigned char> bytes = save(npc);
    // The low 10 bits hold the original shape: 500 is 244 in byte 2 and 1 in the low bits of byte
    // 3. The shape taken on is kept apart: 530 is 18 in byte 66 and 2 in byte 67.
    EXPECT_EQ(bytes[2] | ((bytes[3] & 3) << 8), person);
    EXPECT_EQ(bytes[64] | (bytes[65] << 8), person);
    EXPECT_EQ(bytes[66] | (bytes[67] << 8), troll);
    Actor *back = load(bytes, 10);
    EXPECT_EQ(back->get_shapenum(), troll);
    EXPECT_EQ(back->get_polymorph_shape(), person);
    EXPECT_TRUE(back->get_flag(Actor::polymorphed));
    EXPECT_EQ(save(back), bytes);
}

TEST_F(Records, FarAwayAndTruncatedRecords) {
    Npc_actor *npc = make_npc("", 11);
    std::vector<unsigned char> bytes = save(npc);
    // With 12 superchunks to a row, 250 is row 20, column 10. Row 20 starts at chunk 20 * 16 =
    // 320, while the map ends at 191.
    bytes[6] = 250; // superchunk row 20: chunks past 191
    EXPECT_FALSE(load(bytes, 11)->in_world());
    // 100 bytes stop just before the name, so the reader runs out of data and has to throw rather
    // than make up the rest.
    std::vector<unsigned char> shortened(bytes.begin(), bytes.begin() + 100);
    BufferDataSource in(shortened.data(), static_cast<uint32_t>(shortened.size()));
    Npc_actor fresh("", 0, 11);
    int fix = 0;
    EXPECT_THROW(Actor::load_record(&fresh, &in, 11, false, fix), quarn_exception);
}

TEST_F(Records, CharactersFileLoadsAndSavesTheSameBytes) {
    Temp_dir dir;
    add_path_key("<GAMEDAT>", dir.path());
    Main_actor av("Avatar", 721, 0, 1024);
    av.set_flag(Actor::met);
    Npc_actor one("One", person, 1, 1025), two("Two", person, 2, 1026);
    // Setting the schedule on loading leaves no next one.
    one.set_next_schedule(255);
    two.set_next_schedule(255);
    Sink out;
    // The avatar counts as a story character, so 2 and 1 make the three records written below.
    out.write_u16le(2); // two story characters, one more
    out.write_u16le(1);
    const Tile_position places[] = {{1000, 1000, 0}, {1003, 1001, 0}, {1005, 999, 2}};
    // The place is passed in because these actors were not moved to one; it is what the loaded
    // tiles are compared with.
    Actor::save_record(&av, &out, &places[0]);
    Actor::save_record(&one, &out, &places[1]);
    Actor::save_record(&two, &out, &places[2]);
    const std::vector<unsigned char> file = out.bytes();
    write_bytes_file(dir.file("npc.dat"), file);
    write_bytes_file(dir.file("schedule.dat"), {3, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    Game_window *gwin = w.gwin();
    // The fixture has no map files: the view reads no superchunks.
    mark_superchunks_read(gwin->get_map());
    gwin->load_npcs();
    ASSERT_EQ(gwin->get_num_npcs(), 3);
    EXPECT_EQ(gwin->get_num_story_npcs(), 2);
    Actor *loaded = gwin->get_main_actor();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->get_npc_num(), 0);
    EXPECT_EQ(loaded->get_tile(), places[0]);
    EXPECT_EQ(loaded->get_walk_frames(), &Actor::three_frames);
    EXPECT_EQ(gwin->get_npc(2)->get_npc_name(), "Two");
    EXPECT_EQ(gwin->get_npc(2)->get_tile(), places[2]);
    // Without the old file, the bytes read back can only come from save_npcs().
    std::remove(dir.file("npc.dat").c_str());
    gwin->save_npcs();
    EXPECT_EQ(read_bytes_file(dir.file("npc.dat")), file);
    // A missing file is an error outside map editing.
    std::remove(dir.file("npc.dat").c_str());
    EXPECT_THROW(gwin->load_npcs(), quarn_exception);
    // The loaded characters are held by the window and not by the fixture's list, so they are
    // cleared here.
    gwin->clear_world();
}

TEST_F(Records, NewGameLeadersOfTheFirstPartStartArmed) {
    // Gives the sword a damage value, so that it counts when the best weapon in hand is looked
    // for.
    set_weapon_damage(w.sman(), sword, 5);
    struct Case {
        int part;
        bool named;
        int num;
        bool armed;
    };
    // The sword is armed for numbers 0 and 1 when the avatar has a name and the first part is
    // running. The other rows break one of these conditions at a time.
    const Case cases[] = {
        {FIRST_GAME_PART, true, 0, true},   {FIRST_GAME_PART, true, 1, true},
        {FIRST_GAME_PART, true, 2, false},  {FIRST_GAME_PART, false, 1, false},
        {SECOND_GAME_PART, true, 1, false},
    };
    for (const Case &c : cases) {
        Quarn_Game = c.part;
        // Saved as number 7 and loaded as c.num: the number passed to load() decides, not the one
        // the actor was saved under.
        Npc_actor *n = make_npc("Lead", 7);
        // The sword is packed in a bag, out of the hands.
        auto *pack = new Container_game_object(bag, 0, 0, 0, 0);
        ASSERT_TRUE(pack->add(new Ireg_game_object(sword, 0, 0, 0), true));
        ASSERT_TRUE(n->add(pack, true));
        n->move(500, 500, 0);
        const std::vector<unsigned char> bytes = save(n);
        if (c.named)
            Game::set_avatar_name("Hero");
        else
            Game::clear_avatar_name();
        Actor *back = load(bytes, c.num);
        // held starts at 0, which is no match for the sword, so an actor left unarmed compares as
        // false.
        int points = 0, held = 0;
        back->best_hand_weapon(points, held);
        EXPECT_EQ(held == sword, c.armed) << c.part << " " << c.named << " " << c.num;
    }
}

} // namespace
