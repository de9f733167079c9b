// The shaking of the view: the picture is shown shifted by a few pixels
// every 100 ms. The earthquake queues itself through its creator and
// deletes itself when done, or when the queue is cleared before.
#pragma once

#include "engine/tqueue.h"

class Earthquake : public Time_sensitive {
public:
    explicit Earthquake(int l) : len(l) {}
    void handle_event(uint32_t curtime, intptr_t udata) override;
    // A quake cleared from the queue ends as at its last step.
    void dropped_from_queue() override;
    int get_steps_done() const { return steps_done; }
    static bool quaking; // an earthquake is running
    // Where the block of the last step went (tests).
    static int last_dx, last_dy;

private:
    void finish();
    int32_t len, steps_done = 0;
};
