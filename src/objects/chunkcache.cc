/*
 * Keeps, for a chunk's 16 by 16 tiles, what blocks a mover and which eggs it may set off. Each
 * tile has a 32-bit word with a two-bit count of blocking objects for each of 16 lifts, and a
 * 16-bit mask of egg slots. Both are updated by area as objects come and go. is_blocked() reads
 * the counts to find the lift a mover would end at, and activate_eggs() takes a tile's mask and
 * tries the eggs it names.
 */
#include "objects/chunkcache.h"

#include <algorithm>

#include "objects/chunks.h"
#include "objects/chunkter.h"
#include "objects/egg.h"
#include "shapes/shapeinf.h"

void Chunk_blocking_cache::set_blocked_area(int x0, int y0, int x1, int y1, int lift, int height,
                                            bool add) {
    int top = std::min(lift + height - 1, 15);
    for (int ty = y0; ty <= y1; ty++) {
        for (int tx = x0; tx <= x1; tx++) {
            uint32_t &word = blocked[ty * 16 + tx];
            for (int l = std::max(lift, 0); l <= top; l++) {
                // An object at lift 2 with height 3 changes bits 4 to 9. A count stops at 3 and at
                // 0, because going further would carry into or borrow from a neighbouring lift's
                // bits.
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

void Chunk_blocking_cache::update_egg(Egg_object *egg, int x0, int y0, int x1, int y1, bool add) {
    auto it = std::find(eggs.begin(), eggs.end(), egg);
    size_t slot;
    if (add) {
        if (it == eggs.end()) {
            // An emptied slot is used again before the list grows, which leaves more eggs with a
            // bit of their own.
            it = std::find(eggs.begin(), eggs.end(), nullptr);
            if (it == eggs.end())
                it = eggs.insert(eggs.end(), egg);
            else
                *it = egg;
        }
        slot = static_cast<size_t>(it - eggs.begin());
    } else {
        if (it == eggs.end())
            return;
        slot = static_cast<size_t>(it - eggs.begin());
        // Bit 15 stays while any other egg of slot 15 or later remains.
        if (slot >= 15 && std::any_of(eggs.begin() + 15, eggs.end(),
                                      [egg](Egg_object *e) { return e && e != egg; }))
            return;
    }
    // Slot 3 has bit 0x0008; slots 15 and up share 0x8000.
    uint16_t bit = static_cast<uint16_t>(1u << std::min<size_t>(slot, 15));
    for (int ty = y0; ty <= y1; ty++)
        for (int tx = x0; tx <= x1; tx++) {
            uint16_t &w = egg_bits[ty * 16 + tx];
            w = add ? (w | bit) : (w & ~bit);
        }
}

// The slot is emptied, not erased: erasing would shift later eggs away from the bits already set
// for them in egg_bits.
void Chunk_blocking_cache::release_egg(Egg_object *egg) {
    auto it = std::find(eggs.begin(), eggs.end(), egg);
    if (it != eggs.end())
        *it = nullptr;
}

void Chunk_blocking_cache::setup(Map_chunk *chunk) {
    // Everything that covers the chunk, not only its own objects, so that a
    // cache built late equals one kept all along.
    Map_chunk::enter_covering(this, chunk);
    owner = chunk;
}

// Takes the lowest place with room from the mover's lift up to max_rise, and looks below only when
// there is none. new_lift is left unset when no place is found.
bool Chunk_blocking_cache::is_blocked(int height, int lift, int tx, int ty, int &new_lift,
                                      int move_flags, int max_drop, int max_rise) const {
    if (move_flags & move_ethereal) {
        new_lift = lift;
        return false;
    }
    if (max_rise == -1)
        max_rise = (move_flags & move_fly) ? max_drop : 1;
    uint32_t word = blocked[ty * 16 + tx];
    auto is_set = [word](int l) { return l >= 0 && l < 16 && ((word >> (2 * l)) & 3); };
    // Room for the mover's height from l upward.
    auto fits = [&](int l) {
        int above = lowest_blocked(word, l);
        return above < 0 || above >= l + height;
    };
    int top = std::min(lift + max_rise, 15);
    int candidate = -1;
    for (int l = lift; l <= top; l++)
        if (!is_set(l) && fits(l)) {
            candidate = l;
            break;
        }
    if (candidate < 0) {
        int l = 1 + highest_blocked(word, lift);
        if (l >= lift || !fits(l))
            return true;
        candidate = l;
    }
    if (candidate <= lift) {
        // Falling: down to what lies below, within the allowed drop.
        int l = (move_flags & move_keep_lift) ? lift : 1 + highest_blocked(word, lift);
        // At lift 5 with the highest block below at lift 2, l is 3, a drop of 2: with max_drop 1
        // that blocks the mover, or under move_edit leaves it at 4.
        if (lift - l > max_drop) {
            if (!(move_flags & move_edit))
                return true;
            l = lift - max_drop;
        }
        if (!fits(l))
            return true;
        candidate = l;
    }
    new_lift = candidate;
    // Above lift 0 the terrain has no say, and flying or walking is needed; swimming alone does
    // not do.
    if (candidate != 0)
        return !(move_flags & (move_fly | move_walk));
    if (move_flags & move_edit)
        return false;
    Chunk_terrain *ter = owner ? owner->get_terrain() : nullptr;
    if (!ter)
        return false;
    const Shape_info &flat = ter->get_flat_ref(tx, ty).get_info();
    if (flat.is_water())
        return !(move_flags & (move_fly | move_swim));
    if (flat.is_solid())
        return !(move_flags & move_fly);
    return !(move_flags & (move_fly | move_walk));
}

// True means the chunk's cache was replaced during the hatch, so activate_eggs() must return
// without touching its members again.
bool Chunk_blocking_cache::try_egg(size_t slot, Game_object *obj, Map_chunk *chunk, int tx, int ty,
                                   int tz, int from_tx, int from_ty, bool now) {
    Egg_object *egg = slot < eggs.size() ? eggs[slot] : nullptr;
    if (!egg || !egg->is_active(obj, tx, ty, tz, from_tx, from_ty))
        return false;
    const uint32_t serial = chunk->get_cache_serial();
    egg->hatch(obj, now);
    // This cache may be gone: compare the serial, not the address, which a
    // new cache can take over.
    return chunk->get_cache_serial() != serial;
}

void Chunk_blocking_cache::activate_eggs(Game_object *obj, Map_chunk *chunk, int tx, int ty, int tz,
                                         int from_tx, int from_ty, unsigned eggbits, bool now) {
    // Slots are read again after each hatch: a hatch may add or take out
    // eggs.
    for (size_t i = 0; i < 15; i++)
        if ((eggbits & (1u << i)) && try_egg(i, obj, chunk, tx, ty, tz, from_tx, from_ty, now))
            return;
    // Bit 15 does not tell which of the later slots is meant, so each is tried and is_active()
    // decides.
    if (eggbits & (1u << 15))
        for (size_t i = 15; i < eggs.size(); i++)
            if (try_egg(i, obj, chunk, tx, ty, tz, from_tx, from_ty, now))
                return;
}
