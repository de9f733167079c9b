// The inventory window of a party member without paperdolls: twelve
// equipment spots around the figure, the other belongings inside the
// object area, the inventory buttons and the carried weight.
#pragma once

#include <memory>

#include "gumps/gump.h"

class Actor;
class Gump_button;

class Actor_gump : public Gump {
public:
    Actor_gump(Actor *a, int px, int py, int shnum);
    ~Actor_gump() override;
    Actor *find_actor_at(int, int) override;
    Gump_button *on_button(int mx, int my) override;
    // The nearest spot to the point (free ones only when asked), or -1.
    int find_closest_spot(int mx, int my, bool free_only);
    // Centres the object's frame on the spot, kept inside the area.
    void place_at_spot(Game_object *obj, int spot);
    bool add_object(Game_object *obj, int mx, int my, int sx, int sy, bool dont_check = false,
                    bool combine = false) override;
    void paint() override;
    // The weight line: the weight in tenths and the limit.
    std::string weight_text() const;
    static constexpr int num_spots = 12;

private:
    Actor *actor() const;
    std::unique_ptr<Gump_button> heart, disk, combat, halo, cmode;
};
