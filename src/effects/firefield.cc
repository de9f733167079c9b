#include "effects/firefield.h"

#include "base/random.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "map/gamemap.h"
#include "objects/egg.h"
#include "objects/gameobj.h"
#include "objects/iregobj.h"

Fire_field_effect::Fire_field_effect(const Tile_position &t) {
    field = gmap->create_ireg_object(fire_field_shape, 0).release(); // the map takes it
    field->set_flag(is_temporary_flag);
    field->move(t.tx, t.ty, t.tz);
    gwin->get_tqueue()->add(Ticks::now() + 3000 + random_below(2000), this, 0);
}

void Fire_field_effect::object_gone(Game_object *obj) {
    if (field == obj)
        field = nullptr;
}

void Fire_field_effect::handle_event(uint32_t curtime, intptr_t udata) {
    // A field taken away by other means ends the effect.
    int frnum = field ? field->get_framenum() : 0;
    if (!frnum) {
        Game_object *gone = field;
        field = nullptr;
        if (gone)
            gone->remove_this(false);
        eman->remove_effect(this); // deletes this
        return;
    }
    // From a higher frame the animation stops and the field dies down
    // from frame 3.
    if (frnum < 4)
        frnum--;
    else {
        if (Egg_object *egg = field->as_egg())
            if (auto *animated = dynamic_cast<Animated_egg_object *>(egg))
                animated->stop_animation();
        frnum = 3;
    }
    Rectangle r = gwin->get_shape_rect(field);
    r.enlarge(5);
    add_dirty_clipped(r.x, r.y, r.w, r.h);
    field->set_frame(frnum);
    gwin->get_tqueue()->add(curtime + gwin->get_frame_delay(), this, udata);
}
