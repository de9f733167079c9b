// A book of spells, movable like any item: which of the 72 spells its owner
// knows, and the casting of them.
#pragma once

#include <cstdint>

#include "objects/iregobj.h"

class Actor;

class Spellbook_object : public Ireg_game_object {
public:
    enum {
        num_spells = 72,
        reagent_shape = 842,
        first_spell_function = 1600 // spell n runs script function 1600 + n
    };

    // Nine spell bytes; bookmark 255 (or any byte that is not a spell)
    // means none.
    Spellbook_object(int shapenum, int framenum, unsigned tilex, unsigned tiley, unsigned lft,
                     const unsigned char *c, unsigned char bm);

    // Spells outside 0..71 are never in a book.
    bool has_spell(int n) const;
    // True when the spell was not known before (and now is).
    bool add_spell(int n);
    // The caster may cast it now: known, level and mana reach its circle,
    // every reagent carried unless waived.
    bool can_do_spell(Actor *caster, int n);
    // The bookmarked spell.
    bool can_do_spell(Actor *caster) { return can_do_spell(caster, bookmark); }
    // Spends mana and reagents and starts the spell's script; false (and
    // nothing spent) when it cannot be cast.
    bool do_spell(Actor *caster, int n, bool skip_test = false, bool in_combat = false);
    void execute_spell(Actor *caster, int n, bool in_combat);
    // Second part: a caster wearing the right ring needs no reagents.
    static bool reagents_waived(Actor *caster);
    // The reagent frames of a spell (bit i: one reagent of frame i).
    int get_reagent_mask(int n) const;
    // Caster level from experience: 1 below 100 points, one more for every
    // doubling.
    static int level_of(int experience);

    // Opens the spellbook's gump.
    void activate(int event = 1) override;
    // The 18-byte spellbook entry.
    void write_ireg(DataSource *out) override;
    int get_ireg_size() override;

    const unsigned char *get_circles() const { return circles; }
    int get_bookmark() const { return bookmark; }
    // Anything outside 0..71 clears the bookmark.
    void set_bookmark(int n) { bookmark = n >= 0 && n < num_spells ? n : -1; }

private:
    const uint16_t *reagents; // the running game part's table
    unsigned char circles[9];
    int bookmark;
};
