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

    int get_family_shape() const { return family_shape; }
    int get_word4() const { return word4; }
    int get_byte6() const { return byte6; }
    bool get_byte9_bit3() const { return byte9_bit3; }
    int get_byte9_high() const { return byte9_high; }
    int get_byte10() const { return byte10; }
    // Its missiles pass obstacles; left clear by the reader, as the
    // weapon's flag.
    bool get_no_blocking() const { return no_blocking; }
    void set_no_blocking(bool tf) { no_blocking = tf; }

private:
    unsigned short family_shape = 0;
    short word4 = 0;
    unsigned char byte6 = 0;
    bool byte9_bit3 = false;
    unsigned char byte9_high = 0;
    unsigned char byte10 = 0;
    bool no_blocking = false;
};
