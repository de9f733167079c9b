// The duel, the teleporting monsters and the music around a battle.
#include <memory>
#include <vector>

#include "actors/actors.h"
#include "audio/audio.h"
#include "base/random.h"
#include "effects/effects.h"
#include "effects/firefield.h"
#include "effects/sprites.h"
#include "engine/gamewin.h"
#include "engine/mainloop.h"
#include "engine/ticks.h"
#include "map/gamemap.h"
#include "objects/chunkcache.h"
#include "objects/chunks.h"
#include "objects/iregobj.h"
#include "schedules/combat.h"
#include "schedules/paths.h"
#include "schedules/screen.h"
#include "usecode/ucmachine.h"

namespace {

enum {
    teleport_sprite = 7,
    near_enough = 6,   // tiles a teleport may jump without the one-in-five draw
    warning_range = 18 // an opponent this far or farther gives no warning
};

// Without an audio layer this does nothing, yet callers still update their own music ticks and
// flags as if the theme had started.
void start_music(int type) {
    if (Audio *audio = Audio::get_ptr())
        audio->start_music_by_type(type, false, 0);
}

} // namespace

// Plays the warning theme when the avatar's fight ends with an opponent still close and reachable.
// The scan stops at the first match, so one call starts it at most once.
void Combat_schedule::on_end(int) {
    Actor *avatar = gwin->get_main_actor();
    if (npc != avatar || !avatar->in_world())
        return;
    if (ucmachine && ucmachine->in_usecode())
        return;
    // The plain collection, never a duel's, which would hand out weapons.
    Combat_schedule::collect_opponents();
    Tile_position apos = avatar->get_tile();
    for (const Object_handle<Actor> &h : opponents) {
        Actor *opp = h.get();
        if (!opp || !opp->in_world())
            continue;
        Tile_position t = opp->get_tile();
        // The cheap distance test comes first, so reachability is asked only for opponents up to
        // 17 tiles away.
        if (t.distance(apos) < warning_range && Fast_pathfinder_client::is_reachable(apos, t)) {
            start_music(warning_music);
            return;
        }
    }
}

// Puts the wanted weapon in the fighter's hands: one already held stays, one found among the
// belongings is moved, and otherwise a new one is created. An ammo_shape of -1 leaves the
// ammunition spot untouched.
void Combat_schedule::ready_duel_weapon(Actor *npc, int weapon_shape, int ammo_shape) {
    Game_object *hand = npc->object_in_spot(Actor::hand_spot);
    if (!hand || hand->get_shapenum() != weapon_shape) {
        Game_object *weapon = npc->find_item(weapon_shape, c_any, c_any);
        // Removal with true only detaches the object, which must stay alive because it is handed
        // back below.
        if (weapon)
            weapon->remove_this(true);
        else
            weapon = gmap->create_ireg_object(weapon_shape, 0).release();
        if (hand)
            hand->remove_this(true);
        // The hand has been emptied by now, so the duel weapon is placed first and the former one
        // takes whatever room is left.
        give_or_drop(npc, weapon);
        if (hand)
            give_or_drop(npc, hand);
    }
    if (ammo_shape == -1)
        return;
    // Old ammunition is not given back, whatever its shape; each call replaces it with a fresh
    // lot.
    if (Game_object *old = npc->object_in_spot(Actor::ammo_spot))
        old->remove_this(false);
    Game_object *ammo = gmap->create_ireg_object(ammo_shape, 0).release();
    int q = random_below(3);
    // The argument is a change in quantity, not a total, so a draw of 0 leaves the new object as
    // created.
    if (q)
        ammo->modify_quantity(q);
    give_or_drop(npc, ammo);
}

// Jumps the NPC to a free spot near its target and returns true only when it has really moved.
bool Combat_schedule::teleport() {
    Game_object *trg = npc->get_target();
    if (!trg || !trg->in_world() || !npc->in_world())
        return false;
    uint32_t now = Ticks::now();
    // 0 is the value before any teleport.
    if (next_teleport && tick_before(now, next_teleport))
        return false;
    // Set before the search and the draw below, so a failed attempt also costs a wait of 2000 to
    // 3999 ticks.
    next_teleport = now + 2000 + random_below(2000);
    Tile_position dest = trg->get_tile();
    // Each axis shifts by -3 to +4 tiles; wrapping keeps the result valid at the edge of the
    // world.
    dest.tx = static_cast<short>(wrap_tile(dest.tx + 4 - random_below(8)));
    dest.ty = static_cast<short>(wrap_tile(dest.ty + 4 - random_below(8)));
    Tile_position spot = Map_chunk::find_spot_near_object(dest, 3, npc, 1, 0);
    if (spot.tx == -1)
        return false;
    Tile_position from = npc->get_tile();
    if (spot.distance(from) > near_enough && random_below(5) != 0)
        return false;
    // Down onto whatever is below the spot: one lift above the highest
    // blocked one, the ground when nothing is.
    Map_chunk *chunk = gmap->get_chunk(spot.get_cx(), spot.get_cy());
    int below = chunk->need_cache()->get_highest_blocked(spot.tz, spot.tx % c_tiles_per_chunk,
                                                         spot.ty % c_tiles_per_chunk);
    spot.tz = static_cast<short>(below < 0 ? 0 : below + 1);
    // The fire takes the tile saved before the move, while the sprites are created after it so
    // that they start from the NPC's new position.
    eman->add_effect(new Fire_field_effect(from));
    npc->move(spot.tx, spot.ty, spot.tz);
    eman->add_effect(new Sprites_effect(teleport_sprite, npc));
    return true;
}

void Combat_schedule::start_battle() {
    if (music_done)
        return;
    // Only while the player watches the avatar; a later step tries again.
    if (gwin->get_camera_actor() != gwin->get_main_actor())
        return;
    uint32_t now = current_ticks;
    // Unsigned subtraction makes the starting value work: at tick 0 the difference is 30000, which
    // passes.
    if (now - last_battle_music > 29999) {
        start_music(random_below(2) ? battle_music_1 : battle_music_2);
        // One tick earlier than last_battle_music, which is the order on_actor_died looks for to
        // know that a battle theme came last.
        battle_start = now - 1;
        last_battle_music = now;
    }
    // Also set when the theme was refused as too recent, so this schedule does not ask again.
    music_done = true;
}

void Combat_schedule::on_actor_died() {
    // Only when a battle theme is the newest choice; the starting values
    // count as one.
    bool fresh = battle_start == 0 && last_battle_music == static_cast<uint32_t>(-30000);
    if (!fresh && !tick_before(battle_start, last_battle_music))
        return;
    std::vector<Actor *> nearby;
    gwin->get_nearby_npcs(nearby);
    // Returning from this loop leaves both ticks alone, so the next death repeats the check.
    for (Actor *a : nearby)
        if (!a->get_flag(Actor::dead) && a->get_attack_mode() != 7 && a->get_alignment() > 1)
            return; // the battle goes on
    uint32_t now = current_ticks;
    // Up to 15 seconds gives the short theme; at 30 the draw from 0 to 59 picks the long one half
    // the time, and from 60 on it is certain.
    uint32_t secs = (now - last_battle_music) / 1000;
    // No longer before last_battle_music, so further deaths start no second closing theme until a
    // new battle theme plays.
    battle_start = now;
    // The longer the battle, the likelier the long closing theme.
    bool long_theme = secs > 15 && static_cast<uint32_t>(random_below(60)) < secs;
    start_music(long_theme ? closing_music_long : closing_music);
}

// --- The duel. ---

namespace {

enum {
    practice_bow = 597,
    practice_sword = 602,
    practice_arrows = 722,
    archery_target = 735,
    training_dummy = 860,
    duel_range = 24, // tiles to a practice target or another duellist
    bouts_between_rests = 8
};

} // namespace

Duel_schedule::Duel_schedule(Actor *n)
    : Combat_schedule(n, Actor::duel_schedule), duel_start(n->get_tile()) {
    music_done = true; // duels never start battle music
}

Duel_schedule::~Duel_schedule() = default;

// Draws the kind of round: 0 archery, 1 the dummy, 2 a live opponent. A practice target leaves the
// opponent list empty; when none is found, the round falls back to other duellists.
void Duel_schedule::collect_opponents() {
    opponents.clear();
    practice_target = nullptr;
    attacks = 0;
    int r = random_below(3);
    if (r == 0) {
        static const int targets[] = {archery_target};
        practice_target = npc->find_closest(targets, 1, duel_range);
        if (practice_target)
            ready_duel_weapon(npc, practice_bow, practice_arrows);
    }
    if (!practice_target) {
        // Also reached when archery was drawn but no target is near; the dummy is not tried then,
        // as r is still 0.
        ready_duel_weapon(npc, practice_sword, -1);
        if (r == 1) {
            static const int dummies[] = {training_dummy};
            practice_target = npc->find_closest(dummies, 1, duel_range);
        }
    }
    // Must follow the arming above, since the summary is read from what the hand holds.
    set_weapon();
    if (Game_object *trg = practice_target.get()) {
        npc->set_target(trg, false);
        return;
    }
    Actor_vector nearby;
    npc->find_nearby_actors(nearby, c_any, duel_range);
    for (Actor *a : nearby) {
        if (a == npc || a->get_schedule_type() != Actor::duel_schedule)
            continue;
        Game_object *their = a->get_target();
        // Duellists already engaged with someone else are left out; those free or facing this NPC
        // qualify.
        if (their && their != npc)
            continue;
        // Adding at either end at random varies the order in which opponents are picked.
        if (random_below(2))
            opponents.push_back(a);
        else
            opponents.push_front(a);
    }
}

void Duel_schedule::next_step() {
    if (state == strike || state == fire) {
        attacks++;
        Game_object *trg = practice_target.get();
        if (trg && trg->get_shapenum() == archery_target) {
            int frame = trg->get_framenum();
            // A hit shows on the target: the round starts over.
            if (frame > 0 && frame % 3 == 0) {
                // Zero also satisfies the modulo test below, so a hit leads straight to the break.
                attacks = 0;
                trg->change_frame(0);
            }
        }
        // The count runs on past a break, so without a hit the breaks come at 8, 16, 24 and so on.
        if (attacks % bouts_between_rests == 0) {
            // Back to somewhere near the duel's spot between bouts.
            npc->set_target(nullptr, false);
            Tile_position near = duel_start;
            // Shifts each axis by -12 to +11 tiles from the starting spot.
            near.tx = static_cast<short>(wrap_tile(near.tx + random_below(24) - 12));
            near.ty = static_cast<short>(wrap_tile(near.ty + random_below(24) - 12));
            Tile_position spot = Map_chunk::find_spot_near_object(near, 3, npc, 1, 0);
            if (spot.tx != -1) {
                int delay = random_below(2000);
                if (npc->walk_path_to_tile(npc->get_tile(), spot, gwin->get_frame_delay(), delay, 0,
                                           3))
                    return;
            }
            // With no free spot or no path the NPC still has to be restarted, or the duel would
            // stall here.
            npc->start(250, random_below(3000));
            return;
        }
    }
    Combat_schedule::next_step();
}
