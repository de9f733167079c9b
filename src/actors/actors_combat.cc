// Attacks, hits, damage, death and resurrection.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "actors/actors.h"
#include "actors/monsters.h"
#include "actors/party.h"
#include "audio/audio.h"
#include "base/random.h"
#include "cheats/cheat.h"
#include "effects/effects.h"
#include "effects/sprites.h"
#include "engine/gamewin.h"
#include "engine/startup.h"
#include "engine/ticks.h"
#include "engine/tqueue.h"
#include "gumps/gump_manager.h"
#include "map/gamemap.h"
#include "objects/chunks.h"
#include "objects/iregobj.h"
#include "schedules/combat.h"
#include "schedules/schedule.h"
#include "shapes/ammoinf.h"
#include "shapes/monsters.h"
#include "shapes/shapeinf.h"
#include "shapes/shapeman.h"
#include "shapes/shapes.h"
#include "shapes/vgafile.h"
#include "shapes/weaponinf.h"
#include "usecode/ucmachine.h"
#include "video/palette.h"

namespace {
// Carries a blow from its arrival to its consequences. It enters through attacked and on_attacked,
// which settle who fights back, then resolve_hit picks the weapon, rolls chance and damage, and
// hands over to apply_special and reduce_health. When health falls below the death bound,
// reduce_health calls perish, which moves the belongings into a body registered with the game
// window under the NPC number; resurrect accepts just that registered body and reverses the steps.
// The avatar's perish leaves the outcome to a script instead. The dead flag ties these steps
// together, and the swing poses at the end stand apart from them.
const Monster_data *monster_info(Actor *a) {
    return Actor::info_of(a->get_shapenum()).get_monster_info();
}

// A null actor counts as unprotected, so resolve_hit can ask this about a blow without an
// attacker.
bool is_protected(Actor *a) {
    return a && (a->get_npc_num() == 0 || a->get_party_id() != -1);
}

// First game part: NPCs of such shapes take no harm unless in the party.
bool cannot_be_hurt(Actor *a) {
    return Quarn_Game == FIRST_GAME_PART && a->get_npc_num() > 0 &&
           (Actor::info_of(a->get_shapenum()).get_tfa(2) & 0x80) && !a->get_flag(Actor::in_party);
}

} // namespace

void Clear_hit::handle_event(uint32_t, intptr_t udata) {
    reinterpret_cast<Actor *>(udata)->clear_hit();
}

void Actor::set_target(Game_object *obj, bool start_combat) {
    // The target is stored before the schedule changes, so a combat schedule installed here finds
    // it already set. A combat schedule that is already running is not restarted.
    target = obj;
    if (start_combat && (schedule_type != combat_schedule || !schedule))
        set_schedule_type(combat_schedule);
}

void Actor::clear_hit() {
    hit = false;
    if (gwin)
        gwin->add_dirty(this);
}

bool Actor::roll_to_win(int a, int b) {
    // The roll is 0 to 24; 0 loses and 24 wins whatever the difference. With a equal to b the
    // rolls 12 to 24 win, 13 in 25; with a = 15 and b = 20 only 17 to 24 do.
    int r = random_below(25);
    if (r == 0)
        return false;
    if (r == 24)
        return true;
    return a + r - b > 11;
}

Game_object *Actor::attacked(Game_object *attacker, int weapon_shape, int ammo_shape) {
    return on_attacked(attacker ? attacker->as_actor() : nullptr, weapon_shape, ammo_shape);
}

Actor *Actor::on_attacked(Actor *attacker, int weapon_shape, int ammo_shape) {
    if (get_flag(dead))
        return nullptr;
    Actor *av = gwin ? gwin->get_main_actor() : nullptr;
    // Once the avatar is dead the rest of the party takes no more blows, and the caller gets the
    // same null as for a dead target.
    if (party_id != -1 && av && av->get_flag(dead))
        return nullptr;
    if (attacker) {
        if (attacker->get_schedule_type() == duel_schedule)
            return this;
        // The oppressor is noted before the hit is rolled, so a miss counts too.
        oppressor = static_cast<short>(attacker->get_npc_num());
        if (halo && party_id != -1 && random_below(5) == 0)
            say_from_range(1072, 1075);
        // Only an actor outside the party that has no target yet turns on its attacker; one
        // already fighting keeps its opponent.
        if (!get_target() && !get_flag(in_party))
            set_target(attacker, true);
    }
    // This test follows the retaliation, so an NPC that takes no harm still remembers its
    // oppressor and may enter combat.
    if (cannot_be_hurt(this))
        return this;
    bool died = resolve_hit(attacker, weapon_shape, ammo_shape);
    if (attacker && died) {
        const int *p = properties;
        // The reward uses the victim's stored properties, so curse and tremor don't change it.
        // Strength 18, combat 12, dexterity 14 and intelligence 10 give (18 + 3 + 3 + 2) / 2 = 13.
        attacker->set_property(
            exp, attacker->get_property(exp) +
                     (p[strength] + p[combat] / 4 + p[dexterity] / 4 + p[intelligence] / 4) / 2);
        return nullptr;
    }
    return this;
}

int Actor::hit_chance(Actor *attacker, Actor *target, int difficulty) {
    int acombat = attacker ? attacker->adjusted_property(combat) : 10;
    int adex = attacker ? attacker->adjusted_property(dexterity) : 10;
    // Equal fighters at difficulty 0 come to 55, and each step of difficulty moves the result by
    // 8. An attacker with combat 12 and dexterity 14 against 10 and 10 gets 24 + 14 - 20 - 10 + 55
    // = 63.
    int p = (4 * difficulty + acombat) * 2 + adex - 2 * target->adjusted_property(combat) -
            target->adjusted_property(dexterity) + 55;
    // Protection takes off 40 to 59 before the limits are applied, so the chance still ends at 4
    // or more.
    if (target->get_flag(protection))
        p -= random_below(20) + 40;
    if (p < 4)
        p = 4;
    if (p > 95)
        p = 96;
    return p;
}

namespace {
enum {
    blood_shape = 912,
    // Second game part: a missile whose hit runs a script of its own.
    scripted_missile_shape = 568,
    scripted_missile_usecode = 2017,
    // Second game part: this NPC rarely hits a target holding that shape.
    ward_npc = 294,
    ward_shape = 231,
    // First game part: the deaths that run the creature's own script, one
    // of them only when it carries the token.
    death_script_shape = 506,
    carrier_death_script_shape = 504,
    death_token_shape = 797,
    death_token_quality = 241,
    death_token_frame = 4
};

// When the last complaint called the guards; 0 before any.
uint32_t last_guard_complaint = 0;

// A new movable object of the shape on the tile, temporary when asked.
Game_object *leave_object(int shapenum, const Tile_position &t, bool temporary) {
    Game_window *gwin = Game_singletons::gwin;
    Game_map *map = gwin ? gwin->get_map() : nullptr;
    // Null comes back when there is no map or the object can't be made, so callers test the result
    // before using it.
    std::unique_ptr<Ireg_game_object> obj = map ? map->create_ireg_object(shapenum, 0) : nullptr;
    if (!obj)
        return nullptr;
    if (temporary)
        obj->set_flag(Actor::is_temporary);
    obj->move(t.tx, t.ty, t.tz);
    return obj.release(); // the chunk owns it
}

// What a missed shot leaves: the ammunition within 3 tiles of the target,
// for anyone to pick up.
void leave_missed_ammo(const Weapon_data *winf, int ammo_shape, Actor *attacker, Actor *target) {
    if (!winf || ammo_shape <= 0 || !attacker || !target->in_world())
        return;
    const int uses = winf->get_uses();
    // Something is left when the weapon takes ammunition, or when it is thrown and does not
    // return. Other weapons have nothing to drop.
    if ((winf->get_returns() || (uses != Weapon_data::thrown && uses != Weapon_data::thrown_too)) &&
        winf->get_ammo() <= 0)
        return;
    Tile_position t = Map_chunk::find_spot(target->get_tile(), 3, ammo_shape, 0);
    if (t.tx == -1)
        return;
    // The dropped object is temporary when its attacker is.
    if (Game_object *obj = leave_object(ammo_shape, t, attacker->get_flag(Actor::is_temporary)))
        obj->set_flag(Actor::okay_to_take);
}

// First game part: hurting a townsman calls the guards on the party.
void complain_to_guards(Actor *victim) {
    Game_window *gwin = Game_singletons::gwin;
    const uint32_t now = Ticks::now();
    // The unsigned difference stays right when the tick counter wraps. For 10000 ticks after a
    // spoken complaint further hits stay silent, and just one in four of them still calls the
    // guards.
    if (now - last_guard_complaint > 10000) {
        if (Game_singletons::eman)
            Game_singletons::eman->remove_item_text(victim);
        victim->say_from_range(1129, 1133);
        last_guard_complaint = now;
    } else if (random_below(4) != 0) {
        return;
    }
    if (gwin)
        gwin->attack_avatar(1 + random_below(2));
}

// A hurt actor may leave blood on its tile, at most two pools together.
void bleed(Actor *actor) {
    if (!actor->in_world())
        return;
    Object_vector pools;
    if (actor->find_nearby(pools, blood_shape, 1, 0) < 2)
        leave_object(blood_shape, actor->get_tile(), true);
}
} // namespace

// True means the target died; a miss, a blow without effect and a survived hit all give false.
bool Actor::resolve_hit(Actor *attacker, int weapon_shape, int ammo_shape) {
    const bool target_prot = is_protected(this), attacker_prot = is_protected(attacker);
    const bool god = cheat.in_god_mode();
    if (god && target_prot)
        return false;
    if (const Monster_data *m = monster_info(this); m && m->get_invulnerable())
        return false;
    // A blast's own blow (a negative weapon) sets off no further explosion.
    const bool may_explode = weapon_shape >= 0;
    // The sign is only a marker and must go before the shape is looked up: -5 stands for weapon
    // shape 5 without a further explosion.
    weapon_shape = std::abs(weapon_shape);
    // The difficulty is signed in the target's disfavour: positive when a party member is struck,
    // negative when one strikes, and the target decides when both belong. A
    // Combat_schedule::difficulty of 2 against a party member takes 2 off its armour, adds 16 to
    // the hit chance and 4 to the weapon's points.
    int d = target_prot     ? Combat_schedule::difficulty
            : attacker_prot ? -Combat_schedule::difficulty
                            : 0;
    const bool sure_kill = god && attacker_prot;
    int armour = total_armour() - d;
    const Weapon_data *winf = nullptr;
    int w = 0;
    // The weapon shape given comes first, then the ammunition read as a weapon of its own, and
    // only when neither is given the weapon in the attacker's hands.
    if (weapon_shape > 0) {
        winf = info_of(weapon_shape).get_weapon_info();
        w = winf ? winf->get_damage() : 0;
    } else if (ammo_shape > 0) {
        winf = info_of(ammo_shape).get_weapon_info();
        w = winf ? winf->get_damage() : 0;
    } else if (attacker) {
        int shape = 0;
        winf = attacker->best_hand_weapon(w, shape);
    }
    const Ammo_data *ainf = ammo_shape > 0 ? info_of(ammo_shape).get_ammo_info() : nullptr;
    // Ammunition adds its own points on top, also when it has just served as the weapon.
    if (ainf)
        w += ainf->get_damage();
    // The scripts run before the hit roll, so they happen on a miss as well.
    if (ucmachine) {
        if (winf && winf->get_usecode())
            ucmachine->call_usecode(winf->get_usecode(), this, Usecode_machine::weapon);
        if (Quarn_Game == SECOND_GAME_PART && ammo_shape == scripted_missile_shape)
            ucmachine->call_usecode(scripted_missile_usecode, this, Usecode_machine::weapon);
    }
    const int special = (winf ? winf->get_special() : 0) | (ainf ? ainf->get_special() : 0);
    // Three blows in four explode, at half the target's height, and like the scripts this does not
    // wait for the hit roll.
    if (may_explode && winf && winf->get_explodes() && random_below(4) != 0 && eman) {
        Tile_position t = get_tile();
        t.tz = static_cast<short>(t.tz + info_of(get_shapenum()).get_3d_height() / 2);
        eman->add_effect(new Explosion_effect(t, nullptr, 0, weapon_shape));
    }
    // The scripts and the explosion are done by now, so a weapon with nothing else to deal ends
    // here without a roll.
    if (w == 0 && special == 0)
        return false;
    int p = hit_chance(attacker, this, d);
    if (Quarn_Game == SECOND_GAME_PART && attacker && attacker->get_npc_num() == ward_npc) {
        int points = 0, held = 0;
        best_hand_weapon(points, held);
        if (held == ward_shape) {
            // This comes after the limits of hit_chance and may leave p below 0, which no roll can
            // meet: from 55 it falls to between -34 and -15.
            p -= random_below(20) + 70;
            if (eman)
                eman->remove_item_text(attacker);
            attacker->say_from_range(1179, 1179);
        }
    }
    // Set last so that it overrides the reduction above; 200 lies beyond each roll of 0 to 99.
    if (sure_kill)
        p = 200;
    if (trace_combat)
        std::cout << "Hit probability is " << p << std::endl;
    if (random_below(100) > p) {
        leave_missed_ammo(winf, ammo_shape, attacker, this);
        return false;
    }
    int s = attacker ? attacker->adjusted_property(strength) : 8;
    // With a party attacker d can be negative and push w below 1; the blow then deals no damage,
    // yet its special effects still apply.
    w += 2 * d;
    int damage;
    if (sure_kill)
        damage = properties[health] + properties[strength] + 1;
    else if (w < 1)
        damage = 0;
    else if (w == 127)
        damage = 127;
    else {
        // With w = 8, strength 18 and armour 5 this is 1 to 8, plus 1 to 6, minus 1 to 5, so 1 to
        // 13 after the minimum. The tests on strength and armour keep each random range at 1 or
        // more.
        damage = random_below(w) + 1;
        if (s > 2)
            damage += random_below(s / 3) + 1;
        if (armour > 0)
            damage -= random_below(armour) + 1;
        damage = std::max(damage, 1);
    }
    apply_special(special, attacker);
    if ((special & mana_drain_special) && Quarn_Game == SECOND_GAME_PART && npc_num == ward_npc)
        damage *= 3;
    Actor *av = gwin ? gwin->get_main_actor() : nullptr;
    // Only blows that the avatar gives or takes are heard.
    if (winf && winf->get_hitsfx() >= 0 && av && (this == av || attacker == av))
        if (Audio *audio = Audio::get_ptr())
            audio->play_sound_effect(winf->get_hitsfx(), 128);
    // Health must drop before the text below is made, because the text shows what remains.
    bool died = reduce_health(damage, attacker);
    if (Combat_schedule::show_hits && eman) {
        eman->remove_item_text(this);
        char text[32];
        std::snprintf(text, sizeof(text), "-%d(%d)", damage, properties[health]);
        eman->add_item_text(text, this);
    }
    if (trace_combat)
        std::cout << (attacker ? attacker->get_name() : std::string("<trap>")) << " hits "
                  << get_name() << " for " << damage << " hit points, leaving "
                  << properties[health] << " remaining" << std::endl;
    if (!died) {
        const Monster_data *m = monster_info(this);
        // Only a survivor with health above 0 may split, one time in two; one knocked below 0 but
        // still alive does not.
        if (m && m->get_splits() && random_below(2) == 0 && properties[health] > 0)
            clone();
    }
    return died;
}

void Actor::apply_special(int special, Actor *attacker) {
    if (special & poison_special) {
        const Monster_data *m = monster_info(this);
        // Poison sets the attacker's strength against the target's dexterity. Without an attacker
        // the strength is 0, so against a dexterity of 13 or more only the sure win of roll_to_win
        // succeeds.
        if (roll_to_win(attacker ? attacker->adjusted_property(strength) : 0,
                        adjusted_property(dexterity)) &&
            !(m && m->get_poison_safe()))
            set_flag(poisoned);
    }
    // There is no roll to resist this. Mana of 10 falls to between 0 and 8, and the test for less
    // than 2 keeps the random range from reaching 0.
    if (special & mana_drain_special)
        properties[mana] = properties[mana] < 2 ? 0 : random_below(properties[mana] - 1);
    const int aint = attacker ? attacker->adjusted_property(intelligence) : 0;
    // Each effect rolls on its own. The curse stands first, and since a curse halves the
    // intelligence that rules use, one that takes hold makes the next two harder to resist.
    for (auto [bit, flag] : {std::pair<int, int>{curse_special, cursed},
                             {sleep_special, asleep},
                             {paralysis_special, paralyzed}})
        if ((special & bit) && roll_to_win(aint, adjusted_property(intelligence)))
            set_flag(flag);
}

// Damage can arrive here without resolve_hit, so the exemptions are tested again. The result tells
// whether the actor died, or lost a tournament fight in attack mode 7.
bool Actor::reduce_health(int damage, Actor *attacker) {
    if (cheat.in_god_mode() && is_protected(this))
        return false;
    const Monster_data *m = monster_info(this);
    if (m && m->get_invulnerable())
        return false;
    if (cannot_be_hurt(this))
        return false;
    if (Quarn_Game == FIRST_GAME_PART && attacker && attacker->get_flag(in_party) && npc_num > 0 &&
        alignment < 2 && info_of(get_shapenum()).get_shape_class() == Shape_info::human_class)
        complain_to_guards(this);
    // The old value is kept to recognise the one hit that carries health across the halfway mark
    // further down.
    int old = properties[health];
    properties[health] = old - damage;
    Game_palette *pal = gwin ? gwin->get_pal() : nullptr;
    // An avatar below an eighth of its strength gets, half of the time, a palette flash in place
    // of the hit colour: with strength 24 that starts at health 2.
    if (gwin && this == gwin->get_main_actor() && properties[health] < properties[strength] / 8 &&
        pal && random_below(2)) {
        pal->flash();
    } else {
        hit = true;
        if (gwin) {
            gwin->add_dirty(this);
            if (Time_sensitive_queue *tq = gwin->get_tqueue()) {
                // One timer per actor, so none outlives it: a new hit moves
                // it.
                if (!clear_hit_timer)
                    clear_hit_timer = std::make_unique<Clear_hit>();
                // Clearing the pending entry first restarts the 200 ticks; otherwise the earlier
                // entry would end the colour too soon.
                tq->remove_all(clear_hit_timer.get());
                tq->add(Ticks::now() + 200, clear_hit_timer.get(),
                        reinterpret_cast<intptr_t>(this));
            }
        }
    }
    int half = properties[strength] / 2;
    // With strength 18 half is 9, so a fall from 10 to 8 may bring a complaint, while one from 8
    // to 6 doesn't, because the mark was passed before.
    if (old >= half && half > properties[health] && random_below(2)) {
        int shnum = get_shapenum();
        if (Quarn_Game == SECOND_GAME_PART && is_one_of(shnum, {478, 691, 725, 744}))
            say_from_range(1234, 1242);
        else if (!(m && m->get_cant_talk())) // a shape that cannot talk never complains
            say_from_range(1065, 1068);
    }
    if (damage > 2 && !(m && m->get_no_blood()) && random_below(2) == 1)
        bleed(this);
    bool died = false;
    // With strength 18 the bound is -6: health of -7 is death, while -1 to -6 only knocks the
    // actor out. Health of exactly 0 does neither.
    if (properties[health] < death_bound()) {
        if (Quarn_Game == SECOND_GAME_PART && get_flag(qm_tournament)) {
            // A tournament fighter does not perish here; its script decides, under its own usecode
            // number or, when that is -1, the number of its shape.
            if (ucmachine)
                ucmachine->call_usecode(usecode == -1 ? get_shapenum() : usecode, this,
                                        Usecode_machine::died);
            // The flags are read again because the script may have changed them. A fighter still
            // alive and in the tournament is brought back to health 1.
            if (!get_flag(dead) && get_flag(qm_tournament) && properties[health] < 1)
                set_property(health, 1);
            if (attack_mode == 7)
                died = true;
        } else {
            perish(attacker);
        }
        // The flag is asked after the call instead of taking death for granted, since perish runs
        // scripts that can change the actor.
        died = died || get_flag(dead);
    } else if (properties[health] < 0 && !get_flag(asleep) && !get_flag(qm_tournament)) {
        set_flag(asleep);
    }
    return died;
}

void Actor::perish(Actor *attacker) {
    // The tile is needed later for the body and the belongings, so it is taken before the actor
    // leaves the map.
    Tile_position pos = get_tile();
    replace_action(nullptr);
    // A death inside the actor's own schedule step frees the schedule only
    // after that step returns.
    retire_schedule();
    if (Time_sensitive_queue *tq = gwin ? gwin->get_tqueue() : nullptr)
        tq->remove_all(this);
    // The flag is set before the creature's own script runs, so the script already sees a dead
    // actor.
    set_flag(dead);
    const int shnum = get_shapenum();
    if (Quarn_Game == FIRST_GAME_PART && ucmachine &&
        (shnum == death_script_shape ||
         (shnum == carrier_death_script_shape &&
          find_item(death_token_shape, death_token_quality, death_token_frame)))) {
        const bool was_in_world = in_world();
        ucmachine->call_usecode(shnum, this, Usecode_machine::death);
        // When the script has removed the creature, the rest is skipped: no body is made and the
        // belongings are not spread.
        if (was_in_world && !in_world())
            return; // the script took it away
    }
    properties[health] = -50;
    // The screen area must be taken while the actor still has a place; for one off the map it
    // stays empty and is not redrawn.
    Rectangle old_area = gwin && in_world() ? gwin->get_shape_rect(this) : Rectangle();
    bool was_in_world = in_world();
    // The actor is kept, not deleted: its belongings are still to be moved, and an NPC may come
    // back through resurrect.
    Ireg_game_object::remove_this(true);
    set_invalid();

    const Monster_data *m = monster_info(this);
    Dead_body *body = nullptr;
    if (was_in_world && !(m && m->get_no_body())) {
        // These values stand when find_body_for_shape knows no body for the shape, as it then
        // leaves them untouched.
        int body_shape = c_shape_body, body_frame = 3;
        find_body_for_shape(shnum, body_shape, body_frame);
        // Bit 0x20 of the actor's frame carries over to the body. Only numbers above 0 are
        // recorded, so creatures without one get -1.
        body = new Dead_body(body_shape, body_frame | (get_framenum() & 0x20), 0, 0, 0,
                             npc_num > 0 ? npc_num : -1);
        if (npc_num > 0) {
            body->set_raw_quality(1);
            // This entry is what resurrect compares its body with; without it the NPC could not be
            // brought back.
            if (gwin)
                gwin->set_body(npc_num, body);
        }
        if (get_flag(is_temporary))
            body->set_flag(is_temporary);
        body->set_flag_recursively(okay_to_take);
        Tile_position t = Map_chunk::find_spot(pos, 1, body_shape, body->get_framenum());
        // When no free spot is found within one tile the body goes on the death tile itself, so it
        // is placed in either case.
        if (t.tx == -1)
            t = pos;
        body->move(t.tx, t.ty, t.tz);
    }
    // The belongings go into the body, or onto the ground near by.
    std::vector<Game_object *> aside;
    // Each round takes out the first object until none is left. What finds no place waits in the
    // side list, since putting it back at once would make the loop run forever.
    while (Game_object *obj = get_objects().get_first()) {
        take_out(obj);
        obj->set_invalid();
        if (!obj->is_draggable() && !body) {
            aside.push_back(obj);
            continue;
        }
        if (body) {
            if (!obj->is_draggable() || !body->add(obj, true, false))
                aside.push_back(obj);
            continue;
        }
        obj->set_flag_recursively(okay_to_take);
        // An actor that was off the map has no ground to drop things on; the -1 tile sends its
        // belongings to the side list.
        Tile_position t =
            was_in_world ? Map_chunk::find_spot(pos, 5, obj->get_shapenum(), obj->get_framenum())
                         : Tile_position(-1, -1, -1);
        if (t.tx == -1)
            aside.push_back(obj);
        else
            obj->move(t.tx, t.ty, t.tz);
    }
    // The leftovers return to the actor so that delete_contents, called next, covers them too.
    for (Game_object *obj : aside)
        put_in(obj, true);
    delete_contents();
    if (gwin) {
        if (body) {
            Rectangle r = gwin->get_shape_rect(body);
            r.enlarge(5);
            gwin->add_dirty(r);
        }
        if (old_area.w > 0)
            gwin->add_dirty(old_area);
    }
    // A foe of the party's killed by it may end the battle's music.
    if (attacker && attacker->get_flag(in_party) && !get_flag(in_party) && alignment != 0 &&
        alignment != 1)
        Combat_schedule::on_actor_died();
    // The roster is told last, when the dead flag is set and the actor is off the map.
    if (partyman)
        partyman->update_dead_state(this);
}

// Unlike other actors the avatar stays on the map here, keeps its belongings and leaves no body.
// Combat mode and open gumps are ended first, so the script starts without them.
void Main_actor::perish(Actor *) {
    if (gwin && gwin->in_combat_mode())
        gwin->toggle_combat();
    set_flag(dead);
    if (gumpman)
        gumpman->close_all_gumps();
    if (ucmachine)
        ucmachine->call_usecode(Quarn_Game == FIRST_GAME_PART ? 1550 : 1024, this,
                                Quarn_Game == FIRST_GAME_PART ? Usecode_machine::weapon
                                                              : Usecode_machine::died);
}

Actor *Actor::resurrect(Dead_body *body) {
    // The body must lie free, not inside a container, and be the one registered for this NPC. The
    // avatar, number 0, and creatures without a number are refused.
    if (!body || body->get_owner() || npc_num <= 0 || !gwin || gwin->get_body(npc_num) != body)
        return nullptr;
    // The registration is dropped first, so the window does not keep a pointer to the body deleted
    // below.
    gwin->set_body(npc_num, nullptr);
    while (Game_object *obj = body->get_objects().get_first()) {
        body->remove(obj);
        put_in(obj, true);
    }
    gwin->add_dirty(body);
    // The tile has to be read before the body leaves the map, as the actor rises there.
    Tile_position pos = body->get_tile();
    body->remove_this(true);
    delete body;
    move(pos.tx, pos.ty, pos.tz);
    properties[health] = properties[strength];
    // The base class clears these flags directly, so the actor's own clear_flag does not run for
    // them.
    for (int f : {dead, poisoned, paralyzed, asleep})
        Container_game_object::clear_flag(f);
    // One of the party's dead joins it again.
    if (Party_roster *roster = gwin->get_party_man())
        roster->update_dead_state(this);
    set_schedule_type(get_flag(in_party) ? follow_avatar_schedule : loiter_schedule);
    // TODO(usecode): getting up is a scheduled script of poses 13, 12 and 0
    // (operations 0x6e, 0x6d, 0x61, started after 1 ms); until scripts hold
    // operations the actor stands at once.
    static const int facing_bits[4] = {0x00, 0x30, 0x10, 0x20}; // N, E, S, W
    // The eight-way facing is halved to index the four bits: facing 2 gives entry 1, 0x30 for
    // east, with pose 0.
    change_frame(facing_bits[(get_script_facing() / 2) & 3]);
    return this;
}

Monster_actor *Actor::clone() {
    const Shape_info &info = info_of(get_shapenum());
    // The search reaches as far as the longer side of the footprint, so a creature of 2 by 1 tiles
    // looks within 2.
    const int dist = std::max(info.get_3d_xtiles(), info.get_3d_ytiles());
    Tile_position t = Map_chunk::find_spot(get_tile(), dist, get_shapenum(), 0);
    if (t.tx == -1)
        return nullptr;
    // A new creature of the same kind: it carries none of the belongings.
    return Monster_actor::spawn(get_shapenum(), t, schedule_type, alignment, false, false);
}

namespace {
enum {
    many_frames_shape = 525,
    slime_shape = 529
};

// The pose shown instead when the actor's shape lacks one.
int fallback_pose(int pose) {
    // Poses 4 to 6 and 7 to 9, the one-handed and two-handed swings, stand in for each other, as
    // do 11 and 12. Poses 14 and 15 fall back to 9, and the rest to standing.
    switch (pose) {
        case 4:
        case 5:
        case 6:
            return pose + 3;
        case 7:
        case 8:
        case 9:
            return pose - 3;
        case 11:
            return 12;
        case 12:
            return 11;
        case 14:
        case 15:
            return 9;
        default:
            return 0;
    }
}
} // namespace

int Actor::get_attack_frames(int weapon_shape, bool projectile, int dir, unsigned char *frames) {
    static const unsigned char long_swing[max_attack_frames] = {13, 12, 11, 0,  1, 2,
                                                                3,  11, 12, 13, 14};
    static const unsigned char facing_bits[8] = {0, 0, 48, 48, 16, 16, 32, 32};
    int shnum = get_shapenum();
    // A count of 0 tells the caller there is no swing to show, and nothing is written to frames.
    if (shnum == slime_shape)
        return 0;
    unsigned char poses[max_attack_frames];
    int count;
    if (shnum == many_frames_shape) {
        count = max_attack_frames;
        std::copy(long_swing, long_swing + count, poses);
    } else {
        const Weapon_data *winf = nullptr;
        if (weapon_shape > 0 && sman)
            winf = info_of(weapon_shape).get_weapon_info();
        // Without weapon data a hand attack uses both middle poses and a ranged one neither.
        int bits = projectile ? 0 : 3;
        // The hand pair in bits 0-1, the ranged pair in bits 2-3.
        if (winf)
            bits = projectile ? (winf->get_actor_frames() >> 2) & 3 : winf->get_actor_frames() & 3;
        int t0 = two_handed ? 7 : 4;
        count = 4;
        poses[0] = 3;
        // Each bit turns on one middle pose; a cleared bit repeats pose 3, so the count stays 4.
        // Bits of 1 with a one-handed weapon give 3, 4, 3, 6, and bits of 2 with a two-handed one
        // give 3, 3, 8, 9.
        poses[1] = static_cast<unsigned char>(bits & 1 ? t0 : 3);
        poses[2] = static_cast<unsigned char>(bits & 2 ? t0 + 1 : 3);
        poses[3] = static_cast<unsigned char>(t0 + 2);
    }
    int base = facing_bits[dir & 7];
    Vga_file *file = sman ? sman->get_file(get_shapefile()) : nullptr;
    // Without an open shape file nothing counts as drawable, and each pose ends as the plain
    // standing frame of the direction.
    auto drawable = [&](int frame) {
        Shape_frame *f = file && file->is_open() ? file->get_shape(shnum, frame) : nullptr;
        return f && !f->is_blank();
    };
    for (int i = 0; i < count; i++) {
        int frame = base + poses[i];
        if (!drawable(frame)) {
            frame = base + fallback_pose(poses[i]);
            if (!drawable(frame))
                frame = base;
        }
        frames[i] = static_cast<unsigned char>(frame);
    }
    return count;
}
