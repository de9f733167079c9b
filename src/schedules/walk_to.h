// Carrying an NPC to the place of its next scheduled activity, then taking
// the activity up. Walks that nobody sees are cut at the edge of the view.
#pragma once

#include "rect.h"
#include "schedules/schedule.h"
#include "tiles.h"

class Walk_to_schedule : public Schedule {
public:
    // A negative delay becomes a random one below 20 s.
    Walk_to_schedule(Actor *n, const Tile_position &d, int type, int delay);
    void next_step() override;
    // The walk goes on while the NPC is out of sight.
    void dormant_step() override { next_step(); }
    int reported_type(Actor *) const override { return new_type; }

    // Moves a tile outside the rectangle onto its edge, the other axis -1
    // (any value for the path search).
    static void walk_off_screen(const Rectangle &screen, Tile_position &t);

private:
    Tile_position dest;
    int first_delay;
    int new_type;
    int retries = 0;
    int legs = 0;
};
