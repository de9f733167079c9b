// Loops that take over from the main loop for a while, with its pacing and
// its shared input state.
#pragma once

#include <cstdint>

class Actor;
class Tile_position;

// Something a click wait paints over the world before it waits.
class Paintable {
public:
    virtual ~Paintable() = default;
    virtual void paint() = 0;
};

// Waits for a click (true, x and y in game coordinates, *chr 0) or, when
// chr is given, a key (true, *chr the key); Escape gives false. The time
// queue stands still meanwhile. A pointer frame of 1000 keeps the frame.
bool wait_for_click(int &x, int &y, int pointer_frame, char *chr = nullptr, bool drag_ok = false,
                    Paintable *paint = nullptr);
// Lets the player look around for a while: the view follows the held right
// button or A; Escape ends it at once.
void run_view_scroll_mode(int duration_ms);
// Keeps the world running until the actor stands on the tile, stops
// moving or gets another action, or the limit (ms, 0 none) runs out.
void wait_until_actor_arrives(Actor *actor, const Tile_position &dest, int limit_ms);
