// The inventory window of a party member without paperdolls: twelve
// equipment spots around the figure, the other belongings inside the
// object area, the inventory buttons and the carried weight.
#pragma once

#include "gumps/inventory_gump.h"

class Actor;

class Actor_gump : public Inventory_gump {
public:
    Actor_gump(Actor *a, int px, int py, int shnum);
    ~Actor_gump() override;
    int find_closest_spot(int mx, int my, bool free_only) override;
    // Centres the object's frame on the spot, kept inside the area.
    void place_at_spot(Game_object *obj, int spot);
    void paint() override;
    static constexpr int num_spots = 12;
};
