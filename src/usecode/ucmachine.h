// The script machine as the world sees it.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>

#include "engine/singles.h"
#include "usecode/conversation.h"

class Game_object;

class Usecode_machine : public Game_singletons {
public:
    // Script events.
    enum {
        npc_proximity = 0,
        double_click = 1,
        death = 2, // first game part: a creature's own death script
        egg_proximity = 3,
        weapon = 4,
        readied = 5,
        unreadied = 6,
        died = 7
    };
    static constexpr int c_num_global_flags = 1024;

    virtual ~Usecode_machine() = default;
    // Reads the records of a script file into the function table.
    virtual void read_usecode(std::istream &file, bool patch) = 0;
    // Plays a speech track, or runs its script fallback.
    virtual void do_speech(int num) = 0;
    // Whether a script is running now.
    virtual bool in_usecode() const = 0;
    // Runs script function `id` for an object with an event.
    virtual int call_usecode(int id, Game_object *item, int event) = 0;
    // The object the next click intrinsic takes instead of asking.
    virtual void intercept_click_on_item(Game_object *obj) = 0;

    Conversation *get_conversation() { return conv.get(); }
    // Removes every face of the conversation.
    void end_conversation() { conv->end_conversation(); }

    uint8_t get_global_flag(int i) const {
        return i >= 0 && i < c_num_global_flags ? gflags[i] : 0;
    }
    void set_global_flag(int i, int val) {
        if (i >= 0 && i < c_num_global_flags)
            gflags[i] = static_cast<uint8_t>(val);
    }

    // The interpreter, reading "<STATIC>/usecode" and "<PATCH>/usecode".
    static std::unique_ptr<Usecode_machine> create();

protected:
    uint8_t gflags[c_num_global_flags] = {};
    std::unique_ptr<Conversation> conv = std::make_unique<Conversation>();
};
