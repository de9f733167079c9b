/*
 * Flies a missile by timer: the constructors set up a path and queue the effect, and each event
 * moves it one tile and queues the next. When the path runs out or something stops the missile,
 * impact() works out the result and deletes the effect, so nothing may touch its fields after that
 * call. The shape passed in decides what happens on landing, while the sprite only decides what is
 * drawn. Attacker and target are borrowed and object_gone() clears them, so either can be null at
 * any step.
 */
#include "effects/projectile.h"

#include "base/dir.h"
#include "effects/sprites.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "map/gamemap.h"
#include "objects/chunkcache.h"
#include "objects/chunks.h"
#include "objects/gameobj.h"
#include "objects/iregobj.h"
#include "pathfinder/zombie.h"
#include "shapes/shapeinf.h"
#include "shapes/shapeman.h"
#include "shapes/shapenums.h"
#include "shapes/shapes.h"

namespace {

// What some missiles leave where they land.
enum {
    ammo_arrow_shape = 565,
    ammo_bolt_shape = 287,
    ammo_spear_shape = 554,
    arrow_sprite = 18,
    bolt_sprite = 23,
    spear_sprite = 19,
    vortex_missile = 639,
    delayed_blast_delay = 3000
};

// Farther than this from where the missile landed nothing is hit.
const int hit_reach = 49;
// A directed sprite keeps its 16 directions in frames 8 to 23, so it needs at least 24 frames.
const int min_directed_frames = 24;
const int first_directed_frame = 8;

} // namespace

// No attacker is set here, so the flight starts exactly on s. impact() uses this form to send a
// weapon back from where it landed.
Projectile_effect::Projectile_effect(const Tile_position &s, Game_object *to, int shnum, int weap,
                                     bool ret)
    : target(to), projectile_shape(shnum), sprite(shnum, 0), weapon(weap), return_path(ret) {
    init(s, to->get_tile());
}

Projectile_effect::Projectile_effect(const Tile_position &s, const Tile_position &d, int shnum,
                                     int weap)
    : projectile_shape(shnum), sprite(shnum, 0), weapon(weap) {
    init(s, d);
}

// The attacker has to be set before init() runs, because init() moves the starting tile only when
// there is one.
Projectile_effect::Projectile_effect(Game_object *att, Game_object *to, int shnum, int weap)
    : attacker(att), target(to), projectile_shape(shnum), sprite(shnum, 0), weapon(weap) {
    init(att->get_tile(), to->get_tile());
}

// Defined here because the header only declares PathFinder, and the unique_ptr needs the complete
// type to delete the path.
Projectile_effect::~Projectile_effect() = default;

void Projectile_effect::init(const Tile_position &s, const Tile_position &t) {
    no_blocking = false;
    Shape_info &info = sman->get_info(projectile_shape);
    if (const Weapon_data *winf = info.get_weapon_info()) {
        // Only the picture changes: projectile_shape keeps the original number, by which impact()
        // chooses the result.
        if (winf->get_projectile())
            sprite.set_shape(winf->get_projectile());
        no_blocking = no_blocking || winf->get_no_blocking();
    }
    if (const Ammo_data *ainf = info.get_ammo_info())
        no_blocking = no_blocking || ainf->get_no_blocking();
    // Counted after the shape may have been replaced, since the choice of frame below depends on
    // the sprite really drawn.
    frames = sprite.frame_count();
    pos = s;
    if (attacker) {
        // Start on the first tile beside the attacker's footprint, toward
        // the target, at its top.
        Shape_info &ainfo = sman->get_info(attacker->get_shapenum());
        // With the attacker at x 100 and two tiles wide, a target to the west gives a start at 98,
        // and any other target one at 101. A height of 4 raises the start by 3.
        pos.tz = static_cast<short>(pos.tz + ainfo.get_3d_height() - 1);
        pos.tx =
            static_cast<short>(wrap_tile(t.tx < s.tx ? s.tx - ainfo.get_3d_xtiles() : s.tx + 1));
        pos.ty =
            static_cast<short>(wrap_tile(t.ty < s.ty ? s.ty - ainfo.get_3d_ytiles() : s.ty + 1));
    }
    path = std::make_unique<Zombie>();
    path->start_path(pos, t, nullptr);
    // The y difference is passed as start minus target because y grows southward on the map. The
    // direction, 0 to 15, is added to 8.
    if (frames >= min_directed_frames)
        sprite.set_frame(first_directed_frame + direction16_from_delta(s.ty - t.ty, t.tx - s.tx));
    else if (frames == 1 && sprite.get_shapenum() != c_shape_powder_keg)
        sprite.set_frame(0);
    else
        sprite.set_frame(-1); // flies undrawn
    gwin->get_tqueue()->add(Ticks::now(), this, 0);
}

// Each unit of lift moves the picture 4 pixels left and up, so a missile at lift 5 is drawn 20
// pixels off in both directions.
void Projectile_effect::screen_pos(int &x, int &y) const {
    x = (pos.tx - gwin->get_scrolltx()) * c_tilesize - pos.tz * 4;
    y = (pos.ty - gwin->get_scrollty()) * c_tilesize - pos.tz * 4;
}

void Projectile_effect::add_dirty() {
    if (pos.tx == -1 || sprite.get_framenum() == -1)
        return;
    Shape_frame *shape = sprite.get_shape();
    if (!shape)
        return;
    int x, y;
    screen_pos(x, y);
    add_dirty_frame(shape, x, y);
}

void Projectile_effect::object_gone(Game_object *obj) {
    // The missile flies on; it hits nothing that went, and a weapon
    // returning to a thrower that went is lost with the thrower.
    if (attacker == obj)
        attacker = nullptr;
    if (target == obj)
        target = nullptr;
}

// Takes one step, at twice the pace of the frame delay. The old place is marked dirty before the
// move and the new one after it, or the missile would leave a trail.
void Projectile_effect::handle_event(uint32_t curtime, intptr_t udata) {
    const uint32_t delay = gwin->get_frame_delay() / 2;
    add_dirty();
    // Kept from before the step, so that a stopped missile lands on the last tile it reached and
    // not inside what stopped it.
    const Tile_position o = pos;
    bool done = false;
    if (path->next_tile(pos, done)) {
        // Only a missile aimed at a tile is stopped, by what occupies it.
        bool stopped = false;
        if (!target && !no_blocking) {
            Tile_position c = pos;
            // A lift that is a multiple of 5 is tested one higher: 0 becomes 1 and 5 becomes 6.
            if (c.tz % 5 == 0)
                c.tz = static_cast<short>(c.tz + 1);
            const Tile_position before = c;
            // A tile that comes back changed counts as blocked too. If no object is found there,
            // target stays null and the missile flies on.
            if (Map_chunk::is_blocked(c, 1, move_fly, 0) || c != before)
                target = Game_object::find_blocking(c);
            stopped = target != nullptr;
        }
        if (!stopped) {
            add_dirty();
            gwin->get_tqueue()->add(curtime + delay, this, udata);
            return;
        }
    }
    impact(o);
}

void Projectile_effect::impact(const Tile_position &o) {
    switch (projectile_shape) {
        case ammo_arrow_shape:
            eman->add_effect(new Sprites_effect(arrow_sprite, o));
            break;
        case ammo_bolt_shape:
            eman->add_effect(new Sprites_effect(bolt_sprite, o));
            break;
        case ammo_spear_shape:
            eman->add_effect(new Sprites_effect(spear_sprite, o));
            break;
        case 78: // these burst where they land
        case 702:
        case c_shape_powder_keg:
            eman->add_effect(new Explosion_effect(o, nullptr, 0, weapon));
            // Clearing the target skips the direct hit below, leaving the damage to the explosion.
            target = nullptr;
            break;
        case 82: // these burst a while after
        case 621:
            eman->add_effect(new Explosion_effect(o, nullptr, delayed_blast_delay, weapon));
            target = nullptr;
            break;
        case vortex_missile:
            // The vortex takes over the target and hunts it, so the missile itself does not strike
            // it.
            eman->add_effect(new Death_vortex(target, o));
            target = nullptr;
            break;
        default:
            break;
    }
    if (return_path) {
        if (target) {
            // The unique_ptr keeps the weapon until the thrower or the map takes it. If neither
            // does, it is deleted at the end of this block.
            std::unique_ptr<Ireg_game_object> back = gmap->create_ireg_object(weapon, 0);
            if (target->add(back.get()))
                back.release(); // the thrower has it
            else {
                // Not lost when the thrower cannot take it: it lies at
                // the thrower's feet.
                Game_object *owner = target->get_outermost();
                if (owner->in_world()) {
                    Tile_position feet = owner->get_tile();
                    back.release()->move(feet.tx, feet.ty, feet.tz);
                }
            }
        }
    } else {
        // Measured from the outermost container, so a carried target counts as being where its
        // carrier is. A target 49 tiles away is still hit, one at 50 is not.
        if (target && target->get_outermost()->get_tile().distance(o) <= hit_reach)
            target->attacked(attacker, weapon, projectile_shape);
        // The hit may have deleted the attacker or the target; the fields
        // were let go of then.
        if (attacker && weapon == projectile_shape &&
            attacker->get_outermost()->get_tile().distance(o) <= hit_reach) {
            const Weapon_data *winf = sman->get_info(weapon).get_weapon_info();
            if (winf && winf->get_returns())
                eman->add_effect(new Projectile_effect(pos, attacker, weapon, weapon, true));
        }
    }
    // This must come before x is set to -1, because add_dirty() does nothing for an ended missile.
    add_dirty();
    pos.tx = -1;
    eman->remove_effect(this); // deletes this
}

void Projectile_effect::paint() {
    if (pos.tx == -1 || sprite.get_framenum() == -1 || !sprite.get_shape())
        return;
    int x, y;
    screen_pos(x, y);
    sprite.paint_shape(x, y);
}
