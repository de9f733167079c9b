// The paperdoll window: a party member drawn as a dressed figure, a
// picture of every worn or held object over the body in a fixed order.
// The lookups in its tables are asked by the actors as well, when they
// ready things.
#pragma once

#include "gumps/inventory_gump.h"
#include "gumps/paperdoll_tables.h"

class Actor;
class Gump_button;

class Paperdoll_gump : public Inventory_gump {
public:
    // The NPC number is not used.
    Paperdoll_gump(Actor *a, int px, int py, int npcnum);
    ~Paperdoll_gump() override;

    // The first row of the running game part's item table for the shape
    // whose frame matches (either side -1 matches any) and whose slot is the
    // given one (-1: any slot); null when none.
    static const Paperdoll_item_record *find_item_record(int shape, int frame, int slot);
    // The first row of the character table for the actor shape, or null.
    static const Paperdoll_character_record *find_character_record(int shape);
    // That row, or else the table's first row (null for an empty table).
    static const Paperdoll_character_record *character_record_or_default(int shape);

    int find_closest_spot(int mx, int my, bool free_only) override;
    // Centres the object's own frame on the spot's item position.
    void place_at_spot(Game_object *obj, int spot);
    // The topmost layer under the point; bare arms, head or body hide what
    // lies beneath them.
    Game_object *find_object(int mx, int my) override;
    void paint() override;
    // The figure's record: the owner's shape, its shape before a
    // polymorph, its base shape, else the table's first row.
    const Paperdoll_character_record *figure() const;
    // The type of what is held in spot 3, 0 without it.
    int grip() const;
    static constexpr int num_spots = 18;
    struct Layer;

protected:
    // Paints one frame of a shape file at a screen point; `translucent`
    // blends run-length frames with what lies beneath.
    virtual void draw(int file, int shape, int frame, int sx, int sy, bool translucent);
    // Outlines a frame drawn there, for the cheat tools' selection.
    virtual void outline(int file, int shape, int frame, int sx, int sy);

private:
    void paint_layer(const Layer &l);
    // 1 hit an object, -1 hit bare skin, 0 missed.
    int hit_layer(const Layer &l, int px, int py, Game_object *&found);
};
