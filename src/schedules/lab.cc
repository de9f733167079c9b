/*
 * Keeps an NPC busy between a cauldron, a chair with a book, and tables, picking the next activity
 * at random. init gathers the furniture into handles, and next_step tests these with on_map before
 * use, since objects may move or vanish between calls. States 1 and 2 belong to the cauldron, 3 to
 * 5 to the chair and book, 6 and 7 to a table. State 6 leaves the chosen tile in spot_on_table for
 * state 7, so the two must run in that order.
 */
#include <algorithm>

#include "actors/actions.h"
#include "actors/actors.h"
#include "base/random.h"
#include "engine/gamewin.h"
#include "map/gamemap.h"
#include "objects/chunks.h"
#include "objects/iregobj.h"
#include "schedules/crafts.h"
#include "schedules/sit.h"
#include "shapes/shapeinf.h"
#include "shapes/shapeman.h"

using namespace Craft;

namespace {

// A random frame below the shape's last; shapes of 0 or 1 frames give 0.
int frame_below_last(int shapenum) {
    int n =
        Game_singletons::sman ? Game_singletons::sman->get_shapes().get_num_frames(shapenum) : 0;
    return random_below(n - 1);
}

} // namespace

Lab_schedule::Lab_schedule(Actor *n) : Schedule(n) {
    init();
}

// Appends to tables without emptying it, so a caller that scans again must clear the list first,
// as state 0 does.
void Lab_schedule::init() {
    chair.reset();
    book.reset();
    cauldron = closest(npc, cauldron_shape, 20);
    Object_vector found;
    Game_object::find_nearby_at(found, npc->get_tile(), table_a, 20, 0);
    Game_object::find_nearby_at(found, npc->get_tile(), table_b, 20, 0);
    for (Game_object *t : found)
        tables.emplace_back(t);
    static const int chairs[2] = {chair_a, chair_b};
    // Book and chair may come from different tables; the search ends once both are found. The book
    // must lie within a table's footprint, while the chair only has to be within 4 tiles.
    for (Game_object *table : found) {
        if (book.get() && chair.get())
            break;
        if (!book.get()) {
            int shape = book_shape;
            Game_object *b = table->find_closest(&shape, 1, 4);
            Rectangle foot = table->get_footprint();
            if (b && foot.has_point(b->get_tile().tx, b->get_tile().ty))
                book = b;
        }
        if (!chair.get())
            chair = table->find_closest(chairs, 2, 4);
    }
}

// Walks round the edge of e from its first corner, along the top, down the right side, back along
// the bottom and up the left. For a 5 by 4 rectangle at 0, 0 there are 14 tiles; index 5 passes
// the top's 4 and leaves 1, so border is 4, 1 and on_table is 3, 1.
void Lab_schedule::table_side(const Rectangle &e, int index, Tile_position &border,
                              Tile_position &on_table) {
    int across = e.w - 1, down = e.h - 1; // tiles per side, corner first
    int count = 2 * (across + down);
    // A single tile has a count of 0, which must not reach the modulo below.
    if (count <= 0) {
        border = on_table = Tile_position(e.x, e.y, 0);
        return;
    }
    // Brings any index into range, negative ones too: with a count of 14, -1 becomes 13.
    index = ((index % count) + count) % count;
    int x, y;
    // Each failed test takes that side's length off index, so the order of the branches matters.
    if (index < across) {
        x = e.x + index;
        y = e.y;
    } else if ((index -= across) < down) {
        x = e.x + e.w - 1;
        y = e.y + index;
    } else if ((index -= down) < across) {
        x = e.x + e.w - 1 - index;
        y = e.y + e.h - 1;
    } else {
        index -= across;
        x = e.x;
        y = e.y + e.h - 1 - index;
    }
    border = offset(Tile_position(x, y, 0), 0, 0);
    // Pulls the border tile inward by one. The clamp needs e to be at least 3 tiles each way,
    // which state 6 provides by growing the footprint by one tile on every side.
    on_table = offset(Tile_position(std::clamp(x, e.x + 1, e.x + e.w - 2),
                                    std::clamp(y, e.y + 1, e.y + e.h - 2), 0),
                      0, 0);
}

void Lab_schedule::next_step() {
    int step_time = gwin ? gwin->get_frame_delay() : 200;
    int delay = 100;
    Game_object *pot = on_map(cauldron);
    switch (state) {
        default: {
            state = 0;
            if (!pot) {
                // Without a cauldron all furniture is looked up again, with a long wait of 6000 if
                // there is still none.
                tables.clear();
                init();
                npc->start(step_time, on_map(cauldron) ? 100 : 6000);
                return;
            }
            int r = random_below(5);
            // One chance in five for the chair, two for the cauldron and two for a table.
            state = r == 0 ? 3 : r < 3 ? 1 : 6;
            break;
        }
        case 1:
            state = 0;
            if (!pot)
                break;
            if (Actor_action *walk = walk_to(npc, pot->get_tile(), 1)) {
                npc->replace_action(
                    new Sequence_actor_action(walk, new Face_pos_actor_action(pot, 200)));
                state = 2;
            }
            break;
        case 2: {
            if (!pot) {
                state = 0;
                break;
            }
            pot->change_frame(frame_below_last(pot->get_shapenum()));
            npc->change_frame(facing_frame(npc->get_direction(pot), 11));
            int r = random_below(5);
            state = r == 0 ? 2 : r < 3 ? 3 : 6;
            break;
        }
        case 3: {
            Game_object *c = on_map(chair);
            state = c && Sit_schedule::set_action(npc, c, 200, nullptr) ? 4 : 0;
            break;
        }
        case 4: {
            state = 5;
            Game_object *b = on_map(book);
            if (b && b->get_tile().distance(npc->get_tile()) <= 4) {
                // Book frames come in groups of three. Frame 5 gives 5 / 3 * 3 = 3 here, and state
                // 5 adds 1 to make 4, so the book keeps its group.
                b->change_frame(b->get_framenum() / 3 * 3);
                delay = 1000 * (1 + random_below(5));
            }
            break;
        }
        case 5: {
            Game_object *b = on_map(book);
            if (b && b->get_tile().distance(npc->get_tile()) <= 3)
                b->change_frame(b->get_framenum() / 3 * 3 + 1);
            state = 0;
            break;
        }
        case 6: {
            state = 0;
            // Lost tables are dropped before the draw, so the table picked below is never null.
            tables.erase(std::remove_if(tables.begin(), tables.end(),
                                        [](const Object_handle<> &h) { return !on_map(h); }),
                         tables.end());
            if (tables.empty())
                break;
            Game_object *table = tables[random_below(static_cast<int>(tables.size()))].get();
            Rectangle foot = table->get_footprint();
            Rectangle e(foot.x - 1, foot.y - 1, foot.w + 2, foot.h + 2);
            Tile_position border;
            // The range equals the edge length of e: a 3 by 2 footprint grows to 5 by 4, and 2 *
            // (3 + 2) + 4 = 14.
            table_side(e, random_below(2 * (foot.w + foot.h) + 4), border, spot_on_table);
            if (Actor_action *walk = walk_to(npc, border, 0)) {
                // table_side leaves the height at 0. State 7 compares whole tiles, so the table
                // top's height has to be filled in here.
                spot_on_table.tz =
                    static_cast<short>(table->get_lift() + table->get_info().get_3d_height());
                npc->replace_action(
                    new Sequence_actor_action(walk, new Face_pos_actor_action(spot_on_table, 200)));
                state = 7;
            }
            break;
        }
        case 7: {
            state = 0;
            Object_vector found;
            Game_object::find_nearby_at(found, spot_on_table, ware_shape, 0, 0);
            Game_object *there = nullptr;
            for (Game_object *o : found)
                if (o->get_tile() == spot_on_table) {
                    there = o;
                    break;
                }
            if (there) {
                // Marked before removal, while the object still has a place to redraw.
                mark_dirty(there);
                there->remove_this();
            } else {
                Tile_position spot = Map_chunk::find_spot(spot_on_table, 0, ware_shape, 0, 0);
                // A free spot at another height is not on this table top. Testing before creating
                // means no unplaced ware is left over.
                if (spot.tx != -1 && spot.tz == spot_on_table.tz) {
                    Game_object *ware =
                        gmap->create_ireg_object(ware_shape, frame_below_last(ware_shape))
                            .release();
                    ware->move(spot.tx, spot.ty, spot.tz);
                    mark_dirty(ware);
                }
            }
            int dir = npc->get_direction_to_tile(spot_on_table);
            signed char frames[2] = {static_cast<signed char>(facing_frame(dir, 1)),
                                     static_cast<signed char>(facing_frame(dir, 0))};
            npc->replace_action(new Frames_actor_action(frames, 2, 200));
            break;
        }
    }
    npc->start(step_time, delay);
}
