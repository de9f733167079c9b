#pragma once

class DataSource;

// What a wielded shape does in combat: one record of "weapons.dat".
class Weapon_data {
public:
    enum {
        record_size = 21
    };

    // Fills the record from the next file record and returns its owner
    // shape, or -1 when the file ended before the owner number.
    int read(DataSource &in, bool first_part);

    int get_ammo() const { return ammo; }
    int get_projectile() const { return projectile; }
    int get_damage() const { return damage; }
    bool get_byte7_bit1() const { return byte7_bit1; }
    bool get_byte7_bit2() const { return byte7_bit2; }
    int get_byte7_high() const { return byte7_high; }
    int get_byte8_bits1_2() const { return byte8_bits1_2; }
    int get_byte8_high() const { return byte8_high; }
    bool get_byte9_bit0() const { return byte9_bit0; }
    int get_actor_frames() const { return actor_frames; }
    int get_byte11() const { return byte11; }
    int get_word13() const { return word13; }
    int get_sfx() const { return sfx; }
    int get_hitsfx() const { return hitsfx; }
    // A thrown weapon that comes back to the thrower, and missiles that
    // pass obstacles. Which record bits hold them is not settled, so the
    // reader leaves them clear; editing and tests set them.
    bool get_returns() const { return returns; }
    void set_returns(bool tf) { returns = tf; }
    bool get_no_blocking() const { return no_blocking; }
    void set_no_blocking(bool tf) { no_blocking = tf; }

private:
    short ammo = 0;
    short projectile = 0;
    unsigned char damage = 0;
    bool byte7_bit1 = false;
    bool byte7_bit2 = false;
    unsigned char byte7_high = 0;
    unsigned char byte8_bits1_2 = 0;
    unsigned char byte8_high = 0;
    bool byte9_bit0 = false;
    unsigned char actor_frames = 0;
    unsigned char byte11 = 0;
    short word13 = 0;
    short sfx = 0;
    short hitsfx = 0;
    bool returns = false;
    bool no_blocking = false;
};
