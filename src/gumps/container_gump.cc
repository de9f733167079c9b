/*
 * Picks the object area and checkmark position for a container window from a table keyed by shape
 * name. Names are turned into numbers by the current game, so one table serves games that number
 * their shapes differently.
 */
#include "gumps/container_gump.h"

#include "engine/game.h"

namespace {
struct Area_row {
    const char *name; // null: every other shape
    Rectangle area;
    int checkx, checky;
};

// The row with the null name matches everything and ends the search, so it must stay last.
const Area_row area_rows[] = {
    {"gumps/box", Rectangle(46, 28, 74, 32), 8, 56},
    {"gumps/crate", Rectangle(50, 20, 80, 24), 8, 64},
    {"gumps/barrel", Rectangle(32, 32, 40, 40), 12, 124},
    {"gumps/bag", Rectangle(48, 20, 66, 44), 8, 66},
    {"gumps/backpack", Rectangle(36, 36, 85, 40), 8, 62},
    {"gumps/basket", Rectangle(42, 32, 70, 26), 8, 56},
    {"gumps/chest", Rectangle(40, 18, 60, 37), 8, 46},
    {"gumps/shipshold", Rectangle(38, 10, 82, 80), 8, 92},
    {"gumps/drawer", Rectangle(36, 12, 70, 26), 8, 46},
    {"gumps/tree", Rectangle(62, 22, 36, 44), 9, 100},
    {"gumps/body", Rectangle(36, 46, 84, 40), 8, 70},
    {nullptr, Rectangle(52, 22, 60, 40), 8, 64},
};
} // namespace

// The first matching row wins. With no current game the named rows are skipped and the last one
// applies.
void Container_gump::init_area(int shnum) {
    Game *game = Game::get_current();
    for (const Area_row &row : area_rows)
        if (!row.name || (game && game->get_shape_by_name(row.name) == shnum)) {
            set_object_area(row.area, row.checkx, row.checky);
            return;
        }
}
