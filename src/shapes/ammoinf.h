#pragma once

class DataSource;

// Ammunition: one record of "ammo.dat".
class Ammo_data {
public:
    enum {
        record_size = 13
    };

    // Fills the record from the next file record and returns its owner
    // shape, or -1 when the file ended before the owner number.
    int read(DataSource &in);
    // The file record of the fields for the given owner, what read takes
    // back; unnamed bytes are zero.
    void write(int shapenum, unsigned char (&buf)[record_size]) const;

    int get_family_shape() const { return family_shape; }
    int get_word4() const { return word4; }
    // Added to the weapon's damage when fired.
    int get_damage() const { return damage; }
    int get_byte9_high() const { return byte9_high; }
    // Or-ed with the weapon's special-effect bits.
    int get_special() const { return special; }
    // Its missiles pass obstacles.
    bool get_no_blocking() const { return no_blocking; }

    // Editing and test fixtures.
    void set_family_shape(int v) { family_shape = static_cast<unsigned short>(v); }
    void set_no_blocking(bool tf) { no_blocking = tf; }
    void set_damage(int v) { damage = static_cast<unsigned char>(v); }
    void set_special(int v) { special = static_cast<unsigned char>(v); }

private:
    unsigned short family_shape = 0;
    short word4 = 0;
    unsigned char damage = 0;
    bool no_blocking = false;
    unsigned char byte9_high = 0;
    unsigned char special = 0;
};
