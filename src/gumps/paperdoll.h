// The paperdoll window: the dressed figure of a party member. The lookups
// in its tables are asked by the actors as well, when they ready things.
#pragma once

#include "gumps/paperdoll_tables.h"

class Paperdoll_gump {
public:
    // The first row of the running game part's item table for the shape
    // whose frame matches (either side -1 matches any) and whose slot is the
    // given one (-1: any slot); null when none.
    static const Paperdoll_item_record *find_item_record(int shape, int frame, int slot);
    // The first row of the character table for the actor shape, or null.
    static const Paperdoll_character_record *find_character_record(int shape);
    // That row, or else the table's first row (null for an empty table).
    static const Paperdoll_character_record *character_record_or_default(int shape);
};
