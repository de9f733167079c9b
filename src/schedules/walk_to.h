// Carrying an NPC to the place of its next scheduled activity, then taking
// the activity up.
#pragma once

#include "base/rect.h"
#include "base/tiles.h"
#include "schedules/schedule.h"

// Carries an NPC to the tile of its next schedule, then sets that type.
class Walk_to_schedule : public Schedule {
public:
    // A negative delay becomes a random even number of ms below 20000.
    Walk_to_schedule(Actor *n, const Tile_position &d, int new_schedule_type, int delay = -1);
    void next_step() override;
    void dormant_step() override { next_step(); }
    int reported_type(Actor *) const override { return new_type; }
    // Cuts a tile outside the rectangle down to the line of its nearest
    // edge: the other coordinate becomes -1, which means any.
    static void walk_off_screen(const Rectangle &screen, Tile_position &t);

    const Tile_position &get_dest() const { return dest; }
    int get_retries() const { return retries; }
    int get_legs() const { return legs; }
    int get_first_delay() const { return first_delay; }

private:
    Tile_position dest;
    int first_delay;
    int new_type;
    int retries = 0;
    int legs = 0;
};
