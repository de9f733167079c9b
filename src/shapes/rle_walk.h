// Walking the scan lines of run-length frame data (already checked to be
// well formed).
#pragma once

#include <cstdint>

namespace rle_walk {

inline unsigned u16(const unsigned char *p) {
    return p[0] | (p[1] << 8);
}
inline int s16(const unsigned char *p) {
    return static_cast<int16_t>(static_cast<uint16_t>(u16(p)));
}

// Calls line(x, y, n, encoded, body) for every scan line; `line` returns
// the pointer just past the line's body.
template <class Line>
void lines(const unsigned char *p, Line line) {
    for (;;) {
        unsigned w = u16(p);
        if (!w)
            return;
        p = line(s16(p + 2), s16(p + 4), static_cast<int>(w >> 1), (w & 1) != 0, p + 6);
    }
}

// Calls run(offset, k, repeat, bytes) for every run of an encoded line of n
// pixels; answers the pointer past the line.
template <class Run>
const unsigned char *runs(const unsigned char *p, int n, Run run) {
    for (int covered = 0; covered < n;) {
        int r = *p++;
        const bool repeat = r & 1;
        const int k = r >> 1;
        run(covered, k, repeat, p);
        p += repeat ? 1 : k;
        covered += k;
    }
    return p;
}

// The pointer past a line's body.
inline const unsigned char *skip(const unsigned char *body, int n, bool encoded) {
    if (!encoded)
        return body + n;
    return runs(body, n, [](int, int, bool, const unsigned char *) {});
}

} // namespace rle_walk
