// Answers the game's modal dialogs through scripted input: whenever a
// dialog runs and no event is left, the next answer is typed in and the
// question counted.
#pragma once

#include <functional>
#include <vector>

#include "engine/singles.h"
#include "gumps/gump_manager.h"
#include "video/input.h"

class Dialog_answers : public Scripted_input {
public:
    Dialog_answers() { set_input_source(this); }
    ~Dialog_answers() override { set_input_source(nullptr); }
    Dialog_answers(const Dialog_answers &) = delete;
    Dialog_answers &operator=(const Dialog_answers &) = delete;

    // The keys that answer each question.
    std::function<std::vector<int>()> answer;
    int questions = 0;

    static std::vector<int> yes_no(bool yes) { return {yes ? 'y' : 'n'}; }
    // A slider of step 1 and a minimum of 0 (up to 100) set to the value
    // and accepted; 0 escapes it.
    static std::vector<int> slide_to(int value) {
        if (value == 0)
            return {key_escape};
        std::vector<int> keys(100, 276); // down to the minimum
        keys.insert(keys.end(), value, 275);
        keys.push_back(13);
        return keys;
    }

    bool poll(Input_event &ev) override {
        if (events.empty() && Game_singletons::gumpman &&
            Game_singletons::gumpman->get_modal_depth() > 0 && answer) {
            questions++;
            for (int key : answer())
                queue_key(key);
        }
        return Scripted_input::poll(ev);
    }
};
