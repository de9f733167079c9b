// The fighter's weapon summary, its backup weapon and what a missile uses up.
#include <algorithm>

#include "actors/actors.h"
#include "engine/gamewin.h"
#include "objects/chunks.h"
#include "objects/spellbook.h"
#include "schedules/combat.h"
#include "shapes/ammoinf.h"
#include "shapes/shapeinf.h"
#include "shapes/weaponinf.h"

namespace {
enum {
    thrown_reach = 20, // tiles a thrown weapon flies
    spell_reach = 10
};
} // namespace

void Combat_schedule::give_or_drop(Actor *npc, Game_object *obj) {
    if (npc->put_in(obj))
        return;
    if (npc->in_world()) {
        Tile_position pos = npc->get_tile();
        Tile_position t = Map_chunk::find_spot(pos, 3, obj->get_shapenum(), obj->get_framenum(), 1);
        if (t.tx == -1)
            t = pos;
        obj->move(t.tx, t.ty, t.tz);
    } else if (!npc->put_in(obj, true)) {
        obj->remove_this(); // nowhere at all to keep it
    }
}

void Combat_schedule::set_weapon() {
    // Readying a weapon below fills and empties the hand, whose hook calls
    // here again; the outer call reads the hand afterwards.
    if (arming)
        return;
    spellbook.reset();
    book_chosen = false;
    int points = 0;
    int shape = weapon_shape;
    const Weapon_data *w = npc->best_hand_weapon(points, shape);
    if (!w) {
        Spellbook_object *book = find_usable_spellbook();
        spellbook = book;
        book_chosen = book != nullptr;
        if (!book && !(gwin && gwin->get_dragging()) &&
            npc->get_schedule_type() != Actor::duel_schedule && state != wait_return) {
            arming = true;
            npc->ready_best_weapon();
            arming = false;
            w = npc->best_hand_weapon(points, shape);
        }
    }
    weapon_shape = shape;
    if (w) {
        ammo_shape = std::max(0, w->get_ammo());
        projectile_shape = w->get_projectile();
        const int uses = w->get_uses(), range = w->get_range();
        const bool thrown = uses == Weapon_data::thrown || uses == Weapon_data::thrown_too;
        strike_range = static_cast<uint8_t>(uses == Weapon_data::ranged ? 0 : range / 2);
        if (uses == Weapon_data::ranged)
            missile_range = static_cast<uint8_t>(range);
        else
            missile_range = thrown || w->get_returns() ? thrown_reach : 0;
        weapon_returns = w->get_returns();
        missile_weapon = thrown || weapon_returns;
        unblockable = w->get_no_blocking();
        if (ammo_shape) {
            const Ammo_data *ainf = Actor::info_of(ammo_shape).get_ammo_info();
            if (ainf && ainf->get_no_blocking())
                unblockable = true;
        }
    } else {
        strike_range = 1;
        missile_range = 0;
        missile_weapon = weapon_returns = unblockable = false;
        ammo_shape = projectile_shape = 0;
        if (book_chosen) {
            missile_range = spell_reach;
            unblockable = true;
        }
    }
    max_range = std::max(strike_range, missile_range);
    if (state == strike || state == fire)
        state = approach; // the attack under way is given up
}

Spellbook_object *Combat_schedule::find_usable_spellbook() {
    for (int spot : {Actor::hand_spot, Actor::second_hand_spot}) {
        Game_object *obj = npc->object_in_spot(spot);
        if (!obj ||
            Actor::info_of(obj->get_shapenum()).get_shape_class() != Shape_info::spellbook_class)
            continue;
        // A corrupt save may give the class to another kind of object.
        auto *book = dynamic_cast<Spellbook_object *>(obj);
        if (book && book->get_bookmark() >= 0 && book->can_do_spell(npc))
            return book;
    }
    return nullptr;
}

bool Combat_schedule::swap_weapons(Actor *npc) {
    Game_object *backup = npc->object_in_spot(Actor::stowed_spot);
    if (!backup)
        backup = npc->object_in_spot(Actor::second_stowed_spot);
    if (!backup)
        return false;
    const Shape_info &info = Actor::info_of(backup->get_shapenum());
    const Weapon_data *w = info.get_weapon_info();
    if (!w)
        return false;
    if (w->get_ammo() > 0) {
        Game_object *ammo = npc->object_in_spot(Actor::ammo_spot);
        if (!ammo || !ammo_matches(ammo->get_shapenum(), w->get_ammo()))
            return false;
    }
    if (info.is_two_handed() && npc->object_in_spot(Actor::second_hand_spot))
        return false;
    Game_object *held = npc->object_in_spot(Actor::hand_spot);
    if (held)
        npc->take_out(held);
    npc->take_out(backup);
    // Whatever cannot go back in lies at the fighter's feet, and the swap
    // did not go cleanly.
    bool clean = true;
    for (Game_object *obj : {backup, held})
        if (obj && !npc->put_in(obj)) {
            give_or_drop(npc, obj);
            clean = false;
        }
    return clean;
}

int Combat_schedule::choose_missile(Game_object *target, int &delay) {
    int m = ammo_shape;
    if (missile_weapon) {
        // Read now: taking the weapon out of the hand sets the summary anew.
        const int thrown = weapon_shape;
        if (weapon_returns) {
            m = thrown;
            state = wait_return;
            const int dist = target ? npc->get_tile().distance(target->get_tile()) : 0;
            delay = gwin->get_frame_delay() * (dist + 1);
        }
        if (npc->remove_quantity(1, thrown, c_any, c_any) == 0) {
            npc->add_dirty_area(false);
            m = thrown;
            set_weapon(); // the next of its kind, or another
        }
        return m;
    }
    if (book_chosen) {
        // The book may be gone since it was chosen: nothing is cast then.
        Spellbook_object *book = spellbook.get();
        const int spell = book ? book->get_bookmark() : -1;
        if (spell < 0 || !book->do_spell(npc, spell, false, true))
            set_weapon();
        return 0; // the spell makes its own effects
    }
    if (ammo_shape) {
        Game_object *ammo = npc->object_in_spot(Actor::ammo_spot);
        if (!ammo || !ammo_matches(ammo->get_shapenum(), ammo_shape))
            return 0;
        // Read before the last one is used up and deleted.
        const int shot = ammo->get_shapenum();
        npc->take_out(ammo);
        const int quantity = ammo->get_quantity();
        ammo->modify_quantity(-1);
        if (quantity > 1 && !npc->ready_in_spot(ammo, Actor::ammo_spot))
            give_or_drop(npc, ammo);
        return projectile_shape == ammo_shape ? shot : projectile_shape;
    }
    return projectile_shape ? projectile_shape : weapon_shape;
}
