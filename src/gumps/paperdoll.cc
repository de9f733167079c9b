/*
 * Draws a party member as a stack of layers and finds the worn object under the pointer. Each game
 * part has one layer list for painting, bottom to top, and one for hit tests, searched from the
 * top. For every layer, resolve combines the actor's readied object, the figure's record and the
 * grip into a picture, a boxed object or nothing; paint_layer draws that result and hit_layer
 * tests it, so both agree on what is shown. Layer and object positions are relative to the object
 * area, while drop points are relative to the gump.
 */
#include "gumps/paperdoll.h"

#include "actors/actors.h"
#include "cheats/cheat.h"
#include "engine/game.h"
#include "gumps/misc_buttons.h"
#include "shapes/shapeman.h"
#include "shapes/shapes.h"

// One layer of the figure, for drawing and for hit tests.
struct Paperdoll_gump::Layer {
    // An item layer takes its picture from the object readied in its spot. The other kinds come
    // from the figure's record, or for shape10 from a fixed shape, and carry no object.
    enum Kind {
        item,
        body,
        arms,
        head,
        shape10
    } kind;
    int spot;
    int pos; // one of the positions below
    int variant = 0;
    // When set, grip 2 adds 1 to the variant and grip 3 adds 2, so the picture follows the pose of
    // the arms.
    bool by_grip = false;
    int slot = -1; // -1: the spot's own, not given
    // A spot whose object must have a record of the same type, or this layer shows nothing; -1
    // asks for no partner.
    int partner = -1;
    // Layers that stand in for one another by what the worn object has.
    enum Cond {
        always,
        no_extra_10,
        no_extra_2,
        no_16
    } cond = always;
};

namespace {
using L = Paperdoll_gump::Layer;

// Positions from the area origin: A to E differ for a man and a woman,
// the others are fixed.
enum {
    // The order matters, because resolve turns these values into table indexes. Those up to pE
    // index gendered directly, and the rest index fixed_pos after subtracting p46_33: p57_66 is 7,
    // and 7 - 5 = 2 selects {57, 66}. A new fixed position needs its row at the same place in
    // fixed_pos.
    pA,
    pB,
    pC,
    pD,
    pE,
    p46_33,
    p46_22,
    p57_66,
    p46_99,
    p28_59,
    p34_65,
    p68_44,
    p57_55
};
// Indexed by position, then 0 for a man or 1 for a woman, then x and y: pA is 57,22 for a man and
// 56,25 for a woman.
const int gendered[5][2][2] = {
    {{57, 22}, {56, 25}}, {{35, 22}, {34, 22}}, {{68, 22}, {68, 28}},
    {{46, 44}, {46, 47}}, {{57, 55}, {58, 52}},
};
const int fixed_pos[][2] = {{46, 33}, {46, 22}, {57, 66}, {46, 99},
                            {28, 59}, {34, 65}, {68, 44}, {57, 55}};

L item(int spot, int pos, int slot = -1, int variant = 0, bool by_grip = false, int partner = -1,
       L::Cond cond = L::always) {
    L l{L::item, spot, pos};
    l.slot = slot;
    l.variant = variant;
    l.by_grip = by_grip;
    l.partner = partner;
    l.cond = cond;
    return l;
}
L bare(L::Kind k, int pos) {
    return L{k, -1, pos};
}
L grip_item(int spot, int pos, int slot = -1, int variant = 0, L::Cond cond = L::always) {
    return item(spot, pos, slot, variant, true, -1, cond);
}
L when(int spot, int pos, L::Cond cond) {
    return item(spot, pos, -1, 0, false, -1, cond);
}
// Spot 11's second layer, drawn only as a pair with what is held in spot 3.
const L paired_11 = item(11, p28_59, -1, 2, false, 3);

// Drawing, bottom to top.
const L first_draw[] = {
    item(2, pA, 13),
    item(2, pB, 12),
    item(1, pC),
    item(10, p46_33, 15),
    bare(L::body, p46_33),
    item(5, p57_66),
    item(6, p46_99),
    item(11, p28_59),
    item(9, p46_33),
    bare(L::shape10, p57_55),
    bare(L::head, p46_22),
    when(10, pD, L::no_extra_10),
    when(2, pE, L::no_extra_2),
    bare(L::arms, p46_33),
    grip_item(9, p46_33, 9, 1),
    item(0, p46_22),
    item(10, p46_33, 102),
    grip_item(7, p34_65),
    // Spot 4 is drawn once: through slot 16 when the object has a row for
    // it, else through its own.
    grip_item(4, p68_44, -1, 0, L::no_16),
    grip_item(4, p68_44, 16),
    item(3, p34_65),
    paired_11,
    item(8, p68_44),
};

// Here spots 12 to 16 hold objects of their own. The first part's list gets the matching layers
// from spots 2, 10 and 4 by asking for other slots: its item(2, pA, 13) corresponds to item(13,
// pA) here.
const L second_draw[] = {
    item(13, pA),
    item(12, pB),
    item(1, pC),
    item(15, p46_33),
    bare(L::body, p46_33),
    item(5, p57_66),
    item(6, p46_99),
    item(11, p28_59),
    item(9, p46_33),
    bare(L::shape10, p57_55),
    bare(L::head, p46_22),
    item(10, pD),
    item(2, pE),
    bare(L::arms, p46_33),
    grip_item(9, p46_33, 9, 1),
    item(14, p46_22),
    item(0, p46_22),
    item(15, p46_33, 102),
    grip_item(7, p34_65),
    grip_item(4, p68_44),
    grip_item(16, p68_44),
    item(3, p34_65),
    paired_11,
    item(8, p68_44),
};

// Hit testing, top to bottom. A woman's shape-10 layer is tested at E.
const L first_hit[] = {
    item(8, p68_44),
    paired_11,
    item(3, p34_65),
    grip_item(4, p68_44, -1, 0, L::no_16),
    grip_item(4, p68_44, 16),
    grip_item(7, p34_65),
    item(10, p46_33, 102),
    item(0, p46_22),
    grip_item(9, p46_33, 9, 1),
    bare(L::arms, p46_33),
    when(2, pE, L::no_extra_2),
    when(10, pD, L::no_extra_10),
    bare(L::head, p46_22),
    bare(L::shape10, pE),
    item(9, p46_33),
    item(11, p28_59),
    item(6, p46_99),
    item(5, p57_66),
    bare(L::body, p46_33),
    item(10, p46_33, 15),
    item(1, pC),
    item(2, pB, 12),
    item(2, pA, 13),
};

// Earlier entries win, since the search ends at the first layer that is hit, whether that is an
// object or bare skin.
const L second_hit[] = {
    item(8, p68_44),       paired_11,
    item(3, p34_65),       grip_item(16, p68_44),
    grip_item(7, p34_65),  grip_item(4, p68_44),
    item(15, p46_33, 102), item(0, p46_22),
    item(14, p46_22),      grip_item(9, p46_33, 9, 1),
    bare(L::arms, p46_33), item(2, pE),
    item(10, pD),          bare(L::head, p46_22),
    bare(L::shape10, pE),  item(9, p46_33),
    item(11, p28_59),      item(6, p46_99),
    item(5, p57_66),       bare(L::body, p46_33),
    item(15, p46_33),      item(1, pC),
    item(12, pB),          item(13, pA),
};

// Per spot: the drop point and item position (from the gump origin), the
// box position (from the area origin) and the box shape; box frames are 0.
struct Spot_place {
    // The item position has the area origin subtracted before it is stored in an object, while the
    // box position is used relative to the area as it stands. The two cannot be compared without
    // that shift.
    int dx, dy, ix, iy, bx, by, bshape;
};
const Spot_place spots[Paperdoll_gump::num_spots] = {
    {76, 20, 76, 20, 76, 20, 54},    {94, 27, 115, 27, 64, 27, 54}, {92, 61, 105, 65, 54, 56, 54},
    {38, 55, 38, 55, 30, 58, 55},    {55, 62, 55, 62, 55, 62, 55},  {80, 80, 80, 80, 80, 80, 54},
    {84, 105, 84, 105, 84, 105, 54}, {90, 50, 90, 50, 90, 50, 54},  {117, 55, 117, 55, 68, 50, 54},
    {83, 43, 45, 35, 45, 37, 55},    {76, 41, 44, 26, 22, 26, 54},  {69, 59, 69, 59, 69, 59, 54},
    {59, 19, 59, 19, 59, 19, 55},    {94, 20, 94, 20, 94, 20, 54},  {76, 26, 76, 26, 76, 26, 54},
    {76, 33, 76, 33, 76, 33, 54},    {73, 53, 73, 53, 73, 53, 54},  {0, 0, 0, 0, 0, 0, 54},
};

const Paperdoll_item_record *record_of(Game_object *obj, int slot) {
    return obj ? Paperdoll_gump::find_item_record(obj->get_shapenum(), obj->get_framenum(), slot)
               : nullptr;
}

int variant_frame(const Paperdoll_item_record *r, int v) {
    switch (v) {
        case 1:
            return r->frame2;
        case 2:
            return r->frame3;
        case 3:
            return r->frame4;
        default:
            return r->frame;
    }
}

// Whether a layer's condition holds for the object worn in its spot.
bool holds(const L &l, Game_object *obj) {
    // Keeps an object from being shown through two alternative layers. In the first part, shape
    // 285 frame 0 worn in spot 10 has a row for slot 102, so no_extra_10 fails and the plain layer
    // at pD stays empty while the slot 102 layer draws it.
    switch (l.cond) {
        case L::no_extra_10:
            return !record_of(obj, 15) && !record_of(obj, 102);
        case L::no_extra_2:
            return !record_of(obj, 13) && !record_of(obj, 12);
        case L::no_16:
            return !record_of(obj, 16);
        default:
            return true;
    }
}

// What a layer shows: a picture, the object in its spot's box, or nothing.
struct Shown {
    enum {
        nothing,
        picture,
        box
    } what = nothing;
    Game_object *obj = nullptr;
    int file = 0, shape = 0, frame = 0, px = 0, py = 0;
};

// The actor must not be null, which paint and find_object check before they walk the layers. The
// figure may be null: the bare layers then show nothing, and items are placed and framed as for a
// man.
Shown resolve(const L &l, Actor *a, const Paperdoll_character_record *fig, int grip) {
    Shown r;
    const bool female = fig && fig->is_female;
    if (l.pos <= pE) {
        r.px = gendered[l.pos][female][0];
        r.py = gendered[l.pos][female][1];
    } else {
        r.px = fixed_pos[l.pos - p46_33][0];
        r.py = fixed_pos[l.pos - p46_33][1];
    }
    if (l.kind != L::item) {
        if (!fig)
            return r;
        r.what = Shown::picture;
        r.file = SF_PAPERDOL_VGA;
        switch (l.kind) {
            case L::body:
                r.shape = fig->body_shape;
                r.frame = fig->body_frame;
                break;
            case L::arms:
                r.shape = fig->arms_shape;
                r.frame = grip == 2   ? fig->arms_frame_2h
                          : grip == 3 ? fig->arms_frame_staff
                                      : fig->arms_frame;
                break;
            case L::head: {
                // Any row for the object in spot 0 will do, whatever its slot. Type 7 switches to
                // the covered head: for actor shape 1028 the head frame goes from 0 to 1 when
                // shape 383 frame 0 is worn there.
                const Paperdoll_item_record *hat = record_of(a->get_readied(0), -1);
                r.file = fig->head_file;
                r.shape = fig->head_shape;
                r.frame = hat && hat->type == 7 ? fig->head_frame_helm : fig->head_frame;
                break;
            }
            default:
                r.shape = 10;
                r.frame = female ? 0 : 1;
        }
        return r;
    }
    Game_object *obj = a->get_readied(l.spot);
    if (!obj || !holds(l, obj))
        return r;
    r.obj = obj;
    const Paperdoll_item_record *rec = record_of(obj, l.slot >= 0 ? l.slot : l.spot);
    // A row with picture shape -1 is a valid record without a picture, so its object goes on to
    // the box below, as shape 802 does in spot 1 of the first part.
    if (rec && rec->shape != -1 && rec->frame != -1) {
        if (l.partner >= 0) {
            const Paperdoll_item_record *other = record_of(a->get_readied(l.partner), l.partner);
            if (!other || other->type != rec->type)
                return r;
        }
        // For shape 579 in spot 16 the row's frames are 0, 1, 2 and 0, so grip 0 draws frame 0,
        // grip 2 draws frame 1 and grip 3 draws frame 2. A layer that starts at variant 1 reaches
        // frame4 with grip 3.
        int v = l.variant;
        if (l.by_grip)
            v += grip == 2 ? 1 : grip == 3 ? 2 : 0;
        r.what = Shown::picture;
        r.file = rec->file;
        r.shape = rec->shape;
        // Rows with gender set keep the woman's frame first and the man's right after it: shape
        // 383 draws frame 0 on a woman and frame 1 on a man.
        r.frame = variant_frame(rec, v) + (rec->gender && !female ? 1 : 0);
        return r;
    }
    // Extra layers stay empty without a row, leaving the box to the spot's plain layer. That is
    // why the second layer of spot 9 names slot 9 although it equals the spot: with -1, an object
    // lacking a record would get its box twice.
    if ((l.slot >= 0 && !rec) || l.partner >= 0)
        return r;
    r.what = Shown::box;
    return r;
}

// Whether the frame has a drawn pixel at the point, relative to its origin.
bool frame_hit(Shape_frame *f, int rx, int ry) {
    return f && rx >= -f->get_xleft() && rx <= f->get_xright() && ry >= -f->get_yabove() &&
           ry <= f->get_ybelow() && f->contains_point(rx, ry);
}
} // namespace

Paperdoll_gump::Paperdoll_gump(Actor *a, int px, int py, int)
    : Inventory_gump(a, px, py, 123, SF_PAPERDOL_VGA) {
    set_object_area(Rectangle(26, 0, 104, 140), 6, 145);
    const bool avatar = a && a->get_npc_num() == 0;
    heart = std::make_unique<Heart_button>(this, 97, 137);
    if (avatar) {
        disk = std::make_unique<Disk_button>(this, 123, 137);
        combat = std::make_unique<Combat_button>(this, 51, 142);
    }
    if (Quarn_Game == FIRST_GAME_PART) {
        // The main actor's disk button already takes 123,137, so the halo button moves up to 120
        // there.
        halo = std::make_unique<Halo_button>(this, 123, avatar ? 120 : 137, a);
        cmode = std::make_unique<Combat_mode_button>(this, 75, 140, a);
    } else {
        cstats = std::make_unique<Cstats_button>(this, 72, 137);
    }
    for (int s = 0; a && s < num_spots; s++)
        if (Game_object *obj = a->get_readied(s))
            place_at_spot(obj, s);
}

Paperdoll_gump::~Paperdoll_gump() = default;

int Paperdoll_gump::find_closest_spot(int mx, int my, bool free_only) {
    Actor *a = actor();
    // The first game part's figure has no spots past 13; there the drop
    // points 12 and 13 (the shoulders) both ready into spot 2.
    const bool first = Quarn_Game == FIRST_GAME_PART;
    const int count = first ? 14 : num_spots;
    int best = -1;
    long best_d = 1000000;
    for (int i = 0; i < count; i++) {
        // Several drop points can share a spot. In the first part, a release at 60,20 in the gump
        // is at squared distance 1 + 1 = 2 from point 12, so the answer is spot 2. When only free
        // spots count, an object in spot 2 rules out points 2, 12 and 13 together.
        const int spot = first && i >= 12 ? 2 : i;
        const long dx = mx - (x + spots[i].dx), dy = my - (y + spots[i].dy);
        const long d = dx * dx + dy * dy;
        // Strictly less, so on a tie the lower index wins. Without an actor all spots count as
        // free, and -1 remains when none is free or all are 1000 pixels or more away.
        if (d < best_d && (!free_only || !a || !a->get_readied(spot))) {
            best = spot;
            best_d = d;
        }
    }
    return best;
}

void Paperdoll_gump::place_at_spot(Game_object *obj, int spot) {
    Shape_frame *f = obj->get_shape();
    if (!f || spot < 0 || spot >= num_spots)
        return;
    // The stored position is the frame's origin, not its corner. In spot 0, a frame with xleft 19
    // and width 20 gets 76 + 19 - 10 - 26 = 59; its left edge is then at 40 and its middle at 50,
    // which is 76 in the gump.
    obj->set_gump_pos(spots[spot].ix + f->get_xleft() - f->get_width() / 2 - object_area.x,
                      spots[spot].iy + f->get_yabove() - f->get_height() / 2 - object_area.y);
}

const Paperdoll_character_record *Paperdoll_gump::figure() const {
    Actor *a = actor();
    if (!a)
        return character_record_or_default(0);
    if (const Paperdoll_character_record *r = find_character_record(a->get_shapenum()))
        return r;
    // A negative value means there is no earlier shape to use. The current shape is then searched
    // again, fails as above, and the base shape is tried next.
    const int before = a->get_polymorph_shape();
    if (const Paperdoll_character_record *r =
            find_character_record(before >= 0 ? before : a->get_shapenum()))
        return r;
    if (const Paperdoll_character_record *r = find_character_record(a->base_shape()))
        return r;
    return character_record_or_default(0);
}

int Paperdoll_gump::grip() const {
    Actor *a = actor();
    // The slot is left open, so the first row that fits the held object decides. Shape 400 in the
    // first part has type 1, which is neither 2 nor 3, so the arms and grip layers keep their
    // ordinary frames.
    const Paperdoll_item_record *r = record_of(a ? a->get_readied(3) : nullptr, -1);
    return r ? r->type : 0;
}

void Paperdoll_gump::draw(int file, int shape, int frame, int sx, int sy, bool translucent) {
    ShapeID pic(shape, frame, file);
    if (sman)
        sman->paint_shape(sx, sy, pic.get_shape(), translucent);
}

void Paperdoll_gump::outline(int file, int shape, int frame, int sx, int sy) {
    ShapeID pic(shape, frame, file);
    Shape_frame *f = pic.get_shape();
    if (f && sman && shape_paint_buffer)
        f->paint_rle_outline(shape_paint_buffer, sx, sy,
                             sman->get_special_pixel(Shape_manager::HIT_PIXEL));
}

void Paperdoll_gump::paint_layer(const Layer &l) {
    Actor *a = actor();
    const Shown p = resolve(l, a, figure(), grip());
    const int ox = x + object_area.x, oy = y + object_area.y;
    if (p.what == Shown::picture) {
        draw(p.file, p.shape, p.frame, ox + p.px, oy + p.py, true);
        if (p.obj && cheat.is_selected(p.obj))
            outline(p.file, p.shape, p.frame, ox + p.px, oy + p.py);
    } else if (p.what == Shown::box) {
        Game_object *obj = p.obj;
        // Must come before the gump position is read below. It also puts an object back in its box
        // after a drag or a hit has changed its position.
        place_at_spot(obj, l.spot);
        // The first game part borrows the boxes of the second's gumps.
        const int box_file = Quarn_Game == FIRST_GAME_PART ? SF_QM_GUMPS_VGA : SF_GUMPS_VGA;
        const Spot_place &s = spots[l.spot];
        draw(box_file, s.bshape, 0, ox + s.bx, oy + s.by, false);
        const int sx = ox + obj->get_gump_x(), sy = oy + obj->get_gump_y();
        draw(SF_SHAPES_VGA, obj->get_shapenum(), obj->get_framenum(), sx, sy,
             obj->is_translucent());
        if (cheat.is_selected(obj))
            outline(SF_SHAPES_VGA, obj->get_shapenum(), obj->get_framenum(), sx, sy);
    }
}

void Paperdoll_gump::paint() {
    paint_shape(x, y);
    if (checkmark)
        checkmark->paint();
    Actor *a = actor();
    if (a) {
        if (Quarn_Game == FIRST_GAME_PART)
            for (const Layer &l : first_draw)
                paint_layer(l);
        else
            for (const Layer &l : second_draw)
                paint_layer(l);
    }
    paint_buttons();
    if (a && sman) {
        const std::string t = weight_text();
        // Centred on 84 pixels from the gump's left edge: a text 30 pixels wide starts at x + 69.
        sman->paint_text(2, t.c_str(), x + 84 - sman->get_text_width(2, t.c_str()) / 2, y + 114);
    }
}

int Paperdoll_gump::hit_layer(const Layer &l, int px, int py, Game_object *&found) {
    const Shown p = resolve(l, actor(), figure(), grip());
    if (p.what == Shown::picture) {
        ShapeID pic(p.shape, p.frame, p.file);
        if (!frame_hit(pic.get_shape(), px - p.px, py - p.py))
            return 0;
        // Bare skin was hit. The result must differ from a miss, or the search would go on to
        // objects hidden beneath the body.
        if (!p.obj)
            return -1;
        // The drag that follows holds the object by the point.
        found = p.obj;
        // The picture that was hit and the object's own frame can differ in size and origin, so
        // the position is worked out from the latter.
        if (Shape_frame *own = found->get_shape())
            found->set_gump_pos(px + own->get_xleft() - own->get_width() / 2,
                                py + own->get_yabove() - own->get_height() / 2);
        return 1;
    }
    if (p.what != Shown::box)
        return 0;
    Game_object *obj = p.obj;
    // A position of 0,0 is taken to mean that the object has not been placed yet, so it is put in
    // its box before the test.
    if (obj->get_gump_x() == 0 && obj->get_gump_y() == 0)
        place_at_spot(obj, l.spot);
    if (!frame_hit(obj->get_shape(), px - obj->get_gump_x(), py - obj->get_gump_y()))
        return 0;
    found = obj;
    return 1;
}

Game_object *Paperdoll_gump::find_object(int mx, int my) {
    Actor *a = actor();
    if (!a)
        return nullptr;
    const int px = mx - (x + object_area.x), py = my - (y + object_area.y);
    // Generic because the two lists differ in length, and the length is part of an array's type.
    auto search = [&](const auto &layers) -> Game_object * {
        Game_object *found = nullptr;
        for (const Layer &l : layers)
            if (const int h = hit_layer(l, px, py, found))
                return h > 0 ? found : nullptr;
        return nullptr;
    };
    return Quarn_Game == FIRST_GAME_PART ? search(first_hit) : search(second_hit);
}
