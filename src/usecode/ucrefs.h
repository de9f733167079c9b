// Object references as script values hold them: 27-bit numbers with bit 26
// always set, so no small script integer equals one, and 0 for no object.
// Below bit 26 lie a slot and its generation; the slot keeps a handle on
// its object, so a reference to a deleted object reads as none.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "objects/objhandle.h"

class Game_object;

class Usecode_refs {
public:
    static constexpr uint32_t c_ref_bit = 1u << 26;
    static constexpr int c_slot_bits = 16;
    static constexpr int c_generation_bits = 10;
    static constexpr uint32_t c_num_slots = 1u << c_slot_bits;

    // The object's reference (the same one while it lives); 0 for none, and
    // when every slot is taken by a live object.
    uint32_t ref_of(Game_object *obj);
    // The object a reference names; null once it is gone, and for numbers
    // that were never handed out.
    Game_object *object_of(uint32_t ref) const;
    void clear();

private:
    struct Slot {
        Object_handle<> handle;
        uint32_t generation = 0;
        bool retired = false;
    };
    // Frees the slots of deleted objects with a raised generation; one whose
    // generation would wrap is retired for good.
    void sweep();

    std::vector<Slot> slots;
    std::vector<uint32_t> free_slots;
    std::unordered_map<Game_object *, uint32_t> slot_of;
};
