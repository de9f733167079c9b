// The actor record: 117 fixed bytes, then the contents by ready spot and
// the scheduled scripts. One layout both reads and writes the fixed part.
#include <algorithm>
#include <cstring>
#include <string>

#include "actors/actors.h"
#include "actors/npctime.h"
#include "engine/gamewin.h"
#include "files/databuf.h"
#include "files/exceptions.h"
#include "map/gamemap.h"
#include "objects/objrecords.h"
#include "shapes/shapeman.h"

namespace {
// The fixed part, field by field as the bytes hold them.
struct Actor_fixed {
    static constexpr int length = Actor::record_size;
    Ireg_common c;
    bool has_contents = false, has_specials = true, usecode_assigned = false; // 4
    int schunk = 0;                                                           // 6
    int lift = 0, usecode = 0;                                                // 8
    int health = 0;                                                           // 10
    int in_game = 1;                                                          // 14
    int alignment = 0, flag_bits = 0;                                         // 16
    int strength_byte = 0;                                                    // 18
    int dexterity = 0;                                                        // 19
    int intelligence = 0;                                                     // 20
    bool read = false, tournament = false, polymorphed = false;
    int combat = 0; // 21
    bool tovrin = false;
    int schedule_type = 0; // 22
    int attack_mode = 0;   // 23
    bool halo = false, mode_chosen = false;
    int low27 = 0, low28 = 0, temperature = 0;    // 27, 28
    int face = 0;                                 // 29
    int exp = 0;                                  // 32
    int training = 0;                             // 36
    int oppressor = -1;                           // 41
    int sched_x = 0, sched_y = 0;                 // 47, 49
    int type_flags = 0;                           // 51
    int next_schedule = 0;                        // 58
    int shape64 = 0, shape66 = 0;                 // 64, 66
    int flags_low = 0, extra = 0, flags_high = 0; // 68, 72, 74
    int food = 0;                                 // 93
    int name[16] = {};                            // 101
};

// The value is stored low byte first, so bytes 0x10 0x27 0 0 read as 10000. It is cleared before a
// read so that nothing it held earlier can mix with the four pieces.
void u32(Record_io &io, int at, int &value) {
    if (io.is_reading())
        value = 0;
    for (int i = 0; i < 4; i++)
        io.bits(at + i, 0, 8, value, 8 * i);
}

// Each line ties a place in the record to a field and io decides the direction, so a field moved
// here moves for loading and saving together. Fields that share a byte keep to separate bits,
// except in the word at 16, which is laid down whole before the alignment goes into it.
void layout(Record_io &io, Actor_fixed &r) {
    layout(io, r.c);
    io.flag(4, 0, r.has_contents);
    io.flag(4, 1, r.has_specials);
    io.flag(4, 2, r.usecode_assigned);
    io.u8(6, r.schunk);
    // The function number has 12 bits, with its top four in the low half of byte 9 and the lift in
    // the high half. Number 0x405 at lift 3 gives the bytes 0x05 and 0x34.
    io.bits(8, 0, 8, r.usecode);
    io.bits(9, 0, 4, r.usecode, 8);
    io.bits(9, 4, 4, r.lift);
    io.u8(10, r.health);
    io.u16(14, r.in_game);
    io.u16(16, r.flag_bits);
    // Alignment sits in bits 3 and 4 of the word just handled, so on writing it has to come after
    // flag_bits; a value of 2 sets 0x10. A read leaves these bits in flag_bits as well, which does
    // no harm because the flag table starts at bit 6.
    io.bits(16, 3, 2, r.alignment);
    io.u8(18, r.strength_byte);
    io.u8(19, r.dexterity);
    io.bits(20, 0, 5, r.intelligence);
    io.flag(20, 5, r.read);
    io.flag(20, 6, r.tournament);
    io.flag(20, 7, r.polymorphed);
    io.bits(21, 0, 7, r.combat);
    io.flag(21, 7, r.tovrin);
    io.u8(22, r.schedule_type);
    io.bits(23, 0, 4, r.attack_mode);
    io.flag(23, 4, r.halo);
    io.flag(23, 5, r.mode_chosen);
    io.bits(27, 0, 5, r.low27);
    // The temperature is split over the top three bits of two bytes, high part first. 43 is 101011
    // in binary, so byte 27 carries 5 and byte 28 carries 3, and 5 * 8 + 3 gives 43 again.
    io.bits(27, 5, 3, r.temperature, 3);
    io.bits(28, 0, 5, r.low28);
    io.bits(28, 5, 3, r.temperature, 0);
    io.u8(29, r.face);
    u32(io, 32, r.exp);
    io.u8(36, r.training);
    // Signed, so that the default of -1 comes back as -1 and not as 65535.
    io.s16(41, r.oppressor);
    io.u16(47, r.sched_x);
    io.u16(49, r.sched_y);
    io.u16(51, r.type_flags);
    io.u8(58, r.next_schedule);
    io.u16(64, r.shape64);
    io.u16(66, r.shape66);
    u32(io, 68, r.flags_low);
    io.u16(72, r.extra);
    u32(io, 74, r.flags_high);
    io.u8(93, r.food);
    // These sixteen bytes, 101 to 116, end the record. A name of full length has no 0 after it, so
    // a reader has to stop by count.
    for (int i = 0; i < 16; i++)
        io.u8(101 + i, r.name[i]);
}

// The flags of the word at offset 16, by bit. Bit 15 (dead) is only read.
struct Flag_bit {
    int bit, flag;
};
// Saving and loading both walk this table, so a flag keeps its bit in both directions. Bits 3 and
// 4 of the same word belong to the alignment and must stay out of it.
const Flag_bit word16_flags[] = {
    {6, Actor::is_temporary}, {7, Actor::asleep},           {8, Actor::charmed},
    {9, Actor::cursed},       {10, Actor::on_moving_barge}, {11, Actor::in_party},
    {12, Actor::paralyzed},   {13, Actor::poisoned},        {14, Actor::protection}};

// The skin's bits in the strength byte, and the strength's own width.
struct Skin_field {
    int shift, strength_bits;
};
// The second part keeps strength in bits 0 to 4 and the skin in 5 and 6, which leaves bit 7 free.
// The first part gives strength bits 0 to 5 and the skin 6 and 7, so there the avatar's skin and
// the freezing bit compete for bit 7.
Skin_field skin_field() {
    return Quarn_Game == SECOND_GAME_PART ? Skin_field{5, 5} : Skin_field{6, 6};
}

// What the fixed part says of the record as a whole, for the reader and its
// check alike: the shape it is read with, whether it is an NPC out of the
// game, and whether contents and special entries follow it.
struct Record_head {
    // The raw bytes stay beside the decoded fields because read_head tests bytes 4 and 5 whole for
    // an initial game's record.
    unsigned char buf[Actor::record_size];
    Actor_fixed r;
    int shape = 0;
    bool unused = false, contents = false, specials = false;
};

// Leaves the stream just behind the fixed part, where contents and special entries begin. fix_flag
// is carried from record to record: the caller has to pass the same variable each time and read
// record 0 first, since that record decides how the later ones are judged.
void read_head(DataSource *in, int num, int &fix_flag, Record_head &h) {
    // The first comparison keeps the subtraction from going below zero when the position lies past
    // the end. Nothing has been consumed when this throws.
    if (in->size() < in->position() || in->size() - in->position() < Actor::record_size)
        throw file_exception("Actor record truncated");
    in->read_bytes(reinterpret_cast<char *>(h.buf), Actor::record_size);
    decode_record(h.buf, h.r);
    const bool new_game = Game::get_new_game_from_static();
    h.shape = h.r.c.shape;
    // Low shape numbers of the second part's avatar are moved up to 1024 to 1035, so 5 becomes
    // 1029. This has to precede the range check, which must see the final number.
    if (Quarn_Game == SECOND_GAME_PART && num == 0 && h.shape < 12)
        h.shape = 1024 + h.shape;
    if (Shape_manager *sm = Shape_manager::get_instance();
        sm && h.shape >= sm->get_shapes().get_info_table().size())
        throw file_exception("Actor record: shape " + std::to_string(h.shape) +
                             " is not in the shape file");
    // A zero in_game word normally marks an NPC as unused. If record 0 itself has a zero there,
    // the word can't be relied on in this data, so fix_flag is raised and later NPCs with a zero
    // still count as used. Negative numbers are not judged at all.
    if (h.r.in_game == 0 && num >= 0 && fix_flag == 0) {
        if (num == 0)
            fix_flag = 1;
        else
            h.unused = true;
    }
    // An own save's bit 0 alone says whether contents follow: an NPC out of
    // the game keeps its belongings there too. The initial game's records
    // leave them out for such NPCs.
    h.contents = new_game ? (h.buf[4] | h.buf[5]) != 0 && !h.unused : h.r.has_contents;
    h.specials = !new_game && h.r.has_specials;
}
} // namespace

// Each object is preceded by a 2 and a 16-bit spot number, with 255 for things that lie in no
// ready spot, and a 1 closes the list. An empty actor writes nothing, not even the closing 1;
// save_record relies on this by testing the same emptiness for has_contents.
void Actor::write_contents(DataSource *out) {
    if (get_objects().is_empty())
        return;
    for (int i = 0; i < num_spots; i++) {
        if (!spots[i])
            continue;
        out->write_u8(2);
        out->write_u16le(static_cast<uint32_t>(i));
        spots[i]->write_ireg(out);
    }
    Object_iterator next(get_objects());
    while (Game_object *obj = next.get_next()) {
        // Objects in a ready spot went out in the first loop, and skipping them here keeps them
        // from being written twice.
        if (spot_of(obj) >= 0)
            continue;
        out->write_u8(2);
        out->write_u16le(255);
        obj->write_ireg(out);
    }
    out->write_u8(1);
}

// With a place given, the record says the actor stands there, while the actor itself is not moved.
// Without one its own position is used.
void Actor::save_record(Actor *actor, DataSource *out, const Tile_position *place) {
    Actor_fixed r;
    // The record keeps the shape before any polymorph.
    int shape = actor->get_shapenum();
    // common_record takes the shape the actor has at that moment, so the base shape is put on for
    // the call and the real one restored after it. The cached frame belongs to one shape and is
    // dropped at both changes.
    actor->Game_object::set_shape(actor->base_shape());
    actor->clear_cached_frame();
    r.c = actor->common_record();
    actor->Game_object::set_shape(shape);
    actor->clear_cached_frame();

    const int num = actor->npc_num;
    const bool avatar = num == 0;
    r.has_contents = !actor->get_objects().is_empty();
    r.has_specials = true;
    r.usecode_assigned = actor->usecode_assigned;
    int cx = actor->get_cx(), cy = actor->get_cy();
    r.lift = actor->get_lift();
    if (place) {
        cx = place->tx / c_tiles_per_chunk;
        cy = place->ty / c_tiles_per_chunk;
        r.c.cx16 = cx % 16;
        r.c.cy16 = cy % 16;
        r.c.tx = place->tx % c_tiles_per_chunk;
        r.c.ty = place->ty % c_tiles_per_chunk;
        r.lift = place->tz;
    }
    // Superchunks are numbered in rows of 12. Chunk (37, 20) lies in column 2 of row 1, which
    // gives 14, and the rest 37 % 16 = 5 is kept in cx16. load_record undoes this with 14 % 12 and
    // 14 / 12.
    r.schunk = (cy / 16) * 12 + cx / 16;
    // An actor without a function has its shape number written in this field. For numbers 0 to 255
    // load_record ignores the field altogether.
    r.usecode = (actor->usecode >= 0 ? actor->usecode : actor->get_shapenum()) & 0xfff;
    // One byte is kept, and load_record reads it as signed: -3 is stored as 253 and comes back as
    // -3.
    r.health = actor->properties[health] & 0xff;
    r.in_game = actor->unused ? 0 : 1;
    r.alignment = actor->alignment & 3;
    r.flag_bits = 0;
    for (const Flag_bit &fb : word16_flags)
        if (actor->get_flag(fb.flag))
            r.flag_bits |= 1 << fb.bit;
    // Every value is masked to its field so that none spills into its
    // neighbours.
    Skin_field sf = skin_field();
    r.strength_byte = actor->properties[strength] & ((1 << sf.strength_bits) - 1);
    // The first part stores the skin shifted by one, so 2 is written as 3, and load_record turns
    // that back with (3 + 3) % 4 = 2. The second part stores it as it is.
    if (avatar) {
        int skin =
            Quarn_Game == SECOND_GAME_PART ? actor->skin_color % 4 : (actor->skin_color + 1) % 4;
        r.strength_byte |= (skin & 3) << sf.shift;
    }
    // In the first part the avatar's skin takes bit 7; the flag words
    // carry freezing back in any case.
    if (actor->get_flag(freezing) && !(avatar && Quarn_Game != SECOND_GAME_PART))
        r.strength_byte |= 0x80;
    r.dexterity = actor->properties[dexterity] & 0xff;
    r.intelligence = actor->properties[intelligence] & 0x1f;
    r.read = actor->get_flag(read);
    r.tournament = actor->get_flag(qm_tournament);
    r.polymorphed = actor->get_flag(polymorphed);
    r.combat = actor->properties[combat] & 0x7f;
    r.tovrin = actor->get_flag(tovrin);
    r.schedule_type = actor->reported_schedule_type();
    r.attack_mode = actor->attack_mode & 0xf;
    r.halo = actor->halo;
    r.mode_chosen = actor->attack_mode_chosen;
    // Bytes 27 and 28 mean different things by actor: magic and mana for the avatar, ident and
    // three flags for the others. load_record must make the same choice by number.
    if (avatar) {
        r.low27 = actor->properties[magic] & 0x1f;
        r.low28 = actor->properties[mana] & 0x1f;
    } else {
        r.low27 = actor->ident & 0x1f;
        r.low28 = (actor->get_flag(met) ? 1 : 0) | (actor->get_flag(cant_die) ? 2 : 0) |
                  (actor->get_flag(misc) ? 4 : 0);
    }
    r.temperature = actor->temperature & 0x3f;
    // A face outside one byte is saved as 0, which load_record replaces by the NPC's own number.
    r.face = actor->face_num >= 0 && actor->face_num <= 255 ? actor->face_num : 0;
    r.exp = actor->properties[exp];
    r.training = actor->properties[training] & 0xff;
    r.oppressor = actor->oppressor;
    r.sched_x = actor->schedule_loc.tx & 0xffff;
    r.sched_y = actor->schedule_loc.ty & 0xffff;
    r.type_flags = static_cast<int>(actor->type_flags & 0xffff);
    r.next_schedule = actor->next_schedule;
    // For a polymorphed actor, 64 holds the shape to return to and 66 the one now shown. Loading
    // puts on the first and then changes to the second, so the two must not be swapped.
    if (actor->get_flag(polymorphed) && actor->pre_polymorph != -1) {
        r.shape64 = actor->pre_polymorph & 0xffff;
        r.shape66 = actor->get_shapenum();
    } else {
        r.shape64 = actor->get_shapenum();
        r.shape66 = 0;
    }
    r.flags_low = static_cast<int>(actor->get_flags_low());
    r.extra = static_cast<int>(actor->extra_flags & 0xffff);
    r.flags_high = static_cast<int>(actor->get_flags_high());
    r.food = actor->properties[food_level] & 0xff;
    // An actor without a name of its own is saved under its shape's name. Anything past 16
    // characters is cut off.
    std::string nm = actor->name.empty() ? actor->Game_object::get_name() : actor->name;
    for (size_t i = 0; i < 16 && i < nm.size(); i++)
        r.name[i] = static_cast<unsigned char>(nm[i]);

    unsigned char buf[record_size];
    encode_record(r, buf);
    out->write_bytes(reinterpret_cast<const char *>(buf), record_size);
    // has_contents was already written into the fixed part, so it alone decides here. The
    // scheduled scripts come after the contents, in the order load_record reads them.
    if (r.has_contents)
        actor->write_contents(out);
    Game_map::write_scheduled_scripts(out, actor, true);
}

void Actor::save_record_if_used(Actor *actor, DataSource *out) {
    if (!actor->get_flag(dead))
        save_record(actor, out);
}

// Fills an existing actor from the stream. The order matters: skin before body shape, base shape
// before polymorph, flags before the decision whether to place the actor, and contents before
// special entries, as they lie in the stream.
void Actor::load_record(Actor *actor, DataSource *in, int num, bool keep_usecode, int &fix_flag) {
    Record_head h;
    read_head(in, num, fix_flag, h);
    Actor_fixed &r = h.r;

    const bool avatar = num == 0;
    const bool new_game = Game::get_new_game_from_static();
    const bool second = Quarn_Game == SECOND_GAME_PART;
    actor->npc_num = static_cast<short>(num);
    std::memset(actor->properties, 0, sizeof(actor->properties));
    std::fill(std::begin(actor->spots), std::end(actor->spots), nullptr);

    actor->Game_object::set_shape(h.shape, r.c.frame);
    actor->clear_cached_frame();
    const bool contents = h.contents;
    const bool specials = h.specials;
    if (!new_game && r.usecode_assigned)
        actor->usecode_assigned = true;

    // Script function.
    if (num >= 0 && num <= 255)
        actor->usecode = 1024 + num;
    else if (keep_usecode || actor->usecode_assigned || r.usecode == 1024 + num)
        actor->usecode = r.usecode == 0xfff ? -1 : r.usecode;
    else
        actor->usecode = -1;
    actor->set_lift(r.lift);

    // Health is read signed, so that an unconscious actor keeps it.
    actor->properties[health] = static_cast<signed char>(r.health);

    if (h.unused)
        actor->unused = true;

    actor->alignment = static_cast<short>(r.alignment);
    for (const Flag_bit &fb : word16_flags) {
        if (!(r.flag_bits & (1 << fb.bit)))
            continue;
        if (new_game && fb.bit == 6)
            continue;
        // This goes through the actor's own set_flag, so the effects come along: asleep lays the
        // actor down, and poison, curse, paralysis and protection start their timers.
        actor->set_flag(fb.flag);
    }
    if (!new_game && (r.flag_bits & 0x8000))
        actor->set_flag(dead);

    Skin_field sf = skin_field();
    actor->properties[strength] = r.strength_byte & ((1 << sf.strength_bits) - 1);
    if (num > 0 && actor->properties[health] < actor->death_bound())
        actor->set_flag(dead);
    // A skin chosen by the player wins if it is in range; otherwise the bits of the strength byte
    // decide. It must be set before pick_body_shape, which derives the avatar's shape from it.
    int skin_choice = Game::get_avatar_skin();
    if (!second) {
        if (avatar)
            actor->skin_color = skin_choice >= 0 && skin_choice <= 3
                                    ? skin_choice
                                    : (((r.strength_byte >> 6) & 3) + 3) % 4;
        else
            actor->skin_color = 3;
    } else {
        if (avatar)
            actor->skin_color =
                skin_choice >= 0 && skin_choice <= 2 ? skin_choice : (r.strength_byte >> 5) & 3;
        else
            actor->skin_color = -1;
    }
    actor->pick_body_shape();

    actor->properties[dexterity] = r.dexterity;
    actor->properties[intelligence] = r.intelligence;
    if (r.read)
        actor->set_flag(read);
    if (r.tournament)
        actor->set_flag(qm_tournament);
    if (r.polymorphed)
        actor->set_flag(polymorphed);
    actor->properties[combat] = r.combat;
    actor->schedule_type = static_cast<uint8_t>(r.schedule_type);
    actor->attack_mode = r.attack_mode;
    actor->halo = r.halo;
    actor->attack_mode_chosen = r.mode_chosen;

    if (avatar) {
        actor->properties[magic] = r.low27;
        // Mana may not exceed magic, so a record with magic 10 and mana 25 loads with mana 10.
        actor->properties[mana] = std::min(r.low28, r.low27);
        actor->set_flag(met);
    } else {
        actor->ident = static_cast<uint8_t>(r.low27);
        if (r.low28 & 1)
            actor->set_flag(met);
        if (r.low28 & 2)
            actor->set_flag(cant_die);
        if (r.low28 & 4)
            actor->set_flag(misc);
    }
    actor->set_temperature(r.temperature);

    actor->face_num = static_cast<short>(r.face == 0 && num > 0 ? num : r.face);
    actor->properties[exp] = r.exp;
    actor->properties[training] = r.training;
    actor->oppressor = static_cast<short>(r.oppressor);
    actor->schedule_loc = Tile_position(r.sched_x, r.sched_y, 0);

    actor->type_flags = new_game ? 0x20u : static_cast<uint32_t>(r.type_flags);
    // A chosen sex of 0 or 1 overrides the record's flag, and other values leave it alone.
    if (avatar) {
        int sex = Game::get_avatar_sex();
        if (sex == 0)
            actor->type_flags &= ~(1u << female_type_flag);
        else if (sex == 1)
            actor->type_flags |= 1u << female_type_flag;
    }
    actor->next_schedule = static_cast<uint8_t>(r.next_schedule);

    // Shapes past the shape information stand for no shape at all.
    Shape_manager *shapes = Shape_manager::get_instance();
    // Without a shape manager the limit is 0, so both shapes become 0 and the branch for
    // refresh_polymorph is taken.
    const int num_shapes = shapes ? shapes->get_shapes().get_info_table().size() : 0;
    if (r.shape64 >= num_shapes)
        r.shape64 = 0;
    if (r.shape66 >= num_shapes)
        r.shape66 = 0;
    if (!new_game && r.shape64 != 0) {
        if (!second && !(shapes && shapes->have_qm_shapes()) && r.shape64 > 1024 && avatar)
            actor->pick_body_shape();
        else
            actor->Game_object::set_shape(r.shape64);
        actor->clear_cached_frame();
        if (actor->get_flag(polymorphed)) {
            // Shape 66 being zero or the shape already on means there is nothing to change into,
            // so the flag goes. The container's clear_flag is called because Actor's would also
            // pick a new body shape.
            if (r.shape66 == actor->get_shapenum() || r.shape66 == 0)
                actor->Container_game_object::clear_flag(polymorphed);
            else
                actor->set_polymorph(r.shape66);
        }
    } else {
        actor->refresh_polymorph();
    }
    // A polymorph that could not happen (the first game part has none)
    // leaves no flag without a shape to return to.
    if (actor->get_flag(polymorphed) && actor->pre_polymorph == -1)
        actor->Container_game_object::clear_flag(polymorphed);

    if (!new_game) {
        actor->set_flags_low(actor->get_flags_low() | static_cast<uint32_t>(r.flags_low));
        // invisible has no bit in the word at 16, so the loop over that table has not started its
        // timer.
        if (actor->get_flag(invisible))
            actor->get_timers()->start_invisibility();
        actor->extra_flags |= static_cast<uint32_t>(r.extra);
        // Whether the actor is polymorphed was settled above together with its shapes. The stored
        // flag word may bring the bit back, so the earlier answer is put in force again.
        bool was_polymorphed = actor->get_flag(polymorphed);
        actor->set_flags_high(actor->get_flags_high() | static_cast<uint32_t>(r.flags_high));
        if (!was_polymorphed)
            actor->Container_game_object::clear_flag(polymorphed);
    }

    actor->properties[food_level] = new_game ? 18 : r.food;

    // The name: printable bytes up to the first 0, else none at all.
    std::string nm;
    for (int b : r.name) {
        if (b == 0)
            break;
        // One unprintable byte discards the whole name, including the good characters before it.
        if (b < 32 || b > 126) {
            nm.clear();
            break;
        }
        nm += static_cast<char>(b);
    }
    const char *chosen = Game::get_avatar_name();
    if (avatar && chosen)
        nm = chosen;
    actor->name = nm;

    const int scx = (r.schunk % 12) * 16, scy = (r.schunk / 12) * 16;
    Game_map *map = Game_singletons::gwin ? Game_singletons::gwin->get_map() : nullptr;
    if (contents && map)
        map->read_ireg_objects(in, scx, scy, actor, 0x800);
    if (specials && map)
        map->read_special_ireg_entries(in, actor);

    const int cx = scx + r.c.cx16, cy = scy + r.c.cy16;
    // The actor is first taken as being nowhere. Dead or unused actors, and those whose chunk
    // falls outside the map, stay that way because the move is skipped.
    actor->set_invalid();
    if (cx >= 0 && cx < c_num_chunks && cy >= 0 && cy < c_num_chunks && !actor->get_flag(dead) &&
        !actor->unused)
        actor->move(cx * c_tiles_per_chunk + r.c.tx, cy * c_tiles_per_chunk + r.c.ty, r.lift);
    // A new game's avatar and first companion start armed.
    if (Quarn_Game == FIRST_GAME_PART && chosen && (num == 0 || num == 1))
        actor->ready_best_weapon();
}

// Walks over the same bytes as load_record without touching an actor, so that bad data throws
// before anything is changed. It shares read_head for that reason, and its choice of what follows
// the fixed part must stay the same as in load_record.
void Actor::check_record(DataSource *in, int num, int &fix_flag) {
    Record_head h;
    read_head(in, num, fix_flag, h);
    const int scx = (h.r.schunk % 12) * 16, scy = (h.r.schunk / 12) * 16;
    Game_map *map = Game_singletons::gwin ? Game_singletons::gwin->get_map() : nullptr;
    if (h.contents && map)
        map->check_ireg_objects(in, scx, scy);
    if (h.specials && map)
        map->check_special_ireg_entries(in);
}
