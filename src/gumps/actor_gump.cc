/*
 * Shows a character's equipment at fixed spots over a figure, on top of the general inventory
 * window. Readied objects are given positions inside the object area, and the base class then
 * draws them like any other contents. Those positions are worked out again at each paint, so they
 * follow changes in what is readied.
 */
#include "gumps/actor_gump.h"

#include "actors/actors.h"
#include "gumps/misc_buttons.h"
#include "shapes/shapeman.h"
#include "shapes/shapes.h"

namespace {
// Centres of the spots in pixels from the window's own position, indexed by spot number. They are
// not relative to the object area, so place_at_spot subtracts its origin.
const int spot_pos[Actor_gump::num_spots][2] = {
    {114, 10}, {115, 24}, {115, 37}, {115, 55}, {115, 71}, {114, 85},
    {76, 98},  {35, 70},  {37, 56},  {37, 37},  {37, 24},  {37, 11},
};
} // namespace

Actor_gump::Actor_gump(Actor *a, int px, int py, int shnum) : Inventory_gump(a, px, py, shnum) {
    // Must come before the placing loop below, which measures against this area.
    set_object_area(Rectangle(26, 0, 104, 132), 6, 136);
    heart = std::make_unique<Heart_button>(this, 124, 132);
    // Only character number 0 gets the disk and combat buttons.
    if (a && a->get_npc_num() == 0) {
        disk = std::make_unique<Disk_button>(this, 124, 115);
        combat = std::make_unique<Combat_button>(this, 52, 103);
    }
    halo = std::make_unique<Halo_button>(this, 47, 110, a);
    cmode = std::make_unique<Combat_mode_button>(this, 48, 132, a);
    for (int s = 0; a && s < num_spots; s++)
        if (Game_object *obj = a->get_readied(s))
            place_at_spot(obj, s);
}

Actor_gump::~Actor_gump() = default;

// Compares squared distances, so no root is needed. On a tie the lower spot number wins. The
// result is -1 if no spot qualifies, which includes a point 1000 pixels or more from all of them.
// With free_only set, occupied spots are passed over; without an actor every spot counts as free.
int Actor_gump::find_closest_spot(int mx, int my, bool free_only) {
    Actor *a = actor();
    int best = -1;
    long best_d = 1000000;
    for (int s = 0; s < num_spots; s++) {
        const long dx = mx - (x + spot_pos[s][0]), dy = my - (y + spot_pos[s][1]);
        const long d = dx * dx + dy * dy;
        if (d < best_d && (!free_only || !a || !a->get_readied(s))) {
            best = s;
            best_d = d;
        }
    }
    return best;
}

void Actor_gump::place_at_spot(Game_object *obj, int spot) {
    Shape_frame *f = obj->get_shape();
    if (!f || spot < 0 || spot >= num_spots)
        return;
    const int xl = f->get_xleft(), ya = f->get_yabove(), w = f->get_width(), h = f->get_height();
    // The stored position is that of the frame's origin, not its corner. On spot 0, a frame 20
    // wide with 19 pixels left of the origin gets 114 + 19 - 10 - 26 = 97. Its left edge is then
    // at 78 in the area, or 104 in the window, which centres it on 114.
    obj->set_gump_pos(spot_pos[spot][0] + xl - w / 2 - object_area.x,
                      spot_pos[spot][1] + ya - h / 2 - object_area.y);
    // The stored bytes, pulled back inside the area.
    int tx = obj->get_gump_x(), ty = obj->get_gump_y();
    const int left = tx - xl, top = ty - ya;
    if (left < 0)
        tx = xl;
    if (top < 0)
        ty = ya;
    // With an area 104 wide, a left edge at 90 and a width of 20 end at 110, so the object moves 6
    // pixels left.
    if (left + w > object_area.w)
        tx -= left + w - object_area.w;
    if (top + h > object_area.h)
        ty -= top + h - object_area.h;
    obj->set_gump_pos(tx, ty);
}

// Readied objects are placed before the base class paints, because it would otherwise lay out any
// that lie outside the area in rows. The hand marks come after the contents and so cover them.
void Actor_gump::paint() {
    Actor *a = actor();
    for (int s = 0; a && s < num_spots; s++)
        if (Game_object *obj = a->get_readied(s))
            place_at_spot(obj, s);
    Gump::paint();
    if (a) {
        if (a->is_two_fingered()) {
            ShapeID mark(48, 1, SF_GUMPS_VGA);
            mark.paint_shape(x + 36, y + 70);
        }
        if (a->is_two_handed()) {
            ShapeID mark(48, 0, SF_GUMPS_VGA);
            mark.paint_shape(x + 36, y + 55);
        }
    }
    paint_buttons();
    if (a && sman) {
        const std::string t = weight_text();
        // Centres the text in a strip 102 pixels wide that starts 28 pixels in: a text 22 wide
        // starts at 40 + 28 = 68.
        sman->paint_text(2, t.c_str(), x + (102 - sman->get_text_width(2, t.c_str())) / 2 + 28,
                         y + 120);
    }
}
