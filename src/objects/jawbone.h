// The second game part's jawbone, a container for teeth: one of each
// frame 0-18, its own frame showing how many it holds.
#pragma once

#include "objects/contain.h"

class Jawbone_object : public Container_game_object {
public:
    enum {
        tooth_shape = 559,
        num_teeth = 19
    };
    using Container_game_object::Container_game_object;
    // Teeth only, one of each frame; a tooth of a frame past 18 has no
    // place in the jaw and is refused.
    bool add(Game_object *obj, bool dont_check = false, bool combine = false) override;
    void remove(Game_object *obj) override;
    // A blow does nothing to it.
    Game_object *attacked(Game_object *, int = 0, int = 0) override { return this; }
    // The slots and the count from the contents.
    void find_teeth();
    void update_frame();
    int get_tooth_count() const { return tooth_count; }
    Game_object *get_tooth(int frame) const {
        return frame >= 0 && frame < num_teeth ? teeth[frame] : nullptr;
    }

private:
    Game_object *teeth[num_teeth] = {};
    int tooth_count = 0;
};
