/*
 * Writes save information through the game window and checks the bytes, then reads it back from
 * the game data directory and from saved games. The fixture binds both path keys to a temporary
 * directory, builds an empty world and installs an avatar with known properties. The writer is
 * checked against fixed offsets, and the record reader is also fed a byte buffer made by hand. The
 * last test runs the whole path: write, save, read, then read with the files gone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "actors/actors.h"
#include "engine/game.h"
#include "engine/gamewin.h"
#include "engine/startup.h"
#include "files/utils.h"
#include "map/gamemap.h"
#include "map/savegame.h"
#include "shapes/shapes.h"
#include "support/archive_builder.h"
#include "support/world/savegame_builder.h"
#include "support/world/world_fixture.h"

namespace {

struct Member : Actor {
    using Actor::Actor;
    void handle_event(uint32_t, intptr_t) override {}
};

class Save_information : public ::testing::Test {
protected:
    void SetUp() override {
        make_dir(dir.file("gamedat"));
        make_dir(dir.file("savegame"));
        add_path_key("<GAMEDAT>", dir.file("gamedat"));
        add_path_key("<SAVEGAME>", dir.file("savegame"));
        Quarn_Game = FIRST_GAME_PART;
        world.build(320, 200);
        gw = world.gwin();
        // The thumbnail paints the view: an empty world is enough.
        mark_superchunks_read(gw->get_map());
        avatar.reset(new Member("", 721, 0));
        avatar->set_npc_name("An avatar with a long name");
        // 70000 is 0x11170 and needs a third byte, 300 needs a second, and 261 does not fit the
        // one byte in which strength is checked.
        avatar->set_property(Actor::exp, 70000);
        avatar->set_property(Actor::health, 300);
        avatar->set_property(Actor::strength, 261);
        avatar->set_flags_low(0x11223344);
        avatar->set_flags_high(0x55667788);
        gw->set_main_actor(avatar.get());
    }
    void TearDown() override {
        // The window holds a plain pointer to an avatar the fixture owns, so it is cleared before
        // the avatar is destroyed.
        gw->set_main_actor(nullptr);
        // This setting is global, and one test leaves it at 2.
        save_compression_level = 1;
    }
    Byte_vector saveinfo() { return read_bytes_file(dir.file("gamedat/saveinfo.dat")); }

    Temp_dir dir;
    World_fixture world;
    Game_window *gw = nullptr;
    std::unique_ptr<Member> avatar;
};

TEST_F(Save_information, HeaderAndRecordsHaveTheirLayout) {
    gw->write_saveinfo();
    Byte_vector b = saveinfo();
    ASSERT_EQ(b.size(), 128u);
    EXPECT_GE(b[3], 1);
    EXPECT_LE(b[3], 12);
    EXPECT_GE(b[4] | (b[5] << 8), 2020);
    EXPECT_EQ(b[10] | (b[11] << 8), 1); // the first save
    EXPECT_EQ(b[12], 1);
    // The name field takes 18 bytes and the shape follows at once, so a longer name is cut with no
    // ending zero.
    EXPECT_EQ(std::string(b.begin() + 64, b.begin() + 82), "An avatar with a l");
    EXPECT_EQ(b[82] | (b[83] << 8), 721);
    EXPECT_EQ(b[84] | (b[85] << 8) | (b[86] << 16), 70000);
    // Both flag words are stored low byte first: 0x44 opens the low word at 88 and 0x55 ends the
    // high word at 95.
    EXPECT_EQ(b[88], 0x44);
    EXPECT_EQ(b[95], 0x55);
    EXPECT_EQ(b[97], 261 & 0xff); // strength's low byte
    EXPECT_EQ(b[104] | (b[105] << 8), 300);
    EXPECT_EQ(std::string(b.begin() + 108, b.end()), std::string(20, '\0'));
    EXPECT_TRUE(file_exists(dir.file("gamedat/quarn.ver")));
    EXPECT_EQ(read_bytes_file(dir.file("gamedat/newgame.ver")),
              Byte_vector({'U', 'n', 'k', 'n', 'o', 'w', 'n', '\n'}));
}

TEST_F(Save_information, SaveCountGrowsAndWraps) {
    gw->write_saveinfo();
    gw->write_saveinfo();
    EXPECT_EQ(saveinfo()[10], 2);
    Byte_vector b = saveinfo();
    // 65535 is the largest count two bytes hold. The next save takes it from the file and adds
    // one, which wraps to 0.
    b[10] = b[11] = 0xff;
    write_bytes_file(dir.file("gamedat/saveinfo.dat"), b);
    // A version file that is already there must survive the save; the first test shows a missing
    // one being created.
    write_text_file(dir.file("gamedat/newgame.ver"), "kept");
    gw->write_saveinfo();
    EXPECT_EQ(saveinfo()[10] | (saveinfo()[11] << 8), 0);
    EXPECT_EQ(read_bytes_file(dir.file("gamedat/newgame.ver")), Byte_vector({'k', 'e', 'p', 't'}));
}

// Every record the header counts is zeroed and those present are read; a
// short file is never read past.
TEST_F(Save_information, ReaderTakesEveryRecordPresent) {
    Byte_vector b(64, 0);
    b[12] = 9;
    for (int i = 0; i < 9; i++) {
        Byte_vector rec(64, 0);
        rec[0] = static_cast<unsigned char>('a' + i);
        // Shapes run from 1 to 9, so a record that was read differs from a zeroed one.
        rec[18] = static_cast<unsigned char>(i + 1);
        b.insert(b.end(), rec.begin(), rec.end());
    }
    // The middle length is 394 bytes: five whole records and 10 bytes of a sixth, which counts as
    // absent and stays zero. party_size is 9 in all three cases, since it comes from the header.
    struct Case {
        size_t len;
        int present;
    } cases[] = {{b.size(), 9}, {64 + 5 * 64 + 10, 5}, {64, 0}};
    for (const Case &c : cases) {
        std::unique_ptr<Savegame_details> d;
        std::unique_ptr<Savegame_party[]> p;
        ASSERT_TRUE(read_saveinfo_records(b.data(), c.len, d, p));
        ASSERT_EQ(d->party_size, 9);
        for (int i = 0; i < 9; i++)
            EXPECT_EQ(p[i].shape, i < c.present ? i + 1 : 0) << c.len << " " << i;
    }
    std::unique_ptr<Savegame_details> d;
    std::unique_ptr<Savegame_party[]> p;
    EXPECT_FALSE(read_saveinfo_records(b.data(), 63, d, p));
    EXPECT_FALSE(d);
}

TEST_F(Save_information, ReadFromEveryFormOfSavedGame) {
    gw->write_saveinfo();
    // A thumbnail as the game window would make it.
    unsigned char pixels[96 * 60];
    for (int i = 0; i < 96 * 60; i++)
        pixels[i] = static_cast<unsigned char>(i % 200);
    {
        std::unique_ptr<Shape_file> thumb = Game_window::thumbnail_shape(pixels);
        // The stream closes at the end of this block, so the file is complete before save_gamedat
        // runs.
        std::ofstream out(dir.file("gamedat/scrnshot.shp"), std::ios::binary);
        thumb->write(out);
    }
    for (const std::string &f : Savegame::file_list())
        if (!game_path_exists(f))
            write_text_file(resolve_path_key(f), "x");
    for (int level : {0, 1, 2}) {
        save_compression_level = level;
        gw->save_gamedat(3, "Name of the save");
        std::unique_ptr<char[]> name;
        std::unique_ptr<Shape_file> map;
        std::unique_ptr<Savegame_details> details;
        std::unique_ptr<Savegame_party[]> party;
        ASSERT_TRUE(gw->read_saveinfo(3, name, map, details, party)) << level;
        EXPECT_STREQ(name.get(), "Name of the save");
        ASSERT_TRUE(details);
        EXPECT_EQ(details->party_size, 1);
        EXPECT_EQ(party[0].shape, 721);
        EXPECT_EQ(party[0].exp, 70000u);
        ASSERT_TRUE(map);
        ASSERT_TRUE(map->get_frame(0));
        EXPECT_EQ(map->get_frame(0)->get_width(), 96);
    }
    write_bytes_file(dir.file("savegame/quarn04tq.sav"),
                     zip_bytes({{"npc.dat", {'x'}}}, "no comment"));
    std::unique_ptr<char[]> name;
    std::unique_ptr<Shape_file> map;
    std::unique_ptr<Savegame_details> details;
    std::unique_ptr<Savegame_party[]> party;
    // An archive without save information or a thumbnail still reads as a saved game, under a
    // fallback name and with null details and map.
    ASSERT_TRUE(gw->read_saveinfo(4, name, map, details, party));
    EXPECT_STREQ(name.get(), "UNNAMED");
    EXPECT_FALSE(details);
    EXPECT_FALSE(map);

    gw->read_gamedat_saveinfo(map, details, party);
    ASSERT_TRUE(details && map);
    // The outputs still hold the last result, so the next call has to reset them when the files
    // are missing.
    std::remove(dir.file("gamedat/saveinfo.dat").c_str());
    std::remove(dir.file("gamedat/scrnshot.shp").c_str());
    gw->read_gamedat_saveinfo(map, details, party);
    EXPECT_FALSE(details);
    EXPECT_FALSE(map);
}

} // namespace
