// What the two windows of a party member's equipment share: the actor
// they show, the inventory buttons, drops onto spots and the weight line.
#pragma once

#include <memory>
#include <string>

#include "gumps/gump.h"

class Actor;
class Gump_button;

class Inventory_gump : public Gump {
public:
    using Gump::Gump;
    ~Inventory_gump() override;
    Actor *find_actor_at(int, int) override;
    Gump_button *on_button(int mx, int my) override;
    // The spot whose drop point is nearest (free ones only when asked), or -1.
    virtual int find_closest_spot(int mx, int my, bool free_only) = 0;
    // Into the object under the pointer, else the nearest free spot, else
    // among the actor's belongings.
    bool add_object(Game_object *obj, int mx, int my, int sx, int sy, bool dont_check = false,
                    bool combine = false) override;
    // The weight line: the weight in tenths and the limit.
    std::string weight_text() const;

protected:
    Actor *actor() const;
    void paint_buttons();
    std::unique_ptr<Gump_button> heart, disk, combat, cstats, halo, cmode;
};
