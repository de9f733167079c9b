/*
 * Holds the behaviour shared by world objects: moving between chunks, quantity and weight, damage,
 * usecode activation and the order of painting. A move takes the object out of its old chunk,
 * stores the new tile and lift, then adds it to the new chunk, marking the screen dirty on both
 * sides. The quality field is shared state: depending on the shape it serves as plain quality, hit
 * points or a pile's quantity. Changes of shape, frame or place invalidate a cached order record,
 * which is rebuilt on demand and compared on three axes to decide which of two objects is painted
 * first.
 */
#include "objects/gameobj.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "effects/effects.h"
#include "effects/sprites.h"
#include "engine/game.h"
#include "engine/gamewin.h"
#include "engine/startup.h"
#include "files/exceptions.h"
#include "gumps/gump_manager.h"
#include "map/gamemap.h"
#include "objects/chunkcache.h"
#include "objects/chunks.h"
#include "objects/contain.h"
#include "shapes/shapeinf.h"
#include "shapes/shapeman.h"
#include "shapes/shapenums.h"
#include "shapes/shapes.h"
#include "usecode/ucmachine.h"

namespace {
const int max_quantity = 100;
}

// Effects are told while the object's address is still valid, so none keeps pointing at it
// afterwards.
Game_object::~Game_object() {
    release_liveness();
    if (eman)
        eman->object_gone(this);
}

// Only the low four bits of each tile coordinate are kept, so tile 35 is stored as 3. The chunk
// stays off the map until the object is placed.
Game_object::Game_object(int shapenum, int framenum, unsigned tilex, unsigned tiley, unsigned lft)
    : ShapeID(shapenum, framenum),
      tile_in_chunk(static_cast<uint8_t>(((tilex & 0xf) << 4) | (tiley & 0xf))),
      lift(static_cast<uint8_t>(lft)) {}

// Shapes without quality answer 0 whatever the field holds; code that needs the stored number
// reads the field itself, as attacked does.
int Game_object::get_quality() const {
    return shape_has_quality(get_shapenum()) ? quality : 0;
}

bool Game_object::set_quality(int q) {
    if (!shape_has_quality(get_shapenum()))
        return false;
    quality = static_cast<int16_t>(q);
    return true;
}

Map_chunk *Game_object::get_chunk() const {
    return in_world() ? gmap->get_chunk(cx, cy) : nullptr;
}

Game_object *Game_object::get_outermost() {
    Game_object *top = this;
    while (Game_object *owner = top->get_owner())
        top = owner;
    return top;
}

// The range is checked before anything changes, so a refused target leaves the object where it was
// and returns false.
bool Game_object::move_in_world(int newtx, int newty, int newlift) {
    if (newtx < 0 || newtx >= c_num_tiles || newty < 0 || newty >= c_num_tiles)
        return false;
    Map_chunk *newchunk = gmap->get_chunk(newtx / c_tiles_per_chunk, newty / c_tiles_per_chunk);
    if (in_world()) {
        // Marked while the old position still holds; after the move the old screen area could no
        // longer be worked out from the object.
        gwin->add_dirty(this);
        gmap->get_chunk(cx, cy)->remove(this);
    }
    // Tile and lift must be set before the chunk adds the object, because adding compares its
    // place with that of its neighbours.
    set_shape_pos(newtx % c_tiles_per_chunk, newty % c_tiles_per_chunk);
    set_lift(newlift);
    newchunk->add(this);
    gwin->add_dirty(this);
    return true;
}

// Drops the result, so a target outside the world is ignored silently.
void Game_object::move(int newtx, int newty, int newlift) {
    move_in_world(newtx, newty, newlift);
}

void Game_object::remove_from_chunk() {
    if (in_world())
        gmap->get_chunk(cx, cy)->remove(this);
}

// With keep set, the object only leaves its chunk and the caller stays responsible for it.
// Otherwise it is also handed over for deletion.
void Game_object::remove_this(bool keep) {
    remove_from_chunk();
    if (!keep)
        gwin->file_for_deletion(this);
}

void Game_object::paint() {
    int x, y;
    gwin->get_shape_location(this, x, y);
    Shape_frame *frame = get_shape();
    if (!frame || !frame->get_data())
        return;
    // Frames not stored as RLE take the plain path. Translucency needs the shape manager's tables,
    // so without a manager the frame is painted opaque.
    if (!frame->is_rle())
        frame->paint(shape_paint_buffer, x, y);
    else if (is_translucent() && sman)
        frame->paint_rle_translucent(shape_paint_buffer, x, y, sman->get_xforms(),
                                     Shape_manager::num_xforms);
    else
        frame->paint_rle(shape_paint_buffer, x, y);
}

void Game_object::paint_outline(int pix) {
    int x, y;
    gwin->get_shape_location(this, x, y);
    Shape_frame *frame = get_shape();
    if (frame && sman)
        frame->paint_rle_outline(shape_paint_buffer, x, y, sman->get_special_pixel(pix));
}

void Game_object::activate(int event) {
    int shnum = get_shapenum();
    if (Quarn_Game == SECOND_GAME_PART && shnum == c_shape_gump_object) {
        if (gumpman)
            gumpman->open_gump(this, c_gump_object_gump);
        return;
    }
    // The shape number is normally the usecode function. Certain qualities redirect it: for the
    // quality usecode shape, 150 runs 1592, while 200 runs 1595 in the second part and the shape's
    // own function otherwise.
    int usefun = shnum;
    if (shnum == c_shape_quality_usecode && quality >= 100 && quality <= 179)
        usefun = 1592;
    else if (Quarn_Game == SECOND_GAME_PART && shnum == c_shape_quality_usecode && quality >= 180)
        usefun = 1595;
    else if (Quarn_Game == SECOND_GAME_PART && shnum == c_shape_book && quality > 212)
        usefun = 1578;
    if (ucmachine)
        ucmachine->call_usecode(usefun, this, event);
}

// Returns null when the blow uses up the hit points, and the object itself otherwise. Quality
// doubles as remaining hit points; when it reads 0, the shape decides whether the object can be
// hurt at all.
Game_object *Game_object::attacked(Game_object *attacker, int weapon_shape, int ammo_shape) {
    int shnum = get_shapenum();
    // A blast strikes with the negated keg shape; for things it is the keg.
    weapon_shape = std::abs(weapon_shape);
    int damage = get_attack_damage(this, attacker, weapon_shape, ammo_shape);
    int hp = get_quality();
    if (hp == 0) {
        int frnum = get_framenum();
        // Tests the raw field, since get_quality also reads 0 for shapes without quality. A
        // nonzero raw value there shields the object from everything but a keg blast.
        bool struck = quality == 0 || weapon_shape == c_shape_powder_keg;
        if (is_one_of(shnum, c_breakable_door_shapes)) {
            // Only these frames can be broken; they start with 6 hit points. A blow of 4 stores 2,
            // and the next blow counts from that 2.
            if (struck && frnum != 3 && frnum <= 6)
                hp = 6;
        } else if (is_one_of(shnum, c_breakable_portcullis_shapes)) {
            if (struck &&
                ((frnum >= 8 && frnum <= 10) || frnum <= 2 || (frnum >= 16 && frnum <= 18)))
                hp = 6;
        } else if (Quarn_Game == SECOND_GAME_PART && shnum == c_shape_one_blow_object) {
            hp = 1;
        } else if (shnum == c_shape_powder_keg && weapon_shape == c_shape_powder_keg &&
                   quality == 0) {
            // The explosion sets the keg's quality to 1, so another blast
            // leaves it alone.
            if (eman)
                eman->add_effect(new Explosion_effect(get_tile(), this));
        } else if (shnum == c_shape_target_dummy && ammo_shape == c_shape_target_ammo) {
            // From frame 0 the dummy jumps to a random 1, 4, 7 and so on up to 22. Later hits step
            // it on, 4 to 5 to 6, and it stays on a nonzero multiple of 3.
            if (frnum == 0)
                change_frame(std::rand() % 8 * 3 + 1);
            else if (frnum % 3 != 0)
                change_frame(frnum + 1);
        }
    }
    std::string attacker_name = attacker ? attacker->get_name() : "<trap>";
    if (hp == 0) {
        if (trace_combat)
            std::cout << attacker_name << " attacks " << get_name() << ". No effect." << std::endl;
        return this;
    }
    if (trace_combat)
        std::cout << attacker_name << " hits " << get_name() << " for " << damage
                  << " hit points, leaving " << hp - damage << " remaining" << std::endl;
    if (damage >= hp) {
        if (eman)
            eman->remove_item_text(this);
        // The destruction itself is left to usecode. The object's quality is not updated on this
        // path.
        if (ucmachine)
            ucmachine->call_usecode(1574, this, Usecode_machine::weapon);
        return nullptr;
    }
    set_quality(hp - damage);
    return this;
}

// Asks up the chain of owners; an object that nothing holds answers 0.
int Game_object::get_max_weight() const {
    Container_game_object *owner = get_owner();
    return owner ? owner->get_max_weight() : 0;
}

bool Game_object::shape_has_quantity(int shapenum) {
    return sman->get_info(shapenum).has_quantity();
}

bool Game_object::shape_has_quality(int shapenum) {
    return sman->get_info(shapenum).has_quality();
}

int Game_object::get_quantity() {
    if (!shape_has_quantity(get_shapenum()))
        return 1;
    // Only the low seven bits count, and a stored 0 means one piece.
    int q = quality & 0x7f;
    return q ? q : 1;
}

int Game_object::get_volume() {
    return get_info().get_volume();
}

int Game_object::get_shape_weight(int shapenum, int quantity) {
    Shape_info &info = sman->get_info(shapenum);
    // Light shapes weigh a tenth, rounded down but at least 1: unit weight 1 gives 2 for 25 pieces
    // and 1 for 5. Other shapes with quantity also weigh at least 1, even when their unit weight
    // is 0.
    int w = info.get_weight() * quantity;
    bool tenth = is_one_of(shapenum, c_light_quantity_shapes) ||
                 (Quarn_Game == SECOND_GAME_PART &&
                  is_one_of(shapenum, c_second_part_light_quantity_shapes));
    if (tenth)
        w = std::max(w / 10, 1);
    if (info.has_quantity())
        w = std::max(w, 1);
    return w;
}

int Game_object::get_weight() {
    return get_shape_weight(get_shapenum(), get_quantity());
}

// Removes the object when nothing is left, reporting that through del, so callers must not go on
// using it then. Taking 5 from a pile of 3 removes it and returns -2.
int Game_object::modify_quantity(int delta, bool *del) {
    if (del)
        *del = false;
    // Nothing to apply: creating a pile of one must not delete it.
    if (delta == 0)
        return 0;
    if (!shape_has_quantity(get_shapenum())) {
        // A single thing cannot grow, so the whole delta comes back. Taking away uses it up as one
        // piece: -3 returns -2.
        if (delta > 0)
            return delta;
        remove_this();
        if (del)
            *del = true;
        return delta + 1;
    }
    int oldquant = get_quantity();
    int newquant = oldquant + delta;
    if (delta < 0 && newquant <= 0) {
        remove_this();
        if (del)
            *del = true;
        return newquant;
    }
    // Growth stops at 100: a pile of 95 given 10 becomes 100 and returns 5.
    if (delta >= 0)
        newquant = std::min(newquant, max_quantity);
    quality = static_cast<int16_t>(newquant);
    int shnum = get_shapenum();
    if (is_one_of(shnum, c_single_frame_quantity_shapes)) {
        set_frame(0);
    } else if (shnum != c_shape_framed_quantity) {
        // The frame shows the size of the pile up to eight: 3 pieces give frame 2, and 8 or more
        // give 7. Shapes with 32 frames use the last eight, 24 to 31.
        int frnum = std::min(newquant - 1, 7);
        if (frame_count() == 32)
            frnum += 24;
        set_frame(frnum);
    }
    clear_cached_frame();
    return delta - (newquant - oldquant);
}

// All or nothing: 60 and 41 are refused because 101 exceeds the limit, and neither pile changes.
// On success obj is removed and must not be used again.
bool Game_object::combine_with(Game_object *obj) {
    int shnum = get_shapenum();
    if (obj->get_shapenum() != shnum || !shape_has_quantity(shnum))
        return false;
    if (shnum == c_shape_framed_quantity && obj->get_framenum() != get_framenum())
        return false;
    int objq = obj->get_quantity();
    if (get_quantity() + objq > max_quantity)
        return false;
    modify_quantity(objq);
    obj->remove_this();
    return true;
}

// A plain object holds nothing, so it can take another only by merging piles.
bool Game_object::add(Game_object *obj, bool dont_check, bool combine) {
    return combine ? combine_with(obj) : false;
}

int Game_object::get_rotated_frame(int quads) {
    int f = get_framenum();
    // Chairs turn within their group of four: frame 6 turned by 3 gives 4 + (2 + 3) % 4, which is
    // 5.
    if (get_shapenum() == c_shape_chair)
        return (f - f % 4) + (f % 4 + quads) % 4;
    if (get_info().is_barge_part()) {
        switch (quads) {
            // Bit 32 tells which mask continues the turn. Frame 0 goes to 33 and then to 2, the
            // same as one half turn, and quads 3 leads from 33 back to 0.
            case 1:
                return (f & 32) ? f ^ 0x23 : f ^ 0x21;
            case 2:
                return f ^ 2;
            case 3:
                return (f & 32) ? f ^ 0x21 : f ^ 0x23;
            default:
                return f;
        }
    }
    // Other shapes only swap bit 32 on odd quarter turns; a half turn leaves the frame alone.
    return f ^ ((quads % 2) * 32);
}

Rectangle Game_object::get_footprint() {
    Shape_info &info = get_info();
    int xs = info.get_3d_xtiles(get_framenum()), ys = info.get_3d_ytiles(get_framenum());
    Tile_position t = get_tile();
    // The object's tile is its south-east corner, so the footprint extends west and north. At tile
    // 10, 10 with extents 3 by 2 it starts at 8, 9.
    return Rectangle(wrap_tile(t.tx - xs + 1), wrap_tile(t.ty - ys + 1), xs, ys);
}

bool Game_object::is_closed_door() const {
    Shape_info &info = get_info();
    if (!info.is_door())
        return false;
    // Extents as stored: the door's run decides where its ends are.
    int xs = info.get_3d_xtiles(), ys = info.get_3d_ytiles();
    Tile_position t = get_tile();
    Tile_position ends[2];
    // The ends are the tiles just outside the door along its longer side: at x 10 with 3 tiles,
    // these are 7 and 11. Equal extents count as north to south.
    if (xs > ys) {
        ends[0] = Tile_position(t.tx - xs, t.ty, t.tz);
        ends[1] = Tile_position(t.tx + 1, t.ty, t.tz);
    } else {
        ends[0] = Tile_position(t.tx, t.ty - ys, t.tz);
        ends[1] = Tile_position(t.tx, t.ty + 1, t.tz);
    }
    for (Tile_position &end : ends)
        if (!Map_chunk::is_blocked(end, 1, move_walk | move_swim, 1, -1))
            return false;
    return true;
}

int Game_object::get_facing_direction() const {
    // Bits 4 and 5 of the frame select the direction: frame 16 gives 4 (south), 32 gives 6 (west)
    // and 48 gives 2 (east).
    static const int dirs[4] = {0, 4, 6, 2};
    return dirs[(get_framenum() >> 4) & 3];
}

void Game_object::change_frame(int frnum) {
    gwin->add_dirty(this);
    set_frame(frnum);
    gwin->add_dirty(this);
}

// --- Paint order ---

Rectangle Game_object::get_world_shape_rect() {
    Shape_frame *s = get_shape();
    if (!s)
        return Rectangle(0, 0, 0, 0);
    Tile_position t = get_tile();
    // Each lift moves the picture 4 pixels up and 4 to the left, measured from the last pixel of
    // the tile.
    int x = (t.tx + 1) * c_tilesize - t.tz * 4 - 1, y = (t.ty + 1) * c_tilesize - t.tz * 4 - 1;
    return Rectangle(x - s->get_xleft(), y - s->get_yabove(), s->get_xleft() + s->get_xright() + 1,
                     s->get_yabove() + s->get_ybelow() + 1);
}

Paint_order_record::Paint_order_record(Game_object *obj, Shape_info *known_info) {
    fill(obj, known_info);
}

void Paint_order_record::fill(Game_object *obj, Shape_info *known_info) {
    area = obj->get_world_shape_rect();
    info = known_info ? known_info : &obj->get_info();
    shapenum = obj->get_shapenum();
    Tile_position t = obj->get_tile();
    tx = t.tx;
    ty = t.ty;
    tz = t.tz;
    int frnum = obj->get_framenum();
    xs = info->get_3d_xtiles(frnum);
    ys = info->get_3d_ytiles(frnum);
    zs = info->get_3d_height();
    xleft = tx - xs + 1;
    xright = tx;
    yfar = ty - ys + 1;
    ynear = ty;
    // A flat object is placed one lift lower, so it sorts beneath what stands on it. At lift 3 it
    // fills 2, while an object of height 2 fills 3 to 4.
    if (zs == 0) {
        zbot = ztop = tz - 1;
    } else {
        zbot = tz;
        ztop = tz + zs - 1;
    }
}

void Game_object::note_order_change() {
    // Uses the chunk numbers unchecked; order_changed calls it only while the object is in the
    // world.
    gmap->get_chunk(cx, cy)->note_order_change();
}

void Game_object::refresh_order_record() {
    // A step or a new frame keeps the shape: its information stays.
    Shape_info *info = order.info && order.shapenum == get_shapenum() ? order.info : nullptr;
    order.fill(this, info);
    order_valid = true;
}

namespace {

// Orders two closed ranges; sets overlap when they share a value.
int compare_ranges(int from1, int to1, int from2, int to2, bool &overlap) {
    // The range that starts lower comes first. With equal starts the longer one does: 1 to 5 sorts
    // before 1 to 3. Only identical ranges give 0.
    overlap = false;
    if (to1 < from2)
        return -1;
    if (to2 < from1)
        return 1;
    overlap = true;
    if (from1 < from2)
        return -1;
    if (from1 > from2)
        return 1;
    if (to1 < to2)
        return 1;
    if (to1 > to2)
        return -1;
    return 0;
}

// Moves a world coordinate next to a reference, the short way round the
// world (of `world` units).
int wrap_near(int v, int ref, int world) {
    // In a world of 100, 98 next to reference 1 differs by 97 and becomes -2, so both lie side by
    // side across the edge.
    int d = v - ref;
    if (d >= world / 2)
        return v - world;
    if (d < -world / 2)
        return v + world;
    return v;
}

int wrapped_near(int v, int ref) {
    return wrap_near(v, ref, c_num_tiles);
}

} // namespace

int Game_object::compare_overlapping_areas(const Paint_order_record &r1,
                                           const Paint_order_record &r2) {
    // Tiles too are compared the short way round the world.
    int wx = wrapped_near(r2.tx, r1.tx) - r2.tx, wy = wrapped_near(r2.ty, r1.ty) - r2.ty;
    bool xover, yover, zover;
    int xcmp = compare_ranges(r1.xleft, r1.xright, r2.xleft + wx, r2.xright + wx, xover);
    int ycmp = compare_ranges(r1.yfar, r1.ynear, r2.yfar + wy, r2.ynear + wy, yover);
    int zcmp = compare_ranges(r1.zbot, r1.ztop, r2.zbot, r2.ztop, zover);
    // Boxes that coincide are ordered by picture: the smaller goes first, but only if it is
    // smaller in both width and height.
    if (!xcmp && !ycmp && !zcmp) {
        const Rectangle &a1 = r1.area, &a2 = r2.area;
        if (a1.w < a2.w && a1.h < a2.h)
            return -1;
        if (a1.w > a2.w && a1.h > a2.h)
            return 1;
        return 0;
    }
    // Where the volumes share space, a flat object goes under a solid one, and two flat ones have
    // no fixed order.
    if (xover && yover && zover) {
        if (r1.zs == 0)
            return r2.zs == 0 ? 0 : -1;
        if (r2.zs == 0)
            return 1;
    }
    // When no axis disagrees, the answer is clear. What follows settles cases where the axes pull
    // in different directions.
    if (xcmp >= 0 && ycmp >= 0 && zcmp >= 0)
        return 1;
    if (xcmp <= 0 && ycmp <= 0 && zcmp <= 0)
        return -1;
    if (yover) {
        if (xover)
            return zcmp;
        if (zover || zcmp == 0 || xcmp == zcmp)
            return xcmp;
        // Here x and lift disagree. Lifts are compared in bands of five: a top at 4 and a bottom
        // at 5 lie in different bands, while 5 and 9 share one. The higher object is painted later
        // only if it occludes; otherwise no order is imposed.
        if (r1.ztop / 5 < r2.zbot / 5 && r2.info->get_occludes())
            return -1;
        if (r2.ztop / 5 < r1.zbot / 5 && r1.info->get_occludes())
            return 1;
        return 0;
    }
    if (xover) {
        // The same reasoning with x and y exchanged, but without the test for occluding shapes.
        if (zover || zcmp == 0 || ycmp == zcmp)
            return ycmp;
        return 0;
    }
    if (xcmp == -1 && ycmp == -1)
        return (zover || zcmp <= 0) ? -1 : 0;
    if (xcmp == 1 && ycmp == 1) {
        if (zover || zcmp >= 0)
            return 1;
        return (r1.ztop / 5 < r2.zbot / 5) ? -1 : 0;
    }
    // One stands north-east of the other. Pictures true to their boxes
    // cannot meet then, but an upright figure reaches up over what stands
    // north of it: at meeting lifts the one further south is painted later.
    return zover ? ycmp : 0;
}

int Game_object::compare_screen_order(Game_object *a, Game_object *b) {
    // Translates the comparison: -1, a painted first, becomes 1; 1 becomes 0; and no constraint
    // becomes -1.
    switch (a->compare_render_order(a->get_order_record(), b)) {
        case -1:
            return 1;
        case 1:
            return 0;
        default:
            return -1;
    }
}

namespace {
void erase_first(Object_vector &vec, Game_object *obj) {
    auto it = std::find(vec.begin(), vec.end(), obj);
    if (it != vec.end())
        vec.erase(it);
}
} // namespace

// Each link is stored at both ends, so this object is erased from its neighbours' opposite lists
// before its own are emptied. Otherwise they would keep pointing at it.
void Game_object::clear_dependencies() {
    for (Game_object *o : paint_before)
        if (o)
            erase_first(o->paint_after, this);
    paint_before.clear();
    for (Game_object *o : paint_after)
        if (o)
            erase_first(o->paint_before, this);
    paint_after.clear();
}
