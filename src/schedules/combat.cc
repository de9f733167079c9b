// The fight's own step: checking the target, choosing a new one by attack
// mode, the pursuit, the blow and the flow of a missile, running away,
// giving up, and the combat pause.
#include "schedules/combat.h"

#include <iostream>
#include <memory>

#include "actors/actions.h"
#include "actors/actors.h"
#include "audio/audio.h"
#include "base/random.h"
#include "effects/effects.h"
#include "effects/projectile.h"
#include "engine/game.h"
#include "engine/gameclk.h"
#include "engine/gamewin.h"
#include "engine/startup.h"
#include "engine/ticks.h"
#include "engine/tqueue.h"
#include "pathfinder/astar.h"
#include "schedules/paths.h"
#include "schedules/screen.h"
#include "shapes/ammoinf.h"
#include "shapes/monsters.h"
#include "shapes/shapeinf.h"
#include "shapes/shapeman.h"
#include "shapes/weaponinf.h"

namespace {

// The view in tiles grown by 2 on every side.
bool near_view(Game_window *gw, const Tile_position &t) {
    Rectangle r = screen_tiles(gw);
    r.enlarge(2);
    return in_wrapped_rect(r, t);
}

// The rectangle comes by value, so the caller's own stays as it was.
Rectangle grown(Rectangle r, int by) {
    r.enlarge(by);
    return r;
}

bool is_teleporter(int shnum) {
    return shnum == 519 || shnum == 445 || shnum == 446 || shnum == 534;
}

bool shouts_second_part_texts(int shnum) {
    return shnum == 478 || shnum == 691 || shnum == 725 || shnum == 744;
}

bool is_alive_actor(Game_object *obj) {
    Actor *a = obj ? obj->as_actor() : nullptr;
    return a && !a->get_flag(Actor::dead);
}

} // namespace

// Nodes a pursuit's search may visit: a target walled in would otherwise
// cost a full search of the window-sized area around it every step.
const int Combat_schedule::pursuit_node_budget = 20000;

// One step of the fight. The checks for distance, sleep, flight and a lost target come first, then
// the state acts: approach leads to strike or fire, and both fall back to approach. A swing and
// its effect are therefore two separate steps, and the target has to be looked at afresh in the
// second.
void Combat_schedule::next_step() {
    Actor *camera = gwin->get_camera_actor();
    if (state == initial) {
        // The state stays initial, so a fighter woken later is measured against the camera actor
        // again before it joins in.
        if (camera && npc->get_tile().distance(camera->get_tile()) > 50) {
            npc->set_dormant(true);
            return;
        }
        state = approach;
        npc->start(200, 200);
        return;
    }
    if (npc->get_flag(Actor::asleep)) {
        npc->start(200, 1000);
        return;
    }
    if (npc->get_attack_mode() == 7) {
        // run_away counts the flights. After three of them a party member outside combat mode goes
        // back to following the avatar; anyone else keeps running.
        if (flights < 3 || gwin->in_combat_mode() || npc->get_party_id() < 0)
            run_away();
        else
            npc->set_schedule_type(Actor::follow_avatar_schedule);
        return;
    }
    Game_object *target = npc->get_target();
    Actor *ta = target ? target->as_actor() : nullptr;
    // A target out of view is dropped only when the fighter itself is in view, so two opponents
    // who are both off screen keep at each other.
    if (!target || (ta && ta->get_flag(Actor::dead)) || target->get_flag(Actor::invisible) ||
        (!near_view(gwin, target->get_tile()) && near_view(gwin, npc->get_tile()))) {
        npc->set_target(nullptr, false);
        state = approach;
    }
    const int fd = gwin->get_frame_delay();
    // Only stretches the pauses: after a blow from fd to 4 * fd, after a shot from fd to 6 * fd. A
    // slow fighter also skips the frame change of a landed blow.
    const bool slow = (npc->get_info().get_tfa(0) & 2) != 0;
    switch (state) {
        case approach:
            // hit_foe uses the target without a test, so this check has to stay in front of it.
            if (npc->get_target())
                hit_foe();
            else
                chase_foe();
            break;
        case strike:
            // A blow that landed ends the step here, before the checks below the switch.
            if (land_blow(slow))
                return;
            break;
        case fire:
            fire_missile(slow);
            break;
        case wait_return:
            state = approach;
            npc->start(fd, fd);
            break;
        default:
            break;
    }
    // A step whose weapon, spell or script replaced this schedule ends here.
    if (npc->get_schedule() != this)
        return;
    // A chase without any path counts two failures and a lack of foes counts one, so three failed
    // chases (2, 4, 6) or six empty searches get here. A found path or a shot sets the count back
    // to 0. The camera actor is exempt.
    if (failures > 5 && npc != camera)
        give_up();
}

// Picks the way out by who the fighter is: party members return to the avatar, those on screen
// resume an earlier life or wander, and those off screen go dormant.
void Combat_schedule::give_up() {
    const int fd = gwin->get_frame_delay();
    if (trace_combat)
        std::cout << npc->get_name() << " is giving up" << std::endl;
    if (npc->get_party_id() >= 0) {
        if (Actor *av = gwin->get_main_actor())
            npc->walk_to_tile(av->get_tile(), fd, 0, 3);
        npc->set_schedule_type(Actor::follow_avatar_schedule);
        return;
    }
    if (gwin->get_shape_rect(npc).intersects(gwin->get_win_rect())) {
        if (npc->get_alignment() == 1 && prev_schedule != 0) {
            // Both values are copied before the call, which may put another schedule in this one's
            // place.
            Actor *n = npc;
            const int prev = prev_schedule;
            // The day has periods of three hours, so hour 14 gives period 4. If that period's
            // schedule is combat again, the one from before the fight is used instead.
            n->apply_period_schedule(gclock ? gclock->get_hour() / 3 : 0, 7, -1);
            if (n->get_schedule_type() == Actor::combat_schedule)
                n->set_schedule_type(prev);
            return;
        }
        // With r from 2 to 4 each offset lies between -r and r - 1; r = 3 gives -3 to 2. The
        // failure count is left alone, so the fighter gives up again after its next step unless a
        // chase or shot succeeds.
        const int r = 2 + random_below(3);
        const Tile_position goal =
            npc->get_tile().moved(random_below(2 * r) - r, random_below(2 * r) - r);
        walk_or_wait(goal, 2 * fd, random_below(1000));
        return;
    }
    // Queued steps are taken out first, so that none of them runs for a dormant NPC.
    if (Time_sensitive_queue *tq = gwin->get_tqueue())
        tq->remove_all(npc);
    npc->set_dormant(true);
}

// Walks to the goal, or waits when that leaves no action. A delay of 0 turns into a wait of 500,
// so the fighter does not spin in place.
void Combat_schedule::walk_or_wait(const Tile_position &goal, int speed, int delay) {
    npc->walk_to_tile(goal, speed, delay, 3);
    // A straight walk to the tile the NPC stands on is no walk: without a
    // step queued the fighter would never be asked again.
    if (!npc->get_action())
        npc->start(200, delay > 0 ? delay : 500);
}

// Decides by reach, and needs a target. A hand blow is preferred when both ranges fit, a range of
// 0 rules its kind of attack out, and more than 4 lifts of difference rules out both. Out of
// reach, the chase starts within this same step.
void Combat_schedule::hit_foe() {
    Game_object *target = npc->get_target();
    const Rectangle a = npc->get_footprint(), b = target->get_footprint();
    const int dz = std::abs(npc->get_lift() - target->get_lift());
    if (dz <= 4 && strike_range > 0 && grown(a, strike_range).intersects(b)) {
        state = strike;
    } else if (dz <= 4 && missile_range > 0 && grown(a, missile_range).intersects(b)) {
        if (!can_fire()) {
            if (npc->get_schedule_type() != Actor::duel_schedule) {
                // A spellbook that cannot cast is swapped at once; another weapon is swapped only
                // when ready_ammo finds nothing. Either way set_weapon must follow, because the
                // ranges and ammunition tested here depend on what is in hand. In a duel the
                // weapon is kept.
                if (book_chosen || !npc->ready_ammo())
                    swap_weapons(npc);
                set_weapon();
            }
            state = approach;
            npc->set_target(nullptr, false);
            npc->start(200, 500);
            return;
        }
        // The line runs to the low edge of whichever footprint lies at the higher coordinate, on
        // each axis separately. For a fighter at x 10 and a target at x 20 whose footprint begins
        // at 18, it ends at 18, leaving out the target's own ground.
        Tile_position p1 = npc->get_tile(), p2 = target->get_tile();
        if (p2.tx >= p1.tx)
            p2.tx = static_cast<short>(b.x);
        else
            p1.tx = static_cast<short>(a.x);
        if (p2.ty >= p1.ty)
            p2.ty = static_cast<short>(b.y);
        else
            p1.ty = static_cast<short>(a.y);
        // Unblockable weapons skip the test of the line altogether.
        if (!unblockable && !Fast_pathfinder_client::is_line_clear(p1, p2)) {
            // Step aside for a clear line next time.
            const int dx = random_below(7) - 3, dy = random_below(7) - 3;
            walk_or_wait(p1.moved(dx, dy), gwin->get_frame_delay(), 0);
            state = approach;
            npc->set_target(nullptr, false);
            return;
        }
        start_battle();
        state = fire;
    } else {
        state = approach;
        chase_foe();
        return;
    }
    // This only plays the attack. The state set above makes the next step land the blow or launch
    // the missile.
    swing(target);
}

bool Combat_schedule::can_fire() {
    // A book chosen and deleted since leaves nothing to cast with.
    if (book_chosen) {
        Spellbook_object *book = spellbook.get();
        return book && book->get_bookmark() >= 0 && book->can_do_spell(npc);
    }
    // A weapon with no ammunition shape can be used at any time; otherwise the ammunition spot
    // must hold something of the right family.
    if (ammo_shape == 0)
        return true;
    Game_object *ammo = npc->object_in_spot(Actor::ammo_spot);
    return ammo && ammo_matches(ammo->get_shapenum(), ammo_shape);
}

void Combat_schedule::swing(Game_object *target) {
    if (trace_combat)
        std::cout << npc->get_name() << " attacks " << target->get_name() << std::endl;
    const int dir = npc->get_direction(target);
    unsigned char frames[Actor::max_attack_frames];
    const int count = npc->get_attack_frames(weapon_shape, missile_range > 0, dir, frames);
    // With no attack frames the current action stays, yet the start below still brings on the step
    // that deals the blow.
    if (count > 0)
        npc->replace_action(
            new Frames_actor_action(reinterpret_cast<const signed char *>(frames), count, 200));
    npc->start(250, 0);
    if (weapon_shape <= 0)
        return;
    const Weapon_data *winf = Actor::info_of(weapon_shape).get_weapon_info();
    Actor *av = gwin->get_main_actor();
    // Only fights involving the main actor are heard, as attacker or as target.
    if (winf && winf->get_sfx() >= 0 && av && (npc == av || target == av))
        if (Audio *audio = Audio::get_ptr())
            audio->play_sound_effect(winf->get_sfx(), 128);
}

// Deals the blow prepared by swing and returns true when it was dealt. The next step is queued
// before anything else, so a miss also leads back to approach.
bool Combat_schedule::land_blow(bool slow) {
    const int fd = gwin->get_frame_delay();
    state = approach;
    npc->start(fd, slow ? 4 * fd : fd);
    Game_object *target = npc->get_target();
    // Reach is measured again because the target could move during the swing.
    if (!target || !grown(npc->get_footprint(), strike_range).intersects(target->get_footprint()))
        return false; // it moved out of reach
    if (!slow)
        npc->change_frame(base_frame(npc->get_direction(target)));
    // Shape 604 is used up: each blow dealt with it costs one, and the weapon is then chosen anew.
    if (weapon_shape == 604) {
        npc->remove_quantity(1, 604, c_any, c_any);
        set_weapon();
    }
    Game_object *r = target->attacked(npc, 0, 0);
    // The attack reports what to go on with, which may differ from the old target. Anything that
    // is not an actor gets one blow and is let go, so the next step looks for a real foe.
    npc->set_target(r, false);
    if (Game_object *t = npc->get_target(); t && !t->as_actor())
        npc->set_target(nullptr, false);
    return true;
}

// Launches what choose_missile names; a shape of 0 means nothing flies. The pause is one frame
// delay for a plain weapon and six for a spellbook or a slow fighter.
void Combat_schedule::fire_missile(bool slow) {
    const int fd = gwin->get_frame_delay();
    state = approach;
    failures = 0;
    int delay = !slow && !book_chosen ? fd : 6 * fd;
    Game_object *target = npc->get_target();
    const int shape = target ? choose_missile(target, delay) : 0;
    // The spell's script may have changed or removed the target.
    target = npc->get_target();
    if (shape > 0 && target && eman)
        eman->add_effect(new Projectile_effect(npc, target, shape, weapon_shape));
    npc->start(fd, delay);
}

// Finds a foe if there is none, then flees, teleports or follows a searched path to it. When the
// search fails it tries another foe, and at last a straight walk.
void Combat_schedule::chase_foe() {
    const int fd = gwin->get_frame_delay();
    const int mode = npc->get_attack_mode();
    Game_object *target = npc->get_target();
    if (!target) {
        // Mode 9 never picks a foe by itself; without a given target it just waits and collects
        // failures.
        if (mode != 9)
            target = gather_foes(mode);
        if (!target) {
            failures++;
            npc->start(200, 400);
            return;
        }
    }
    npc->set_target(target, false);
    // Mode 3 fights on at any health. The main actor is never made to flee by low health, though
    // mode 7 applies to it as well.
    if (mode == 7 || (mode != 3 && (npc->get_type_flags() & 0xf0) &&
                      npc != gwin->get_main_actor() && npc->get_property(Actor::health) <= 2)) {
        run_away();
        return;
    }
    // The chance of one in four is tested before teleport, which therefore runs only when it is
    // meant to. If it fails, the ordinary pursuit follows.
    if (npc->is_monster() && is_teleporter(npc->get_shapenum()) && random_below(4) == 0 &&
        teleport()) {
        start_battle();
        npc->start(fd, fd);
        return;
    }
    auto path = std::make_unique<Astar>();
    path->set_node_budget(pursuit_node_budget);
    bool found;
    {
        // The client is needed only while the search runs; the planner keeps the finished tiles
        // itself and can outlive it.
        Monster_pathfinder_client client(npc, max_range, target);
        found = path->start_path(npc->get_tile(), target->get_tile(), &client);
    }
    if (!found) {
        failures++;
        if (mode != 9) {
            // Mode 0 asks for the nearest other foe, whatever the fighter's own mode. Mode 9 stays
            // with the target it has.
            Game_object *t = gather_foes(0);
            if (t && t != target) {
                target = t;
                npc->set_target(t, false);
                Monster_pathfinder_client client(npc, max_range, t);
                found = path->start_path(npc->get_tile(), t->get_tile(), &client);
            }
        }
        if (!found) {
            path.reset();
            Tile_position goal = target->get_tile();
            // One time in three the goal is shifted by -6 to 5 tiles on each axis, so a fighter
            // stuck behind something does not push in the same direction forever.
            if (random_below(3) == 0) {
                const int dx = random_below(12) - 6, dy = random_below(12) - 6;
                goal = goal.moved(dx, dy);
            }
            walk_or_wait(goal, 2 * fd, 500 + random_below(500));
            failures++;
            return;
        }
    }
    failures = 0;
    start_battle();
    if (trace_combat)
        std::cout << npc->get_name() << " is pursuing " << target->get_name() << std::endl;
    // The count rises even when nothing is said, so this is a single chance to shout.
    // find_protection_foe waits for it to be above 0 before it speaks.
    if (yells == 0 && gwin->add_dirty(npc)) {
        yells++;
        if (can_yell && random_below(2) == 1) {
            if (Quarn_Game == SECOND_GAME_PART && shouts_second_part_texts(npc->get_shapenum()))
                npc->say_from_range(1225, 1233);
            else
                npc->say_from_range(1081, 1083);
        }
    }
    // release hands the planner to the action, which goes on using it after this step.
    npc->replace_action(new Approach_actor_action(path.release(), target));
    // Pursuit of a target out of view runs at a fifth of the rate.
    npc->start(fd, near_view(gwin, target->get_tile()) ? fd : 5 * fd);
}

void Combat_schedule::run_away() {
    flights++;
    Tile_position goal = npc->get_tile();
    // Odd distances lead to higher coordinates, even ones to lower.
    const int rx = random_below(8), ry = random_below(8);
    // Each axis moves 8 to 15 tiles: a draw of 3 gives +11, a draw of 4 gives -12.
    goal = goal.moved((rx & 1 ? 1 : -1) * (rx + 8), (ry & 1 ? 1 : -1) * (ry + 8));
    walk_or_wait(goal, gwin->get_frame_delay(), 0);
    // Only the first flight may be accompanied by a shout, two times in three, and not in a
    // tournament.
    if (flights == 1 && !npc->get_flag(Actor::qm_tournament) && random_below(3) != 0 &&
        gwin->add_dirty(npc)) {
        yells++;
        if (can_yell)
            npc->say_from_range(1096, 1102);
    }
}

// Chooses from a list kept between calls. The chosen foe is taken out, so repeated calls work
// through the others before the surroundings are searched again.
Game_object *Combat_schedule::gather_foes(int mode) {
    if (trace_combat)
        std::cout << "'" << npc->get_name() << "' is looking for a foe" << std::endl;
    opponents.remove_if([](const Object_handle<Actor> &h) { return !is_alive_actor(h.get()); });
    if (opponents.empty()) {
        collect_opponents();
        // A practice target goes before opponents just collected, but is looked at only once the
        // list has run empty.
        if (Game_object *practice = practice_target.get())
            return practice;
    }
    Actor *chosen = nullptr;
    const Tile_position pos = npc->get_tile();
    switch (mode) {
        case 0: {
            // Only distances under 64 count. A fleeing foe is treated as 16 tiles farther: at 10
            // tiles it counts as 26 and loses to a fighting one at 25.
            int best = 64;
            for (const auto &h : opponents) {
                Actor *a = h.get();
                if (!a)
                    continue;
                int d = pos.distance(a->get_tile());
                if (a->get_attack_mode() == 7)
                    d += 16;
                if (d < best) {
                    best = d;
                    chosen = a;
                }
            }
            break;
        }
        case 1:
        case 2: {
            // Mode 1 looks for the weakest and mode 2 for the strongest; among equals the first in
            // the list stays.
            int best = mode == 1 ? 100 : -100;
            for (const auto &h : opponents) {
                Actor *a = h.get();
                if (!a)
                    continue;
                const int s = a->get_property(Actor::strength);
                if (mode == 1 ? s < best : s > best) {
                    best = s;
                    chosen = a;
                }
            }
            break;
        }
        case 4:
            chosen = find_protection_foe();
            break;
        default:
            break;
    }
    // The remaining modes, and mode 4 when nobody threatens the protected member, take the last
    // opponent still present. Modes 0 to 2 return null instead.
    if (!chosen && mode != 0 && mode != 1 && mode != 2) {
        for (auto it = opponents.end(); it != opponents.begin();) {
            if (Actor *a = (--it)->get()) {
                chosen = a;
                break;
            }
        }
    }
    for (auto it = opponents.begin(); chosen && it != opponents.end(); ++it)
        if (it->get() == chosen) {
            opponents.erase(it);
            break;
        }
    return chosen;
}

// Finds the nearest opponent, under 64 tiles away, whose target is the first party member with a
// halo. Null when the fighter is outside the party, nobody has a halo or nobody attacks that
// member.
Actor *Combat_schedule::find_protection_foe() {
    if (!npc->get_flag(Actor::in_party))
        return nullptr;
    Actor *party[9];
    const int n = gwin->get_party(party, true);
    Actor *leader = nullptr;
    for (int i = 0; i < n && !leader; i++)
        if (party[i]->get_halo())
            leader = party[i];
    if (!leader)
        return nullptr;
    const Tile_position pos = npc->get_tile();
    Actor *chosen = nullptr;
    int best = 64;
    for (const auto &h : opponents) {
        Actor *a = h.get();
        if (!a || a->get_target() != leader)
            continue;
        const int d = pos.distance(a->get_tile());
        if (d < best) {
            best = d;
            chosen = a;
        }
    }
    if (!chosen)
        return nullptr;
    if (failures <= 4 && yells > 0 && random_below(2) == 1 && npc != leader)
        npc->say_from_range(1076, 1078);
    return chosen;
}

// Fills the list by alignment. Up to 1, the foes are nearby NPCs of higher alignment, and for
// party members also those who target the party; above 1, the foes are the party itself.
void Combat_schedule::collect_opponents() {
    opponents.clear();
    const int align = npc->get_alignment();
    if (align <= 1) {
        const bool in_party = npc->get_flag(Actor::in_party);
        std::vector<Actor *> nearby;
        gwin->get_nearby_npcs(nearby);
        for (Actor *a : nearby) {
            if (a == npc || a->get_flag(Actor::dead) || a->get_flag(Actor::invisible))
                continue;
            if (a->get_alignment() > 1) {
                opponents.push_back(a);
            } else if (in_party) {
                Game_object *t = a->get_target();
                if (t && t->get_flag(Actor::in_party))
                    opponents.push_back(a);
            }
        }
        Actor *av = gwin->get_main_actor();
        // With nobody suitable near, a party member joins in against the avatar's own target,
        // unless that is the member itself.
        if (opponents.empty() && in_party && av && npc != av) {
            Game_object *t = av->get_target();
            Actor *ta = t ? t->as_actor() : nullptr;
            if (ta && ta != npc)
                opponents.push_back(ta);
        }
        return;
    }
    // Has one place more than the array in find_protection_foe, as the camera actor may be added
    // behind the party.
    Actor *party[10];
    int n = gwin->get_party(party, true);
    Actor *camera = gwin->get_camera_actor();
    if (camera && camera != gwin->get_main_actor() && camera->get_alignment() == 1 &&
        camera->get_flag(Actor::qm_tournament))
        party[n++] = camera;
    for (int i = 0; i < n; i++)
        if (!party[i]->get_flag(Actor::invisible) && party[i] != npc)
            opponents.push_back(party[i]);
}

void Combat_schedule::pause_or_resume() {
    Game_window *gw = Game_window::get_instance();
    Effects_manager *effects = gw ? gw->get_effects() : nullptr;
    // Resuming comes before the test of pause_mode, so a running pause can be ended even after the
    // mode was switched off.
    if (paused) {
        resume();
        if (effects)
            effects->center_text("Combat resumed");
        return;
    }
    if (!pause_mode)
        return;
    if (Time_sensitive_queue *tq = gw ? gw->get_tqueue() : nullptr)
        tq->pause(Ticks::now());
    if (effects)
        effects->center_text("Combat paused");
    paused = true;
}

void Combat_schedule::resume() {
    // Without a pause there is nothing to end, so end_pause is not called on a queue that this
    // code did not pause.
    if (!paused)
        return;
    Game_window *gw = Game_window::get_instance();
    if (Time_sensitive_queue *tq = gw ? gw->get_tqueue() : nullptr)
        tq->end_pause(Ticks::now());
    paused = false;
}

Combat_schedule::Combat_schedule(Actor *n, int prev) : Schedule(n), prev_schedule(prev) {
    // Has to happen before the first step, since hit_foe and swing rely on the weapon's ranges and
    // shape.
    set_weapon();
    // Shapes whose monster record says they don't talk never shout.
    const Monster_data *minfo = n->get_info().get_monster_info();
    can_yell = !minfo || !minfo->get_cant_talk();
}

Combat_schedule::~Combat_schedule() {
    opponents.clear();
}

void Combat_schedule::dormant_step() {
    // Only monsters of alignment 1 return to what they did before the fight; other dormant
    // fighters stay in combat.
    if (npc->get_alignment() == 1 && npc->get_schedule_type() != prev_schedule && npc->is_monster())
        npc->set_schedule_type(prev_schedule);
}

// Ammunition fits when it is the family's own shape or its record names that family. A negative
// shape number or a missing record means no match.
bool Combat_schedule::ammo_matches(int shapenum, int family) {
    if (shapenum == family)
        return true;
    Shape_manager *sm = Shape_manager::get_instance();
    if (!sm || shapenum < 0)
        return false;
    const Ammo_data *ainf = sm->get_info(shapenum).get_ammo_info();
    return ainf && ainf->get_family_shape() == family;
}
