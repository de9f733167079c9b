#pragma once

class DataSource;

// Protection of a worn shape: one record of "armor.dat".
class Armor_data {
public:
    enum {
        record_size = 10
    };

    // Fills the record from the next file record and returns its owner
    // shape, or -1 when the file ended before the owner number.
    int read(DataSource &in);

    int get_armour() const { return armour; }
    int get_byte4() const { return byte4; }

private:
    unsigned char armour = 0;
    unsigned char byte4 = 0;
};
