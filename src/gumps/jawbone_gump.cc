/*
 * Draws the teeth a jaw holds into their sockets and finds the tooth under the pointer. Painting
 * and hit testing walk the same frame order in opposite directions and share the socket table, so
 * what is seen on top is also what is picked. Both call find_teeth before they ask for single
 * teeth.
 */
#include "gumps/jawbone_gump.h"

#include "engine/game.h"
#include "gumps/misc_buttons.h"
#include "objects/jawbone.h"
#include "shapes/shapes.h"

namespace {
int shape_named(const char *name) {
    Game *game = Game::get_current();
    return game ? game->get_shape_by_name(name) : -1;
}

// Socket of each tooth frame, relative to the gump; the last frame has none.
const int sockets[Jawbone_object::num_teeth][2] = {
    {34, 19}, {32, 30}, {31, 37}, {31, 44}, {28, 52}, {31, 57}, {27, 66},
    {31, 77}, {40, 82}, {50, 84}, {57, 80}, {63, 71}, {72, 69}, {70, 61},
    {75, 50}, {82, 42}, {83, 36}, {87, 32}, {0, 0},
};
} // namespace

// Of the 19 frames in the socket table, frame 18 is left out here, so it is neither drawn nor hit.
const int Jawbone_gump::paint_order[18] = {0,  1,  2,  3,  4,  5,  6,  7,  8,
                                           17, 16, 15, 14, 13, 12, 11, 10, 9};

Jawbone_gump::Jawbone_gump(Jawbone_object *jaw, int px, int py)
    : Gump(jaw, px, py, shape_named("gumps/jawbone")), jawbone(jaw) {
    set_object_area(Rectangle(0, 0, 138, 116), 10, 109);
}

void Jawbone_gump::paint_tooth(int frame, int sx, int sy) {
    ShapeID tooth(shape_named("gumps/tooth"), frame, SF_GUMPS_VGA);
    tooth.paint_shape(sx, sy);
}

void Jawbone_gump::paint() {
    paint_shape(x, y);
    if (checkmark)
        checkmark->paint();
    if (!jawbone)
        return;
    jawbone->find_teeth();
    for (int f : paint_order)
        if (jawbone->get_tooth(f))
            paint_tooth(f, x + sockets[f][0], y + sockets[f][1]);
}

Game_object *Jawbone_gump::find_object(int mx, int my) {
    if (!jawbone)
        return nullptr;
    jawbone->find_teeth();
    const int px = mx - x, py = my - y;
    const int tooth_shape = shape_named("gumps/tooth");
    // Runs backwards, from frame 9 to frame 0, because the tooth painted last lies on top.
    for (int i = 17; i >= 0; i--) {
        const int f = paint_order[i];
        Game_object *t = jawbone->get_tooth(f);
        if (!t)
            continue;
        ShapeID pic(tooth_shape, f, SF_GUMPS_VGA);
        Shape_frame *fr = pic.get_shape();
        if (!fr)
            continue;
        const int rx = px - sockets[f][0], ry = py - sockets[f][1];
        if (rx < -fr->get_xleft() || rx > fr->get_xright() || ry < -fr->get_yabove() ||
            ry > fr->get_ybelow() || !fr->contains_point(rx, ry))
            continue;
        // The hit test used the socket picture, but the drag position needs the object's own
        // frame. With xleft 10 and width 21, a point at 50 gives 50 + 10 - 10 = 50, so the frame
        // spans 40 to 60.
        if (t->get_shapenum() == Jawbone_object::tooth_shape)
            if (Shape_frame *own = t->get_shape())
                t->set_gump_pos(px + own->get_xleft() - own->get_width() / 2,
                                py + own->get_yabove() - own->get_height() / 2);
        return t;
    }
    return nullptr;
}

bool Jawbone_gump::add_object(Game_object *obj, int, int, int, int, bool dont_check, bool combine) {
    return jawbone && jawbone->add(obj, dont_check, combine);
}
