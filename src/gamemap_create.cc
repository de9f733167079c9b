// Choosing an object's class from its shape.
#include "game.h"
#include "gamemap.h"
#include "objects/animated.h"
#include "objects/contain.h"
#include "objects/egg.h"
#include "objects/field.h"
#include "objects/jawbone.h"
#include "objects/spellbook.h"
#include "shapes/shapeinf.h"
#include "shapes/shapeman.h"
#include "shapes/shapenums.h"

// The first matching test wins, so the order matters: a field shape listed below stays a
// Field_object even if it needs an animator, and an animated container shape becomes an
// Animated_ireg_object. The object is not put in a chunk here; read_ireg_list does that for the
// entries it reads.
Ireg_game_object *Game_map::create_ireg_object(Shape_info &info, int shnum, int frnum, int tilex,
                                               int tiley, int lift) {
    if (info.is_field()) {
        switch (shnum) {
            case c_shape_fire_field:
            case c_shape_small_fire_field:
                return new Field_object(shnum, frnum, tilex, tiley, lift, Egg_object::fire_field);
            case c_shape_poison_field:
                return new Field_object(shnum, frnum, tilex, tiley, lift, Egg_object::poison_field);
            case c_shape_sleep_field:
                return new Field_object(shnum, frnum, tilex, tiley, lift, Egg_object::sleep_field);
            case c_shape_hazard_field:
                return new Field_object(shnum, frnum, tilex, tiley, lift, Egg_object::hazard_field);
            // A field shape with another number goes on to the tests below and may end as a plain
            // object.
            default:
                break;
        }
    }
    if (info.needs_animator())
        return new Animated_ireg_object(shnum, frnum, tilex, tiley, lift);
    if (shnum == c_shape_path_marker)
        return new Egglike_game_object(shnum, frnum, tilex, tiley, lift);
    if (shnum == c_shape_mirror || shnum == c_shape_wide_mirror)
        return new Mirror_object(shnum, frnum, tilex, tiley, lift);
    if (shnum == c_shape_spellbook) {
        // A book made here starts with nine zero circle bytes; 18-byte entries bring their own in
        // read_ireg_list.
        static const unsigned char no_spells[9] = {};
        return new Spellbook_object(shnum, frnum, tilex, tiley, lift, no_spells, 0);
    }
    if (info.is_container_class()) {
        // In other games this shape number gives an ordinary container.
        if (Quarn_Game == SECOND_GAME_PART && shnum == c_shape_jawbone)
            return new Jawbone_object(shnum, frnum, tilex, tiley, lift);
        return new Container_game_object(shnum, frnum, tilex, tiley, lift);
    }
    return new Ireg_game_object(shnum, frnum, tilex, tiley, lift);
}

Ireg_game_object *Game_map::create_ireg_object(int shnum, int frnum) {
    // Tile and lift are all 0, so the caller has to give the object its real place.
    return create_ireg_object(sman->get_info(shnum), shnum, frnum, 0, 0, 0);
}

Ifix_game_object *Game_map::create_ifix_object(int shnum, int frnum) {
    if (sman->get_info(shnum).needs_animator())
        return new Animated_ifix_object(shnum, frnum, 0, 0, 0);
    return new Ifix_game_object(shnum, frnum, 0, 0, 0);
}
