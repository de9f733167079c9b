// The demo game tree that the build writes, read back through the engine's
// own readers: the files start-up and set-up open, the ground, the house
// with its furniture and filled containers.
#include "support/world/demo_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "engine/gameclk.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "files/utils.h"
#include "map/gamemap.h"
#include "objects/chunks.h"
#include "objects/chunkter.h"
#include "objects/contain.h"
#include "objects/objlist.h"
#include "shapes/items.h"
#include "shapes/shapeinf.h"
#include "shapes/shapeman.h"
#include "support/archive_builder.h"
#include "video/ibuf8.h"
#include "video/imagewin.h"
#include "video/palette.h"

namespace {

using D = Demo_world;
const std::string demo_static = std::string(QUARN_DEMO_DIR) + "/static";

// Reads four bytes from `at`, lowest first; the caller makes sure they exist. The top byte is
// widened to unsigned before its shift because a byte promotes to int, where 0x80 << 24 would not
// fit.
uint32_t u32(const Byte_vector &b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// The initial game's files by name, as the new-game set-up unpacks them.
std::vector<std::pair<std::string, Byte_vector>> initial_game() {
    const Byte_vector flex = read_bytes_file(demo_static + "/initgame.dat");
    std::vector<std::pair<std::string, Byte_vector>> files;
    // The entry count is at byte 84 and the table starts at 128, with an offset and a length of
    // four bytes each. Entry 2, for example, has its offset at 144 and its length at 148.
    const uint32_t count = u32(flex, 84);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t off = u32(flex, 128 + 8 * i), len = u32(flex, 132 + 8 * i);
        // An entry starts with a 13-byte name field, so one of 13 bytes or fewer carries no data
        // and is left out. One of 21 bytes yields a file of 8.
        if (len <= 13)
            continue;
        std::string name(reinterpret_cast<const char *>(&flex[off]), 13);
        // Assigning through c_str() cuts the string at its first zero byte. Without this the
        // field's padding would stay in the name, and lookups such as game["identity"] would miss.
        name = name.c_str();
        files.emplace_back(name, Byte_vector(flex.begin() + off + 13, flex.begin() + off + len));
    }
    return files;
}

class Demo_tree : public ::testing::Test {
protected:
    // Gives each test a fresh engine on a fixed clock. The path keys and the unpacked game files
    // come before the shape manager and the window, so that whatever these open through <STATIC>
    // or <GAMEDAT> is already in place. The game files go to a temporary directory, which leaves
    // the built tree untouched.
    void SetUp() override {
        Ticks::use_virtual(1000);
        add_path_key("<STATIC>", demo_static);
        add_path_key("<GAMEDAT>", work.path());
        for (const auto &f : initial_game())
            write_bytes_file(work.file(f.first), f.second);
        sman = std::make_unique<Shape_manager>();
        sman->get_shapes().init();
        sman->get_shapes().read_shape_data(false, false);
        gwin = std::make_unique<Game_window>(320, 200);
        map = gwin->get_map();
        map->init();
    }
    // Takes things down in the reverse order of SetUp: the window goes before the shape manager,
    // and the path keys and the virtual clock, which are global, are reset last for the next test.
    void TearDown() override {
        gwin.reset();
        sman.reset();
        clear_path_key("<STATIC>");
        clear_path_key("<GAMEDAT>");
        Ticks::use_real();
    }
    // Collects the chunk's objects in the order the iterator gives them. The tests call
    // read_superchunk for the area first, as nothing here loads it.
    std::vector<Game_object *> objects_of(int cx, int cy) {
        std::vector<Game_object *> v;
        Object_iterator next(map->get_chunk(cx, cy)->get_objects());
        while (Game_object *o = next.get_next())
            v.push_back(o);
        return v;
    }
    // Returns the first object of the shape in the chunk, or null if there is none; further ones
    // of the same shape are not reported.
    Game_object *find(int cx, int cy, int shape) {
        for (Game_object *o : objects_of(cx, cy))
            if (o->get_shapenum() == shape)
                return o;
        return nullptr;
    }
    // Takes world tiles. A chunk is 16 tiles wide, a superchunk 16 chunks, and a row of the world
    // 12 superchunks: tile (426, 2484) is in chunk (26, 155), so superchunk 9 * 12 + 1 = 109 is
    // read before the terrain is asked.
    int flat_shape(int wtx, int wty) {
        Map_chunk *c = map->get_chunk(wtx / 16, wty / 16);
        map->read_superchunk(c->get_cy() / 16 * 12 + c->get_cx() / 16);
        return c->get_terrain()->get_flat(wtx % 16, wty % 16).get_shapenum();
    }

    Temp_dir work;
    std::unique_ptr<Shape_manager> sman;
    std::unique_ptr<Game_window> gwin;
    // Borrowed from the window, so it must not be used once gwin is reset.
    Game_map *map = nullptr;
};

TEST_F(Demo_tree, HoldsEveryFileThatStartUpAndSetUpOpen) {
    // The two j4ifix names stand for the ends of a series numbered in hexadecimal: 00 is the first
    // superchunk and 8f, or 143, the last of 12 x 12.
    for (const char *name :
         {"shapes.vga",   "gumps.vga",    "paperdol.vga", "sprites.vga",  "faces.vga",
          "fonts.vga",    "palettes.flx", "mainshp.flx",  "pointers.shp", "text.flx",
          "initgame.dat", "schedule.dat", "j4chunks",     "j4map",        "j4ifix00",
          "j4ifix8f",     "tfa.dat",      "wgtvol.dat",   "shpdims.dat",  "ready.dat",
          "armor.dat",    "weapons.dat",  "ammo.dat",     "wihh.dat",     "monsters.dat",
          "equip.dat",    "occlude.dat",  "usecode"})
        EXPECT_TRUE(file_exists(demo_static + "/" + name)) << name;
    std::map<std::string, Byte_vector> game;
    for (auto &f : initial_game())
        game[f.first] = f.second;
    // The suffix 6d is 109, the superchunk that holds the house and the lone tree.
    for (const char *name :
         {"identity", "npc.dat", "monsnpcs.dat", "schedule.dat", "gamewin.dat", "j4ireg6d"})
        EXPECT_TRUE(game.count(name)) << name;
    EXPECT_EQ(std::string(game["identity"].begin(), game["identity"].end()), D::identity);
    // Ten story characters, the avatar first: each the fixed part of the
    // initial game's form, with the avatar's tile in its first bytes.
    const Byte_vector &npcs = game["npc.dat"];
    ASSERT_EQ(npcs.size(), 4u + 10 * 117u);
    EXPECT_EQ(npcs[0], 10);
    // Each byte packs the chunk within its superchunk in the high four bits and the tile within
    // the chunk in the low four. For x, 410 is chunk 25, tile 10: 9 * 16 + 10 = 154. For y, 2491
    // is chunk 155, tile 11: 11 * 16 + 11 = 187.
    EXPECT_EQ(npcs[4], (D::avatar_tx / 16 % 16) * 16 + D::avatar_tx % 16);
    EXPECT_EQ(npcs[5], (D::avatar_ty / 16 % 16) * 16 + D::avatar_ty % 16);
    const Byte_vector &win = game["gamewin.dat"];
    ASSERT_EQ(win.size(), 23u);
    // The view's corner is stored as 16-bit values, low byte first: 392 is 136 followed by 1.
    EXPECT_EQ(win[0] | (win[1] << 8), D::view_tx);
    EXPECT_EQ(win[2] | (win[3] << 8), D::view_ty);
}

TEST_F(Demo_tree, GroundIsSeaAroundAnIslandWithRoadsAndAFloorInTheHouse) {
    // One sample tile for each kind of ground. The first water tile is the open sea at the world's
    // corner, the last one the pond, whose chunk (23, 160) lies inside the island's bounds.
    const struct {
        int tx, ty, shape;
    } cases[] = {
        {0, 0, D::water},
        {D::island_cx0 * 16 + 3, D::island_cy0 * 16 + 3, D::sand},
        {D::tree_tx, D::tree_ty, D::grass},
        {D::island_cx0 * 16 + 40, 157 * 16 + 7, D::road},
        {29 * 16 + 8, D::island_cy0 * 16 + 40, D::road},
        {D::house_cx * 16 + 6, D::house_cy * 16 + 6, D::floor},
        {23 * 16 + 8, 160 * 16 + 8, D::water},
    };
    for (const auto &c : cases)
        EXPECT_EQ(flat_shape(c.tx, c.ty), c.shape) << c.tx << "," << c.ty;
    EXPECT_TRUE(sman->get_info(D::water).is_water());
    EXPECT_FALSE(sman->get_info(D::grass).is_water());
}

TEST_F(Demo_tree, TheHouseHoldsItsFurnitureAndFilledContainers) {
    map->read_superchunk(D::house_cy / 16 * 12 + D::house_cx / 16);
    int walls = 0;
    for (Game_object *o : objects_of(D::house_cx, D::house_cy))
        walls += o->get_shapenum() == D::wall;
    // The house rectangle is the inside, with the walls one tile beyond it. The north and south
    // walls include the corners, so w is 12 + 2 = 14, while the side walls take only the 10 inner
    // rows: 2 * 14 + 2 * 10 - 1 = 47.
    const int w = D::house_tx1 - D::house_tx0 + 3, h = D::house_ty1 - D::house_ty0 + 1;
    EXPECT_EQ(walls, 2 * w + 2 * h - 1); // one gap for the door
    for (int shape : {D::table, D::bed, D::chair, D::door, D::bottle, D::flowers, D::egg})
        EXPECT_NE(find(D::house_cx, D::house_cy, shape), nullptr) << shape;

    // The cast also checks that the loader made a container of the chest and not a plain object.
    auto *chest = dynamic_cast<Container_game_object *>(find(D::house_cx, D::house_cy, D::chest));
    ASSERT_NE(chest, nullptr);
    std::vector<int> inside;
    Object_iterator next(chest->get_objects());
    while (Game_object *o = next.get_next())
        inside.push_back(o->get_shapenum());
    // Compares the order too: the coin has to come before the key.
    EXPECT_EQ(inside, (std::vector<int>{D::coin, D::key}));
    auto *barrel = dynamic_cast<Container_game_object *>(find(D::house_cx, D::house_cy, D::barrel));
    ASSERT_NE(barrel, nullptr);
    EXPECT_FALSE(barrel->get_objects().is_empty());
    EXPECT_TRUE(sman->get_info(D::tree).get_occludes());
}

TEST_F(Demo_tree, TheLoneTreeStandsOnItsTile) {
    // Dividing a tile by 256 gives its superchunk directly, 16 chunks of 16 tiles: here column 1,
    // row 9.
    map->read_superchunk(D::tree_ty / 256 * 12 + D::tree_tx / 256);
    Game_object *tree = nullptr;
    for (Game_object *o : objects_of(D::tree_tx / 16, D::tree_ty / 16))
        if (o->get_shapenum() == D::tree && o->get_tx() == D::tree_tx % 16 &&
            o->get_ty() == D::tree_ty % 16)
            tree = o;
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->get_lift(), 0);
}

// Someone standing just south of a wall, inside against the north wall or
// outside against the south wall, is painted over it: the head's pixels are
// the person's own.
TEST_F(Demo_tree, PeopleSouthOfAWallShowTheirHeads) {
    map->read_superchunk(D::house_cy / 16 * 12 + D::house_cx / 16);
    const int ox = D::house_cx * 16, oy = D::house_cy * 16;
    gwin->set_scroll_corner(ox - 4, oy - 4);
    Image_buffer8 *ib = gwin->get_win_ib8();
    struct Row {
        // The north wall is in row 1 and the south wall in row 12, so the people stand in row 2 at
        // tiles 2 to 12 and in row 13 at tiles 1 to 14.
        int ty, tx0, tx1;
    } rows[] = {{D::house_ty0, D::house_tx0, D::house_tx1 - 1},
                {D::house_ty1 + 2, D::house_tx0 - 1, D::house_tx1 + 1}};
    for (const Row &row : rows)
        for (int tx = row.tx0; tx <= row.tx1; tx++) {
            SCOPED_TRACE("tile " + std::to_string(tx) + ", " + std::to_string(row.ty));
            Npc_actor npc("", D::avatar, 1, -1);
            npc.set_frame(16); // standing, facing south
            npc.move(ox + tx, oy + row.ty, 0);
            // Repaints the whole view, so that no pixels of the person from the previous tile
            // remain.
            gwin->set_all_dirty();
            gwin->paint_dirty();
            // The head and shoulders: the top third of the picture.
            const Rectangle r = gwin->get_shape_rect(&npc);
            // Keeps the scene's pixels, then paints the person again on top and counts those that
            // change. A change means something had covered the person there; transparent parts of
            // the picture change nothing and do not count. Both loops must go through the
            // rectangle in the same order for `i` to match.
            std::vector<unsigned char> painted;
            for (int y = r.y; y < r.y + r.h / 3; y++)
                for (int x = r.x; x < r.x + r.w; x++)
                    painted.push_back(ib->get_pixel8(x, y));
            npc.paint(); // the person alone, over the picture
            size_t i = 0, covered = 0;
            for (int y = r.y; y < r.y + r.h / 3; y++)
                for (int x = r.x; x < r.x + r.w; x++)
                    covered += painted[i++] != ib->get_pixel8(x, y);
            EXPECT_EQ(covered, 0u);
            // The actor is a local variable, so it has to leave its chunk before the iteration
            // ends and destroys it.
            npc.remove_this(true);
        }
}

// At night the whole palette darkens, the colour-cycling ranges (the
// rippling sea, the fire, the sparkles) with the rest, however far they
// have cycled.
TEST_F(Demo_tree, TheCyclingColoursDarkenAtNightToo) {
    Image_window8 win(320, 200);
    Game_palette pal(&win);
    // Sets the hour, selects the palette the clock chooses for it, and then cycles the range at
    // 224 three steps, so that the colours compared have already moved. They are copied out
    // because the next call changes the same window's palette.
    auto colours_at = [&](int hour) {
        gwin->get_clock()->set_time(0, hour, 0);
        pal.select(gwin->get_clock()->choose_palette(), -1, true);
        for (int step = 0; step < 3; step++)
            win.rotate_colors(224, 8, 1);
        const unsigned char *c = win.get_colours();
        return std::vector<unsigned char>(c, c + 768);
    };
    const std::vector<unsigned char> day = colours_at(12), night = colours_at(22);
    for (int i = 224; i < 255; i++) {
        SCOPED_TRACE("colour " + std::to_string(i));
        // Compares the sum of the three components. As the test is strict, a colour that is black
        // by day would fail it.
        EXPECT_LT(night[3 * i] + night[3 * i + 1] + night[3 * i + 2],
                  day[3 * i] + day[3 * i + 1] + day[3 * i + 2]);
    }
}

// The islanders go by the names of their trades until the avatar meets
// them, each of a shape of its own; the chest shows on the floor, clear of
// the avatar.
TEST_F(Demo_tree, PeopleOfTheirOwnAndAChestThatShows) {
    // `msg` is never opened, so the names can come only from the demo's own text file.
    std::ifstream txt(demo_static + "/" + D::item_name_file, std::ios::binary), msg;
    setup_item_text(txt, msg);
    gwin->load_npcs();
    const struct {
        int npc;
        const char *name;
    } people[] = {{1, "woman"}, {2, "man"},      {3, "man"},         {4, "watchman"}, {5, "woman"},
                  {6, "woman"}, {7, "waitress"}, {8, "lamplighter"}, {9, "smith"}};
    for (const auto &p : people) {
        Actor *npc = gwin->get_npc(p.npc);
        ASSERT_NE(npc, nullptr) << p.npc;
        EXPECT_EQ(npc->get_name(), p.name) << npc->get_npc_name();
        EXPECT_NE(npc->get_shapenum(), gwin->get_main_actor()->get_shapenum()) << p.name;
    }
    map->read_superchunk(D::house_cy / 16 * 12 + D::house_cx / 16);
    gwin->set_scroll_corner(D::house_cx * 16 - 4, D::house_cy * 16 - 4);
    Game_object *chest = find(D::house_cx, D::house_cy, D::chest);
    ASSERT_NE(chest, nullptr);
    EXPECT_TRUE(gwin->get_shape_rect(chest)
                    .intersect(gwin->get_shape_rect(gwin->get_main_actor()))
                    .is_empty());
    // No colour of the chest is one of the floor's.
    Image_buffer8 *ib = gwin->get_win_ib8();
    // Clears the buffer to colour 0, so that any other value found afterwards was painted by the
    // chest.
    ib->fill8(0, ib->get_width(), ib->get_height(), 0, 0);
    chest->paint();
    const Rectangle r = gwin->get_shape_rect(chest);
    // The floor has two frames; the colours of both are gathered, 128 pixels in all.
    std::vector<unsigned char> floor = D::flat_pixels(D::floor, 0),
                               other = D::flat_pixels(D::floor, 1);
    floor.insert(floor.end(), other.begin(), other.end());
    int shown = 0;
    for (int y = r.y; y < r.y + r.h; y++)
        for (int x = r.x; x < r.x + r.w; x++) {
            const unsigned char c = ib->get_pixel8(x, y);
            if (c == 0)
                continue;
            shown++;
            EXPECT_EQ(std::count(floor.begin(), floor.end(), c), 0) << int(c);
        }
    // Without this the loop would also pass if the chest painted nothing.
    EXPECT_GT(shown, 0);
    // The item texts are global, so they are released for the tests that follow.
    free_item_text();
}

} // namespace
