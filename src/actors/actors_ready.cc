// What an actor wears and holds: the eighteen ready spots.
#include <algorithm>

#include "actors/actors.h"
#include "engine/gamewin.h"
#include "gumps/gump_manager.h"
#include "gumps/paperdoll.h"
#include "schedules/combat.h"
#include "schedules/schedule.h"
#include "shapes/armorinf.h"
#include "shapes/shapeinf.h"
#include "shapes/shapeman.h"
#include "shapes/weaponinf.h"
#include "usecode/ucmachine.h"

namespace {
bool is_light_source(Game_object *obj) {
    return Actor::info_of(obj->get_shapenum()).is_light_source();
}

// The frame goes into the lookup as well as the shape, so two frames of one shape can fit
// different spots.
bool has_record(Game_object *obj, int spot) {
    return Paperdoll_gump::find_item_record(obj->get_shapenum(), obj->get_framenum(), spot) !=
           nullptr;
}
} // namespace

// Turns the ready type into a primary spot, an alternate spot and a kind. Nothing here looks at
// what the actor wears, so a returned spot may be taken already; spot_accepts checks that. The
// same type differs between the games: 48 gives spot 17 in the second, but 4 or 7 in the first.
Actor::Ready_spots Actor::get_ready_spots(Game_object *obj) {
    Ready_spots r;
    int type = info_of(obj->get_shapenum()).get_ready_type();
    // The kind is settled apart from the spots, since it brings extra rules in spot_accepts. Type
    // 168 is two-fingered in the first game; in the second it falls to the default case below.
    if (type == 161 || type == 1)
        r.kind = kind_also_spot2;
    else if (type == Shape_info::two_handed_ready_type)
        r.kind = kind_two_handed;
    else if (type == 168 && Quarn_Game == FIRST_GAME_PART)
        r.kind = kind_two_fingered;
    auto hands = [&r]() {
        r.primary = 3;
        r.alternate = 8;
    };
    // Without a second argument both fields get the same spot: one(12) gives 12 and 12, while
    // one(4, 7) gives 4 first and 7 as the other choice.
    auto one = [&r](int p, int a = -1) {
        r.primary = p;
        r.alternate = a < 0 ? p : a;
    };
    if (Quarn_Game == SECOND_GAME_PART) {
        switch (type) {
            // Type 0 has no fixed spot in this game. The records decide, 12 before 1, and an
            // object with neither goes to the hands, 3 and then 8.
            case 0:
                if (has_record(obj, 12))
                    one(12);
                else if (has_record(obj, 1))
                    one(1);
                else
                    hands();
                break;
            case 16:
                one(15);
                break;
            case 24:
                one(10);
                break;
            case 32:
                one(0);
                break;
            case 40:
                one(16);
                break;
            case 48:
                one(17);
                break;
            case 64:
                one(4, 7);
                break;
            case 72:
                one(14);
                break;
            case 80:
                one(11);
                break;
            case 88:
                one(2);
                break;
            case 96:
                one(9);
                break;
            case 104:
                one(6);
                break;
            case 112:
                one(5);
                break;
            case 120:
                one(1);
                break;
            // Types not listed land here, 1 and 161 among them. A record for spot 8 makes 8 both
            // choices, so that find_best_spot tries it before 3.
            default:
                if (has_record(obj, 8))
                    one(8);
                else
                    hands();
                break;
        }
    } else if (Quarn_Game == FIRST_GAME_PART) {
        switch (type) {
            case 32:
                one(10);
                break;
            case 40:
                one(9, 10);
                break;
            case 48:
                one(4, 7);
                break;
            case 64:
                one(11);
                break;
            case 72:
                one(0, 3);
                break;
            case 80:
                one(5);
                break;
            case 88:
                one(6);
                break;
            case 168:
                one(4, 7);
                break;
            default:
                if (has_record(obj, 8))
                    one(8);
                else if (has_record(obj, 1))
                    one(1);
                else
                    hands();
                break;
        }
    } else {
        // With neither game the kind found above is overruled, and the two spots keep the defaults
        // of Ready_spots.
        r.kind = kind_plain;
    }
    return r;
}

// A pure test that changes nothing; -1 may be passed and is refused. The refusals have to come
// before the line that lets spots 3 and 8 take anything, or a second object could join a
// two-handed one.
bool Actor::spot_accepts(Game_object *obj, int spot, int kind) const {
    if (spot < 0 || spot >= num_spots || spots[spot])
        return false;
    // A two-handed object sits in 3 and keeps 8 empty. Its kind bars it from 8 itself, and the
    // two_handed flag bars everything else from 8 while it is held.
    if (spot == 8 && (kind == kind_two_handed || two_handed))
        return false;
    if (spot == 7 && (kind == kind_two_fingered || two_fingered))
        return false;
    // The reverse case: 8 was filled first, so a two-handed object cannot go into 3 even though 3
    // is free. The next test does the same for a two-fingered object with 4 and 7.
    if (kind == kind_two_handed && spot == 3 && spots[8])
        return false;
    if (kind == kind_two_fingered && spot == 4 && spots[7])
        return false;
    if (spot == 3 || spot == 8)
        return true;
    // Falling out of this block is not a refusal: the object may still have a record for spot 2
    // itself, which the last line looks up.
    if (spot == 2) {
        if (kind == kind_also_spot2)
            return true;
        if (Quarn_Game == FIRST_GAME_PART && (has_record(obj, 12) || has_record(obj, 13)))
            return true;
    }
    return has_record(obj, spot);
}

// The first spot in the list that accepts the object wins. For type 64 in the second game the
// order is 4, 7, 2, 1, 12, 13, 3, 8; in the first game the two entries before the hands stay -1
// and are skipped. The hands stand last because they take nearly anything. A result of -1 means
// there is no spot for it.
int Actor::find_best_spot(Game_object *obj) const {
    Ready_spots r = get_ready_spots(obj);
    int order[8] = {r.primary, r.alternate, 2, 1, -1, -1, 3, 8};
    if (Quarn_Game == SECOND_GAME_PART) {
        order[4] = 12;
        order[5] = 13;
    }
    for (int spot : order)
        if (spot >= 0 && spot_accepts(obj, spot, r.kind))
            return spot;
    return -1;
}

// Puts an object that the contents already hold into a spot.
void Actor::add_light_if_source(Game_object *obj, int delta) {
    // The count is cut to a byte, so each -1 needs its earlier +1: taking one from 0 would give
    // 255.
    if (is_light_source(obj))
        light_sources = static_cast<uint8_t>(light_sources + delta);
}

// If the spot is occupied, the object goes into whatever sits there, and flags and light count
// stay as they are. force skips the fitting test alone; the range check and a refusal by the
// container still hold. The unnamed parameter has no effect.
bool Actor::ready_in_spot(Game_object *obj, int spot, bool, bool force) {
    if (spot < 0 || spot >= num_spots)
        return false;
    if (spots[spot])
        return spots[spot]->add(obj, false, false);
    int kind = get_ready_spots(obj).kind;
    if (!spot_accepts(obj, spot, kind) && !force)
        return false;
    // The contents take the object before the spot points to it, so a refusal leaves spots and
    // flags unchanged. Combining is off, because the spot must hold this very object and not one
    // it was merged into.
    if (!Container_game_object::add(obj, true, false))
        return false;
    spots[spot] = obj;
    obj->set_shape_pos(0, 0);
    // The flag depends on where the object lands, not on its kind alone: a two-handed object
    // forced into another spot leaves it clear. That matches take_out, which clears it along with
    // spot 3.
    if (kind == kind_two_handed && spot == 3)
        two_handed = true;
    if (kind == kind_two_fingered && spot == 4)
        two_fingered = true;
    add_light_if_source(obj, 1);
    if (spot == 3 && schedule)
        schedule->on_weapon_readied();
    return true;
}

// The best free spot comes first. Without one, the holders in spots 1, 2, 3 and 8 are offered the
// object with their checks on. If dont_check is set they are asked again with the checks off, and
// at last the actor's own contents take it without a spot.
bool Actor::put_in(Game_object *obj, bool dont_check, bool combine) {
    int spot = find_best_spot(obj);
    if (spot < 0) {
        static const int holders[4] = {1, 2, 3, 8};
        for (int h : holders)
            if (spots[h] && spots[h]->add(obj, false, combine))
                return true;
        // A checked call gives up here, so an object without a spot gets into the actor's own
        // contents only when the caller sets dont_check.
        if (!dont_check)
            return false;
        for (int h : holders)
            if (spots[h] && spots[h]->add(obj, true, combine))
                return true;
        return Container_game_object::add(obj, dont_check, combine);
    }
    if (!Container_game_object::add(obj, true, false))
        return false;
    // The flags belong to the spot that holds the object, so that taking
    // it out clears them again.
    int kind = get_ready_spots(obj).kind;
    if (kind == kind_two_handed && spot == 3)
        two_handed = true;
    if (kind == kind_two_fingered && spot == 4)
        two_fingered = true;
    spots[spot] = obj;
    if (spot == 3 && schedule)
        schedule->on_weapon_readied();
    obj->set_shape_pos(0, 0);
    add_light_if_source(obj, 1);
    return true;
}

// The order is fixed: the script runs while the object is still in its spot, then the contents let
// go of it, then count, spot and flags follow. No script runs for a dead actor or from within
// running usecode. obj must not be null.
void Actor::take_out(Game_object *obj) {
    int spot = spot_of(obj);
    Usecode_machine *uc = ucmachine;
    if (!(uc && uc->in_usecode()) && !get_flag(dead))
        call_readied_usecode(spot, obj, Usecode_machine::unreadied);
    // The script may have moved it already.
    if (obj->get_owner() != this)
        return;
    // Looked up again, since the script may have shifted the object to another spot of the same
    // actor.
    spot = spot_of(obj);
    Container_game_object::remove(obj);
    if (spot < 0)
        return;
    add_light_if_source(obj, -1);
    spots[spot] = nullptr;
    if (spot == 3)
        two_handed = false;
    if (spot == 4)
        two_fingered = false;
    // Told after the spot has been emptied, so that the schedule finds the hand as it now is.
    if (spot == 3 && schedule)
        schedule->on_weapon_readied();
}

int Actor::spot_of(const Game_object *obj) const {
    // Without this test a null would equal the first empty spot, and that spot's index would be
    // returned.
    if (!obj)
        return -1;
    for (int i = 0; i < num_spots; i++)
        if (spots[i] == obj)
            return i;
    return -1;
}

// In either game only the listed shapes reach a script, and even those are turned away if their
// class is 6 or their ready type 0. The spot argument plays no part.
void Actor::call_readied_usecode(int spot, Game_object *obj, int event) {
    int shnum = obj->get_shapenum();
    if (Quarn_Game == FIRST_GAME_PART) {
        // Shape 297 is handled without a script: readying it sets the protection flag, and any
        // other event clears it.
        if (shnum == 297) {
            if (event == Usecode_machine::readied)
                set_flag(protection);
            else
                clear_flag(protection);
            return;
        }
        if (!is_one_of(shnum, {296, 298, 338, 701}))
            return;
    } else if (Quarn_Game == SECOND_GAME_PART) {
        if (!is_one_of(shnum, {209, 296, 338, 701, 806, 990, 996, 1001, 1013}))
            return;
    }
    Shape_info &info = info_of(shnum);
    if (info.get_shape_class() == 6 || info.get_ready_type() == 0)
        return;
    if (ucmachine)
        ucmachine->call_usecode(shnum, obj, event);
}

void Actor::init_readied() {
    // These eight spots get the readied event, in this order. Each is read when its turn comes,
    // since a script run for an earlier one may have emptied it.
    for (int spot : {4, 7, 2, 10, 0, 16, 3, 8})
        if (spots[spot])
            call_readied_usecode(spot, spots[spot], Usecode_machine::readied);
}

int Actor::total_armour() {
    int total = 0;
    // Spot 8 counts and spot 3 does not, so the same object can add armour in one hand and nothing
    // in the other. Values of 3 in spot 10 and 2 in spot 8 give 5.
    for (int spot : {10, 9, 4, 7, 0, 8, 5, 6}) {
        Game_object *obj = spots[spot];
        if (!obj)
            continue;
        if (const Armor_data *ainf = info_of(obj->get_shapenum()).get_armor_info())
            total += ainf->get_armour();
    }
    return total;
}

// A weapon in spot 3 counts at any damage, even 0, and one in spot 8 replaces it only with more.
// The starting value of 1 means that a weapon in 8 alone needs at least 2: with damage 1 the
// result is null and points is 1. shape is left untouched when the result is null.
const Weapon_data *Actor::best_hand_weapon(int &points, int &shape) {
    const Weapon_data *best = nullptr;
    int best_points = 1;
    if (Game_object *obj = get_readied(3)) {
        if (const Weapon_data *winf = info_of(obj->get_shapenum()).get_weapon_info()) {
            best = winf;
            best_points = winf->get_damage();
            shape = obj->get_shapenum();
        }
    }
    if (Game_object *obj = get_readied(8)) {
        const Weapon_data *winf = info_of(obj->get_shapenum()).get_weapon_info();
        if (winf && winf->get_damage() > best_points) {
            best = winf;
            best_points = winf->get_damage();
            shape = obj->get_shapenum();
        }
    }
    points = best_points;
    return best;
}

// The first call judges the old shape and the second the new one, so an object that becomes a
// light source changes the count by +1 and one that stays as it was by 0.
void Actor::change_member_shape(Game_object *obj, int newshape) {
    add_light_if_source(obj, -1);
    Container_game_object::change_member_shape(obj, newshape);
    add_light_if_source(obj, 1);
}

namespace {
enum {
    no_weapon_shape = 595 // carried but never readied as the best weapon
};

const Weapon_data *weapon_of(Game_object *obj) {
    return obj ? Actor::info_of(obj->get_shapenum()).get_weapon_info() : nullptr;
}
} // namespace

bool Actor::ready_ammo() {
    int points = 0, shape = 0;
    const Weapon_data *winf = best_hand_weapon(points, shape);
    // True stands for "nothing left to do": empty hands, or a weapon that needs no ammunition,
    // count as ready.
    if (!winf || winf->get_ammo() <= 0)
        return true;
    int family = winf->get_ammo();
    Game_object *old = spots[11];
    if (old && Combat_schedule::ammo_matches(old->get_shapenum(), family))
        return true;
    Object_vector all;
    get_objects(all, c_any, c_any, c_any);
    Game_object *found = nullptr;
    // The loop does not stop at a match, so the last one in the list is taken.
    for (Game_object *obj : all)
        if (Combat_schedule::ammo_matches(obj->get_shapenum(), family))
            found = obj;
    if (!found)
        return false;
    // Both are out before either goes back. With the old ammunition still in spot 11, put_in could
    // not give that spot to the new; going in second, the old takes what is left.
    if (old)
        old->remove_this(true);
    found->remove_this(true);
    put_in(found, true);
    if (old)
        put_in(old, true);
    return true;
}

// A weapon that best_hand_weapon finds is kept even if a better one is carried, and only its
// ammunition is seen to. Otherwise the carried weapon of greatest damage is taken, the first among
// equals.
bool Actor::ready_best_weapon() {
    int points = 0, shape = 0;
    if (best_hand_weapon(points, shape))
        return ready_ammo();
    Object_vector all;
    get_objects(all, c_any, c_any, c_any);
    Game_object *best = nullptr;
    int best_damage = -20;
    for (Game_object *obj : all) {
        if (obj->get_shapenum() == no_weapon_shape)
            continue;
        const Weapon_data *winf = weapon_of(obj);
        if (winf && winf->get_damage() > best_damage) {
            best = obj;
            best_damage = winf->get_damage();
        }
    }
    if (!best)
        return false;
    Game_object *free_hands[2] = {nullptr, nullptr};
    // Only the hands that are needed get emptied. A two-handed weapon wants both; a one-handed one
    // needs 3 cleared when both are full or a two-handed object blocks 8. With a hand free
    // already, nothing is taken out.
    if (info_of(best->get_shapenum()).is_two_handed()) {
        free_hands[0] = spots[3];
        free_hands[1] = spots[8];
    } else if (two_handed || (spots[3] && spots[8])) {
        free_hands[0] = spots[3];
    }
    // The best weapon may itself sit in a held container.
    for (Game_object *h : free_hands)
        if (h && h != best)
            h->remove_this(true);
    best->remove_this(true);
    // The weapon goes in before the things taken from the hands, which could otherwise claim the
    // freed spots again.
    put_in(best, true);
    for (Game_object *h : free_hands)
        if (h && h != best)
            put_in(h, true);
    return ready_ammo();
}

void Actor::stow_weapon(int spot) {
    Game_object *obj = object_in_spot(spot);
    if (!obj || !weapon_of(obj) || spots[2])
        return;
    // Asked first, so that a weapon the spot refuses stays in hand.
    if (!spot_accepts(obj, 2, get_ready_spots(obj).kind))
        return;
    obj->remove_this(true);
    ready_in_spot(obj, 2);
}

int Actor::inventory_gump_shape() {
    bool paperdolls = sman && sman->get_paperdolls_in_use();
    if (npc_num == 0 || (gwin && this == gwin->get_main_actor())) {
        if (paperdolls)
            return paperdoll_gump;
        return get_type_flag(female_type_flag) ? female_avatar_gump : male_avatar_gump;
    }
    // The number is computed, so the gumps of NPCs 1 to 10 must follow female_avatar_gump in
    // order: NPC 3 gets female_avatar_gump + 3.
    if (party_id >= 0 && npc_num >= 1 && npc_num <= 10 && !paperdolls)
        return female_avatar_gump + npc_num;
    if (paperdolls)
        return paperdoll_gump;
    // Without paperdolls the character record decides, and a shape that has no record gets the
    // female gump.
    const Paperdoll_character_record *rec = Paperdoll_gump::find_character_record(get_shapenum());
    if (rec && !rec->is_female)
        return male_other_gump;
    return female_other_gump;
}

void Actor::show_inventory() {
    int shape = inventory_gump_shape();
    if (shape != 0 && gumpman)
        gumpman->open_gump(this, shape);
}
