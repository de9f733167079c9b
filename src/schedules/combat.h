// The combat settings that the actors' hits read. The combat schedule
// itself comes with the schedules.
#pragma once

class Combat_schedule {
public:
    // The difficulty chosen in the combat options, -3..3 ("config/
    // gameplay/combat/difficulty").
    static inline int difficulty = 0;
    // Whether each hit shows its damage over the target.
    static inline bool show_hits = false;
    // The combat pause (its key action and the pause mode come with
    // combat): while it is on, clicks show health and pick targets.
    static bool is_paused() { return paused; }
    static inline bool paused = false;
    // Whether the shape is the ammunition family itself or of it.
    static bool ammo_matches(int shapenum, int family);
};
