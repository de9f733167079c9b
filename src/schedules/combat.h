// Real-time fighting: the combat schedule (type 0) that monsters, attacked
// characters and the party in combat mode carry, its weapon summary, and
// the duel (type 27). The battle music is chosen here too.
#pragma once

#include <cstdint>

#include "base/tiles.h"
#include "files/quarn_queue.h"
#include "objects/objhandle.h"
#include "objects/spellbook.h"
#include "schedules/schedule.h"

class Actor;
class Game_object;

class Combat_schedule : public Schedule {
public:
    // The states of the fight.
    enum {
        initial = 0,
        approach = 1,   // deciding: approach or attack
        strike = 4,     // a blow is under way
        fire = 5,       // a missile or spell is under way
        wait_return = 8 // a thrown weapon that returns is on its way
    };
    // Music types asked of the audio layer.
    enum {
        closing_music_long = 0,
        battle_music_1 = 1,
        battle_music_2 = 2,
        closing_music = 3,
        warning_music = 4
    };

    Combat_schedule(Actor *n, int prev_schedule);
    ~Combat_schedule() override;

    void next_step() override;
    void dormant_step() override;
    void on_end(int new_type) override;
    void on_weapon_readied() override { set_weapon(); }

    // --- Targets (the schedule's own step). ---
    // Picks and removes the next target from the opponents; a duel's
    // practice target (an object, not an actor) once the list is empty.
    Game_object *gather_foes(int mode);
    // Refills the opponent list.
    virtual void collect_opponents();
    Actor *find_protection_foe();
    void chase_foe();
    void hit_foe();
    void run_away();
    // Nodes a pursuit's search may create before it counts as failed.
    static const int pursuit_node_budget;

    // --- Weapons, ammunition and spellbooks. ---
    // Fills the weapon summary from what the NPC holds.
    void set_weapon();
    Spellbook_object *find_usable_spellbook();
    // Readies the backup weapon; false when there is none to ready.
    static bool swap_weapons(Actor *npc);
    // Takes what a missile consumes and answers the shape that flies (0 for
    // none); may set the state and the delay of a returning weapon.
    int choose_missile(Game_object *target, int &delay);
    // Whether the shape is the ammunition family itself or of it.
    static bool ammo_matches(int shapenum, int family);
    // Into the NPC's belongings; what it cannot take lies on a free tile
    // near its feet (off the map: loose among its belongings, or deleted
    // when even that fails).
    static void give_or_drop(Actor *npc, Game_object *obj);

    // --- Duels, teleports and music. ---
    static void ready_duel_weapon(Actor *npc, int weapon_shape, int ammo_shape);
    bool teleport();
    // The battle music check.
    void start_battle();
    // After every death: the closing theme when no foe is left near.
    static void on_actor_died();

    // --- The combat pause. ---
    static void pause_or_resume();
    static void resume();
    static bool is_paused() { return paused; }

    // The class-level settings: the game window sets them from its
    // configuration, the combat options dialog writes them.
    static inline bool paused = false;
    static inline bool pause_mode = false; // "keypause"
    // -3..3; higher favours whoever fights the party.
    static inline int difficulty = 0;
    // Whether each hit shows its damage over the target.
    static inline bool show_hits = false;
    // One less than the tick of the last battle theme's start; the tick of
    // the last closing theme.
    static inline uint32_t battle_start = 0;
    // So that a first battle theme is never refused.
    static inline uint32_t last_battle_music = static_cast<uint32_t>(-30000);

    // For tests and the combat statistics.
    int get_state() const { return state; }
    int get_prev_schedule() const { return prev_schedule; }
    int get_weapon_shape() const { return weapon_shape; }
    int get_ammo_shape() const { return ammo_shape; }
    int get_projectile_shape() const { return projectile_shape; }
    Spellbook_object *get_spellbook() const { return spellbook.get(); }
    int get_strike_range() const { return strike_range; }
    int get_missile_range() const { return missile_range; }
    int get_max_range() const { return max_range; }
    bool is_missile_weapon() const { return missile_weapon; }
    bool get_weapon_returns() const { return weapon_returns; }
    bool is_unblockable() const { return unblockable; }
    int get_failures() const { return failures; }
    int get_flights() const { return flights; }
    bool get_music_done() const { return music_done; }
    Game_object *get_practice_target() const { return practice_target.get(); }
    const Quarn_queue<Object_handle<Actor>> &get_opponents() const { return opponents; }

protected:
    int32_t state = initial;
    int32_t prev_schedule;
    // Held through handles: an opponent killed by another or a released
    // superchunk must not leave the list pointing at freed memory.
    Quarn_queue<Object_handle<Actor>> opponents;
    Object_handle<> practice_target; // set only by the duel
    int32_t weapon_shape = 0;
    int32_t ammo_shape = 0;
    int32_t projectile_shape = 0;
    Object_handle<Spellbook_object> spellbook;
    uint8_t strike_range = 0;
    uint8_t missile_range = 0;
    uint8_t max_range = 0;
    bool missile_weapon = false;
    bool weapon_returns = false;
    bool unblockable = false;
    uint8_t yells = 0;
    bool music_done = false;
    uint8_t flights = 0;
    bool can_yell = true;
    int32_t failures = 0;
    uint32_t next_teleport = 0;
    // Weapon set-up: the summary chose a spellbook (it may since have been
    // deleted); readying a weapon is under way, so the hand's own hook
    // calls wait for the outer set-up.
    bool book_chosen = false;
    bool arming = false;

private:
    // The steps of the fight's own state machine.
    void give_up();
    bool can_fire();
    void swing(Game_object *target);
    bool land_blow(bool slow); // false when the target moved out of reach
    void fire_missile(bool slow);

protected:
    // A straight walk; without one (the goal is the NPC's own tile) the
    // NPC is asked again after the delay.
    void walk_or_wait(const Tile_position &goal, int speed, int delay);
};

// Sparring with another duellist or practising on a target near the spot
// where the duel began (type 27).
class Duel_schedule : public Combat_schedule {
public:
    explicit Duel_schedule(Actor *n);
    ~Duel_schedule() override;
    void next_step() override;
    void collect_opponents() override;

    const Tile_position &get_duel_start() const { return duel_start; }
    int get_attacks() const { return attacks; }

private:
    Tile_position duel_start;
    int32_t attacks = 0;
};
