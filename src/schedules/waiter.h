// Waiting at table: food from a preparation table to the guests of an inn.
#pragma once

#include <deque>
#include <vector>

#include "objects/objhandle.h"
#include "schedules/schedule.h"

class Waiter_schedule : public Schedule {
public:
    enum {
        food_shape = 377,
        plate_shape = 717,
        guest_type = 26
    };
    explicit Waiter_schedule(Actor *n);
    void next_step() override;
    void on_end(int new_type) override;

    // Sorts the tables of a shape near the NPC by whether chairs stand at
    // them.
    void find_tables(int shape);
    // Takes the next guest and goes to a preparation table, or about.
    void find_customer();
    // A plate to put the food on (made on a table beside the guest when
    // there is none next to the waiter), and the tile on it; null when
    // there is no place.
    Game_object *find_serving_spot(Tile_position &spot);

    Actor *get_customer() const { return customer.get(); }
    size_t waiting_customers() const { return customers.size(); }
    size_t prep_table_count() const { return prep_tables.size(); }
    size_t eating_table_count() const { return eating_tables.size(); }
    const Tile_position &get_startpos() const { return startpos; }

private:
    int first = 1;
    Tile_position startpos;
    Object_handle<Actor> customer;
    std::deque<Object_handle<Actor>> customers;
    std::vector<Object_handle<>> prep_tables;
    std::vector<Object_handle<>> eating_tables;
};
