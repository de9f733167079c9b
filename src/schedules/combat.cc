#include "schedules/combat.h"

#include "shapes/ammoinf.h"
#include "shapes/shapeinf.h"
#include "shapes/shapeman.h"

bool Combat_schedule::ammo_matches(int shapenum, int family) {
    if (shapenum == family)
        return true;
    Shape_manager *sm = Shape_manager::get_instance();
    if (!sm || shapenum < 0)
        return false;
    const Ammo_data *ainf = sm->get_info(shapenum).get_ammo_info();
    return ainf && ainf->get_family_shape() == family;
}
