#pragma once

class DataSource;

// One entry of an equipment set: shape 0 is an empty entry.
struct Equip_element {
    unsigned short shapenum = 0;
    unsigned char probability = 0; // percent
    unsigned char quantity = 0;
};

// A numbered set of things a monster may be created with.
struct Equip_record {
    enum {
        num_elements = 10,
        element_size = 6
    };
    Equip_element elements[num_elements];
};

// Starting values of a monster shape: one record of "monsters.dat".
class Monster_data {
public:
    enum {
        record_size = 25
    };

    // Fills the record from the next file record and returns its owner
    // shape, or -1 when the file ended before the owner number.
    int read(DataSource &in);

    // Shared record for monster shapes without one of their own.
    static const Monster_data *get_default();

    // Equipment set n (1-based) of the global table, or null.
    static const Equip_record *get_equip(int n);
    static int get_equip_count();
    // Replaces the global table by the sets of "equip.dat": a u8 count,
    // then that many sets as far as the bytes go.
    static void read_equip(DataSource &in);
    static void clear_equip();

    // Editing setter.
    void set_stats(int str, int dex, int intel, int cmb, int arm, int wpn, int low8);

    int get_strength() const { return strength; }
    int get_dexterity() const { return dexterity; }
    int get_intelligence() const { return intelligence; }
    int get_alignment() const { return alignment; }
    int get_combat() const { return combat; }
    int get_armour() const { return armour; }
    int get_weapon() const { return weapon; }
    int get_move_flags() const { return move_flags; }
    // The spawned monster's type flags: bits 0-3 of move_flags land on
    // type flags 4, 6, 5 and 7; the answer is a mask of 1 << flag.
    int get_type_flags() const;
    bool get_poison_safe() const { return poison_safe; }
    bool get_invulnerable() const { return invulnerable; }
    // Neither speaks when blocked nor complains when hurt.
    bool get_cant_talk() const { return cant_talk; }
    // The flags of a hit and a death, in the bits nothing else names (byte
    // 4 bit 1, byte 6 bit 0, byte 12 bit 6): dies without a body, splits
    // when hit, sheds no blood.
    bool get_no_body() const { return no_body; }
    bool get_splits() const { return splits; }
    bool get_no_blood() const { return no_blood; }
    int get_byte8_low() const { return byte8_low; }
    int get_byte10() const { return byte10; }
    int get_byte11() const { return byte11; }
    int get_equip_num() const { return equip; }

private:
    unsigned char strength = 0;
    unsigned char dexterity = 0;
    bool poison_safe = false;
    bool no_body = false;
    unsigned char intelligence = 0;
    unsigned char alignment = 0;
    unsigned char combat = 0;
    bool splits = false;
    bool invulnerable = false;
    unsigned char armour = 0;
    unsigned char byte8_low = 0;
    unsigned char weapon = 0;
    unsigned char move_flags = 0;
    unsigned char byte10 = 0;
    unsigned char byte11 = 0;
    bool cant_talk = false;
    bool no_blood = false;
    unsigned char equip = 0;
};
