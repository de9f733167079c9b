/*
 * Turns a character or an object into labelled text through two functions that call each other.
 * describe prints one object's line and hands a container to contents_of, which calls describe for
 * each thing inside, one level deeper. actor_snapshot prints the character's own fields first and
 * joins that recursion at contents_of. Script delays are taken at the current tick, so snapshots
 * to be compared should be made at the same one.
 */
#include "support/world/actor_snapshot.h"

#include <sstream>

#include "actors/actors.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "engine/tqueue.h"
#include "objects/contain.h"
#include "objects/iregobj.h"
#include "objects/objlist.h"
#include "usecode/ucsched.h"

namespace {

void scripts_of(std::ostringstream &out, Game_object *obj) {
    Game_window *gwin = Game_window::get_instance();
    out << " scripts[";
    // find goes on from s, so an object with two scripts gets two numbers. Without a game window
    // each shows as -1, which still keeps the count.
    for (Usecode_script *s = Usecode_script::find(obj); s; s = Usecode_script::find(obj, s))
        out << ' ' << (gwin ? gwin->get_tqueue()->time_left(s, Ticks::now()) : -1);
    out << " ]";
}

void describe(std::ostringstream &out, Game_object *obj, int depth);

// A bag held by a character is printed at depth 1 with two spaces before it, a coin inside it at
// depth 2 with four.
void contents_of(std::ostringstream &out, Container_game_object *cont, int depth) {
    Actor *actor = cont->as_actor();
    // Readied objects by spot, then the rest in list order: the order the
    // files keep.
    if (actor)
        for (int spot = 0; spot < Actor::num_spots; spot++)
            if (Game_object *obj = actor->get_readied(spot)) {
                out << std::string(2 * depth, ' ') << "spot " << spot << ':';
                describe(out, obj, depth);
            }
    Object_iterator next(cont->get_objects());
    while (Game_object *obj = next.get_next()) {
        // A readied object met in the list was already printed by its spot. For a plain container
        // actor is null and nothing is skipped.
        if (actor && actor->find_readied(obj) >= 0)
            continue;
        out << std::string(2 * depth, ' ') << "held:";
        describe(out, obj, depth);
    }
}

void describe(std::ostringstream &out, Game_object *obj, int depth) {
    out << " shape " << obj->get_shapenum() << " frame " << obj->get_framenum() << " quality "
        << obj->get_raw_quality() << '/' << obj->get_quality() << " lift " << obj->get_lift();
    if (auto *ireg = dynamic_cast<Ireg_game_object *>(obj))
        out << " flags " << ireg->get_flags_low() << '/' << ireg->get_flags_high();
    scripts_of(out, obj);
    out << '\n';
    if (Container_game_object *cont = obj->as_container())
        contents_of(out, cont, depth + 1);
}

} // namespace

std::string object_snapshot(Game_object *obj) {
    std::ostringstream out;
    describe(out, obj, 0);
    return out.str();
}

std::string actor_snapshot(Actor *a) {
    std::ostringstream out;
    out << "npc " << a->get_npc_num() << " name '" << a->own_name() << "' shape "
        << a->get_shapenum() << " frame " << a->get_framenum() << " unused " << a->is_unused()
        << " usecode " << a->get_usecode() << '\n';
    out << "properties";
    // food_level is the last property printed; one numbered above it would not show.
    for (int p = 0; p <= Actor::food_level; p++)
        out << ' ' << a->get_property(p);
    out << "\nflags " << a->get_flags_low() << '/' << a->get_flags_high() << " extra "
        << a->get_extra_flags() << " type " << a->get_type_flags() << " alignment "
        << a->get_alignment() << " skin " << a->get_skin_color() << '\n';
    const Tile_position loc = a->get_schedule_loc();
    out << "schedule " << a->get_schedule_type() << " next " << a->get_next_schedule() << " at "
        << loc.tx << ',' << loc.ty << " attack " << a->get_attack_mode() << ' ' << a->get_halo()
        << ' ' << a->get_attack_mode_chosen() << " ident " << a->get_ident() << " temperature "
        << a->get_temperature() << " face " << a->get_face_shapenum() << " oppressor "
        << a->get_oppressor() << '\n';
    out << "self:";
    // The character does not pass through describe here, so its own scripts are printed
    // separately.
    scripts_of(out, a);
    out << '\n';
    contents_of(out, a, 1);
    return out.str();
}
