// Choosing an object's class from its shape.
#include "engine/game.h"
#include "map/gamemap.h"
#include "objects/animated.h"
#include "objects/contain.h"
#include "objects/egg.h"
#include "objects/field.h"
#include "objects/jawbone.h"
#include "objects/spellbook.h"
#include "shapes/shapeinf.h"
#include "shapes/shapeman.h"
#include "shapes/shapenums.h"

namespace {

// The egg type of a field's shape, or -1 for a shape of no field.
int field_type(int shnum) {
    // Both fire shapes give the same type. A shape without a case here gives -1, and
    // create_ireg_object then goes on to its later tests instead of making a Field_object.
    switch (shnum) {
        case c_shape_fire_field:
        case c_shape_small_fire_field:
            return Egg_object::fire_field;
        case c_shape_poison_field:
            return Egg_object::poison_field;
        case c_shape_sleep_field:
            return Egg_object::sleep_field;
        case c_shape_hazard_field:
            return Egg_object::hazard_field;
        default:
            return -1;
    }
}

} // namespace

// The order of the tests decides the class: a shape that passes several of them gets the first one
// that matches. The caller has to pass the info that belongs to shnum, since nothing here checks
// that the two agree.
std::unique_ptr<Ireg_game_object> Game_map::create_ireg_object(Shape_info &info, int shnum,
                                                               int frnum, int tilex, int tiley,
                                                               int lift) {
    if (info.is_field()) {
        int type = field_type(shnum);
        if (type >= 0)
            return std::make_unique<Field_object>(shnum, frnum, tilex, tiley, lift, type);
    }
    // Tested before the container class, so a container shape that needs an animator becomes an
    // Animated_ireg_object.
    if (info.needs_animator())
        return std::make_unique<Animated_ireg_object>(shnum, frnum, tilex, tiley, lift);
    if (shnum == c_shape_path_marker)
        return std::make_unique<Egglike_game_object>(shnum, frnum, tilex, tiley, lift);
    if (shnum == c_shape_mirror || shnum == c_shape_wide_mirror)
        return std::make_unique<Mirror_object>(shnum, frnum, tilex, tiley, lift);
    if (shnum == c_shape_spellbook) {
        // A book made here starts with nine zero spell bytes. One read from a saved entry goes
        // through make_spellbook, which passes the bytes of its record.
        static const unsigned char no_spells[9] = {};
        return std::make_unique<Spellbook_object>(shnum, frnum, tilex, tiley, lift, no_spells, 0);
    }
    if (info.is_container_class()) {
        // The jawbone number has its own class in the second part only; otherwise a container with
        // that number is a plain one.
        if (Quarn_Game == SECOND_GAME_PART && shnum == c_shape_jawbone)
            return std::make_unique<Jawbone_object>(shnum, frnum, tilex, tiley, lift);
        return std::make_unique<Container_game_object>(shnum, frnum, tilex, tiley, lift);
    }
    return std::make_unique<Ireg_game_object>(shnum, frnum, tilex, tiley, lift);
}

// The object is made at tile 0, 0 and lift 0 and belongs to no chunk until the caller puts it
// somewhere.
std::unique_ptr<Ireg_game_object> Game_map::create_ireg_object(int shnum, int frnum) {
    return create_ireg_object(sman->get_info(shnum), shnum, frnum, 0, 0, 0);
}

std::unique_ptr<Ifix_game_object> Game_map::create_ifix_object(int shnum, int frnum) {
    if (sman->get_info(shnum).needs_animator())
        return std::make_unique<Animated_ifix_object>(shnum, frnum, 0, 0, 0);
    return std::make_unique<Ifix_game_object>(shnum, frnum, 0, 0, 0);
}
