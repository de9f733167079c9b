// The paperdoll tables of both game parts.
#include "gumps/paperdoll_tables.h"

#include "engine/game.h"
#include "gumps/paperdoll.h"

namespace {

// World shape, world frame, slot, type, gender, file, picture shape and the
// frames of its four variants.
const Paperdoll_item_record first_part_items[] = {
    {383, 0, 0, 7, 1, 2, 74, 0, 0, 0, 0},    {802, -1, 1, 0, 0, 2, -1, 0, 0, 0, 0},
    {584, -1, 2, 0, 1, 2, 54, 0, 0, 0, 0},   {400, -1, 3, 1, 0, 2, 135, 0, 0, 0, 0},
    {400, -1, 8, 1, 0, 2, 135, 1, 0, 0, 0},  {285, 0, 10, 0, 0, 6, 25, 0, -1, 0, 0},
    {285, 0, 102, 0, 1, 6, 25, 1, -1, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

// The row with world shape 0 ends the table. The lookups know no length, so new rows belong before
// it, and no real row may use shape 0.
const Paperdoll_item_record second_part_items[] = {
    {579, -1, 16, 0, 0, 2, 47, 0, 1, 2, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

// Actor shape, female, head file, body shape and frame, head shape, head
// frame, covered head frame, arms shape, arms frames for grips 0, 2 and 3.
const Paperdoll_character_record first_part_characters[] = {
    {1029, 1, 2, 13, 0, 4, 0, 1, 7, 0, 2, 4},     {1035, 1, 2, 13, 0, 4, 0, 1, 7, 0, 2, 4},
    {989, 1, 6, 13, 0, 14, 0, 1, 7, 0, 2, 4},     {1027, 1, 2, 13, 1, 4, 2, 3, 130, 0, 2, 4},
    {1033, 1, 2, 13, 1, 4, 2, 3, 130, 0, 2, 4},   {1025, 1, 2, 13, 2, 4, 4, 5, 131, 0, 2, 4},
    {1031, 1, 2, 13, 2, 4, 4, 5, 131, 0, 2, 4},   {1028, 0, 2, 14, 0, 128, 0, 1, 7, 1, 3, 5},
    {1034, 0, 2, 14, 0, 128, 0, 1, 7, 1, 3, 5},   {721, 0, 6, 14, 0, 15, 0, 1, 7, 1, 3, 5},
    {1026, 0, 2, 14, 1, 128, 2, 3, 130, 1, 3, 5}, {1032, 0, 2, 14, 1, 128, 2, 3, 130, 1, 3, 5},
    {1024, 0, 2, 14, 2, 128, 4, 5, 131, 1, 3, 5}, {1030, 0, 2, 14, 2, 128, 4, 5, 131, 1, 3, 5},
    {465, 0, 6, 14, 0, 17, 0, 1, 7, 1, 3, 5},     {154, 0, 2, 14, 0, 125, 0, 1, 7, 1, 3, 5},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

// The first row also serves as the figure for actors without a row, so moving it changes the
// default. Actor shape 989 shows how the parts differ: it takes its head from file 2, shape 4
// here, but from file 6, shape 14 in the first part.
const Paperdoll_character_record second_part_characters[] = {
    {1029, 1, 2, 13, 0, 4, 0, 1, 7, 0, 2, 4},     {1035, 1, 2, 13, 0, 4, 0, 1, 7, 0, 2, 4},
    {989, 1, 2, 13, 0, 4, 0, 1, 7, 0, 2, 4},      {1027, 1, 2, 13, 1, 4, 2, 3, 130, 0, 2, 4},
    {1033, 1, 2, 13, 1, 4, 2, 3, 130, 0, 2, 4},   {1025, 1, 2, 13, 2, 4, 4, 5, 131, 0, 2, 4},
    {1031, 1, 2, 13, 2, 4, 4, 5, 131, 0, 2, 4},   {1028, 0, 2, 14, 0, 128, 0, 1, 7, 1, 3, 5},
    {1034, 0, 2, 14, 0, 128, 0, 1, 7, 1, 3, 5},   {721, 0, 2, 14, 0, 128, 0, 1, 7, 1, 3, 5},
    {1026, 0, 2, 14, 1, 128, 2, 3, 130, 1, 3, 5}, {1032, 0, 2, 14, 1, 128, 2, 3, 130, 1, 3, 5},
    {1024, 0, 2, 14, 2, 128, 4, 5, 131, 1, 3, 5}, {1030, 0, 2, 14, 2, 128, 4, 5, 131, 1, 3, 5},
    {465, 0, 2, 14, 0, 125, 0, 1, 7, 1, 3, 5},    {487, 0, 2, 14, 0, 126, 0, 1, 7, 1, 3, 5},
    {488, 0, 2, 14, 0, 124, 0, 1, 7, 1, 3, 5},    {747, 0, 2, 14, 3, 145, 0, 1, 146, 1, 3, 5},
    {815, 0, 2, 14, 0, 158, 0, 1, 7, 1, 3, 5},    {658, 1, 2, 13, 3, 137, 0, 1, 136, 0, 2, 4},
    {669, 1, 2, 13, 0, 127, 0, 1, 7, 0, 2, 4},    {817, 0, 2, 14, 0, 159, 0, 1, 7, 1, 3, 5},
    {816, 0, 2, 14, 0, 154, 0, 1, 7, 1, 3, 5},    {652, 1, 2, 13, 0, 155, 0, 1, 7, 0, 2, 4},
    {809, 0, 2, 14, 0, 156, 0, 1, 7, 1, 3, 5},    {451, 0, 2, 14, 0, 157, 0, 1, 130, 1, 3, 5},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

// Closes the rows of an override, just as the zero rows close the built-in tables.
const Paperdoll_item_record end_item{};
const Paperdoll_character_record end_character{};

} // namespace

// An active override replaces the built-in table entirely; the two are not merged. Its pointer
// leads into a vector, so neither it nor a record found through it may be kept across a later add
// or clear.
const Paperdoll_item_record *Paperdoll_tables::items() {
    if (active)
        return active->item_rows.data();
    return Quarn_Game == FIRST_GAME_PART ? first_part_items : second_part_items;
}

const Paperdoll_character_record *Paperdoll_tables::characters() {
    if (active)
        return active->character_rows.data();
    return Quarn_Game == FIRST_GAME_PART ? first_part_characters : second_part_characters;
}

// Starts with end markers alone, so lookups find nothing until rows are added. The override active
// until now is remembered before this one takes its place, which lets overrides nest.
Paperdoll_tables::Override::Override()
    : item_rows{end_item}, character_rows{end_character}, previous(active) {
    active = this;
}

// Nested overrides have to end in the reverse order of their creation, since each one restores the
// pointer it saw when it began.
Paperdoll_tables::Override::~Override() {
    active = previous;
}

// Goes in just before the end marker, which must stay last. Rows keep the order in which they were
// added, and the first match wins, so a later duplicate has no effect.
void Paperdoll_tables::Override::add(const Paperdoll_item_record &row) {
    item_rows.insert(item_rows.end() - 1, row);
}

void Paperdoll_tables::Override::add(const Paperdoll_character_record &row) {
    character_rows.insert(character_rows.end() - 1, row);
}

// The picture shape is -1, so the object counts as having a record for the slot but is shown in a
// box. Its type 0 leaves the grip and the head unchanged.
void Paperdoll_tables::Override::add_item(int shape, int frame, int slot) {
    add(Paperdoll_item_record{shape, frame, slot, 0, 0, 2, -1, 0, 0, 0, 0});
}

// Body, head and arms use the numbers of the built-in row for shape 1029 whichever sex is given.
// The flag still decides the gendered positions, the shape-10 frame and the item frames.
void Paperdoll_tables::Override::add_character(int shape, bool female) {
    add(Paperdoll_character_record{shape, female ? 1 : 0, 2, 13, 0, 4, 0, 1, 7, 0, 2, 4});
}

// One end marker must remain in each list, or the lookups would read from an empty vector.
void Paperdoll_tables::Override::clear() {
    item_rows.assign(1, end_item);
    character_rows.assign(1, end_character);
}

// The order of the rows matters when the slot is open: in the first part, shape 400 with slot -1
// gives its slot 3 row, and slot 8 gives the next one. Shape 383 with frame 2 finds nothing,
// because its row asks for frame 0.
const Paperdoll_item_record *Paperdoll_gump::find_item_record(int shape, int frame, int slot) {
    for (const Paperdoll_item_record *r = Paperdoll_tables::items(); r->world_shape; ++r)
        if (r->world_shape == shape &&
            (r->world_frame == frame || r->world_frame == -1 || frame == -1) &&
            (slot == -1 || r->slot == slot))
            return r;
    return nullptr;
}

const Paperdoll_character_record *Paperdoll_gump::find_character_record(int shape) {
    for (const Paperdoll_character_record *r = Paperdoll_tables::characters(); r->actor_shape; ++r)
        if (r->actor_shape == shape)
            return r;
    return nullptr;
}

const Paperdoll_character_record *Paperdoll_gump::character_record_or_default(int shape) {
    if (const Paperdoll_character_record *r = find_character_record(shape))
        return r;
    // An empty table still has its end marker, so reading the first row is valid; its shape of 0
    // is what turns the result into null.
    const Paperdoll_character_record *first = Paperdoll_tables::characters();
    return first->actor_shape ? first : nullptr;
}
