// A script machine that only records what it is asked to run, installed as
// the shared one while it lives.
#pragma once

#include <functional>
#include <istream>
#include <iterator>
#include <vector>

#include "usecode/ucmachine.h"

class Usecode_recorder : public Usecode_machine {
public:
    struct Call {
        int id;
        Game_object *item;
        int event;
    };
    Usecode_recorder() : saved(ucmachine) { ucmachine = this; }
    ~Usecode_recorder() override { ucmachine = saved; }
    Usecode_recorder(const Usecode_recorder &) = delete;
    Usecode_recorder &operator=(const Usecode_recorder &) = delete;

    void read_usecode(std::istream &in, bool patch) override {
        scripts.push_back(
            {std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {}), patch});
    }
    void do_speech(int num) override { speeches.push_back(num); }
    void intercept_click_on_item(Game_object *) override {}
    int call_usecode(int id, Game_object *item, int event) override {
        calls.push_back({id, item, event});
        if (on_call)
            on_call(id, item, event);
        return 0;
    }
    bool in_usecode() const override { return running; }

    int last_id() const { return calls.empty() ? -1 : calls.back().id; }

    std::vector<Call> calls;
    std::vector<int> speeches; // the speech tracks asked for
    // The script files handed over.
    struct Script_file {
        std::vector<unsigned char> bytes;
        bool patch;
    };
    std::vector<Script_file> scripts;
    // What in_usecode answers: whether a script is running.
    bool running = false;
    // Runs for every call, after it is recorded.
    std::function<void(int, Game_object *, int)> on_call;

private:
    Usecode_machine *saved;
};
