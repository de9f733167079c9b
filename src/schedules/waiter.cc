// Waiting at table.
#include "schedules/waiter.h"
#include "base/random.h"

#include <cstdlib>
#include <memory>

#include "actors/actors.h"
#include "engine/gamewin.h"
#include "map/gamemap.h"
#include "objects/chunks.h"
#include "objects/iregobj.h"
#include "schedules/screen.h"
#include "shapes/shapeinf.h"

namespace {
// How far a coordinate lies outside the run [start, start + len) (0 inside)
// and the nearest coordinate of the run, the short way round the world.
int axis_gap(int c, int start, int len, int &nearest) {
    // For a run of 4 from 10, coordinate 15 has rel 5 and lies 2 after the end, with 13 nearest;
    // coordinate 8 wraps to a large rel and lies 2 before the start, with 10 nearest.
    const int rel = wrap_tile(c - start);
    if (rel < len) {
        nearest = c;
        return 0;
    }
    const int after = rel - (len - 1), before = wrap_tile(start - c);
    nearest = after <= before ? wrap_tile(start + len - 1) : start;
    return after <= before ? after : before;
}

// Takes out what the NPC holds in its hands: deleted, or for a party
// member into its pack.
void clear_hands(Actor *npc) {
    const bool keep = npc->get_flag(Actor::in_party);
    for (int spot : {3, 8}) {
        Game_object *obj = npc->get_readied(spot);
        if (!obj)
            continue;
        if (!keep) {
            obj->remove_this();
            continue;
        }
        npc->take_out(obj);
        Game_object *pack = npc->get_readied(1);
        // What the pack does not take goes into the NPC itself, by the container's own add rather
        // than the actor's.
        if (!(pack && pack->add(obj, true)))
            npc->Container_game_object::add(obj, true);
    }
}
} // namespace

// The starting tile stays the centre of the waiter's wandering in find_customer.
Waiter_schedule::Waiter_schedule(Actor *n) : Schedule(n), startpos(n->get_tile()) {}

void Waiter_schedule::find_tables(int shape) {
    Object_vector found;
    npc->find_nearby(found, shape, 32, 0);
    // Five lifts make a floor, so lifts 5 and 7 are both on floor 1; tables on other floors are
    // left out.
    const int floor = npc->get_lift() / 5;
    static const int chair1[1] = {873}, chair2[1] = {292};
    for (Game_object *table : found) {
        if (table->get_lift() / 5 != floor)
            continue;
        if (table->find_closest(chair1, 1, 3) || table->find_closest(chair2, 1, 3))
            eating_tables.emplace_back(table);
        else
            prep_tables.emplace_back(table);
    }
}

// The queue is filled again only once it is empty, so the guests found together each get their
// turn first. A customer still set, such as one now over 32 tiles away, is kept.
void Waiter_schedule::find_customer() {
    if (customers.empty()) {
        Actor_vector near;
        npc->find_nearby_actors(near, c_any, 32);
        for (Actor *a : near)
            if (a != npc && a->get_schedule_type() == guest_type)
                customers.emplace_back(a);
    }
    // Handles whose actor no longer exists are passed over.
    while (!customers.empty() && !customer) {
        customer = customers.front();
        customers.pop_front();
    }
    if (customer)
        npc->say_from_range(1051, 1055);
    // A table gone since it was found is forgotten.
    std::vector<Game_object *> tables;
    for (auto &t : prep_tables)
        if (Game_object *obj = t.get())
            if (!obj->is_pos_invalid())
                tables.push_back(obj);
    const int speed = gwin->get_frame_delay();
    const Tile_position pos = npc->get_tile();
    if (!tables.empty()) {
        Game_object *table = tables[random_below(static_cast<int>(tables.size()))];
        const Tile_position spot = Map_chunk::find_spot_near_object(pos, 1, table);
        if (spot.tx != -1 &&
            npc->walk_path_to_tile(pos, spot, speed, 1000 + random_below(1000), 0, 3))
            return;
    }
    // From 8 tiles before to 7 after the start on each axis, when no preparation table can be
    // reached.
    const Tile_position dest(wrap_tile(startpos.tx + random_below(16) - 8),
                             wrap_tile(startpos.ty + random_below(16) - 8), startpos.tz);
    npc->walk_to_tile(dest, 2 * speed, random_below(2000), 3);
}

// Looks for a plate within one tile, then two, and only then makes one at a table near the
// customer. Nothing is created unless a place for it was found.
Game_object *Waiter_schedule::find_serving_spot(Tile_position &spot) {
    const int floor = npc->get_lift() / 5;
    for (int dist : {1, 2}) {
        Object_vector plates;
        npc->find_nearby(plates, plate_shape, dist, 0);
        for (Game_object *p : plates)
            if (p->get_lift() / 5 == floor) {
                const Tile_position t = p->get_tile();
                spot = Tile_position(t.tx, t.ty, t.tz + 1);
                return p;
            }
        // Plates that are all on another floor also end this search, and the tables are tried
        // next.
        if (!plates.empty())
            break;
    }
    Actor *cust = customer.get();
    if (!cust)
        return nullptr;
    const Tile_position cpos = cust->get_tile();
    for (auto &h : eating_tables) {
        Game_object *table = h.get();
        if (!table || table->is_pos_invalid())
            continue;
        const Rectangle fp = table->get_footprint();
        int nx, ny;
        const int gx = axis_gap(cpos.tx, fp.x, fp.w, nx), gy = axis_gap(cpos.ty, fp.y, fp.h, ny);
        // The guest may be at most 2 tiles from the table on either axis.
        if (std::max(gx, gy) > 2)
            continue;
        // Onto the edge of the table nearest the guest.
        Tile_position t(cpos.tx, cpos.ty, 0);
        // With a table over x 10 to 13 and y 20 to 22, a guest at (11, 24) gets the plate at (11,
        // 22). A guest level with the table in y gets it on the nearer side edge.
        if (gy > 0) {
            t.ty = ny;
        } else {
            int ex;
            const int before = wrap_tile(cpos.tx - fp.x),
                      after = wrap_tile(fp.x + fp.w - 1 - cpos.tx);
            ex = before <= after ? fp.x : wrap_tile(fp.x + fp.w - 1);
            t.tx = gx > 0 ? nx : ex;
        }
        // A guest off a corner, outside on both axes, keeps its own tx and so misses the table;
        // the next table is tried.
        if (wrap_tile(t.tx - fp.x) >= fp.w || wrap_tile(t.ty - fp.y) >= fp.h)
            continue;
        const int lift = table->get_lift() + table->get_info().get_3d_height();
        std::unique_ptr<Ireg_game_object> plate = gmap->create_ireg_object(plate_shape, 0);
        // From here the plate is no longer owned by the unique_ptr, which would delete it on
        // return; the move puts it on top of the table.
        Game_object *p = plate.release();
        p->move(t.tx, t.ty, lift);
        spot = Tile_position(t.tx, t.ty, lift + 1);
        return p;
    }
    return nullptr;
}

// Each call does one stage: find a guest, walk to it with food, or serve it. The stage follows
// from the customer handle and the distance, not from a stored state.
void Waiter_schedule::next_step() {
    if (random_below(4) == 0 && try_street_maintenance())
        return;
    // The tables are sorted once per schedule; later calls use the stored handles.
    if (first) {
        first = 0;
        static const int tables[8] = {971, 633, 847, 1003, 1018, 890, 964, 333};
        for (int shape : tables)
            find_tables(shape);
    }
    Actor *cust = customer.get();
    // A guest that still exists but is off the map is given up, and the next one is taken below.
    if (cust && cust->is_pos_invalid()) {
        customer.reset();
        cust = nullptr;
    }
    const Tile_position pos = npc->get_tile();
    if (!cust || cust->get_tile().distance(pos) > 32) {
        find_customer();
        return;
    }
    const Tile_position cpos = cust->get_tile();
    if (cpos.distance(pos) >= 3) {
        // The food is created straight in the waiter's hand, whether or not it has been to a
        // preparation table. If the hand does not take it, the unique_ptr deletes it.
        if (!npc->get_readied(3)) {
            // Shapes of no frame or one give frame 0.
            ShapeID food_id(food_shape, 0);
            const int frames = food_id.frame_count();
            std::unique_ptr<Ireg_game_object> food =
                gmap->create_ireg_object(food_shape, frames > 1 ? random_below(frames) : 0);
            if (npc->add_readied(food.get(), 3, true))
                food.release();
        }
        const Tile_position spot =
            Map_chunk::find_spot(cpos, 3, npc->get_shapenum(), npc->get_framenum(), 1);
        if (spot.tx != -1 &&
            npc->walk_path_to_tile(pos, spot, gwin->get_frame_delay(), random_below(1000), 0, 3))
            return;
        // With no way to the guest the waiter pauses for 2000 to 5999 and keeps the same customer.
        npc->start(200, 2000 + random_below(4000));
        return;
    }
    Object_vector served;
    cust->find_nearby(served, food_shape, 2, 0);
    Game_object *food = npc->get_readied(3);
    // Food already within 2 tiles of the guest means no second serving. The shape is checked
    // because the hand may hold something else.
    if (served.empty() && food && food->get_shapenum() == food_shape) {
        Tile_position spot;
        // Without a place the food stays in the hand and serves for a later guest.
        if (find_serving_spot(spot)) {
            npc->change_frame(base_frame(npc->get_direction(cust)));
            npc->take_out(food);
            food->move(spot.tx, spot.ty, spot.tz);
            if (random_below(3))
                npc->say_from_range(2808, 2809);
        }
    } else if (!served.empty() && random_below(4)) {
        npc->say_from_range(2805, 2807);
    }
    // The guest is let go whether or not it was served, so the next call turns to another.
    customer.reset();
    npc->start(250, random_below(3000));
}

// Food not yet served must not stay in the hands when another schedule begins.
void Waiter_schedule::on_end(int) {
    clear_hands(npc);
}
