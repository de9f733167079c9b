/*
 * Changes an actor's numbers within limits and takes NPCs out of the world while keeping their
 * objects. The values sit in one properties array: set_property limits them on storing, while
 * adjusted_property applies flags on reading and leaves the stored value alone. Of the hourly
 * changes, hunger goes through set_property, but healing writes the array directly and stops at
 * its own maximum.
 */
#include "actors.h"

#include <algorithm>
#include <cstdlib>

#include "files/utils.h"
#include "gamewin.h"
#include "shapes/shapeinf.h"
#include "shapes/weaponinf.h"

void Npc_actor::remove_this(bool keep) {
    // Dropping the current action and the proximity checks come with the
    // actors' actions.
    if (gwin) {
        Time_sensitive_queue *tq = gwin->get_tqueue();
        // An NPC may have several queue entries, so removal repeats until none is found.
        while (tq && tq->remove(this))
            ;
    }
    // True whatever keep says, as the object must outlive its removal; keep decides only about the
    // unused mark.
    Actor::remove_this(true);
    set_invalid();
    if (!keep && get_npc_num() > 0)
        set_unused(true);
}

namespace {
// Experience levels: 1 below 100 points, one more for every doubling.
int level_of(int experience) {
    // 450 points give 9, whose logarithm is 3, so level 4.
    return 1 + floor_log2(static_cast<uint32_t>(std::max(experience, 0) / 50));
}
} // namespace

void Actor::set_property(int n, int v) {
    switch (n) {
        case combat:
        case magic:
            properties[n] = std::min(v, 30);
            break;
        case training:
            properties[n] = std::max(v, 0);
            break;
        case food_level:
            properties[n] = std::max(0, std::min(v, 36));
            break;
        case exp: {
            int old_level = level_of(properties[exp]);
            properties[exp] = v;
            int new_level = level_of(v);
            // Lost experience takes no training back. Going from 90 to 450 points means level 1 to
            // 4 and adds 9.
            if (new_level > old_level)
                properties[training] += 3 * (new_level - old_level);
            break;
        }
        default:
            if (n >= 0 && n < num_properties)
                properties[n] = v;
            break;
    }
}

int Actor::adjusted_property(int n) const {
    int v = get_property(n);
    if (n != strength && n != dexterity && n != intelligence && n != combat)
        return v;
    // The tremor comes before the curse: 20 becomes 35, then 17.
    if (get_flag(tremor_flag))
        v = v <= 15 ? 2 * v : v + 15;
    if (get_flag(cursed_flag))
        v /= 2;
    return v;
}

const Weapon_data *Actor::best_hand_weapon(int &points, int &shape) {
    const Weapon_data *best = nullptr;
    int best_points = 1;
    // Spot 3 is the weapon hand, spot 8 the other hand.
    for (int spot : {3, 8}) {
        Game_object *obj = get_readied(spot);
        if (!obj)
            continue;
        const Weapon_data *winf = obj->get_info().get_weapon_info();
        // The weapon hand counts whatever its damage; the other hand must beat the best so far,
        // which starts at 1.
        if (!winf || (spot == 8 && winf->get_damage() <= best_points))
            continue;
        best = winf;
        best_points = winf->get_damage();
        shape = obj->get_shapenum();
    }
    points = best_points;
    return best;
}

void Actor::regenerate() {
    if (get_flag(dead_flag))
        return;
    auto regain = [](int &cur, int max) {
        if (max <= 0 || cur >= max)
            return;
        // Below 3 the divisor would be 0. A maximum of 12 regains 1 to 4.
        cur += max < 3 ? 1 : 1 + std::rand() % (max / 3);
        if (cur > max)
            cur = max;
    };
    regain(properties[health], properties[strength]);
    if (properties[magic] >= 1)
        regain(properties[mana], properties[magic]);
}

void Actor::get_hungrier() {
    int shnum = get_shapenum();
    if (Quarn_Game == SECOND_GAME_PART && (shnum == 658 || shnum == 734 || shnum == 747))
        return;
    int f = properties[food_level] - std::rand() % 4;
    set_property(food_level, f);
    // Tests the value before limiting; the stored one stops at 0.
    if (f <= 0) {
        if (std::rand() % 4)
            say_from_range(1147, 1149);
        // Below 0 the hunger timer starts, once actors keep timers.
    } else if (f <= 4) {
        if (std::rand() % 3)
            say_from_range(1146, 1148);
    } else if (f <= 8) {
        if (std::rand() % 2)
            say_from_range(1143, 1145);
    }
}
