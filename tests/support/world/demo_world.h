// The project's own demo game: a small island with grass, sand, roads, a
// pond, trees, rocks and a furnished house, written as a complete game tree
// (static files, shape archives, palettes, fonts, item names, menu shapes
// and the initial game with its work-directory files). Every picture is
// drawn here. The demo tool writes it into the build tree; tests and
// benchmarks use the same positions and colours to check what the engine
// paints.
#pragma once

#include <string>
#include <vector>

class Demo_world {
public:
    // World shapes: flats below 150, objects from 150 on.
    enum Shape {
        grass = 0,
        water = 1,
        road = 2,
        floor = 3,
        sand = 4,
        wall = 150,
        tree = 151,
        door = 152,
        // Furniture under the numbers people's schedules look for.
        table = 971,
        chair = 873,
        bed = 1011,
        chest = 156,
        barrel = 157,
        apple = 158,
        bottle = 159,
        coin = 160,
        key = 161,
        egg = 162,
        rock = 163,
        flowers = 164,
        path_marker = 607, // frame: the path number; quality: what the marker asks
        // A street lamp (frame 0 dark, 1 lit) under a number the night's
        // street maintenance works.
        lamp = 322,
        // The smithy's work objects and tools, under the numbers the smith
        // looks for: frames of the fire pit and the blank glow hotter, the
        // trough's frames hold more water.
        fire_pit = 739,
        bellows = 431,
        anvil = 991,
        trough = 719,
        blank = 668,
        tongs = 994,
        hammer = 623,
        // A beast with monster information: hostile, it walks and bites.
        wolf = 520,
        // What a fight leaves: the body a dead wolf leaves, and blood.
        carcass = 762,
        blood = 912,
        avatar = 721,
        // The islanders, each dressed for a trade of their own.
        man = 165,
        woman = 166,
        watchman = 167,
        waitress = 169,
        lamplighter = 170,
        smith = 171,
        num_shapes = 1100
    };
    // The chunks of the island (inclusive); the rest of the world is sea.
    static constexpr int island_cx0 = 20, island_cx1 = 35;
    static constexpr int island_cy0 = 150, island_cy1 = 165;
    // The house's chunk and its rectangle of tiles inside that chunk.
    static constexpr int house_cx = 25, house_cy = 155;
    static constexpr int house_tx0 = 2, house_ty0 = 2, house_tx1 = 13, house_ty1 = 11;
    // The view's top-left tile in the initial game, and the avatar's tile.
    static constexpr int view_tx = 392, view_ty = 2472;
    // Clear of the chest, which stands two tiles east and two rows north.
    static constexpr int avatar_tx = 410, avatar_ty = 2491;
    // A tree standing alone on grass (world tile of its anchor, lift 0),
    // the only object of its chunk.
    static constexpr int tree_tx = 426, tree_ty = 2484;
    // The watchman starts west of his first path marker.
    static constexpr int patrol_tx0 = 417, patrol_ty = 2493;
    // The town day's people in the house: a sleeper (NPC 5), a diner at
    // the table (NPC 6) and the waiter serving her (NPC 7).
    static constexpr int sleeper_tx = 410, sleeper_ty = 2487;
    static constexpr int diner_tx = 406, diner_ty = 2489;
    static constexpr int waiter_tx = 409, waiter_ty = 2490;
    // The lamp west of the house and its lamp-lighter (NPC 8), who paces
    // beside it; at dusk he walks over and reaches up to it. It stands more
    // than 20 tiles from the watchman's round, so he is not drawn to it.
    static constexpr int lamp_tx = 396, lamp_ty = 2484;
    static constexpr int lighter_tx = 394, lighter_ty = 2485;
    // The smithy south-west of the house, on open ground: a fire pit with
    // its bellows on the west, an anvil and a water trough; the smith
    // (NPC 9) works there all day.
    static constexpr int fire_pit_tx = 395, fire_pit_ty = 2498; // 3 x 2 tiles
    static constexpr int bellows_tx = 392, bellows_ty = 2498;   // 2 x 1
    static constexpr int anvil_tx = 399, anvil_ty = 2501;       // 3 x 1
    static constexpr int trough_tx = 394, trough_ty = 2501;     // 2 x 1
    static constexpr int smith_tx = 396, smith_ty = 2500;
    // A pack of wolves in a clearing east of the town, in the monster file.
    static constexpr int wolves = 3;
    static constexpr int wolf_tx[wolves] = {450, 454, 451}, wolf_ty[wolves] = {2485, 2488, 2491};
    // The wolves' monster information.
    static constexpr int wolf_strength = 12, wolf_dexterity = 14, wolf_intelligence = 4,
                         wolf_combat = 10, wolf_armour = 1, wolf_bite = 4, wolf_alignment = 2;
    static constexpr const char *identity = "QUARNDEMO";
    static constexpr const char *item_name_file = "text.flx";

    // The colour of ramp `hue` at brightness 0-15.
    static unsigned char ramp(int hue, int k) {
        return static_cast<unsigned char>(16 + hue * 16 + k);
    }
    enum Hue {
        hue_grass,
        hue_earth,
        hue_stone,
        hue_water,
        hue_red,
        hue_yellow,
        hue_leaf,
        hue_sand,
        hue_purple,
        hue_orange,
        hue_skin,
        hue_wood,
        hue_cyan
    };
    // Palette 0 (daylight): 768 bytes of 6-bit values.
    static std::vector<unsigned char> day_palette();
    // The 64 pixels of frame `frame` of a flat shape.
    static std::vector<unsigned char> flat_pixels(int shapenum, int frame);

    // Writes the game tree under `dir` ("static/" and its files). The
    // glyphs of the fonts and labels come from `glyph_file`, the engine's
    // small-font source (data/font3x5.txt).
    static void write(const std::string &dir, const std::string &glyph_file);
};
