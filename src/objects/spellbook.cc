/*
 * Keeps the known spells as bits in nine bytes and casts them at a cost in mana and reagents. The
 * constructor picks the reagent table of the running game part, and both the test in can_do_spell
 * and the payment in do_spell read their masks from it. A cast goes from the test through the
 * payment to execute_spell, which hands the caster to the spell's script. Wizard mode passes the
 * test for any existing spell and pays nothing.
 */
#include "objects/spellbook.h"

#include <algorithm>
#include <cstring>

#include "actors/actors.h"
#include "cheats/cheat.h"
#include "engine/game.h"
#include "files/utils.h"
#include "gumps/gump_manager.h"
#include "usecode/ucmachine.h"

namespace {

// Reagent masks by spell, eight spells to a circle.
const uint16_t first_part_reagents[Spellbook_object::num_spells] = {
    0x000, 0x000, 0x000, 0x000, 0x000, 0x000, 0x000, 0x000, // circle 0
    0x038, 0x030, 0x044, 0x050, 0x0c0, 0x080, 0x004, 0x030, // circle 1
    0x082, 0x009, 0x081, 0x088, 0x038, 0x0b0, 0x00b, 0x0cf, // circle 2
    0x094, 0x070, 0x044, 0x00c, 0x007, 0x0b8, 0x045, 0x00e, // circle 3
    0x048, 0x089, 0x00b, 0x09c, 0x00b, 0x082, 0x0ce, 0x082, // circle 4
    0x045, 0x01a, 0x0d1, 0x08b, 0x0c1, 0x078, 0x006, 0x064, // circle 5
    0x01c, 0x0ee, 0x0c9, 0x083, 0x08e, 0x045, 0x061, 0x08a, // circle 6
    0x048, 0x085, 0x0cb, 0x0c9, 0x08e, 0x04d, 0x029, 0x0b8, // circle 7
    0x0ff, 0x08e, 0x00f, 0x03e, 0x0f0, 0x01a, 0x00d, 0x01a  // circle 8
};

// Bit i asks for one reagent of frame i: spell 11 has 0x481, bits 0, 7 and 10, so it takes one
// each of frames 0, 7 and 10.
const uint16_t second_part_reagents[Spellbook_object::num_spells] = {
    0x038, 0x030, 0x044, 0x050, 0x0c0, 0x080, 0x004, 0x00b, // circle 0
    0x030, 0x082, 0x084, 0x481, 0x088, 0x070, 0x038, 0x0b0, // circle 1
    0x430, 0x094, 0x009, 0x011, 0x0b8, 0x044, 0x045, 0x089, // circle 2
    0x00a, 0x050, 0x088, 0x2da, 0x09c, 0x082, 0x041, 0x082, // circle 3
    0x048, 0x0d1, 0x08b, 0x078, 0x006, 0x064, 0x0ce, 0x099, // circle 4
    0x045, 0x01c, 0x01c, 0x4c1, 0x4c9, 0x483, 0x0a2, 0x2c8, // circle 5
    0x0c9, 0x08e, 0x030, 0x029, 0x086, 0x078, 0x04b, 0x089, // circle 6
    0x440, 0x185, 0x0cb, 0x00b, 0x652, 0x653, 0x098, 0x10d, // circle 7
    0x08e, 0x13e, 0x00f, 0x187, 0x0d9, 0x05a, 0x01a, 0x684  // circle 8
};

// The ring that spares its wearer the reagents, and where it is worn.
const int c_shape_ring = 296, ring_frame = 3;
const int ring_spots[] = {4, 7};

const int first_part_gump = 43, second_part_gump = 38;

bool valid_spell(int n) {
    return n >= 0 && n < Spellbook_object::num_spells;
}

// Reagent masks reach bit 10.
const int max_reagent_bits = 16;

} // namespace

// The table is chosen once, so the game part must be set before a book is made. c must point to at
// least nine bytes, which are copied.
Spellbook_object::Spellbook_object(int shapenum, int framenum, unsigned tilex, unsigned tiley,
                                   unsigned lft, const unsigned char *c, unsigned char bm)
    : Ireg_game_object(shapenum, framenum, tilex, tiley, lft),
      reagents(Quarn_Game == SECOND_GAME_PART ? second_part_reagents : first_part_reagents),
      bookmark(valid_spell(bm) ? bm : -1) {
    std::memcpy(circles, c, sizeof(circles));
}

bool Spellbook_object::has_spell(int n) const {
    // Spell 11 is bit 3 of byte 1. The range test comes first because it guards the array index.
    return valid_spell(n) && (circles[n / 8] & (1 << (n % 8)));
}

bool Spellbook_object::add_spell(int n) {
    if (!valid_spell(n) || has_spell(n))
        return false;
    circles[n / 8] = static_cast<unsigned char>(circles[n / 8] | (1 << (n % 8)));
    return true;
}

int Spellbook_object::get_reagent_mask(int n) const {
    return valid_spell(n) ? reagents[n] : 0;
}

int Spellbook_object::level_of(int experience) {
    // 99 points give 99 / 50 = 1 and level 1, 100 give 2 and level 2, 400 give 8 and level 4.
    // Negative experience is raised to 0 before the cast, which would make it a huge number.
    return 1 + floor_log2(static_cast<uint32_t>(std::max(experience / 50, 0)));
}

bool Spellbook_object::reagents_waived(Actor *caster) {
    if (Quarn_Game != SECOND_GAME_PART || !caster)
        return false;
    for (int spot : ring_spots) {
        Game_object *obj = caster->get_readied(spot);
        // Shape and frame must both match; another frame of the same shape waives nothing.
        if (obj && obj->get_shapenum() == c_shape_ring && obj->get_framenum() == ring_frame)
            return true;
    }
    return false;
}

bool Spellbook_object::can_do_spell(Actor *caster, int n) {
    if (!valid_spell(n) || !caster)
        return false;
    if (cheat.in_wizard_mode())
        return true;
    if (!has_spell(n))
        return false;
    // The circle is both the lowest level and the mana price. Spell 71 is in circle 8, so it needs
    // 8 mana and level 8, reached at 6400 experience.
    const int circle = n / 8;
    if (level_of(caster->get_property(Actor::exp)) < circle ||
        caster->get_property(Actor::mana) < circle)
        return false;
    if (reagents_waived(caster))
        return true;
    const int mask = reagents[n];
    for (int i = 0; i < max_reagent_bits; i++)
        if ((mask & (1 << i)) && caster->count_objects(reagent_shape, c_any, i) < 1)
            return false;
    return true;
}

// Skipping the test does not skip the cost: mana and reagents are still taken outside wizard mode.
// The payment comes before the script starts, so the script sees the caster's mana already
// lowered.
bool Spellbook_object::do_spell(Actor *caster, int n, bool skip_test, bool in_combat) {
    // Even a skipped test needs a caster and a spell that exists.
    if (!valid_spell(n) || !caster)
        return false;
    if (!skip_test && !can_do_spell(caster, n))
        return false;
    const bool wizard = cheat.in_wizard_mode();
    if (!wizard)
        caster->set_property(Actor::mana, caster->get_property(Actor::mana) - n / 8);
    // The ring spares only the reagents; the mana above is spent all the same.
    if (!wizard && !reagents_waived(caster)) {
        const int mask = reagents[n];
        for (int i = 0; i < max_reagent_bits; i++)
            if (mask & (1 << i))
                caster->remove_quantity(1, reagent_shape, c_any, i);
    }
    execute_spell(caster, n, in_combat);
    return true;
}

// Nothing is checked or spent here beyond the spell's range, so a direct call casts for free.
// Spell 11 runs function 1611, and in_combat only changes the event the script is given.
void Spellbook_object::execute_spell(Actor *caster, int n, bool in_combat) {
    if (ucmachine && valid_spell(n))
        ucmachine->call_usecode(first_spell_function + n, caster,
                                in_combat ? Usecode_machine::weapon
                                          : Usecode_machine::double_click);
}

void Spellbook_object::activate(int) {
    if (gumpman)
        gumpman->open_gump(this,
                           Quarn_Game == FIRST_GAME_PART ? first_part_gump : second_part_gump);
}
