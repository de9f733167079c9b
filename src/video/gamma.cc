#include "video/gamma.h"

#include <cmath>

Gamma_table::Gamma_table() {
    build();
}

void Gamma_table::set_gamma(float g) {
    if (g < 0.001f)
        g = 0.001f;
    if (g == gamma)
        return;
    gamma = g;
    build();
}

void Gamma_table::build() {
    for (unsigned i = 0; i < size; ++i) {
        const float v = powf(static_cast<float>(i) / max, 1.0f / gamma) * max;
        // Guard the cast: a result past 255 (it cannot be below 0) is cut.
        table[i] = v >= max ? static_cast<unsigned char>(max) : static_cast<unsigned char>(v);
    }
}
