// World geometry: tiles, chunks, superchunks, and positions that wrap
// around the edges of the world.
#pragma once

#include <cstdlib>

const int c_tilesize = 8; // pixels per tile side
const int c_tiles_per_chunk = 16;
const int c_num_chunks = 192; // chunks per world side
const int c_chunks_per_schunk = 16;
const int c_num_schunks = 12; // superchunks per world side
const int c_tiles_per_schunk = c_tiles_per_chunk * c_chunks_per_schunk;
const int c_num_tiles = c_num_chunks * c_tiles_per_chunk; // 3072
const int c_chunk_offscreen = 255;                        // cx, cy of an object not in the world
// "Any" for the shape, frame and quality filters of searches and patches.
const int c_any = -359;

// First chunk of a superchunk, along x and along y.
struct Chunk_coords {
    int cx, cy;
};
inline Chunk_coords schunk_origin(int schunk) {
    return {(schunk % c_num_schunks) * c_chunks_per_schunk,
            (schunk / c_num_schunks) * c_chunks_per_schunk};
}

// A tile coordinate brought into the world's 0..3071, from any int.
inline int wrap_tile(int t) {
    if (static_cast<unsigned>(t) < static_cast<unsigned>(c_num_tiles))
        return t; // most are inside already: no division
    return ((t % c_num_tiles) + c_num_tiles) % c_num_tiles;
}

// Distance along one axis, the short way round the world.
inline int wrapped_tile_delta(int a, int b) {
    int d = a - b;
    // Within a world of each other, as tile coordinates are.
    if (d < 0 && d > -c_num_tiles)
        d += c_num_tiles;
    else
        d = wrap_tile(d);
    return d < c_num_tiles / 2 ? d : c_num_tiles - d;
}

class Tile_position {
public:
    short tx = 0, ty = 0, tz = 0; // tile x, tile y, lift

    Tile_position() = default;
    Tile_position(int x, int y, int z)
        : tx(static_cast<short>(x)), ty(static_cast<short>(y)), tz(static_cast<short>(z)) {}

    bool operator==(const Tile_position &t) const { return tx == t.tx && ty == t.ty && tz == t.tz; }
    bool operator!=(const Tile_position &t) const { return !(*this == t); }

    // The tile dx, dy away, wrapped round the world; the lift moves by dz
    // as it is, since lifts do not wrap.
    Tile_position moved(int dx, int dy, int dz = 0) const {
        return Tile_position(wrap_tile(tx + dx), wrap_tile(ty + dy), tz + dz);
    }
    // Larger of the two per-axis distances; lifts do not count.
    int distance(const Tile_position &t) const {
        int dx = wrapped_tile_delta(tx, t.tx), dy = wrapped_tile_delta(ty, t.ty);
        return dx > dy ? dx : dy;
    }
    int get_cx() const { return tx / c_tiles_per_chunk; }
    int get_cy() const { return ty / c_tiles_per_chunk; }
    // Superchunk number, 0-143.
    int get_schunk() const {
        return (ty / c_tiles_per_schunk) * c_num_schunks + tx / c_tiles_per_schunk;
    }
    // Packed form: x in the low 16 bits, y in the high 16 bits.
    unsigned get_packed() const {
        return static_cast<unsigned short>(tx) |
               (static_cast<unsigned>(static_cast<unsigned short>(ty)) << 16);
    }
    static Tile_position from_packed(unsigned p, int lift = 0) {
        return Tile_position(static_cast<short>(p & 0xffff), static_cast<short>(p >> 16), lift);
    }
};
