#include "support/world/demo_world.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "actors/actors.h"
#include "actors/monsters.h"
#include "files/databuf.h"
#include "files/flex.h"
#include "files/utils.h"
#include "map/gamemap.h"
#include "objects/objrecords.h"
#include "schedules/schedule.h"
#include "shapes/monsters.h"
#include "shapes/shapeinf.h"
#include "support/archive_builder.h"
#include "support/shape_builder.h"
#include "support/shapeinfo_builder.h"
#include "support/world/world_builder.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Block = Shape_builder::Block;
constexpr unsigned char clear = 255;
// Bits of the shape information's tfa bytes.
constexpr int tfa0_solid = 1 << 3, tfa0_water = 1 << 4, tfa1_door = 1 << 5;
// The item texts a worker says at a lamp.
constexpr int lamp_lines = 1137;

// A small fixed generator, so the tree is the same on every build.
struct Mix {
    unsigned state;
    explicit Mix(unsigned seed) : state(seed * 2654435761u + 1) {}
    int next(int n) {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) % static_cast<unsigned>(n));
    }
};

unsigned char grey(int k) {
    return static_cast<unsigned char>(k);
}
unsigned char ramp(int hue, int k) {
    return Demo_world::ramp(hue, std::max(0, std::min(15, k)));
}

void fill(Block &b, int x0, int y0, int w, int h, unsigned char c) {
    for (int y = std::max(0, y0); y < std::min(b.h, y0 + h); ++y)
        for (int x = std::max(0, x0); x < std::min(b.w, x0 + w); ++x)
            b.at(x, y) = c;
}
void dot(Block &b, int x, int y, unsigned char c) {
    if (x >= 0 && y >= 0 && x < b.w && y < b.h)
        b.at(x, y) = c;
}
void disc(Block &b, int cx, int cy, int r, unsigned char c) {
    for (int y = cy - r; y <= cy + r; ++y)
        for (int x = cx - r; x <= cx + r; ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                dot(b, x, y, c);
}

// A box seen from above at the engine's slant: footprint xt x yt tiles,
// zt lifts high, its origin at the footprint's bottom-right pixel.
Block box(int xt, int yt, int zt, unsigned char top, unsigned char west, unsigned char south) {
    const int w = xt * 8, h = yt * 8, z = zt * 4;
    Block b = Block::solid(w + z, h + z, clear, w + z - 1, h + z - 1);
    for (int d = z; d >= 0; --d) {
        fill(b, d, d, 1, h, west);
        fill(b, d, d + h - 1, w, 1, south);
    }
    fill(b, 0, 0, w, h, top);
    return b;
}

// ---- Flats ---------------------------------------------------------------

Bytes grass_tile(int frame) {
    Mix m(100 + frame);
    Bytes px(64);
    for (int i = 0; i < 64; ++i) {
        const int r = m.next(10);
        px[i] = r < 6   ? ramp(Demo_world::hue_grass, 7)
                : r < 9 ? ramp(Demo_world::hue_grass, 9)
                        : ramp(Demo_world::hue_grass, 5);
    }
    return px;
}

// Water uses the palette's first cycling range, so it ripples; one colour
// a row keeps the sea's rows in long runs (small map pictures).
Bytes water_tile(int frame) {
    Bytes px(64);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            px[y * 8 + x] = static_cast<unsigned char>(224 + (y + 3 * frame) % 8);
    return px;
}

Bytes road_tile(int frame) {
    Bytes px(64, ramp(Demo_world::hue_stone, 8));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool joint = y % 4 == 3 || (x + (y / 4) * 4 + frame * 2) % 8 == 7;
            if (joint)
                px[y * 8 + x] = ramp(Demo_world::hue_stone, 4);
        }
    return px;
}

Bytes floor_tile(int frame) {
    Bytes px(64, ramp(Demo_world::hue_wood, 9));
    for (int x = 0; x < 8; ++x)
        px[(3 + frame) % 8 * 8 + x] = px[7 * 8 + x] = ramp(Demo_world::hue_wood, 5);
    return px;
}

Bytes sand_tile(int frame) {
    Mix m(300 + frame);
    Bytes px(64);
    for (int i = 0; i < 64; ++i)
        px[i] = ramp(Demo_world::hue_sand, 10 + m.next(3));
    return px;
}

const struct {
    int shape, frames;
    Bytes (*tile)(int);
} flat_shapes[] = {{Demo_world::grass, 4, grass_tile},
                   {Demo_world::water, 2, water_tile},
                   {Demo_world::road, 2, road_tile},
                   {Demo_world::floor, 2, floor_tile},
                   {Demo_world::sand, 2, sand_tile}};

// ---- Objects -------------------------------------------------------------

Block wall_frame() {
    Block b = box(1, 1, 3, ramp(Demo_world::hue_stone, 11), ramp(Demo_world::hue_stone, 6),
                  ramp(Demo_world::hue_stone, 8));
    // Mortar lines on the south face.
    for (int y = 8; y < b.h; y += 4)
        for (int x = 0; x < b.w; ++x)
            if (b.at(x, y) == ramp(Demo_world::hue_stone, 8))
                b.at(x, y) = ramp(Demo_world::hue_stone, 5);
    return b;
}

Block tree_frame(int frame) {
    // Trunk on a 2 x 2 footprint, crown above.
    const int w = 16 + 20, h = 16 + 20;
    Block b = Block::solid(w, h, clear, w - 1, h - 1);
    fill(b, w - 12, h - 22, 5, 17, ramp(Demo_world::hue_wood, 4));
    fill(b, w - 12, h - 22, 1, 17, ramp(Demo_world::hue_wood, 2));
    const int k = frame == 0 ? 6 : 8;
    disc(b, w - 14, h - 24, 11, ramp(Demo_world::hue_leaf, k - 2));
    disc(b, w - 16, h - 26, 8, ramp(Demo_world::hue_leaf, k));
    disc(b, w - 18, h - 28, 4, ramp(Demo_world::hue_leaf, k + 3));
    return b;
}

Block door_frame(int frame) {
    if (frame == 1) // open: a thin board against the west post
        return box(1, 1, 3, ramp(Demo_world::hue_wood, 3), ramp(Demo_world::hue_wood, 2),
                   ramp(Demo_world::hue_wood, 3));
    Block b = box(1, 1, 3, ramp(Demo_world::hue_wood, 8), ramp(Demo_world::hue_wood, 5),
                  ramp(Demo_world::hue_wood, 7));
    dot(b, b.w - 3, b.h - 6, ramp(Demo_world::hue_yellow, 12));
    return b;
}

Block table_frame() {
    Block b = Block::solid(20, 12, clear, 19, 11);
    fill(b, 0, 0, 16, 5, ramp(Demo_world::hue_wood, 10));
    fill(b, 0, 5, 16, 1, ramp(Demo_world::hue_wood, 6));
    for (int lx : {1, 14})
        fill(b, lx + 3, 5, 1, 7, ramp(Demo_world::hue_wood, 4));
    return b;
}

Block chair_frame() {
    Block b = Block::solid(12, 14, clear, 11, 13);
    fill(b, 1, 0, 6, 7, ramp(Demo_world::hue_wood, 7));
    fill(b, 1, 7, 8, 3, ramp(Demo_world::hue_wood, 9));
    fill(b, 2, 10, 1, 4, ramp(Demo_world::hue_wood, 4));
    fill(b, 8, 10, 1, 4, ramp(Demo_world::hue_wood, 4));
    return b;
}

Block bed_frame() {
    Block b = box(1, 2, 1, ramp(Demo_world::hue_red, 9), ramp(Demo_world::hue_wood, 5),
                  ramp(Demo_world::hue_wood, 6));
    fill(b, 1, 1, 6, 4, grey(15)); // the pillow
    return b;
}

// Painted red with brass bands, so that it shows on the wooden floor.
Block chest_frame(int frame) {
    Block b = box(1, 1, 1, ramp(Demo_world::hue_red, frame ? 4 : 10), ramp(Demo_world::hue_red, 6),
                  ramp(Demo_world::hue_red, 8));
    fill(b, 0, 3, 8, 1, ramp(Demo_world::hue_yellow, 12));
    fill(b, 4, 8, 8, 1, ramp(Demo_world::hue_yellow, 12));
    return b;
}

Block barrel_frame() {
    Block b = Block::solid(10, 12, clear, 9, 11);
    fill(b, 1, 2, 8, 10, ramp(Demo_world::hue_wood, 7));
    disc(b, 5, 2, 2, ramp(Demo_world::hue_wood, 4));
    fill(b, 1, 4, 8, 1, grey(6));
    fill(b, 1, 9, 8, 1, grey(6));
    return b;
}

Block item_frame(int shape) {
    Block b = Block::solid(6, 6, clear, 5, 5);
    switch (shape) {
        case Demo_world::apple:
            disc(b, 3, 3, 2, ramp(Demo_world::hue_red, 9));
            dot(b, 3, 0, ramp(Demo_world::hue_leaf, 6));
            break;
        case Demo_world::bottle:
            fill(b, 2, 2, 3, 4, ramp(Demo_world::hue_leaf, 10));
            fill(b, 3, 0, 1, 2, ramp(Demo_world::hue_leaf, 8));
            break;
        case Demo_world::coin:
            disc(b, 3, 3, 2, ramp(Demo_world::hue_yellow, 13));
            break;
        default: // key
            fill(b, 1, 3, 5, 1, ramp(Demo_world::hue_yellow, 10));
            disc(b, 1, 3, 1, ramp(Demo_world::hue_yellow, 10));
            dot(b, 5, 4, ramp(Demo_world::hue_yellow, 10));
            break;
    }
    return b;
}

Block egg_frame() {
    Block b = Block::solid(8, 8, clear, 7, 7);
    disc(b, 4, 4, 3, ramp(Demo_world::hue_purple, 10));
    return b;
}

Block rock_frame() {
    Block b = Block::solid(12, 10, clear, 11, 9);
    disc(b, 6, 5, 4, ramp(Demo_world::hue_stone, 7));
    disc(b, 5, 4, 2, ramp(Demo_world::hue_stone, 10));
    return b;
}

Block flowers_frame(int frame) {
    Block b = Block::solid(8, 8, clear, 7, 7);
    Mix m(500 + frame);
    for (int i = 0; i < 5; ++i)
        dot(b, m.next(8), m.next(8),
            frame ? ramp(Demo_world::hue_yellow, 13) : ramp(Demo_world::hue_purple, 12));
    return b;
}

// A lamp on a post: dark glass in frame 0, a flame in frame 1.
Block lamp_frame(int frame) {
    const int w = 12, h = 34;
    Block b = Block::solid(w, h, clear, w - 1, h - 1);
    fill(b, 5, 10, 2, 23, grey(3));
    fill(b, 3, h - 3, 6, 2, grey(5)); // the foot
    fill(b, 2, 0, 8, 2, grey(2));     // the cap
    fill(b, 3, 2, 6, 8, grey(6));
    fill(b, 4, 3, 4, 6, frame ? ramp(Demo_world::hue_yellow, 14) : grey(1));
    if (frame)
        fill(b, 5, 5, 2, 3, 236); // the flame flickers with the fire colours
    return b;
}

// ---- The smithy ------------------------------------------------------------

// Glowing things go from cold grey (frame 0) through red and orange to the
// cycling fire colours.
unsigned char glow(int frame) {
    switch (frame) {
        case 0:
            return grey(4);
        case 1:
            return ramp(Demo_world::hue_red, 8);
        case 2:
            return ramp(Demo_world::hue_orange, 11);
        default:
            return 234;
    }
}

Block fire_pit_frame(int frame) {
    Block b = box(3, 2, 1, ramp(Demo_world::hue_stone, 6), ramp(Demo_world::hue_stone, 4),
                  ramp(Demo_world::hue_stone, 5));
    fill(b, 3, 3, 18, 10, frame ? ramp(Demo_world::hue_red, 3) : grey(2));
    Mix m(700);
    for (int i = 0; i < 24; ++i)
        dot(b, 3 + m.next(18), 3 + m.next(10), glow(frame));
    return b;
}

Block bellows_frame(int frame) {
    // Squeezed flatter as it blows.
    Block b = box(2, 1, 1, ramp(Demo_world::hue_earth, 7 - frame), ramp(Demo_world::hue_wood, 4),
                  ramp(Demo_world::hue_wood, 5));
    fill(b, 2, 2 + frame, 12, 1, ramp(Demo_world::hue_earth, 3));
    return b;
}

Block anvil_frame() {
    Block b = box(3, 1, 1, grey(7), grey(3), grey(5));
    fill(b, 0, 2, 3, 3, grey(9)); // the horn
    return b;
}

Block trough_frame(int frame) {
    Block b = box(2, 1, 1, ramp(Demo_world::hue_wood, 6), ramp(Demo_world::hue_wood, 4),
                  ramp(Demo_world::hue_wood, 5));
    fill(b, 2, 1, 12, 6, ramp(Demo_world::hue_wood, 2));
    if (frame)
        fill(b, 2, 7 - 2 * frame, 12, 2 * frame, static_cast<unsigned char>(226));
    return b;
}

Block blank_frame(int frame) {
    Block b = Block::solid(8, 4, clear, 7, 3);
    fill(b, 0, 1, 7, 2, frame < 4 ? glow(frame) : ramp(Demo_world::hue_yellow, 14));
    return b;
}

Block tool_frame(bool hammer) {
    Block b = Block::solid(8, 8, clear, 7, 7);
    for (int i = 0; i < 6; ++i)
        dot(b, 1 + i, 6 - i, ramp(Demo_world::hue_wood, 5)); // the handle
    if (hammer)
        fill(b, 5, 0, 3, 3, grey(6));
    else {
        dot(b, 6, 0, grey(8));
        dot(b, 7, 2, grey(8));
    }
    return b;
}

// How one person is dressed: the colours of tunic, legs and hair, and
// what marks the trade.
struct Look {
    unsigned char tunic, legs, hair;
    enum Mark {
        plain,
        belt,
        skirt,
        helmet,
        apron,
        cap
    } mark;
    unsigned char mark_colour;
};

// The avatar in red with a golden belt; the islanders each in their own.
const Look avatar_look = {Demo_world::ramp(Demo_world::hue_red, 9),
                          Demo_world::ramp(Demo_world::hue_earth, 3),
                          Demo_world::ramp(Demo_world::hue_yellow, 11), Look::belt,
                          Demo_world::ramp(Demo_world::hue_yellow, 13)};

const struct {
    int shape;
    const char *name;
    Look look;
} people_shapes[] = {
    {Demo_world::man,
     "man",
     {Demo_world::ramp(Demo_world::hue_leaf, 7), Demo_world::ramp(Demo_world::hue_earth, 4),
      Demo_world::ramp(Demo_world::hue_earth, 6), Look::plain, 0}},
    {Demo_world::woman,
     "woman",
     {Demo_world::ramp(Demo_world::hue_purple, 8), Demo_world::ramp(Demo_world::hue_earth, 4),
      Demo_world::ramp(Demo_world::hue_orange, 8), Look::skirt,
      Demo_world::ramp(Demo_world::hue_purple, 6)}},
    {Demo_world::watchman,
     "watchman",
     {Demo_world::ramp(Demo_world::hue_stone, 8), Demo_world::ramp(Demo_world::hue_earth, 3),
      Demo_world::ramp(Demo_world::hue_earth, 5), Look::helmet, grey(11)}},
    {Demo_world::waitress,
     "waitress",
     {Demo_world::ramp(Demo_world::hue_cyan, 9), Demo_world::ramp(Demo_world::hue_earth, 4),
      Demo_world::ramp(Demo_world::hue_yellow, 9), Look::apron, grey(14)}},
    {Demo_world::lamplighter,
     "lamplighter",
     {Demo_world::ramp(Demo_world::hue_wood, 6), Demo_world::ramp(Demo_world::hue_earth, 3),
      Demo_world::ramp(Demo_world::hue_earth, 7), Look::cap,
      Demo_world::ramp(Demo_world::hue_yellow, 12)}},
    {Demo_world::smith,
     "smith",
     {Demo_world::ramp(Demo_world::hue_earth, 8), Demo_world::ramp(Demo_world::hue_earth, 3),
      grey(4), Look::apron, Demo_world::ramp(Demo_world::hue_wood, 3)}},
};

// What marks the trade, over the tunic (x0 and w its columns) and the head
// (hx its centre).
void paint_mark(Block &b, const Look &look, int x0, int w, int hx) {
    const unsigned char c = look.mark_colour;
    switch (look.mark) {
        case Look::belt:
            fill(b, x0, 14, w, 1, c);
            break;
        case Look::skirt:
            fill(b, x0, 16, w, 5, c);
            break;
        case Look::apron:
            fill(b, x0 + 1, 11, w - 2, 8, c);
            break;
        case Look::helmet:
            fill(b, hx - 3, 1, 7, 3, c);
            dot(b, hx, 0, c);
            break;
        case Look::cap:
            fill(b, hx - 3, 1, 7, 2, c);
            break;
        case Look::plain:
            break;
    }
}

// A person: standing, two walking poses, an arm raised (pose 3), swings
// (4-9) and the rest as standing; frames 0-15 face north, 16-31 south,
// 32-47 west and 48-63 east.
Block person_frame(int frame, const Look &look) {
    const int pose = frame & 15, south = (frame & 16) != 0;
    Block b = Block::solid(14, 26, clear, 13, 25);
    const unsigned char skin = ramp(Demo_world::hue_skin, 10), arm = ramp(Demo_world::hue_skin, 9);
    if (frame >= 32) {
        // Seen from the side, facing west (32-47) or east (48-63); without
        // these the engine would turn the north and south frames on their
        // side.
        const int ahead = south ? 1 : -1, mid = 6;
        const int stride = pose == 1 ? 2 : pose == 2 ? -2 : 0;
        fill(b, mid - 1 + stride, 17, 2, 7, look.legs);
        fill(b, mid - 1 - stride, 17, 2, 7, look.legs);
        fill(b, mid - 2, 9, 5, 9, look.tunic);
        paint_mark(b, look, mid - 2, 5, mid);
        if (pose == 3)
            fill(b, mid + ahead, 2, 1, 8, arm);
        else if (pose >= 4 && pose <= 9)
            fill(b, ahead > 0 ? mid + 1 : mid - 5,
                 pose % 3 == 1   ? 8
                 : pose % 3 == 2 ? 10
                                 : 13,
                 5, 1, arm);
        else
            fill(b, mid, 10, 1, 6, arm);
        disc(b, mid, 5, 3, skin);
        fill(b, mid - 3, 2, 7, 2, look.hair);
        if (look.mark == Look::helmet || look.mark == Look::cap)
            paint_mark(b, look, mid - 2, 5, mid);
        dot(b, mid + 2 * ahead, 5, grey(0));
        return b;
    }
    const int legs = pose == 1 ? 1 : pose == 2 ? -1 : 0;
    fill(b, 4, 17, 2, 7 + legs, look.legs);
    fill(b, 7, 17, 2, 7 - legs, look.legs);
    fill(b, 3, 9, 7, 9, look.tunic);
    if (look.mark != Look::helmet && look.mark != Look::cap)
        paint_mark(b, look, 3, 7, 6);
    fill(b, 2, 10, 1, 6, arm);
    // The right arm: raised (3), then through a swing, high to low.
    if (pose == 3)
        fill(b, 10, 2, 1, 8, arm);
    else if (pose == 4 || pose == 7)
        fill(b, 11, 4, 1, 6, arm);
    else if (pose == 5 || pose == 8)
        fill(b, 10, 10, 4, 1, arm);
    else if (pose == 6 || pose == 9)
        fill(b, 11, 11, 1, 7, arm);
    else
        fill(b, 10, 10, 1, 6, arm);
    disc(b, 6, 5, 3, south ? skin : look.hair);
    if (south) {
        fill(b, 3, 2, 7, 1, look.hair);
        dot(b, 5, 5, grey(0));
        dot(b, 7, 5, grey(0));
    }
    if (look.mark == Look::helmet || look.mark == Look::cap)
        paint_mark(b, look, 3, 7, 6);
    return b;
}

// A wolf seen from above: frames 0-15 face north, 16-31 south; walking
// poses move the legs, the attack poses (3-9) lunge with the head.
Block wolf_frame(int frame) {
    const int pose = frame & 15, south = (frame & 16) != 0;
    Block b = Block::solid(12, 18, clear, 11, 17);
    const unsigned char fur = ramp(Demo_world::hue_stone, 6), dark = ramp(Demo_world::hue_stone, 3);
    const int legs = pose == 1 ? 1 : pose == 2 ? -1 : 0;
    for (int side : {2, 8}) {
        fill(b, side, 5 + legs, 2, 3, dark);
        fill(b, side, 12 - legs, 2, 3, dark);
    }
    fill(b, 3, 4, 6, 11, fur);
    const int lunge = pose >= 3 && pose <= 9 ? 2 : 0;
    const int head_y = south ? 13 + lunge : 1 - lunge;
    disc(b, 6, std::max(2, std::min(15, head_y)), 2, ramp(Demo_world::hue_stone, 8));
    dot(b, 5, std::max(1, std::min(16, head_y)), ramp(Demo_world::hue_red, 10)); // an eye
    fill(b, 5, south ? 1 : 15, 2, 2, dark);                                      // the tail
    return b;
}

// A dead wolf on its side.
Block carcass_frame() {
    Block b = Block::solid(18, 10, clear, 17, 9);
    const unsigned char fur = ramp(Demo_world::hue_stone, 5), dark = ramp(Demo_world::hue_stone, 3);
    fill(b, 3, 3, 11, 5, fur);
    disc(b, 15, 4, 2, ramp(Demo_world::hue_stone, 7));
    for (int x : {4, 7, 10, 12})
        fill(b, x, 8, 1, 2, dark);
    fill(b, 0, 4, 3, 1, dark); // the tail
    return b;
}

// A pool of blood; the later frames are smaller drops.
Block blood_frame(int frame) {
    Block b = Block::solid(8, 8, clear, 7, 7);
    Mix m(900 + frame);
    if (frame < 4) {
        disc(b, 4, 4, 2, ramp(Demo_world::hue_red, 6));
        for (int i = 0; i < 4; ++i)
            dot(b, 1 + m.next(6), 1 + m.next(6), ramp(Demo_world::hue_red, 4 + frame));
    } else {
        for (int i = 0; i < 3; ++i)
            dot(b, 1 + m.next(6), 1 + m.next(6), ramp(Demo_world::hue_red, 5));
    }
    return b;
}

// A speaker's portrait, 36 x 40: hair and shirt colours; long hair for a
// woman.
Block portrait_frame(int hair, int shirt, bool long_hair) {
    Block b = Block::solid(36, 40, ramp(Demo_world::hue_stone, 3));
    fill(b, 4, 30, 28, 10, ramp(shirt, 8));
    fill(b, 14, 24, 8, 7, ramp(Demo_world::hue_skin, 9));
    disc(b, 18, 16, 10, ramp(Demo_world::hue_skin, 11));
    fill(b, 8, 4, 21, 6, ramp(hair, 6));
    if (long_hair) {
        fill(b, 6, 6, 4, 22, ramp(hair, 6));
        fill(b, 27, 6, 4, 22, ramp(hair, 6));
    }
    dot(b, 14, 15, grey(0));
    dot(b, 22, 15, grey(0));
    fill(b, 15, 21, 7, 1, ramp(Demo_world::hue_red, 6));
    return b;
}

Bytes entry_of(const std::vector<Block> &frames) {
    Shape_builder s;
    for (const Block &f : frames)
        s.rle_frame(f);
    return s.entry();
}

// ---- Text ----------------------------------------------------------------

class Glyphs {
public:
    explicit Glyphs(const std::string &path) {
        std::ifstream in(path);
        if (!in)
            throw std::runtime_error(path + ": cannot be read");
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == ';')
                continue;
            const size_t sp = line.find(' ');
            if (sp == std::string::npos)
                continue;
            const std::string name = line.substr(0, sp);
            std::vector<bool> bits;
            for (char ch : line.substr(sp + 1))
                if (ch == '#' || ch == '.')
                    bits.push_back(ch == '#');
            if (bits.size() == 15)
                map[name == "space" ? ' ' : static_cast<unsigned char>(name[0])] = bits;
        }
        if (!map.count('A'))
            throw std::runtime_error(path + ": no glyphs");
    }
    const std::vector<bool> *get(int c) const {
        if (c >= 'a' && c <= 'z')
            c -= 32;
        auto it = map.find(c);
        return it == map.end() ? nullptr : &it->second;
    }
    // Draws text with its top-left corner at (x, y), `scale` pixels a dot.
    void text(Block &b, const std::string &s, int x, int y, unsigned char c, int scale) const {
        for (char ch : s) {
            if (const auto *g = get(static_cast<unsigned char>(ch)))
                for (int gy = 0; gy < 5; ++gy)
                    for (int gx = 0; gx < 3; ++gx)
                        if ((*g)[gy * 3 + gx])
                            fill(b, x + gx * scale, y + gy * scale, scale, scale, c);
            x += 4 * scale;
        }
    }
    static int width(const std::string &s, int scale) {
        return s.empty() ? 0 : static_cast<int>(s.size()) * 4 * scale - scale;
    }

    // A font entry: frame c is the glyph of byte c, drawn `scale` pixels a
    // dot with a shadow, origin at its left column on the base line.
    Bytes font(int scale, unsigned char color) const {
        Shape_builder s;
        for (int c = 0; c < 128; ++c) {
            const auto *g = get(c);
            if (!g) {
                s.rle_frame(Block::solid(1, 1, clear, 0, 0));
                continue;
            }
            Block b = Block::solid(3 * scale + 1, 5 * scale + 1, clear, 0, 5 * scale);
            for (int gy = 0; gy < 5; ++gy)
                for (int gx = 0; gx < 3; ++gx)
                    if ((*g)[gy * 3 + gx]) {
                        fill(b, gx * scale + 1, gy * scale + 1, scale, scale, grey(1));
                        fill(b, gx * scale, gy * scale, scale, scale, color);
                    }
            s.rle_frame(b);
        }
        return s.entry();
    }

private:
    std::map<int, std::vector<bool>> map;
};

// A menu label: frame 0 normal, frame 1 highlighted.
Bytes label(const Glyphs &g, const std::string &text) {
    const int w = Glyphs::width(text, 2) + 8, h = 16;
    std::vector<Block> frames;
    for (int lit = 0; lit < 2; ++lit) {
        Block b = Block::solid(w, h, lit ? ramp(Demo_world::hue_water, 3) : clear, 0, 0);
        g.text(b, text, 5, 4, grey(1), 2);
        g.text(b, text, 4, 3, lit ? ramp(Demo_world::hue_yellow, 14) : grey(14), 2);
        frames.push_back(b);
    }
    return entry_of(frames);
}

// A plain window for containers: a frame and a dark inside.
Bytes panel(int w, int h, unsigned char border) {
    Block b = Block::solid(w, h, ramp(Demo_world::hue_earth, 2), 0, 0);
    fill(b, 0, 0, w, 2, border);
    fill(b, 0, h - 2, w, 2, border);
    fill(b, 0, 0, 2, h, border);
    fill(b, w - 2, 0, 2, h, border);
    return entry_of({b});
}

// A button's picture: frame 0 raised, frame 1 pressed (darker, its face
// a pixel lower).
Bytes button_entry(int w, int h, unsigned char face, const std::vector<std::pair<int, int>> &mark) {
    std::vector<Block> frames;
    for (int pressed = 0; pressed < 2; ++pressed) {
        Block b = Block::solid(w, h, pressed ? grey(4) : grey(12), 0, 0);
        fill(b, 1, 1, w - 2, h - 2, face);
        for (const auto &p : mark)
            dot(b, p.first, p.second + pressed, grey(0));
        frames.push_back(b);
    }
    return entry_of(frames);
}

// The slider's arrows, pointing left (dir -1) or right (dir 1).
Bytes arrow_entry(int dir) {
    std::vector<std::pair<int, int>> mark;
    for (int i = 0; i < 4; ++i)
        for (int y = 4 - i; y <= 4 + i; ++y)
            mark.push_back({dir > 0 ? 2 + i : 6 - i, y - 1});
    return button_entry(9, 9, ramp(Demo_world::hue_yellow, 10), mark);
}

Bytes pointer_entry() {
    std::vector<Block> frames;
    // 0: the arrow, hot spot at its tip; 1-8: arrows toward the eight
    // directions, hot spot at the centre.
    Block arrow = Block::solid(8, 11, clear, 0, 0);
    for (int y = 0; y < 8; ++y)
        fill(arrow, 0, y, y + 1, 1, grey(15));
    fill(arrow, 2, 8, 2, 3, grey(15));
    dot(arrow, 0, 0, grey(0));
    frames.push_back(arrow);
    for (int d = 0; d < 8; ++d) {
        Block b = Block::solid(9, 9, clear, 4, 4);
        static const int dx[8] = {0, 1, 1, 1, 0, -1, -1, -1}, dy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
        for (int i = 0; i <= 4; ++i)
            dot(b, 4 + dx[d] * i, 4 + dy[d] * i, ramp(Demo_world::hue_yellow, 13));
        disc(b, 4 + dx[d] * 3, 4 + dy[d] * 3, 1, ramp(Demo_world::hue_yellow, 13));
        frames.push_back(b);
    }
    return entry_of(frames);
}

// The game's pointers: the hand, then the arrows by length and combat,
// eight directions each (north first, clockwise).
Bytes game_pointers() {
    std::vector<Block> frames;
    Block hand = Block::solid(8, 11, clear, 0, 0);
    for (int y = 0; y < 8; ++y)
        fill(hand, 0, y, y + 1, 1, grey(15));
    fill(hand, 2, 8, 2, 3, grey(15));
    for (int i = 0; i < 8; ++i)
        frames.push_back(hand);
    static const int dx[8] = {0, 1, 1, 1, 0, -1, -1, -1}, dy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    for (int set = 0; set < 5; ++set) {
        const int len = set == 0 || set == 3 ? 3 : set == 1 ? 5 : 7;
        const unsigned char c =
            set >= 3 ? ramp(Demo_world::hue_red, 11) : ramp(Demo_world::hue_yellow, 13);
        for (int d = 0; d < 8; ++d) {
            Block b = Block::solid(17, 17, clear, 8, 8);
            for (int i = 0; i <= len; ++i)
                dot(b, 8 + dx[d] * i, 8 + dy[d] * i, c);
            disc(b, 8 + dx[d] * len, 8 + dy[d] * len, 1, c);
            frames.push_back(b);
        }
    }
    return entry_of(frames);
}

// ---- Palettes ------------------------------------------------------------

const unsigned char hue_colour[13][3] = {{20, 52, 14}, {44, 30, 14}, {40, 42, 48}, {10, 24, 58},
                                         {58, 12, 10}, {60, 54, 12}, {12, 40, 12}, {58, 50, 32},
                                         {40, 16, 50}, {62, 34, 8},  {62, 44, 34}, {50, 26, 12},
                                         {12, 52, 54}};

// Every colour darkened, the cycling ranges too: the rippling sea and the
// fire dim with the land.
Bytes dimmed(const Bytes &pal, int num, int den) {
    Bytes out(pal);
    for (int i = 0; i < 768; ++i)
        out[i] = static_cast<unsigned char>(pal[i] * num / den);
    return out;
}

// ---- Files ---------------------------------------------------------------

void write_file(const std::string &path, const Bytes &bytes) {
    write_bytes_file(path, bytes);
}

Bytes text_bytes(const std::string &s) {
    return Bytes(s.begin(), s.end());
}

void put16(Bytes &b, size_t at, int v) {
    b[at] = static_cast<unsigned char>(v & 0xff);
    b[at + 1] = static_cast<unsigned char>((v >> 8) & 0xff);
}
void put32(Bytes &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>((v >> (8 * i)) & 0xff);
}

// One actor's record as the engine writes it, placed at a tile.
Bytes actor_record(Actor &a, int tx, int ty) {
    std::ostringstream bytes;
    {
        StreamDataSource out(&bytes);
        Tile_position at(tx, ty, 0);
        Actor::save_record(&a, &out, &at);
    }
    const std::string b = bytes.str();
    // The initial game's form: the word at 4 says only whether contents
    // follow, and no scheduled-script entries or end mark come after.
    Bytes r(b.begin(), b.end() - 2);
    r[4] &= 1;
    return r;
}

void set_stats(Actor &a, int str, int dex, int intel, int cmb) {
    a.set_property(Actor::strength, str);
    a.set_property(Actor::health, str);
    a.set_property(Actor::dexterity, dex);
    a.set_property(Actor::intelligence, intel);
    a.set_property(Actor::combat, cmb);
    a.set_property(Actor::food_level, 18);
}

// The characters' file: the avatar, standing in the house and facing
// south, then a few people of the island.
Bytes npc_file() {
    using D = Demo_world;
    struct Person {
        const char *name;
        int shape, tx, ty, frame, type;
        int str, dex, intel, cmb;
    };
    const Person people[] = {
        {"Alda", D::woman, 406, 2486, 0x30, Actor::loiter_schedule, 15, 15, 12, 10},
        {"Brom", D::man, 411, 2484, 0x20, Actor::loiter_schedule, 15, 15, 12, 10},
        {"Cael", D::man, 420, 2496, 0x10, Actor::loiter_schedule, 15, 15, 12, 10},
        // A watchman who patrols along the path markers south of the house.
        {"Dorn", D::watchman, D::patrol_tx0, D::patrol_ty, 0x10, 29, 18, 15, 12, 14},
        // The house's people: one goes to bed, one eats at the table, one
        // waits on her.
        {"Enna", D::woman, D::sleeper_tx, D::sleeper_ty, 0x10, Actor::sleep_schedule, 15, 15, 12,
         10},
        {"Fenn", D::woman, D::diner_tx, D::diner_ty, 0x00, 26, 15, 15, 12, 10},
        {"Gilda", D::waitress, D::waiter_tx, D::waiter_ty, 0x10, 23, 15, 15, 12, 10},
        // The lamp-lighter paces (vertically) beside his lamp.
        {"Hob", D::lamplighter, D::lighter_tx, D::lighter_ty, 0x10, 2, 15, 15, 12, 10},
        // The smith works at the smithy all day.
        {"Ivor", D::smith, D::smith_tx, D::smith_ty, 0x10, 13, 20, 14, 12, 12}};
    const int count = 1 + static_cast<int>(sizeof(people) / sizeof(people[0]));
    Bytes file = {0, 0, 0, 0}; // the count is put in at the end
    Main_actor av("Avatar", Demo_world::avatar, 0, 1024);
    av.set_type_flags(0x20);
    av.set_frame(16);
    set_stats(av, 20, 20, 20, 20);
    av.set_schedule_type(Actor::wait_schedule);
    av.set_next_schedule(255);
    av.set_schedule_loc(Tile_position(Demo_world::avatar_tx, Demo_world::avatar_ty, 0));
    av.set_flag(Actor::met);
    World_builder::append(file, actor_record(av, Demo_world::avatar_tx, Demo_world::avatar_ty));
    for (int i = 0; i + 1 < count; i++) {
        const Person &p = people[i];
        Npc_actor npc(p.name, p.shape, i + 1, 1024 + i + 1);
        npc.set_frame(p.frame);
        set_stats(npc, p.str, p.dex, p.intel, p.cmb);
        npc.set_schedule_type(p.type);
        npc.set_next_schedule(255);
        npc.set_schedule_loc(Tile_position(p.tx, p.ty, 0));
        World_builder::append(file, actor_record(npc, p.tx, p.ty));
    }
    put16(file, 0, count);
    return file;
}

// The monsters' file: the wolves, each made as the monster information
// says, loitering near where it stands.
Bytes monster_file() {
    Bytes file = {static_cast<unsigned char>(Demo_world::wolves), 0};
    for (int i = 0; i < Demo_world::wolves; ++i) {
        Monster_actor w("", Demo_world::wolf, -1, Demo_world::wolf);
        w.set_frame(0x10);
        w.set_alignment(Demo_world::wolf_alignment);
        w.set_type_flag(5); // walks
        w.set_property(Actor::strength, Demo_world::wolf_strength);
        w.set_property(Actor::health, Demo_world::wolf_strength);
        w.set_property(Actor::dexterity, Demo_world::wolf_dexterity);
        w.set_property(Actor::intelligence, Demo_world::wolf_intelligence);
        w.set_property(Actor::combat, Demo_world::wolf_combat);
        w.set_schedule_type(Actor::loiter_schedule);
        w.set_next_schedule(255);
        w.set_schedule_loc(Tile_position(Demo_world::wolf_tx[i], Demo_world::wolf_ty[i], 0));
        World_builder::append(file,
                              actor_record(w, Demo_world::wolf_tx[i], Demo_world::wolf_ty[i]));
    }
    return file;
}

// The daily lists: Cael (NPC 3) loiters outside in the morning and walks
// into the house, through its door, at noon; at dusk Hob (NPC 8) takes up
// his pacing by the lamp afresh. Written by the engine's own entry codec.
Bytes schedule_file() {
    struct Change {
        int npc, period, type, tx, ty;
    };
    const Change changes[] = {{3, 3, Actor::loiter_schedule, 420, 2496},
                              {3, 4, Actor::loiter_schedule, 405, 2488},
                              {8, 6, 2, Demo_world::lighter_tx, Demo_world::lighter_ty}};
    const int npcs = 10; // the avatar and NPCs 1 to 9
    Bytes b(4 + 2 * npcs, 0);
    put32(b, 0, npcs);
    for (int i = 1; i < npcs; ++i) {
        int end = 0;
        for (const Change &c : changes)
            end += c.npc <= i;
        put16(b, 4 + 2 * i, end);
    }
    for (const Change &c : changes) {
        Schedule_entry e;
        e.set(c.tx, c.ty, c.type, c.period);
        unsigned char out[Schedule_entry::file_size];
        e.write(out);
        b.insert(b.end(), out, out + sizeof(out));
    }
    return b;
}

// The script machine's saved state as far as the engine reads it yet: the
// party (Alda and Brom follow the avatar), then the timers, all 0.
Bytes script_state() {
    Bytes b(2 + 2 * 8 + 4 * 20, 0);
    put16(b, 0, 2);
    put16(b, 2, 1);
    put16(b, 4, 2);
    return b;
}

Bytes gamewin_bytes() {
    Bytes g(23, 0);
    put16(g, 0, Demo_world::view_tx);
    put16(g, 2, Demo_world::view_ty);
    put16(g, 4, 0);            // day
    put16(g, 6, 9);            // hour
    put16(g, 8, 0);            // minute
    put32(g, 14, 0xffffffffu); // no music
    return g;
}

// One entry of the initial game: the 13-byte name field, then the bytes.
Bytes gamedat_entry(const std::string &name, const Bytes &bytes) {
    Bytes e(13 + bytes.size(), 0);
    std::copy(name.begin(), name.begin() + std::min<size_t>(name.size(), 13), e.begin());
    std::copy(bytes.begin(), bytes.end(), e.begin() + 13);
    return e;
}

// Positions inside superchunks, as the movable-object entries hold them.
struct Local {
    int schunk, cx16, cy16, tx, ty;
};
Local local(int wtx, int wty) {
    const int cx = wtx / 16, cy = wty / 16;
    return {(cy / 16) * 12 + cx / 16, cx % 16, cy % 16, wtx % 16, wty % 16};
}

} // namespace

std::vector<unsigned char> Demo_world::day_palette() {
    Bytes p(768, 0);
    auto put = [&p](int i, int r, int g, int b) {
        p[3 * i] = static_cast<unsigned char>(std::min(63, r));
        p[3 * i + 1] = static_cast<unsigned char>(std::min(63, g));
        p[3 * i + 2] = static_cast<unsigned char>(std::min(63, b));
    };
    for (int i = 0; i < 16; ++i)
        put(i, i * 63 / 15, i * 63 / 15, i * 63 / 15);
    for (int h = 0; h < 13; ++h)
        for (int k = 0; k < 16; ++k) {
            // Dark to full colour over 0-11, then toward white.
            const int lift = k > 11 ? (k - 11) * 10 : 0;
            const int num = std::min(k, 11) + 4;
            put(16 + h * 16 + k, hue_colour[h][0] * num / 15 + lift,
                hue_colour[h][1] * num / 15 + lift, hue_colour[h][2] * num / 15 + lift);
        }
    // 224-231 water that cycles, 232-239 fire, 240-254 sparkles, 255 white.
    for (int i = 0; i < 8; ++i)
        put(224 + i, 8 + i * 2, 20 + i * 3, 48 + i * 2);
    for (int i = 0; i < 8; ++i)
        put(232 + i, 63, 16 + i * 6, 4);
    for (int i = 240; i < 255; ++i)
        put(i, 40 + (i - 240) * 1, 40 + (i - 240), 63);
    put(255, 63, 63, 63);
    return p;
}

std::vector<unsigned char> Demo_world::flat_pixels(int shapenum, int frame) {
    for (const auto &f : flat_shapes)
        if (f.shape == shapenum)
            return f.tile(frame % f.frames);
    return Bytes(64, 0);
}

void Demo_world::write(const std::string &dir, const std::string &glyph_file) {
    const Glyphs glyphs(glyph_file);
    const std::string stat = dir + "/static";
    mkdir(dir.c_str(), 0755);
    mkdir(stat.c_str(), 0755);

    // World shapes and their information.
    std::vector<Bytes> shapes(num_shapes);
    Shapeinfo_builder info;
    for (const auto &f : flat_shapes) {
        Shape_builder s;
        for (int k = 0; k < f.frames; ++k)
            s.flat_tile(f.tile(k));
        shapes[f.shape] = s.entry();
    }
    info.tfa(water, tfa0_water, 0, 0);
    struct Obj {
        int shape;
        std::vector<Block> frames;
        int xt, yt, zt, cls, b0, b1;
        int weight, volume;
        bool occludes;
        const char *name;
    };
    const std::vector<Obj> objects = {
        {wall, {wall_frame()}, 1, 1, 3, 0, tfa0_solid, 0, 0, 0, false, "wall"},
        {tree, {tree_frame(0), tree_frame(1)}, 2, 2, 5, 0, tfa0_solid, 0, 0, 0, true, "tree"},
        {door, {door_frame(0), door_frame(1)}, 1, 1, 3, 0, 0, tfa1_door, 0, 0, false, "door"},
        {table, {table_frame()}, 2, 1, 1, 0, tfa0_solid, 0, 40, 0, false, "table"},
        {chair, {chair_frame()}, 1, 1, 1, 0, 0, 0, 10, 0, false, "chair"},
        {bed, {bed_frame()}, 1, 2, 1, 0, tfa0_solid, 0, 60, 0, false, "bed"},
        {chest, {chest_frame(0), chest_frame(1)}, 1, 1, 1, 6, 0, 0, 20, 40, false, "chest"},
        {barrel, {barrel_frame()}, 1, 1, 1, 6, 0, 0, 20, 40, false, "barrel"},
        {apple, {item_frame(apple)}, 1, 1, 0, 3, 0, 0, 1, 1, false, "apple"},
        {bottle, {item_frame(bottle)}, 1, 1, 0, 0, 0, 0, 1, 1, false, "bottle"},
        {coin, {item_frame(coin)}, 1, 1, 0, 3, 0, 0, 1, 1, false, "gold coin"},
        {key, {item_frame(key)}, 1, 1, 0, 0, 0, 0, 1, 1, false, "key"},
        {egg, {egg_frame()}, 1, 1, 0, 7, 0, 0, 0, 0, false, "egg"},
        {rock, {rock_frame()}, 1, 1, 1, 0, tfa0_solid, 0, 90, 0, false, "rock"},
        {flowers, {flowers_frame(0), flowers_frame(1)}, 1, 1, 0, 0, 0, 0, 0, 0, false, "flowers"},
        {lamp, {lamp_frame(0), lamp_frame(1)}, 1, 1, 4, 0, tfa0_solid, 0, 0, 0, false, "lamp post"},
        {fire_pit,
         {fire_pit_frame(0), fire_pit_frame(1), fire_pit_frame(2), fire_pit_frame(3)},
         3,
         2,
         1,
         0,
         tfa0_solid,
         0,
         0,
         0,
         false,
         "fire pit"},
        {bellows,
         {bellows_frame(0), bellows_frame(1), bellows_frame(2)},
         2,
         1,
         1,
         0,
         tfa0_solid,
         0,
         30,
         0,
         false,
         "bellows"},
        {anvil, {anvil_frame()}, 3, 1, 1, 0, tfa0_solid, 0, 90, 0, false, "anvil"},
        {trough,
         {trough_frame(0), trough_frame(1), trough_frame(2), trough_frame(3)},
         2,
         1,
         1,
         0,
         tfa0_solid,
         0,
         60,
         0,
         false,
         "water trough"},
        {blank,
         {blank_frame(0), blank_frame(1), blank_frame(2), blank_frame(3), blank_frame(4)},
         1,
         1,
         0,
         0,
         0,
         0,
         4,
         1,
         false,
         "sword blank"},
        {tongs, {tool_frame(false)}, 1, 1, 0, 0, 0, 0, 2, 1, false, "tongs"},
        {hammer, {tool_frame(true)}, 1, 1, 0, 0, 0, 0, 3, 1, false, "hammer"},
        {carcass, {carcass_frame()}, 1, 1, 0, 6, 0, 0, 30, 40, false, "carcass"},
        {blood,
         {blood_frame(0), blood_frame(1), blood_frame(2), blood_frame(3), blood_frame(4),
          blood_frame(5), blood_frame(6), blood_frame(7), blood_frame(8), blood_frame(9),
          blood_frame(10), blood_frame(11)},
         1,
         1,
         0,
         0,
         0,
         0,
         0,
         0,
         false,
         "blood"},
        {path_marker,
         {egg_frame(), egg_frame(), egg_frame()},
         1,
         1,
         0,
         0,
         0,
         0,
         0,
         0,
         false,
         "path marker"},
    };
    std::vector<Bytes> names(num_shapes);
    names[grass] = text_bytes("grass");
    names[water] = text_bytes("water");
    names[road] = text_bytes("road");
    names[floor] = text_bytes("floor");
    names[sand] = text_bytes("sand");
    for (const Obj &o : objects) {
        shapes[o.shape] = entry_of(o.frames);
        info.tfa(o.shape, o.b0 | (o.zt << 5), o.b1 | o.cls, ((o.yt - 1) << 3) | (o.xt - 1));
        info.wgtvol(o.shape, o.weight, o.volume);
        if (o.occludes)
            info.occlude(o.shape);
        names[o.shape] = text_bytes(o.name);
    }
    // The avatar and the islanders: human, four lifts tall.
    auto person_shape = [&](int shape, const char *name, const Look &look) {
        std::vector<Block> person;
        for (int f = 0; f < 64; ++f)
            person.push_back(person_frame(f, look));
        shapes[shape] = entry_of(person);
        info.tfa(shape, 4 << 5, 13, 0);
        names[shape] = text_bytes(name);
    };
    person_shape(avatar, "avatar", avatar_look);
    for (const auto &p : people_shapes)
        person_shape(p.shape, p.name, p.look);
    std::vector<Block> beast;
    for (int f = 0; f < 32; ++f)
        beast.push_back(wolf_frame(f));
    shapes[wolf] = entry_of(beast);
    info.tfa(wolf, 2 << 5, Shape_info::monster_class, 0); // two lifts tall
    names[wolf] = text_bytes("wolf");
    {
        Shapeinfo_builder::Bytes rec = Shapeinfo_builder::record(wolf, Monster_data::record_size);
        rec[2] = static_cast<unsigned char>(wolf_strength << 2);
        rec[3] = static_cast<unsigned char>(wolf_dexterity << 2);
        rec[4] = static_cast<unsigned char>(wolf_intelligence << 2);
        rec[5] = static_cast<unsigned char>((wolf_combat << 2) | wolf_alignment);
        rec[6] = static_cast<unsigned char>(wolf_armour << 4);
        rec[8] = static_cast<unsigned char>(wolf_bite << 4);
        rec[9] = 4;       // walks
        rec[12] = 1 << 5; // has no speech
        info.monster(rec);
    }
    // After the names: what the lamp-lighter says at his work.
    names.resize(lamp_lines + 3);
    names[lamp_lines] = text_bytes("Light for the night.");
    names[lamp_lines + 1] = text_bytes("There, now folk can see.");
    names[lamp_lines + 2] = text_bytes("One more lit.");
    info.tfa(num_shapes - 1, 0, 0, 0); // every shape gets a record
    info.wgtvol(num_shapes - 1, 0, 0);
    Shape_builder::write_flex(stat + "/shapes.vga", shapes);
    info.write(stat);
    write_flex_file(stat + "/" + item_name_file, names, "Quarn demo item names");

    // Palettes: day, dim, night, invisible, then copies for the rest.
    const Bytes day = day_palette();
    std::vector<Bytes> pals = {day, dimmed(day, 3, 4), dimmed(day, 1, 2), dimmed(day, 2, 3)};
    while (pals.size() < 13)
        pals.push_back(day);
    write_flex_file(stat + "/palettes.flx", pals, "Quarn demo palettes");

    // Gumps by the numbers the game type registers, fonts, the rest.
    // The containers' windows are big enough for their areas and checkmarks;
    // the dialogs are laid out as their windows place their parts.
    std::vector<Bytes> gumps(69);
    const struct {
        int num, w, h;
    } windows[] = {{0, 128, 68},  {1, 136, 64},  {8, 80, 124},  {9, 120, 70},
                   {10, 128, 80}, {11, 118, 64}, {18, 108, 60}, {22, 112, 48}};
    for (const auto &win : windows)
        gumps[win.num] = panel(win.w, win.h, ramp(hue_wood, 8));
    std::vector<std::pair<int, int>> tick = {{2, 4}, {3, 5}, {4, 6}, {5, 5},
                                             {6, 4}, {7, 3}, {8, 2}};
    gumps[2] = button_entry(11, 9, ramp(hue_wood, 12), tick);     // the checkmark
    gumps[51] = panel(130, 60, ramp(hue_wood, 8));                // yes/no box
    gumps[52] = button_entry(18, 10, ramp(hue_yellow, 10), tick); // yes
    gumps[53] =
        button_entry(18, 10, ramp(hue_yellow, 10), // no: a cross
                     {{6, 2}, {7, 3}, {8, 4}, {9, 5}, {10, 6}, {10, 2}, {9, 3}, {7, 5}, {6, 6}});
    gumps[14] = panel(140, 34, ramp(hue_wood, 8)); // slider
    {
        Block diamond = Block::solid(7, 7, clear, 0, 0);
        for (int y = 0; y < 7; ++y) {
            const int half = y < 4 ? y : 6 - y;
            fill(diamond, 3 - half, y, 2 * half + 1, 1, ramp(hue_yellow, 13));
        }
        gumps[15] = entry_of({diamond});
    }
    gumps[16] = arrow_entry(1);
    gumps[17] = arrow_entry(-1);
    // The people's packs: the avatar's (57, 58), a companion's own (59 to
    // 68) and anyone else's (65, 66).
    for (int n = 57; n <= 68; ++n)
        gumps[n] = panel(96, 64, ramp(hue_cyan, 6));
    // The book, the wooden sign and the scroll the key help opens in.
    gumps[27] = panel(310, 150, ramp(hue_earth, 10));
    gumps[44] = panel(196, 100, ramp(hue_wood, 6));
    gumps[49] = panel(220, 170, ramp(hue_sand, 8));
    write_flex_file(stat + "/gumps.vga", gumps, "Quarn demo gumps");
    write_text_file(stat + "/containers.txt",
                    "# The demo's containers open the gumps of their kind.\n" +
                        std::to_string(chest) + " gumps/chest\n" + std::to_string(barrel) +
                        " gumps/barrel\n");
    // Faces by NPC number: the avatar's (a man's, a woman's), then the
    // people who talk.
    write_flex_file(stat + "/faces.vga",
                    {entry_of({portrait_frame(hue_earth, hue_cyan, false),
                               portrait_frame(hue_earth, hue_cyan, true)}),
                     entry_of({portrait_frame(hue_yellow, hue_purple, true)}),
                     entry_of({portrait_frame(hue_stone, hue_red, false)}),
                     entry_of({portrait_frame(hue_orange, hue_leaf, false)})},
                    "Quarn demo faces");
    write_flex_file(stat + "/sprites.vga", {entry_of({egg_frame()})}, "Quarn demo sprites");
    write_flex_file(stat + "/paperdol.vga", {}, "Quarn demo paperdolls");
    std::vector<Bytes> fonts;
    for (int i = 0; i < 11; ++i)
        fonts.push_back(glyphs.font(i == 0 || i == 7 ? 2 : 1, i == 2 ? grey(1) : grey(15)));
    write_flex_file(stat + "/fonts.vga", fonts, "Quarn demo fonts");

    // Menu shapes: the choices' labels, a font, the pointers, palettes.
    std::vector<Bytes> menu(27);
    menu[1] = day;
    menu[4] = label(glyphs, "Intro");
    menu[5] = label(glyphs, "New game");
    menu[6] = label(glyphs, "Quotes");
    menu[7] = label(glyphs, "Back");
    menu[8] = label(glyphs, "Continue");
    menu[9] = glyphs.font(2, ramp(hue_yellow, 14));
    menu[17] = label(glyphs, "Credits");
    menu[18] = label(glyphs, "Endgame");
    menu[19] = pointer_entry();
    menu[26] = day;
    write_flex_file(stat + "/mainshp.flx", menu, "Quarn demo menu");
    write_file(stat + "/pointers.shp", game_pointers());
    // What a first game part's type opens besides: the loading picture's
    // palettes and the (empty) end-sequence shapes.
    write_flex_file(stat + "/intropal.dat", {day, day, day}, "Quarn demo intro palettes");
    write_flex_file(stat + "/endshape.flx", {}, "Quarn demo end shapes");

    // The map: sea around an island of grass with sand at its edge, two
    // roads crossing, a pond and a house.
    World_builder world;
    auto flats = [](int shape, int frame) {
        return std::vector<World_builder::Flat>(256, {shape, frame});
    };
    std::vector<World_builder::Flat> g(256);
    for (int i = 0; i < 256; ++i)
        g[i] = {grass, (i * 7 + i / 16) % 4};
    const int t_sea = world.add_terrain(flats(water, 0));
    const int t_grass = world.add_terrain(g);
    const int t_sand = world.add_terrain(flats(sand, 0));
    auto with = [&g](bool (*is_road)(int, int), int shape) {
        std::vector<World_builder::Flat> t = g;
        for (int ty = 0; ty < 16; ++ty)
            for (int tx = 0; tx < 16; ++tx)
                if (is_road(tx, ty))
                    t[ty * 16 + tx] = {shape, (tx + ty) % 2};
        return t;
    };
    const int t_road_ew =
        world.add_terrain(with([](int, int ty) { return ty == 7 || ty == 8; }, road));
    const int t_road_ns =
        world.add_terrain(with([](int tx, int) { return tx == 7 || tx == 8; }, road));
    const int t_cross = world.add_terrain(
        with([](int tx, int ty) { return tx == 7 || tx == 8 || ty == 7 || ty == 8; }, road));
    const int t_pond = world.add_terrain(with(
        [](int tx, int ty) { return (tx - 8) * (tx - 8) + (ty - 8) * (ty - 8) <= 22; }, water));
    const int t_house = world.add_terrain(with(
        [](int tx, int ty) {
            return tx >= house_tx0 && tx <= house_tx1 && ty >= house_ty0 && ty <= house_ty1;
        },
        floor));
    const int road_cy = 157, road_cx = 29;
    for (int cx = 0; cx < 192; ++cx)
        for (int cy = 0; cy < 192; ++cy) {
            int t = t_sea;
            if (cx >= island_cx0 && cx <= island_cx1 && cy >= island_cy0 && cy <= island_cy1) {
                const bool edge =
                    cx == island_cx0 || cx == island_cx1 || cy == island_cy0 || cy == island_cy1;
                t = edge ? t_sand : t_grass;
                if (!edge && cy == road_cy)
                    t = cx == road_cx ? t_cross : t_road_ew;
                else if (!edge && cx == road_cx)
                    t = t_road_ns;
            }
            world.set_terrain(cx, cy, t);
        }
    world.set_terrain(23, 160, t_pond);
    world.set_terrain(33, 153, t_pond);
    world.set_terrain(house_cx, house_cy, t_house);

    // Trees and rocks on the grass, never on roads or in the house chunk.
    Mix m(7);
    for (int cx = island_cx0 + 1; cx < island_cx1; ++cx)
        for (int cy = island_cy0 + 1; cy < island_cy1; ++cy) {
            if (cx == road_cx || cy == road_cy || (cx == house_cx && cy == house_cy) ||
                (cx == tree_tx / 16 && cy == tree_ty / 16) || (cx == 23 && cy == 160) ||
                (cx == 33 && cy == 153))
                continue;
            // The lamp's, the smithy's and the wolves' chunks stay clear; their draws
            // are made all the same, so the woods elsewhere keep their
            // places.
            const bool clearing =
                (cx == lamp_tx / 16 && (cy == lamp_ty / 16 || cy == anvil_ty / 16)) ||
                (cx == wolf_tx[0] / 16 && cy == wolf_ty[0] / 16);
            const int n = 2 + m.next(3);
            for (int i = 0; i < n; ++i) {
                const int tx = 2 + m.next(13), ty = 2 + m.next(13);
                const bool is_rock = m.next(4) == 0;
                const int frame = is_rock ? 0 : m.next(2);
                if (!clearing)
                    world.add_fixed(cx, cy, tx, ty, 0, is_rock ? rock : tree, frame);
            }
        }
    // The lone tree of the tests, in the chunk east of the house.
    world.add_fixed(tree_tx / 16, tree_ty / 16, tree_tx % 16, tree_ty % 16, 0, tree, 0);

    // The house: walls round its floor with a door in the south wall.
    const int hx = house_cx, hy = house_cy;
    const int door_tx = (house_tx0 + house_tx1) / 2;
    for (int tx = house_tx0 - 1; tx <= house_tx1 + 1; ++tx) {
        world.add_fixed(hx, hy, tx, house_ty0 - 1, 0, wall, 0);
        if (tx != door_tx)
            world.add_fixed(hx, hy, tx, house_ty1 + 1, 0, wall, 0);
    }
    for (int ty = house_ty0; ty <= house_ty1; ++ty) {
        world.add_fixed(hx, hy, house_tx0 - 1, ty, 0, wall, 0);
        world.add_fixed(hx, hy, house_tx1 + 1, ty, 0, wall, 0);
    }
    world.add_fixed(hx, hy, 5, 4, 0, table, 0);
    world.add_fixed(hx, hy, 12, 4, 0, bed, 0);

    // Movable objects: furniture, containers with their contents, items
    // on the table, flowers and an egg by the door.
    std::map<int, World_builder::Bytes> ireg;
    auto put = [&](int wtx, int wty, const World_builder::Bytes &e) {
        (void)wtx;
        World_builder::append(ireg[local(wtx, wty).schunk], e);
    };
    auto plain = [&](int wtx, int wty, int shape, int frame, int lift, int quality) {
        const Local l = local(wtx, wty);
        put(wtx, wty,
            World_builder::plain(l.cx16, l.cy16, l.tx, l.ty, shape, frame, lift, quality));
    };
    const int ox = hx * 16, oy = hy * 16;
    plain(ox + 5, oy + 6, chair, 0, 0, 0);
    plain(ox + 3, oy + 6, chair, 0, 0, 0);
    plain(ox + 4, oy + 4, apple, 0, 1, 1);
    plain(ox + 5, oy + 4, bottle, 0, 1, 0);
    {
        const Local l = local(ox + 12, oy + 9);
        World_builder::Bytes c =
            World_builder::container(l.cx16, l.cy16, l.tx, l.ty, chest, 0, 0, key, 0, 0, 0, 0);
        World_builder::append(c, World_builder::plain(0, 0, 0, 0, coin, 0, 0, 12));
        World_builder::append(c, World_builder::plain(0, 0, 0, 0, key, 0, 0, 0));
        c.push_back(1);
        put(ox + 12, oy + 9, c);
    }
    {
        const Local l = local(ox + 3, oy + 10);
        World_builder::Bytes c =
            World_builder::container(l.cx16, l.cy16, l.tx, l.ty, barrel, 0, 0, apple, 0, 0, 0, 0);
        World_builder::append(c, World_builder::plain(0, 0, 0, 0, apple, 0, 0, 5));
        c.push_back(1);
        put(ox + 3, oy + 10, c);
    }
    plain(ox + door_tx, oy + house_ty1 + 1, door, 0, 0, 0);
    for (int i = 0; i < 6; ++i)
        plain(ox + 2 + i * 2, oy + 14, flowers, i % 2, 0, 0);
    plain(lamp_tx, lamp_ty, lamp, 0, 0, 0);
    world.add_fixed(fire_pit_tx / 16, fire_pit_ty / 16, fire_pit_tx % 16, fire_pit_ty % 16, 0,
                    fire_pit, 0);
    world.add_fixed(anvil_tx / 16, anvil_ty / 16, anvil_tx % 16, anvil_ty % 16, 0, anvil, 0);
    plain(bellows_tx, bellows_ty, bellows, 0, 0, 0);
    plain(trough_tx, trough_ty, trough, 0, 0, 0);
    // The watchman's path: markers 0 to 2, the last turning him back.
    for (int i = 0; i < 3; ++i)
        plain(patrol_tx0 + 1 + 6 * i, patrol_ty, path_marker, i, 0, i == 2 ? 7 : 0);
    {
        const Local l = local(ox + door_tx, oy + house_ty1 + 3);
        Egg_word w;
        w.type = 9; // a path marker: harmless when hatched
        w.criteria = 2;
        w.distance = 2;
        w.auto_reset = true;
        put(ox + door_tx, oy + house_ty1 + 3,
            World_builder::egg(l.cx16, l.cy16, l.tx, l.ty, egg, 0, 0,
                               static_cast<int>(egg_word_value(w)), 100, 0, 0));
    }

    // Static map files through the world builder, into a scratch tree that
    // only keeps its static part.
    const std::string scratch = dir + "/.scratch";
    mkdir(scratch.c_str(), 0755);
    world.write(scratch);
    for (const std::string name : {"j4chunks", "j4map"})
        std::rename((scratch + "/static/" + name).c_str(), (stat + "/" + name).c_str());
    for (int s = 0; s < 144; ++s) {
        const std::string from = superchunk_file_name(scratch + "/static/j4ifix", s);
        const std::string to = superchunk_file_name(stat + "/j4ifix", s);
        std::rename(from.c_str(), to.c_str());
    }
    rmdir((scratch + "/static").c_str());
    rmdir((scratch + "/gamedat").c_str());
    rmdir(scratch.c_str());
    add_path_key("<STATIC>", stat);

    // The initial game: identity, actor and schedule files, the window's
    // state, the movable objects.
    const Bytes npc = npc_file();
    const Bytes schedule = schedule_file();
    write_file(stat + "/schedule.dat", schedule);
    std::vector<Bytes> game = {gamedat_entry("identity", text_bytes(identity)),
                               gamedat_entry("npc.dat", npc),
                               gamedat_entry("monsnpcs.dat", monster_file()),
                               gamedat_entry("schedule.dat", schedule),
                               gamedat_entry("usecode.dat", script_state()),
                               gamedat_entry("gamewin.dat", gamewin_bytes())};
    for (const auto &e : ireg) {
        char name[16];
        std::snprintf(name, sizeof(name), "j4ireg%02x", e.first);
        game.push_back(gamedat_entry(name, e.second));
    }
    write_flex_file(stat + "/initgame.dat", game, "Quarn demo");
}
