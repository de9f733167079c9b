// The engine's random numbers: the C library's generator reduced by the
// remainder, so one std::srand in a test fixes every choice of a run.
#pragma once

#include <cstdlib>

// 0 to n - 1; 0 when n is 0 or less, as for a shape with no frames.
inline int random_below(int n) {
    return n > 0 ? std::rand() % n : 0;
}
