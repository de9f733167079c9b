// A gamma-correction table for one colour channel: 8-bit value in,
// corrected 8-bit value out.
#pragma once

class Gamma_table {
public:
    // Starts at gamma 1.0, the identity.
    Gamma_table();

    float get_gamma() const { return gamma; }
    // Rebuilds the table when the value changes; values below 0.001 are
    // taken as 0.001.
    void set_gamma(float g);
    unsigned char operator[](unsigned i) const { return table[i < size ? i : size - 1]; }

    static const unsigned size = 256;

private:
    void build();

    float max = 255.0f;
    unsigned char table[size];
    float gamma = 1.0f;
};
