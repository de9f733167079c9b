// Preaching from a podium to seated listeners.
#pragma once

#include "schedules/schedule.h"

class Preach_schedule : public Schedule {
public:
    enum {
        podium_shape = 697,
        icon_shape = 724,
        listener_type = 16
    };
    explicit Preach_schedule(Actor *n) : Schedule(n) {}
    void next_step() override;
    // A random seated listener nearby, not of the party; null when none.
    Actor *find_congregant();
    int get_phase() const { return phase; }
    void set_phase(int p) { phase = p; }

private:
    int phase = 0;
};
