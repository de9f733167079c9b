// Scheduled object scripts: short programs of opcodes run for one object
// from the time queue.
//
// The world needs the list of running scripts (to find an object's
// scripts), starting, ending and the saved form.
// TODO(usecode): a script's code as script values; until then every script
// has an empty code, which is still saved and run exactly.
#pragma once

#include <cstdint>

#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "engine/tqueue.h"
#include "objects/gameobj.h"

class Game_object;
class Usecode_value;

class Usecode_script : public Time_sensitive {
public:
    explicit Usecode_script(Game_object *item, Usecode_value *cd = nullptr) : obj(item), code(cd) {}
    ~Usecode_script() override {
        if (linked) {
            if (prev)
                prev->next = next;
            else
                first = next;
            if (next)
                next->prev = prev;
            count--;
        }
    }
    // Restore form: the saved frame index, no-halt flag and delay.
    Usecode_script(Game_object *item, Usecode_value *cd, int findex, bool nhalt, long dl)
        : obj(item), code(cd), frame_index(findex), no_halt(nhalt), delay(dl) {}
    Usecode_script(const Usecode_script &) = delete;
    Usecode_script &operator=(const Usecode_script &) = delete;

    // Reads the leading markers, halts the object's other scripts, links
    // this one and queues it after `d` ms.
    void start(long d = 1) {
        if (!no_halt)
            halt_object(obj);
        next = first;
        prev = nullptr;
        if (first)
            first->prev = this;
        first = this;
        linked = true;
        count++;
        Game_window *gw = Game_window::get_instance();
        gw->get_tqueue()->add(Ticks::now() + static_cast<uint32_t>(d), this,
                              reinterpret_cast<intptr_t>(gw->get_usecode()));
    }
    // Unless no-halt is set, the script ends at its next event.
    void halt() {
        if (!no_halt)
            i = cnt;
    }
    static void halt_object(Game_object *item) {
        for (Usecode_script *s = first; s; s = s->next)
            if (s->obj == item)
                s->halt();
    }
    // The next script of the object after `after` (from the first when null).
    static Usecode_script *find(const Game_object *item, Usecode_script *after = nullptr) {
        for (Usecode_script *s = after ? after->next : first; s; s = s->next)
            if (s->obj == item)
                return s;
        return nullptr;
    }
    // Destroys every script (the time queue must already be empty of them).
    static void clear() {
        while (first)
            delete first;
    }
    static int get_count() { return count; }
    // Halts every script whose object's outermost owner lies farther from
    // the tile than dist (the larger wrapped axis distance).
    static void terminate(const Tile_position &t, int dist);
    // Calls fn for every running script.
    template <class Fn>
    static void for_each(Fn fn) {
        for (Usecode_script *s = first; s; s = s->next)
            fn(s);
    }
    Game_object *get_item() const { return obj; }

    void handle_event(uint32_t curtime, intptr_t udata) override {
        long delay = exec(false);
        if (i < cnt)
            Game_window::get_instance()->get_tqueue()->add(curtime + static_cast<uint32_t>(delay),
                                                           this, udata);
        else
            delete this;
    }
    // Runs opcodes from the index; answers the delay to the next event.
    long exec(bool finish) {
        // No opcode can be queued before the script values exist.
        return Game_window::get_instance()->get_frame_delay();
    }
    // Saved form: count, index, the code elements, frame index, no-halt and
    // the time left. Answers the bytes written, or -1.
    int save(unsigned char *buf, int bufsize) const {
        Game_window *gw = Game_window::get_instance();
        int32_t left = gw->get_tqueue()->time_left(this, Ticks::now());
        if (left < 0 || bufsize < 4 + 8 || cnt != 0)
            return -1;
        unsigned char *p = buf;
        put16(p, cnt);
        put16(p, i);
        put16(p, frame_index);
        put16(p, no_halt ? 1 : 0);
        put16(p, left & 0xffff);
        put16(p, (left >> 16) & 0xffff);
        return static_cast<int>(p - buf);
    }

    // Rebuilds a script from its saved form, or null when the bytes cannot
    // be read. The caller starts it with get_delay().
    static Usecode_script *restore(Game_object *item, const unsigned char *buf, int len) {
        if (!buf || len < 12)
            return nullptr;
        const unsigned char *p = buf;
        int n = get16(p);
        int index = get16(p);
        // Code elements need the script values, which the script machine
        // brings; a form that holds any cannot be rebuilt yet.
        if (n != 0)
            return nullptr;
        int findex = static_cast<int16_t>(get16(p));
        bool nhalt = get16(p) != 0;
        uint32_t lo = get16(p), hi = get16(p);
        long dl = static_cast<long>(static_cast<int32_t>(lo | (hi << 16)));
        auto *scr = new Usecode_script(item, nullptr, findex, nhalt, dl < 0 ? 0 : dl);
        scr->i = index;
        return scr;
    }
    long get_delay() const { return delay; }

private:
    static int get16(const unsigned char *&p) {
        int v = p[0] | (p[1] << 8);
        p += 2;
        return v;
    }
    static void put16(unsigned char *&p, int v) {
        *p++ = static_cast<unsigned char>(v & 0xff);
        *p++ = static_cast<unsigned char>((v >> 8) & 0xff);
    }

    static inline Usecode_script *first = nullptr;
    static inline int count = 0;

    Usecode_script *next = nullptr, *prev = nullptr;
    Game_object *obj;
    [[maybe_unused]] Usecode_value *code; // not yet used: see the note above
    int cnt = 0;                          // elements in the code
    int i = 0;                            // next element to run
    int frame_index = 0;
    bool no_halt = false;
    [[maybe_unused]] bool must_finish = false;
    long delay = 0;
    bool linked = false;
};

inline void Usecode_script::terminate(const Tile_position &t, int dist) {
    // A script that must finish first is marked in its code, which comes
    // with the script values; until then every far script is halted.
    for (Usecode_script *s = first; s; s = s->next) {
        Game_object *owner = s->obj ? s->obj->get_outermost() : nullptr;
        if (owner && owner->get_tile().distance(t) > dist)
            s->halt();
    }
}
