/*
 * Turns a displacement into a compass number by comparing its scaled integer slope with tangent
 * limits, or, for four directions, by comparing the two components directly.
 */
#include "base/dir.h"

#include <cstdlib>

namespace {
// 1024 * tan 22.5 and 1024 * tan 67.5 degrees, rounded down.
const int tan_22 = 424, tan_67 = 2472;
} // namespace

int direction_from_delta(int up, int right) {
    // Straight north or south is settled here, before the division by right; a zero displacement
    // gives 4.
    if (right == 0)
        return up > 0 ? 0 : 4;
    int q = (up * 1024) / right;
    if (right > 0) {
        if (q >= 0)
            return q <= tan_22 ? 2 : q <= tan_67 ? 1 : 0;
        return q >= -tan_22 ? 2 : q >= -tan_67 ? 3 : 4;
    }
    if (q >= 0)
        return q <= tan_22 ? 6 : q <= tan_67 ? 5 : 4;
    return q >= -tan_22 ? 6 : q >= -tan_67 ? 7 : 0;
}

int direction4_from_delta(int up, int right) {
    if (right >= 0) {
        if (up > right)
            return 0;
        return up >= -right ? 2 : 4;
    }
    if (up > -right)
        return 0;
    return up >= right ? 6 : 4;
}

int direction16_from_delta(int up, int right) {
    if (right == 0)
        return up > 0 ? 0 : 8;
    int q = std::abs((up * 1024) / right);
    int k = q <= 203 ? 4 : q < 684 ? 3 : q <= 1532 ? 2 : q <= 5147 ? 1 : 0;
    int d;
    if (up >= 0)
        d = right > 0 ? k : 16 - k;
    else
        d = right > 0 ? 8 - k : 8 + k;
    // Only 16 - k with k 0, a steep slope just west of north, reaches 16 and wraps to 0.
    return d % 16;
}
