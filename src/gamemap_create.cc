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

namespace {
// Animated or sounding shapes get an animator.
bool animated_test(const Shape_info &info) {
    return (info.get_tfa(0) & ((1 << 0) | (1 << 2))) != 0;
}
bool field_test(const Shape_info &info) {
    return (info.get_tfa(1) & (1 << 4)) != 0;
}
} // namespace

Ireg_game_object *Game_map::create_ireg_object(Shape_info &info, int shnum, int frnum, int tilex,
                                               int tiley, int lift) {
    if (field_test(info)) {
        switch (shnum) {
            case 561:
            case 895:
                return new Field_object(shnum, frnum, tilex, tiley, lift, Egg_object::fire_field);
            case 900:
                return new Field_object(shnum, frnum, tilex, tiley, lift, Egg_object::poison_field);
            case 902:
                return new Field_object(shnum, frnum, tilex, tiley, lift, Egg_object::sleep_field);
            case 756:
                return new Field_object(shnum, frnum, tilex, tiley, lift, Egg_object::hazard_field);
            default:
                break;
        }
    }
    if (animated_test(info))
        return new Animated_ireg_object(shnum, frnum, tilex, tiley, lift);
    if (shnum == 607)
        return new Egglike_game_object(shnum, frnum, tilex, tiley, lift);
    if (shnum == 268 || shnum == 848)
        return new Mirror_object(shnum, frnum, tilex, tiley, lift);
    if (shnum == 761) {
        static const unsigned char no_spells[9] = {};
        return new Spellbook_object(shnum, frnum, tilex, tiley, lift, no_spells, 0);
    }
    if (info.get_shape_class() == 6) {
        if (Quarn_Game == SECOND_GAME_PART && shnum == 555)
            return new Jawbone_object(shnum, frnum, tilex, tiley, lift);
        return new Container_game_object(shnum, frnum, tilex, tiley, lift);
    }
    return new Ireg_game_object(shnum, frnum, tilex, tiley, lift);
}

Ireg_game_object *Game_map::create_ireg_object(int shnum, int frnum) {
    return create_ireg_object(sman->get_info(shnum), shnum, frnum, 0, 0, 0);
}

Ifix_game_object *Game_map::create_ifix_object(int shnum, int frnum) {
    if (animated_test(sman->get_info(shnum)))
        return new Animated_ifix_object(shnum, frnum, 0, 0, 0);
    return new Ifix_game_object(shnum, frnum, 0, 0, 0);
}
