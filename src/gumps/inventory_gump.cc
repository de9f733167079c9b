/*
 * Answers for an equipment window who it shows, which button was pressed, where a dropped object
 * goes and how the weight line reads. The actor is taken from the owner at each call, and empty
 * button pointers are skipped, so a window creates just the buttons it needs.
 */
#include "gumps/inventory_gump.h"

#include <cstdio>

#include "actors/actors.h"
#include "gumps/gump_widget.h"

Inventory_gump::~Inventory_gump() = default;

Actor *Inventory_gump::actor() const {
    return owner ? owner->as_actor() : nullptr;
}

Actor *Inventory_gump::find_actor_at(int, int) {
    return actor();
}

Gump_button *Inventory_gump::on_button(int mx, int my) {
    if (Gump_button *b = Gump::on_button(mx, my))
        return b;
    for (Gump_button *b :
         {heart.get(), disk.get(), combat.get(), cstats.get(), halo.get(), cmode.get()})
        if (b && b->on_button(mx, my))
            return b;
    return nullptr;
}

void Inventory_gump::paint_buttons() {
    for (Gump_button *b :
         {heart.get(), disk.get(), combat.get(), cstats.get(), halo.get(), cmode.get()})
        if (b)
            b->paint();
}

bool Inventory_gump::add_object(Game_object *obj, int mx, int my, int, int, bool dont_check,
                                bool combine) {
    Actor *a = actor();
    if (!a)
        return false;
    Game_object *onto = find_object(mx, my);
    if (onto && onto != obj && onto->add(obj, true, combine))
        return true;
    // Just one free spot is tried; if the actor refuses the object there, it goes on to the
    // general add below.
    const int spot = find_closest_spot(mx, my, true);
    if (spot >= 0 && a->add_readied(obj, spot))
        return true;
    return a->add(obj, dont_check, combine);
}

std::string Inventory_gump::weight_text() const {
    Actor *a = actor();
    if (!a)
        return std::string();
    char buf[40];
    // Integer division drops the tenths: a weight of 237 against a limit of 48 reads 23/48.
    std::snprintf(buf, sizeof(buf), "%d/%d", a->get_weight() / 10, a->get_max_weight());
    return buf;
}
