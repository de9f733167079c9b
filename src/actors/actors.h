// The characters of the world: the avatar, the other people and the
// monsters, with their properties, flags, ready spots and records.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "actors/actions.h"
#include "base/tiles.h"
#include "engine/game.h"
#include "engine/tqueue.h"
#include "objects/contain.h"
#include "objects/objhandle.h"
#include "shapes/shapenums.h"

class Dead_body;
class Map_chunk;
class Monster_actor;
class Npc_timer_set;
class Schedule;
class Shape_frame;
struct Schedule_entry;
class Weapon_data;

// Ends an actor's hit colour; the actor is the user datum.
class Clear_hit : public Time_sensitive {
public:
    void handle_event(uint32_t curtime, intptr_t udata) override;
};

class Actor : public Container_game_object, public Time_sensitive {
public:
    // Object flags with a meaning for actors (numbers 0-63).
    enum Actor_flag {
        invisible = 0,
        asleep = 1,
        charmed = 2,
        cursed = 3,
        dead = 4,
        in_party = 6,
        paralyzed = 7,
        poisoned = 8,
        protection = 9,
        on_moving_barge = 10,
        okay_to_take = 11,
        tremor = 12,
        cant_die = 13,
        dancing = 14,
        dont_move = 15,
        stops_action = 16, // also hides the actor in the first game part
        qm_on_moving_barge = 17,
        is_temporary = 18,
        okay_to_land = 21,
        confused = 25,
        in_motion = 26,
        met = 28,
        qm_tournament = 29,
        misc = 30,
        polymorphed = 32,
        tattooed = 33,
        read = 34,
        tovrin = 35,
        freezing = 37
    };
    // Names kept for the world's callers.
    enum {
        cursed_flag = cursed,
        met_flag = met,
        dont_move_flag = stops_action, // the player's input is frozen
        freezing_flag = freezing
    };
    enum Property {
        strength = 0,
        dexterity = 1,
        intelligence = 2,
        health = 3,
        combat = 4,
        mana = 5,
        magic = 6,
        training = 7,
        exp = 8,
        food_level = 9,
        num_properties = 12
    };
    enum {
        num_spots = 18,
        female_type_flag = 9,
        second_bodies_extra_flag = 8,
        lying_frame = 13
    };
    enum Schedule_type {
        combat_schedule = 0,
        stand_schedule = 10,
        loiter_schedule = 11,
        sleep_schedule = 14,
        wait_schedule = 15,
        duel_schedule = 27,
        follow_avatar_schedule = 31,
        walk_to_schedule = 32
    };

    Actor(const std::string &nm, int shapenum, int num = -1, int uc = -1);
    ~Actor() override;

    // --- Virtual operations of the world. ---
    std::string get_name() override { return display_name(); }
    int get_max_weight() const override { return 2 * adjusted_property(strength); }
    bool combine_with(Game_object *obj) override;
    void set_flag(int flag) override;
    void clear_flag(int flag) override;
    void set_extra_flag(int flag) override;
    void clear_extra_flag(int flag) override;
    bool get_extra_flag(int flag) const override {
        return flag >= 0 && flag < 32 && (extra_flags & (1u << flag)) != 0;
    }
    bool get_type_flag(int flag) const override {
        return flag >= 0 && flag < 16 && (type_flags & (1u << flag)) != 0;
    }
    Actor *as_actor() override { return this; }
    bool add(Game_object *obj, bool dont_check = false, bool combine = false) override {
        return put_in(obj, dont_check, combine);
    }
    bool add_readied(Game_object *obj, int index, bool dont_check = false) override {
        return ready_in_spot(obj, index, dont_check, false);
    }
    // Actors have files of their own: nothing goes to the object files.
    void write_ireg(DataSource *) override {}
    int get_ireg_size() override { return 0; }
    void remove(Game_object *obj) override { take_out(obj); }
    void change_member_shape(Game_object *obj, int newshape) override;
    int find_readied(Game_object *obj) override { return spot_of(obj); }
    void paint() override { draw(); }
    void activate(int event = 1) override { on_double_click(event); }
    Game_object *get_readied(int spot) const override { return object_in_spot(spot); }
    // The readied objects by spot, then the others, then the end byte.
    void write_contents(DataSource *out) override;

    // --- Operations added by actors. ---
    virtual void on_chunk_change(int old_cx, int old_cy, int new_cx, int new_cy) {}
    uint32_t get_type_flags() const { return type_flags; }
    // Whether the actor may stand on the tile coming from `from` (its own
    // tile when null); when it may, the tile's lift becomes the lift it would
    // stand at.
    bool is_blocked(Tile_position &tile, const Tile_position *from = nullptr);
    // Water and poison of a chunk's ground tile; an actor given may be safe
    // from the poison.
    static void get_tile_info(Actor *actor, Map_chunk *chunk, int tx, int ty, bool &water,
                              bool &poison);
    virtual int total_armour();
    // The weapon in hand that deals most (weapon hand, then the other),
    // with its damage and shape; null with points 1 when there is none.
    virtual const Weapon_data *best_hand_weapon(int &points, int &shape);

    // --- Properties. ---
    int get_property(int n) const { return n >= 0 && n < num_properties ? properties[n] : 0; }
    // Stores a property with its limits; more experience brings training.
    void set_property(int n, int v);
    // The value that rules use: strength, dexterity, intelligence and
    // combat raised by a tremor and halved by a curse.
    int adjusted_property(int n) const;

    // --- Flags. ---
    void set_type_flag(int flag);
    void clear_type_flag(int flag);
    void set_type_flags(uint32_t word) {
        type_flags = word & 0xffff;
        pick_body_shape();
    }
    uint32_t get_extra_flags() const { return extra_flags; }
    // The timer set, made on first use.
    Npc_timer_set *get_timers();
    Npc_timer_set *peek_timers() const { return timers.get(); }

    // --- Current action and time-queue entry. ---
    // Takes over the action; the old one is deleted without its stop hook.
    void replace_action(Actor_action *a);
    Actor_action *get_action() const { return action.get(); }
    void stop();
    void start(int frame_time, int delay = 0);
    int get_frame_time() const { return frame_time; }
    bool is_dormant() const { return dormant; }
    void set_dormant(bool tf = true) { dormant = tf; }

    // --- Names. ---
    std::string get_npc_name() { return name.empty() ? Container_game_object::get_name() : name; }
    void set_npc_name(const std::string &n) { name = n; }
    // The own name once the player has met the NPC, else the shape's name.
    std::string display_name() {
        return get_flag(met) ? get_npc_name() : Container_game_object::get_name();
    }
    const std::string &own_name() const { return name; }

    // --- Identity. ---
    int get_npc_num() const { return npc_num; }
    void set_npc_num(int n) { npc_num = static_cast<short>(n); }
    int get_face_shapenum() const { return face_num; }
    void set_face_shapenum(int n) { face_num = static_cast<short>(n); }
    int get_party_id() const { return party_id; }
    void set_party_id(int i) { party_id = static_cast<short>(i); }
    int get_usecode() const { return usecode; }
    void set_usecode(int uc) { usecode = uc; }
    bool get_usecode_assigned() const { return usecode_assigned; }
    // Taken out of the game: an NPC removed from the world for good.
    bool is_unused() const { return unused; }
    void set_unused(bool tf) { unused = tf; }
    int get_alignment() const { return alignment; }
    void set_alignment(int a) { alignment = static_cast<short>(a); }
    int get_ident() const { return ident; }
    void set_ident(int i) { ident = static_cast<uint8_t>(i & 0x1f); }
    int get_skin_color() const { return skin_color; }
    void set_skin_color(int s) {
        skin_color = s;
        pick_body_shape();
    }
    int get_temperature() const { return temperature; }
    void set_temperature(int t) { temperature = static_cast<uint8_t>(t < 0 ? 0 : t > 63 ? 63 : t); }

    // --- Combat state (kept in the records). ---
    int get_attack_mode() const { return attack_mode; }
    void set_attack_mode(int m) { attack_mode = m; }
    bool get_halo() const { return halo; }
    void set_halo(bool h) { halo = h; }
    bool get_attack_mode_chosen() const { return attack_mode_chosen; }
    void set_attack_mode_chosen(bool c) { attack_mode_chosen = c; }
    int get_oppressor() const { return oppressor; }
    void set_oppressor(int n) { oppressor = static_cast<short>(n); }
    // Null once the target was deleted.
    Game_object *get_target() const { return target.get(); }
    bool was_hit() const { return hit; }

    // --- Schedules. ---
    int get_schedule_type() const { return schedule_type; }
    // Ends the old schedule and installs the given one, or the one its type
    // builds when none is given; an actor standing in a read part of the
    // map takes its first step at once, elsewhere it waits dormant.
    void set_schedule_type(int type, std::unique_ptr<Schedule> sched);
    void set_schedule_type(int type);
    // The schedule's next step (its dormant step when asked). A schedule
    // replaced during its own step is deleted only after the step returns.
    void run_schedule_step(bool dormant_step = false);
    // The type the scripts and the saved game see: a street maintenance
    // reports the schedule it interrupted.
    int reported_schedule_type() const;
    // Takes up a type at a tile: walking there, or put there at once when
    // neither end is in a read part of the map.
    virtual void change_schedule_at(int type, const Tile_position &tile, int delay);
    // The daily list's entry for the period (NPCs only).
    virtual void apply_period_schedule(int period, int tries, int delay) {}
    virtual void install_schedule_list(std::unique_ptr<Schedule_entry[]> list, int count) {}
    virtual void set_schedule_entry(int period, int type) {}
    virtual void set_schedule_location(int period, int tx, int ty) {}
    virtual void remove_schedule_entry(int period) {}
    // The daily list; null and 0 for actors without one.
    virtual const Schedule_entry *schedule_list(int &count) const {
        count = 0;
        return nullptr;
    }
    // Sets the current schedule again, unless walking to one.
    void restart_schedule();
    // After the actor files are read: an interrupted walk to a schedule
    // starts again, else the schedule type is set again.
    void resume_schedule();
    // Every party member not asleep or dead takes up following the leader.
    static void make_party_follow(Actor *leader);
    // A double click: talk, or open the inventory.
    void on_double_click(int event);
    // Tells the schedule of an object the actor could not take.
    void notify_object_removed(Game_object *obj);
    Tile_position get_schedule_loc() const { return schedule_loc; }
    void set_schedule_loc(const Tile_position &t) { schedule_loc = t; }
    int get_next_schedule() const { return next_schedule; }
    void set_next_schedule(int s) { next_schedule = static_cast<uint8_t>(s); }
    Schedule *get_schedule() const { return schedule.get(); }

    // --- Shape and body. ---
    // The avatar's body shape from its skin, sex and extra flag 8.
    void pick_body_shape();
    void set_polymorph(int shape);
    void refresh_polymorph();
    int base_shape() const;
    int get_polymorph_shape() const { return pre_polymorph; }
    // Shape information, with the multiracial bodies as the plain ones.
    static Shape_info &info_of(int shapenum);

    // --- Ready spots. ---
    // The spots with a fixed role; the others are told apart only by the
    // placement table and the paperdoll.
    enum {
        stowed_spot = 2, // the backup weapon, and objects that also fit it
        hand_spot = 3,   // the weapon hand
        second_hand_spot = 8,
        ammo_spot = 11,         // the hand weapon's ammunition
        second_stowed_spot = 12 // the backup weapon when the stowed spot is empty
    };
    // Primary spot, alternate spot and kind (0 plain, 1 two-handed,
    // 2 two-fingered, 3 also fits spot 2).
    struct Ready_spots {
        int primary = 3, alternate = 3, kind = 0;
    };
    enum {
        kind_plain = 0,
        kind_two_handed = 1,
        kind_two_fingered = 2,
        kind_also_spot2 = 3
    };
    static Ready_spots get_ready_spots(Game_object *obj);
    bool spot_accepts(Game_object *obj, int spot, int kind) const;
    int find_best_spot(Game_object *obj) const;
    bool ready_in_spot(Game_object *obj, int spot, bool ignored = false, bool force = false);
    bool put_in(Game_object *obj, bool dont_check = false, bool combine = false);
    void take_out(Game_object *obj);
    int spot_of(const Game_object *obj) const;
    Game_object *object_in_spot(int spot) const {
        return spot >= 0 && spot < num_spots ? spots[spot] : nullptr;
    }
    bool is_two_handed() const { return two_handed; }
    bool is_two_fingered() const { return two_fingered; }
    int get_light_sources() const { return light_sources; }
    // Runs the ready (event 5) or unready (6) script of an object.
    void call_readied_usecode(int spot, Game_object *obj, int event) override;
    // The ready scripts of the equipment read with the actor.
    void init_readied();
    // Ammunition of the hand weapon's family into spot 11; false when the
    // weapon needs some and none is carried.
    bool ready_ammo();
    // The most damaging weapon carried into the hand when the hands hold
    // none, then its ammunition.
    bool ready_best_weapon();
    // A weapon in the spot goes to the stowed-weapon spot 2 when free.
    void stow_weapon(int spot);
    // The gump shape of the inventory window, 0 for none.
    enum {
        male_avatar_gump = 57,
        female_avatar_gump = 58, // party members' own are 58 + NPC number
        male_other_gump = 65,
        female_other_gump = 66,
        paperdoll_gump = 123
    };
    int inventory_gump_shape();
    void show_inventory();

    // --- Clock-driven processes. ---
    // Hourly: health back toward strength, mana toward magic.
    void regenerate();
    // Hourly for the party: the food level drops and the actor complains.
    void get_hungrier();
    // Second game part, every clock tick, for the avatar and the party.
    void update_temperature(bool freezing);
    int clothing_warmth() const;

    // --- Records. ---
    // With a place, the record puts the actor there (tools writing a game
    // tree without a world).
    static void save_record(Actor *actor, DataSource *out, const Tile_position *place = nullptr);
    static void save_record_if_used(Actor *actor, DataSource *out);
    // Reads one record into a freshly made actor. fix_flag is shared by the
    // records of one file and starts at 0.
    static void load_record(Actor *actor, DataSource *in, int num, bool keep_usecode,
                            int &fix_flag);
    // What load_record checks, without making or placing anything: the
    // source ends where it would end, and what it would throw is thrown.
    static void check_record(DataSource *in, int num, int &fix_flag);
    enum {
        record_size = 117
    };

    // --- Attacks, damage, death. ---
    enum Special_effect {
        sleep_special = 1,
        curse_special = 4,
        poison_special = 8,
        paralysis_special = 16,
        mana_drain_special = 32
    };
    Game_object *attacked(Game_object *attacker, int weapon_shape = 0, int ammo_shape = 0) override;
    // The actor, or null when it is dead afterwards.
    Actor *on_attacked(Actor *attacker, int weapon_shape, int ammo_shape);
    void set_target(Game_object *obj, bool start_combat = false);
    // Whether the actor died.
    bool resolve_hit(Actor *attacker, int weapon_shape, int ammo_shape);
    bool reduce_health(int damage, Actor *attacker = nullptr);
    // The hit chance in percent, 4..96 (the roll wins at or below it).
    static int hit_chance(Actor *attacker, Actor *target, int difficulty);
    static bool roll_to_win(int a, int b);
    // The special effects of a hit by their bits.
    void apply_special(int special, Actor *attacker);
    // Dies: off the map, its belongings into a body (or near by).
    virtual void perish(Actor *attacker = nullptr);
    // Back from the body; null when the body is not this actor's.
    Actor *resurrect(Dead_body *body);
    // A split: a new monster of the shape beside the actor, with its
    // schedule type and alignment; null when there is no room.
    Monster_actor *clone();
    void clear_hit();

    // The poses of a swing with the weapon in the eight-way direction, as
    // frames into `frames` (room for max_attack_frames); answers the count.
    enum {
        max_attack_frames = 11
    };
    int get_attack_frames(int weapon_shape, bool projectile, int dir, unsigned char *frames);

    // Health below this bound is death (a third of the strength, negated).
    int death_bound() const { return -(properties[strength] / 3); }

    // --- Painting. ---
    // The body, the weapon in hand and the status outline.
    void draw();
    // Where the weapon in spot 3 is drawn relative to the actor, and its
    // frame; false when it is not drawn.
    bool weapon_in_hand_offset(int &dx, int &dy, int &weapon_frame);
    void paint_weapon();
    // The special colour of the outline (a shape manager pixel index), -1
    // for none: a fresh hit, else poison, curse, protection.
    int status_outline() const;
    // Adds the actor's and its weapon's areas to the dirty area; false when
    // no part of the actor is visible.
    bool add_dirty_area(bool recompute_weapon = false);
    // Hides the object's version so that the weapon's area follows the
    // frame.
    void change_frame(int frnum);
    const Rectangle &get_weapon_rect() const { return weapon_rect; }
    int get_idle_time() const { return idle_time; }
    void set_idle_time(int t) { idle_time = t; }
    int get_script_facing() const { return script_facing; }
    void set_script_facing(int d) { script_facing = static_cast<uint8_t>(d); }
    int get_walk_frame_index() const { return walk_frame_index; }

    // Frame sequences per direction / 2; five frames for everyone, three
    // for the avatar.
    struct Walk_frames {
        int count;
        unsigned char frames[4][5];
    };
    static const Walk_frames five_frames, three_frames;
    const Walk_frames *get_walk_frames() const { return walk_frames; }
    void use_three_frames() { walk_frames = &three_frames; }

    // --- Walking, stepping and following. ---
    // Relinks the actor from the old chunk (when given) into the new one at
    // a tile of it; a frame or lift of -1 keeps the actor's own.
    void move_between_chunks(Map_chunk *olist, Map_chunk *nlist, int tx, int ty, int frame,
                             int lift);
    // Steps out of the mover's way, else changes places with it.
    bool move_aside(Actor *for_actor, int dir) override;
    // Turned clockwise by quarter turns, the pose kept.
    int get_rotated_frame(int quads) override;
    // Where the current action goes; the actor's tile when it goes nowhere.
    Tile_position destination() const;
    // A straight walk (or a new plan of the current action) to the tile.
    void walk_to_tile(const Tile_position &dest, int speed = 250, int delay = 0, int maxblk = 3);
    // A searched walk; a source of (-1, -1, -1) starts off the screen.
    // False when there is no way: the actor then has no action.
    bool walk_path_to_tile(const Tile_position &src, const Tile_position &dest, int speed = 250,
                           int delay = 0, int dist = 0, int maxblk = 3);
    bool walk_path_to_tile(const Tile_position &dest, int speed = 250, int delay = 0, int dist = 0,
                           int maxblk = 3) {
        return walk_path_to_tile(get_tile(), dest, speed, delay, dist, maxblk);
    }
    // Walks to a free tile within 8 of the object, waiting for the arrival
    // when asked; false when there is no spot or way.
    bool walk_next_to(Game_object *obj, bool wait = false, int wait_arg = 0);
    // One round of following a leader.
    void follow(Actor *leader);
    // The avatar idle for long stands up straight.
    void reset_to_standing();
    void set_frame_time(int ft) { frame_time = ft; }
    // The next walking frame toward a four-way direction (0, 2, 4, 6),
    // advancing the position in the walking frames.
    int next_walk_frame(int dir);
    // Takes back the last advance after a step that did not happen.
    void back_walk_frame();
    // Lets the party's followers take their step after a step of the
    // leader in a direction.
    void party_follow_step(int dir);

protected:
    // The data that the record reader fills in directly.
    int properties[num_properties] = {};

private:
    void add_light_if_source(Game_object *obj, int delta);
    // The weapon's frame in hand; null when none is drawn.
    Shape_frame *weapon_frame(int &dx, int &dy);
    // The weapon's part of add_dirty_area.
    void add_weapon_dirty(bool recompute, const Rectangle &win);
    // Marks the area dirty, moves the hand weapons into spot 2, marks again.
    void stow_hand_weapons();
    // Whether the actor's superchunk (or the tile's) is in memory.
    static bool superchunk_read_at(const Tile_position &t);
    void lie_down();
    void wake_up();

    std::string name;
    int32_t usecode;
    bool usecode_assigned = false;
    bool unused = false;
    short npc_num;
    short face_num;
    short party_id = -1;
    uint8_t temperature = 0;
    short pre_polymorph = -1;
    short oppressor = -1;
    Object_handle<> target;
    int32_t attack_mode = 0;
    const Walk_frames *walk_frames = &five_frames;
    uint8_t schedule_type = loiter_schedule;
    Tile_position schedule_loc;
    uint8_t next_schedule = 0;
    std::unique_ptr<Schedule> schedule;
    // Schedules replaced while a step of theirs runs; freed after it.
    std::vector<std::unique_ptr<Schedule>> retired_schedules;
    int schedule_step_depth = 0;
    void retire_schedule();
    bool dormant = true;
    bool hit = false;
    bool halo = false;
    bool attack_mode_chosen = false;
    short alignment = 0;
    Game_object *spots[num_spots] = {};
    bool two_handed = false;
    bool two_fingered = false;
    uint8_t light_sources = 0;
    uint8_t script_facing = 0;
    uint32_t extra_flags = 0;
    uint32_t type_flags = 0;
    uint8_t ident = 0;
    int32_t skin_color = -1;
    std::unique_ptr<Actor_action> action;
    int32_t frame_time = 0;
    int32_t walk_frame_index = 0;
    std::unique_ptr<Npc_timer_set> timers;
    std::unique_ptr<Clear_hit> clear_hit_timer;
    Rectangle weapon_rect;
    int32_t idle_time = 0;

    friend class Actor_record;
};

// The avatar.
class Main_actor : public Actor {
public:
    using Actor::Actor;
    void handle_event(uint32_t curtime, intptr_t udata) override;
    bool step(Tile_position t, int frame) override { return take_step(t, frame); }
    // One tile on: pushes a standing blocker aside, moves, updates the
    // view's roof and dungeon state and hatches the eggs of the new tile.
    bool take_step(const Tile_position &t, int frame);
    void move(int newtx, int newty, int newlift) override;
    // Keeps the chunks around the avatar ready and tells the window.
    void on_chunk_change(int old_cx, int old_cy, int new_cx, int new_cy) override;
    // The scripts decide what follows the avatar's death.
    void perish(Actor *attacker = nullptr) override;
};

class Npc_actor : public Actor {
public:
    Npc_actor(const std::string &nm, int shapenum, int num = -1, int uc = -1);
    ~Npc_actor() override;
    Npc_actor *as_npc() override { return this; }
    void handle_event(uint32_t curtime, intptr_t udata) override;
    bool step(Tile_position t, int frame) override { return take_step(t, frame); }
    // One tile on; a step out of sight far from the avatar puts the NPC to
    // sleep (dormant).
    bool take_step(const Tile_position &t, int frame);
    void move(int newtx, int newty, int newlift) override;
    // Takes the NPC off the map and out of the time queue but never deletes
    // it: NPCs stay in the game window's list. Without keep, an NPC with a
    // number above 0 is taken out of the game.
    void remove_this(bool keep = false) override;
    bool is_nearby() const { return nearby; }
    void set_nearby() { nearby = true; }
    void clear_nearby() { nearby = false; }
    // The body, and waking a dormant NPC that has a schedule.
    void paint() override;
    void activate(int event = 1) override;

    // --- The daily list of schedule changes. ---
    void apply_period_schedule(int period, int tries, int delay) override;
    // The entry of the period; -1 for a party member, the dead, or none.
    int find_schedule_entry(int period) const;
    void install_schedule_list(std::unique_ptr<Schedule_entry[]> list, int count) override;
    void set_schedule_entry(int period, int type) override;
    void set_schedule_location(int period, int tx, int ty) override;
    void remove_schedule_entry(int period) override;
    const Schedule_entry *schedule_list(int &count) const override {
        count = num_schedules;
        return schedules.get();
    }

private:
    bool nearby = false;
    uint8_t num_schedules = 0;
    std::unique_ptr<Schedule_entry[]> schedules;
};

// Whether the shape is one of the running game part's dead-body shapes.
inline bool is_body_shape(int shapenum) {
    if (is_one_of(shapenum, c_body_shapes))
        return true;
    return shapenum == c_second_part_body_shape && Quarn_Game == SECOND_GAME_PART;
}

// The body a creature shape leaves; false (outputs untouched) for none.
bool find_body_for_shape(int shape, int &body_shape, int &body_frame);

// A corpse; npc_num is -1 for a body of no character.
class Dead_body : public Container_game_object {
public:
    Dead_body(int shapenum, int framenum, unsigned tilex, unsigned tiley, unsigned lft, int n)
        : Container_game_object(shapenum, framenum, tilex, tiley, lft), npc_num(n) {}
    int get_body_npc_num() const override { return npc_num; }
    Game_object *attacked(Game_object *, int = 0, int = 0) override { return this; }

private:
    int32_t npc_num;
};
