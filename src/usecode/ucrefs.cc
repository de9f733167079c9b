/*
 * Gives objects numbers that scripts can hold, and turns those numbers back into pointers. ref_of
 * reuses an object's slot while its handle still matches, then tries a freed slot, then a new one,
 * and sweeps only when the table is full. clear forgets the generations too, so numbers from
 * before it must not be kept.
 */
#include "usecode/ucrefs.h"

#include <iostream>
#include <iterator>

uint32_t Usecode_refs::ref_of(Game_object *obj) {
    if (!obj)
        return 0;
    auto it = slot_of.find(obj);
    if (it != slot_of.end()) {
        const Slot &s = slots[it->second];
        if (s.handle.get() == obj)
            return c_ref_bit | (s.generation << c_slot_bits) | it->second;
        // The address belongs to a new object now.
        slot_of.erase(it);
    }
    if (free_slots.empty() && slots.size() == c_num_slots)
        sweep();
    uint32_t n;
    if (!free_slots.empty()) {
        n = free_slots.back();
        free_slots.pop_back();
    } else if (slots.size() < c_num_slots) {
        n = static_cast<uint32_t>(slots.size());
        slots.emplace_back();
    } else {
        std::cerr << "Usecode: no room for another object reference" << std::endl;
        return 0;
    }
    slots[n].handle = obj;
    slot_of[obj] = n;
    // Slot 5 in generation 2 gives 0x4000000 | 0x20000 | 5 = 0x4020005.
    return c_ref_bit | (slots[n].generation << c_slot_bits) | n;
}

Game_object *Usecode_refs::object_of(uint32_t ref) const {
    if (!(ref & c_ref_bit) || (ref >> 27) != 0)
        return nullptr;
    const uint32_t n = ref & (c_num_slots - 1);
    const uint32_t gen = (ref >> c_slot_bits) & ((1u << c_generation_bits) - 1);
    // The generation test rejects numbers given out before the slot was reused.
    if (n >= slots.size() || slots[n].generation != gen || slots[n].retired)
        return nullptr;
    return slots[n].handle.get();
}

void Usecode_refs::sweep() {
    std::vector<bool> freed(slots.size());
    for (uint32_t n = 0; n < slots.size(); ++n) {
        Slot &s = slots[n];
        if (s.retired || s.handle)
            continue;
        freed[n] = true;
        s.handle.reset();
        // Generations run from 0 to 1023; reaching 1024 would spill into c_ref_bit.
        if (++s.generation == (1u << c_generation_bits))
            s.retired = true;
        else
            free_slots.push_back(n);
    }
    for (auto it = slot_of.begin(); it != slot_of.end();)
        it = freed[it->second] ? slot_of.erase(it) : std::next(it);
}

void Usecode_refs::clear() {
    slots.clear();
    free_slots.clear();
    slot_of.clear();
}
