#include "objects/chunkcache.h"

#include <algorithm>

void Chunk_blocking_cache::set_blocked_area(int x0, int y0, int x1, int y1, int lift, int height,
                                            bool add) {
    int top = std::min(lift + height - 1, 15);
    for (int ty = y0; ty <= y1; ty++) {
        for (int tx = x0; tx <= x1; tx++) {
            uint32_t &word = blocked[ty * 16 + tx];
            for (int l = std::max(lift, 0); l <= top; l++) {
                uint32_t c = (word >> (2 * l)) & 3;
                if (add ? c == 3 : c == 0)
                    continue;
                c = add ? c + 1 : c - 1;
                word = (word & ~(3u << (2 * l))) | (c << (2 * l));
            }
        }
    }
}

void Chunk_blocking_cache::remove_door(Game_object *door) {
    auto it = std::find(doors.begin(), doors.end(), door);
    if (it != doors.end())
        doors.erase(it);
}
