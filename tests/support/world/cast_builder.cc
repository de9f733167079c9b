/*
 * Builds characters in memory from the numbers pick answers. The constructor makes the avatar,
 * then the people, and passes each to add, which sets its numbers, place, belongings and scripts;
 * make_item fills bags by calling itself. actors and places grow in step and share an index, which
 * file relies on to write each record with its place.
 */
#include "support/world/cast_builder.h"

#include <sstream>
#include <string>

#include "actors/actors.h"
#include "files/databuf.h"
#include "objects/contain.h"
#include "objects/iregobj.h"
#include "usecode/ucsched.h"

Cast_builder::Cast_builder(const Shapes &s, Pick p) : shapes(s), pick(std::move(p)) {
    const int people = pick(1, 6);
    // The avatar counts in the first group, so story is at least 1. With 4 people it runs from 1
    // to 5, which leaves 4 to 0 for the second count in file.
    story = pick(1, people + 1);
    auto *av = new Main_actor(pick(0, 1) ? "Avatar" : "", 721, 0, 1024);
    av->set_flag(Actor::met); // the reader sets it on the avatar
    av->set_property(Actor::magic, pick(0, 31));
    av->set_property(Actor::mana, pick(0, av->get_property(Actor::magic)));
    add(av, true);
    for (int n = 1; n <= people; n++) {
        auto *npc = new Npc_actor(pick(0, 2) ? "Person" + std::to_string(n) : "", shapes.person, n,
                                  1024 + n);
        npc->set_ident(pick(0, 31));
        for (int f : {Actor::met, Actor::cant_die, Actor::misc, Actor::read, Actor::charmed})
            if (pick(0, 2) == 0)
                npc->set_flag(f);
        add(npc, pick(0, 2) != 0);
    }
}

Cast_builder::~Cast_builder() {
    // Runs before the members are destroyed, so the scripts are cleared while the cast's objects
    // still exist.
    Usecode_script::clear();
}

std::vector<unsigned char> Cast_builder::file() const {
    std::ostringstream out;
    {
        StreamDataSource sink(&out);
        sink.write_u16le(static_cast<uint32_t>(story));
        sink.write_u16le(static_cast<uint32_t>(actors.size() - story));
        for (size_t i = 0; i < actors.size(); i++)
            Actor::save_record(actors[i].get(), &sink, places[i].tx < 0 ? nullptr : &places[i]);
    }
    const std::string s = out.str();
    return std::vector<unsigned char>(s.begin(), s.end());
}

// Takes ownership of a at once. Each call must also push one place, or the two lists fall out of
// step.
void Cast_builder::add(Actor *a, bool in_game) {
    actors.emplace_back(a);
    a->set_frame(16 * pick(0, 3));
    // Strength comes first because health is drawn up to the value read back.
    a->set_property(Actor::strength, pick(10, 60));
    a->set_property(Actor::health, pick(1, a->get_property(Actor::strength)));
    a->set_property(Actor::dexterity, pick(0, 255));
    a->set_property(Actor::intelligence, pick(0, 31));
    a->set_property(Actor::combat, pick(0, 127));
    a->set_property(Actor::food_level, pick(0, 31));
    a->set_alignment(pick(0, 3));
    // Only the avatar keeps a skin of its own in the first part.
    a->set_skin_color(a->get_npc_num() == 0 ? pick(0, 3) : 3);
    a->set_temperature(pick(0, 63));
    // A schedule set again on loading leaves no next one, and a character
    // out of the game waits.
    a->set_schedule_type(in_game && pick(0, 1) ? Actor::stand_schedule : Actor::wait_schedule);
    a->set_next_schedule(255);
    a->set_unused(!in_game);
    places.push_back(in_game ? Tile_position(1000 + pick(0, 40), 1000 + pick(0, 40), pick(0, 3))
                             : Tile_position(-1, -1, -1));
    if (pick(0, 3) == 0) {
        auto *blade = new Ireg_game_object(shapes.sword, pick(0, 3), 0, 0);
        // Its record has no room for the flag: what a character carries is
        // okay to take when read.
        blade->set_flag(okay_to_take_flag);
        // A refused blade still belongs to this function, which must delete it.
        if (!a->add_readied(blade, Actor::hand_spot))
            delete blade;
    }
    for (int i = pick(0, 3); i > 0; i--) {
        Game_object *obj = make_item(1);
        if (!a->add(obj, true))
            delete obj;
    }
    scripts_for(a);
}

Game_object *Cast_builder::make_item(int depth) {
    Game_object *obj;
    // Bags are made at depths 1 to 3 only; at depth 4 coins always come out, which ends the
    // recursion.
    if (depth < 4 && pick(0, 2) == 0) {
        auto *pouch = new Container_game_object(shapes.bag, pick(0, 3), 0, 0, 0,
                                                static_cast<unsigned char>(pick(0, 255)));
        for (int i = pick(0, 3); i > 0; i--) {
            Game_object *inner = make_item(depth + 1);
            if (!pouch->add(inner, true))
                delete inner;
        }
        obj = pouch;
    } else {
        obj = new Ireg_game_object(shapes.coins, pick(0, 7), 0, 0);
        obj->set_raw_quality(pick(1, 100));
    }
    // A bag's contents have their scripts by now, so its own delays are higher.
    scripts_for(obj);
    return obj;
}

// next_delay is shared by the whole cast and raised before use: the first script starts with 101,
// the next with 102, whichever object has it.
void Cast_builder::scripts_for(Game_object *obj) {
    // Different delays tell the scripts apart.
    for (int i = pick(0, 3) == 0 ? pick(1, 2) : 0; i > 0; i--)
        (new Usecode_script(obj))->start(++next_delay);
}
