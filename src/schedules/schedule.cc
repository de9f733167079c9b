/*
 * Builds the schedule object for a type number and converts the entries of an NPC's day between
 * four packed bytes and world tiles. The base class parts here record the type an NPC had when its
 * schedule was built and give the derived schedules shared helpers for walking and standing. A
 * schedule built by the factory is handed to the caller as a unique_ptr, which may be null and has
 * to be tested. In an entry, set and get_tile are counterparts, as are read and write, so a change
 * to one layout must be made on both sides.
 */
#include "schedules/schedule.h"

#include <iostream>

#include "actors/actions.h"
#include "actors/actors.h"
#include "schedules/basic.h"
#include "schedules/combat.h"
#include "schedules/crafts.h"
#include "schedules/loiter.h"
#include "schedules/preach.h"
#include "schedules/sit.h"
#include "schedules/waiter.h"

// The previous type is whatever the NPC has at this moment, so the schedule must be built before
// the NPC's type is changed. Without an NPC it is -1.
Schedule::Schedule(Actor *n)
    : npc(n), prev_type(static_cast<int16_t>(n ? n->get_schedule_type() : -1)) {}

// Answers for the actor passed in, not for the npc field, and gives -1 for null.
int Schedule::reported_type(Actor *n) const {
    return n ? n->get_schedule_type() : -1;
}

void Schedule::start_walk_sequence(Actor *npc, const Tile_position &dest, Actor_action *follow_up,
                                   bool from_off_screen, int delay) {
    npc->replace_action(Actor_action::make_walk_sequence(npc, dest, follow_up, from_off_screen));
    npc->start(250, delay);
}

// The low four bits of a frame hold the pose. Frame 16 is pose 0 of another facing and is left
// alone, while 26 is pose 10 and gets changed.
void Schedule::ensure_standing(Actor *npc) {
    if (npc->get_framenum() & 0xf)
        npc->change_frame(0);
}

// The position in the table is the type number, so the order must not change: entry 28 is
// "Preach", the type for which make_schedule builds a Preach_schedule. Negative types and those
// from 33 up give the empty string.
const char *schedule_type_name(int type) {
    static const char *const names[Schedule::num_type_names] = {
        "Combat",    "Hor. Pace",  "Ver. Pace",  "Talk",  "Dance",     "Eat",
        "Farm",      "Tend Shop",  "Miner",      "Hound", "Stand",     "Loiter",
        "Wander",    "Blacksmith", "Sleep",      "Wait",  "Major Sit", "Graze",
        "Bake",      "Sew",        "Shy",        "Lab",   "Thief",     "Waiter",
        "Special",   "Kid Games",  "Eat at Inn", "Duel",  "Preach",    "Patrol",
        "Desk Work", "Follow Avt", "Move2Sched"};
    return type >= 0 && type < Schedule::num_type_names ? names[type] : "";
}

// The cases are grouped by kind, not by number, and several types share a class: 5 and 16 both
// sit, while 6 and 8 differ only in the number passed to the tool schedule.
std::unique_ptr<Schedule> make_schedule(Actor *npc, int type) {
    switch (type) {
        // The type is set after the schedule is built: the NPC's type is
        // still the one the fight interrupts.
        case 0:
            return std::make_unique<Combat_schedule>(npc, npc->get_schedule_type());
        case 1:
            return Pace_schedule::create_horizontal(npc);
        case 2:
            return Pace_schedule::create_vertical(npc);
        case 3:
            return std::make_unique<Talk_schedule>(npc);
        case 9:
            return std::make_unique<Hound_schedule>(npc);
        case 15:
            return std::make_unique<Wait_schedule>(npc);
        case 20:
            return std::make_unique<Shy_schedule>(npc);
        case 29:
            return std::make_unique<Patrol_schedule>(npc);
        case 31:
            return std::make_unique<Follow_avatar_schedule>(npc);
        // Moving about a place.
        case 4:
            return std::make_unique<Dance_schedule>(npc);
        case 6:
            return std::make_unique<Tool_schedule>(npc, 618);
        case 7:
            return std::make_unique<Loiter_schedule>(npc, 3);
        case 8:
            return std::make_unique<Tool_schedule>(npc, 624);
        case 11:
        case 17:
            return std::make_unique<Loiter_schedule>(npc, 12);
        case 12:
            return std::make_unique<Wander_schedule>(npc);
        case 25:
            return std::make_unique<Kid_games_schedule>(npc);
        // Serving and preaching.
        case 23:
            return std::make_unique<Waiter_schedule>(npc);
        case 28:
            return std::make_unique<Preach_schedule>(npc);
        // Beds and chairs.
        case 5:
        case 16:
            return std::make_unique<Sit_schedule>(npc);
        case 14:
            return std::make_unique<Sleep_schedule>(npc);
        case 26:
            return std::make_unique<Eat_at_inn_schedule>(npc);
        case 30:
            return std::make_unique<Desk_schedule>(npc);
        // Fighting.
        case 27:
            return std::make_unique<Duel_schedule>(npc);
        // The craftsmen.
        case 13:
            return std::make_unique<Forge_schedule>(npc);
        case 18:
            return std::make_unique<Bake_schedule>(npc);
        case 19:
            return std::make_unique<Sew_schedule>(npc);
        case 21:
            return std::make_unique<Lab_schedule>(npc);
        default:
            // Stand, thief and special have no object; walking to a schedule
            // and street maintenance are built by their callers.
            return nullptr;
    }
}

// Kept apart from make_schedule because this schedule also needs a destination, a following type
// and a delay.
std::unique_ptr<Schedule> make_walk_to_schedule(Actor *npc, const Tile_position &dest, int new_type,
                                                int delay) {
    return std::make_unique<Walk_to_schedule>(npc, dest, new_type, delay);
}

// The first byte packs two fields, the period in the low three bits and the type in the high five:
// 227 is period 3 (227 & 7) and type 28 (227 >> 3). The input must hold file_size bytes.
void Schedule_entry::read(const unsigned char *in) {
    time = in[0] & 7;
    type = in[0] >> 3;
    x = in[1];
    y = in[2];
    superchunk = in[3];
}

void Schedule_entry::write(unsigned char *out) const {
    // Only five bits are kept for the type, so a stored 33 would be read back as 1.
    out[0] = static_cast<unsigned char>((time & 7) | ((type & 31) << 3));
    out[1] = x;
    out[2] = y;
    out[3] = superchunk;
}

void Schedule_entry::set(int tx, int ty, int schedule_type, int period) {
    // Wrapping comes first, so that coordinates across the world's seam still give a valid
    // superchunk.
    tx = wrap_tile(tx);
    ty = wrap_tile(ty);
    // A superchunk is 256 tiles wide, which is why the low eight bits are the place within it.
    // Tile (300, 600) is in column 1, row 2, hence superchunk 2 * 12 + 1 = 25, with x = 44 and y =
    // 88.
    superchunk =
        static_cast<uint8_t>((ty / c_tiles_per_schunk) * c_num_schunks + tx / c_tiles_per_schunk);
    x = static_cast<uint8_t>(tx & 0xff);
    y = static_cast<uint8_t>(ty & 0xff);
    type = static_cast<uint8_t>(schedule_type);
    time = static_cast<uint8_t>(period);
}

bool Schedule_entry::get_tile(Tile_position &t) const {
    // The byte can hold up to 255, but the grid has only numbers 0 to 143.
    if (superchunk >= c_num_schunks * c_num_schunks)
        return false;
    t = Tile_position((superchunk % c_num_schunks) * c_tiles_per_schunk + x,
                      (superchunk / c_num_schunks) * c_tiles_per_schunk + y, 0);
    return true;
}

Tile_position Schedule_entry::get_tile() const {
    // This value is what the caller receives when the superchunk is out of range, so a tile of -1
    // has to be checked for before use.
    Tile_position t(-1, -1, -1);
    if (!get_tile(t))
        std::cerr << "Schedule entry names superchunk " << int(superchunk)
                  << ", past the world's; skipped" << std::endl;
    return t;
}
