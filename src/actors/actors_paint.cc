// Painting the characters: the body, the weapon drawn at the hand of the
// current pose, status outlines, and the dirty area that covers both.
#include <utility>

#include "actors/actors.h"
#include "engine/game.h"
#include "engine/gamewin.h"
#include "engine/mainloop.h"
#include "engine/tqueue.h"
#include "shapes/shapeinf.h"
#include "shapes/shapeman.h"
#include "shapes/shapes.h"

namespace {
// A frame number holds the pose in bits 0-3 and the facing in bits 4-5, whose upper bit is also
// mirror_bit: 0x26 is pose 6, facing west, mirrored.
enum {
    no_hand = 255,
    mirror_bit = 0x20,
    pose_mask = 0xf,
    wake_delay = 500
};

// Invisibility wins over translucency, and a visible frame that is not RLE is painted plainly
// whatever the translucent argument says.
void paint_frame(Shape_frame *f, int x, int y, bool invisible, bool translucent) {
    Shape_manager *sm = Game_singletons::sman;
    if (!sm || !f->get_data())
        return;
    if (invisible)
        f->paint_rle_transformed(shape_paint_buffer, x, y, sm->get_invis_xform());
    else if (!f->is_rle())
        f->paint(shape_paint_buffer, x, y);
    else if (translucent)
        f->paint_rle_translucent(shape_paint_buffer, x, y, sm->get_xforms(),
                                 Shape_manager::num_xforms);
    else
        f->paint_rle(shape_paint_buffer, x, y);
}
} // namespace

void Actor::draw() {
    if (Quarn_Game == FIRST_GAME_PART && get_flag(stops_action))
        return;
    if (!gwin)
        return;
    int x, y;
    gwin->get_shape_location(this, x, y);
    bool invis = get_flag(invisible);
    if (Shape_frame *f = get_shape())
        paint_frame(f, x, y, invis, true);
    // The weapon goes over the body and the outline comes last, so this order decides what ends up
    // on top.
    paint_weapon();
    int outline = status_outline();
    if (outline >= 0)
        paint_outline(outline);
}

// The first match wins, so a hit hides poison, and poison hides a curse. With no status to show,
// the result is -1, which draw tests for.
int Actor::status_outline() const {
    if (hit)
        return Shape_manager::HIT_PIXEL;
    if (get_flag(poisoned))
        return Shape_manager::POISON_PIXEL;
    if (get_flag(cursed))
        return Shape_manager::CURSED_PIXEL;
    if (get_flag(protection))
        return Shape_manager::PROTECT_PIXEL;
    return -1;
}

// Finds how far the weapon's frame must be shifted from the actor's position for the two hand
// points to meet. On false, dx and dy are left unset and must not be used.
bool Actor::weapon_in_hand_offset(int &dx, int &dy, int &wf) {
    Game_object *weapon = spots[3];
    if (!weapon)
        return false;
    int frame = get_framenum();
    unsigned char ax = no_hand, ay = no_hand;
    info_of(get_shapenum()).get_weapon_offset(frame & 0x1f, ax, ay);
    wf = 1;
    int pose = frame & pose_mask;
    if (gwin && gwin->in_combat_mode() && (pose == 6 || pose == 9)) {
        // Facing from bits 4-5: 0x00 north, 0x30 east, 0x10 south, 0x20 west.
        static const int facing_index[4] = {0, 2, 3, 1};
        int f = facing_index[(frame >> 4) & 3];
        // North, east and south give weapon frames 2, 3 and 4; west reuses frame 2 mirrored. Frame
        // 0x16 has facing bits 1, so f is 2 and wf is 4.
        wf = f <= 2 ? f + 2 : 2 | mirror_bit;
    }
    unsigned char wx = no_hand, wy = no_hand;
    info_of(weapon->get_shapenum()).get_weapon_offset(wf & 0xf, wx, wy);
    if (ax == no_hand || wx == no_hand)
        return false;
    dx = wx - ax;
    dy = wy - ay;
    // Both offsets were looked up without the mirror bit, and mirroring exchanges the axes: hand
    // points (10, 12) and (4, 7) give (-6, -5), swapped to (-5, -6).
    if (frame & mirror_bit) {
        std::swap(dx, dy);
        if (wf == 1)
            wf = 1 | mirror_bit;
    }
    return true;
}

// Also caches the weapon's area in weapon_rect, relative to the actor's position; a width of 0
// means no weapon is shown.
Shape_frame *Actor::weapon_frame(int &dx, int &dy) {
    int wf = 0;
    Shape_frame *f = nullptr;
    if (weapon_in_hand_offset(dx, dy, wf) && sman)
        f = sman->get_shape(spots[3]->get_shapenum(), wf);
    if (!f) {
        weapon_rect.w = 0;
        return nullptr;
    }
    weapon_rect =
        Rectangle(dx - f->get_xleft(), dy - f->get_yabove(), f->get_width(), f->get_height());
    return f;
}

void Actor::paint_weapon() {
    int dx = 0, dy = 0;
    Shape_frame *f = weapon_frame(dx, dy);
    if (!f)
        return;
    int x, y;
    gwin->get_shape_location(this, x, y);
    // A frame was returned, so spots[3] cannot be null here.
    bool translucent = info_of(spots[3]->get_shapenum()).is_translucent();
    paint_frame(f, x + dx, y + dy, get_flag(invisible), translucent);
}

bool Actor::add_dirty_area(bool recompute_weapon) {
    if (!gwin)
        return false;
    Rectangle r;
    if (in_world()) {
        // The ordering record holds the frame's area: no second lookup.
        const Paint_order_record &rec = get_order_record();
        r = gwin->get_shape_rect(rec.area, rec.tx, rec.ty);
    } else {
        r = gwin->get_shape_rect(this);
    }
    if (r.is_empty())
        return false; // no picture to show
    // Growing before clipping keeps the result inside the window.
    r.enlarge(5);
    const Rectangle win = gwin->get_win_rect();
    r = r.intersect(win);
    if (r.is_empty())
        return false;
    gwin->add_clipped_dirty(r);
    if (recompute_weapon && !spots[3])
        weapon_rect.w = 0; // as weapon_frame finds
    else if (recompute_weapon || weapon_rect.w > 0)
        add_weapon_dirty(recompute_weapon, win);
    return true;
}

void Actor::add_weapon_dirty(bool recompute, const Rectangle &win) {
    if (recompute) {
        int dx, dy;
        // Called for its update of weapon_rect; the returned frame is not needed.
        weapon_frame(dx, dy);
    }
    if (weapon_rect.w <= 0)
        return;
    int x, y;
    gwin->get_shape_location(this, x, y);
    Rectangle wr(weapon_rect.x + x, weapon_rect.y + y, weapon_rect.w, weapon_rect.h);
    wr.enlarge(4);
    wr = wr.intersect(win);
    if (!wr.is_empty())
        gwin->add_clipped_dirty(wr);
}

// The first call marks the old body and the cached weapon area, so it must precede set_frame; the
// second measures the weapon again for the new pose.
void Actor::change_frame(int frnum) {
    add_dirty_area(false);
    set_frame(frnum);
    add_dirty_area(true);
}

void Npc_actor::paint() {
    draw();
    if (!gwin)
        return;
    if (is_dormant() && get_schedule()) {
        // A follower walking in formation is moved by the party instead.
        bool in_formation = get_party_id() >= 0 && gwin->get_walk_in_formation() &&
                            get_schedule_type() == follow_avatar_schedule;
        if (!in_formation) {
            set_dormant(false);
            if (Time_sensitive_queue *tq = gwin->get_tqueue()) {
                // Removing first leaves the NPC with a single queue entry, due 500 ticks from now.
                tq->remove(this);
                tq->add(current_ticks + wake_delay, this, reinterpret_cast<intptr_t>(gwin));
            }
        }
    }
    // The flag keeps an NPC that is painted repeatedly from being added again while its proximity
    // check is still queued.
    if (!is_nearby())
        gwin->add_nearby_npc(this);
}
