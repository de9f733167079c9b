// The modal yes/no box, as far as the world asks it a question.
#pragma once

#include <string>

#include "files/exceptions.h"

class Yesno_gump {
public:
    // Shows the question in a modal box and answers true for yes.
    static bool ask(const char *question) {
        if (!asker)
            throw quarn_exception(std::string("No yes/no box to ask: ") + question);
        return asker(question);
    }
    // TODO(gumps): the modal box installs itself here (tests that answer
    // for the player do the same).
    using Asker = bool (*)(const char *question);
    static void set_asker(Asker a) { asker = a; }
    static bool has_asker() { return asker != nullptr; }

private:
    static inline Asker asker = nullptr;
};
