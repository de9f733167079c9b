// The bodies creatures leave: one built-in table per game part.
#include <unordered_map>

#include "actors/actors.h"
#include "engine/game.h"

namespace {
struct Body_row {
    int creature, body, frame;
};

// Creature shape, body shape, body frame. A shape listed twice keeps its
// first row. The tables hold the rows known without the game's own data:
// the avatar's and the other telling bodies, and the demo's wolf (which
// plays as the first part). A creature without a row leaves the default
// body.
const Body_row first_part_bodies[] = {
    {721, 400, 1},  {989, 400, 2},  {154, 762, 22}, {227, 400, 5},
    {401, 762, 25}, {401, 400, 16}, {520, 762, 0}, // the demo's wolf
};

const Body_row second_part_bodies[] = {
    {721, 400, 1},   {989, 400, 2},  {1024, 414, 28}, {1025, 414, 29}, {1026, 414, 30},
    {1027, 414, 31}, {1028, 400, 1}, {1029, 400, 2},  {179, 402, 23},
};

using Body_map = std::unordered_map<int, Body_row>;

template <size_t N>
Body_map make_map(const Body_row (&rows)[N]) {
    Body_map m(389);
    for (const Body_row &r : rows)
        m.emplace(r.creature, r); // keeps the first row of a shape
    return m;
}
} // namespace

bool find_body_for_shape(int shape, int &body_shape, int &body_frame) {
    // One map per game part, so that a run that changes part looks in the
    // right table.
    static const Body_map first = make_map(first_part_bodies);
    static const Body_map second = make_map(second_part_bodies);
    const Body_map &m = Quarn_Game == SECOND_GAME_PART ? second : first;
    auto it = m.find(shape);
    if (it == m.end())
        return false;
    body_shape = it->second.body;
    body_frame = it->second.frame;
    return true;
}
