// Compass directions from a displacement, with integer arithmetic only:
// the slope is compared with tangents scaled by 1024. up is positive
// toward the north (for tiles: from y - to y), right toward the east.
#pragma once

// 0 north, clockwise to 7 north-west.
int direction_from_delta(int up, int right);
// 0, 2, 4 or 6 by the dominant axis; diagonals go to east or west.
int direction4_from_delta(int up, int right);
// 0 north, 4 east, 8 south, 12 west.
int direction16_from_delta(int up, int right);
