/*
 * Keeps an actor's numbers, flags, looks and condition consistent as the game changes them.
 * Setting or clearing a flag first changes the bit in the container class and then runs its
 * effects, such as timers, lying down or a new palette, and ends by choosing the avatar's body
 * shape again. Code that needs the bare bit calls the container's version directly, as the
 * polymorph methods do. Shape changes share skin_color, pre_polymorph and the polymorphed flag,
 * which have to agree. Hunger, cold and regeneration are single steps that work on the same
 * properties and use random amounts.
 */
#include "actors/actors.h"

#include <algorithm>
#include <cstdlib>

#include "actors/npctime.h"
#include "cheats/cheat.h"
#include "engine/gameclk.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "files/exceptions.h"
#include "files/utils.h"
#include "gumps/gump_manager.h"
#include "objects/chunks.h"
#include "schedules/schedule.h"
#include "shapes/shapeinf.h"
#include "shapes/shapeman.h"

// The first number is the length of the cycle. The four rows hold the same steps moved by 0, 48,
// 16 and 32, and the longer cycle returns to the row's first frame between steps.
const Actor::Walk_frames Actor::five_frames = {
    5, {{0, 1, 0, 2, 0}, {48, 49, 48, 50, 48}, {16, 17, 16, 18, 16}, {32, 33, 32, 34, 32}}};
const Actor::Walk_frames Actor::three_frames = {
    3, {{0, 1, 2}, {48, 49, 50}, {16, 17, 18}, {32, 33, 34}}};

Actor::Actor(const std::string &nm, int shapenum, int num, int uc)
    : Container_game_object(shapenum, 0, 0, 0, 0), name(nm), usecode(uc),
      npc_num(static_cast<short>(num)), face_num(static_cast<short>(num)) {
    set_invalid();
}

// The schedule, action and timers go first: they may still look at the
// actor's contents.
Actor::~Actor() {
    // The queue works with a bare pointer to this timer, so the timer must leave it before the
    // actor frees it.
    if (clear_hit_timer && clear_hit_timer->in_queue() && gwin && gwin->get_tqueue())
        gwin->get_tqueue()->remove_all(clear_hit_timer.get());
    schedule.reset();
    action.reset();
    timers.reset();
}

// The bodies 1024 to 1035 borrow the information of the plain avatar shapes: odd numbers that of
// 989, even ones that of 721. This matches pick_body_shape, which adds 1 for a female body.
Shape_info &Actor::info_of(int shapenum) {
    if (shapenum >= 1024 && shapenum <= 1035)
        shapenum = (shapenum & 1) ? 989 : 721;
    Shape_manager *sm = Shape_manager::get_instance();
    if (!sm)
        throw quarn_exception("No shape manager");
    return sm->get_info(shapenum);
}

namespace {
// Experience levels: 1 below 100 points, one more for every doubling.
int level_of(int experience) {
    return 1 + floor_log2(static_cast<uint32_t>(std::max(experience / 50, 0)));
}

bool any_gump_open(Game_window *gwin) {
    Gump_manager *gm = gwin ? gwin->get_gump_man() : nullptr;
    return gm && gm->any_gump_open();
}
} // namespace

void Actor::set_property(int n, int v) {
    // In god mode the avatar and party members can gain health but not lose it.
    if (n == health && cheat.in_god_mode() && (npc_num == 0 || party_id != -1) &&
        properties[health] > v)
        return;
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
        // Every level gained brings three training points. Going from 90 to 210 experience moves
        // from level 1 to level 3 and adds 6; a drop in experience takes none back.
        case exp: {
            int old_level = level_of(properties[exp]);
            properties[exp] = v;
            int new_level = level_of(v);
            if (new_level > old_level)
                properties[training] += 3 * (new_level - old_level);
            break;
        }
        default:
            if (n >= 0 && n < num_properties)
                properties[n] = v;
            break;
    }
    if (any_gump_open(gwin))
        gwin->set_all_dirty();
}

// Tremor is applied before the curse, so 20 becomes 35 and then 17. Tremor doubles values up to 15
// and adds 15 above that, so the result has no jump there. The stored property is not changed.
int Actor::adjusted_property(int n) const {
    int v = get_property(n);
    if (n != strength && n != dexterity && n != intelligence && n != combat)
        return v;
    if (get_flag(tremor))
        v = v <= 15 ? 2 * v : v + 15;
    if (get_flag(cursed))
        v /= 2;
    return v;
}

bool Actor::combine_with(Game_object *obj) {
    if (!get_flag(in_party))
        return false;
    return add(obj, false, true);
}

// The timer set is created on first use and belongs to the actor, so callers must not free it.
Npc_timer_set *Actor::get_timers() {
    if (!timers)
        timers = std::make_unique<Npc_timer_set>(this);
    return timers.get();
}

void Actor::lie_down() {
    if (schedule_type == sleep_schedule)
        return;
    get_timers()->start_sleep();
    int shnum = get_shapenum();
    // The low four bits of the frame are the pose and the next two pick one of four variants, here
    // at random. An actor already lying keeps its frame.
    if ((get_framenum() & 0xf) != lying_frame && !(info_of(shnum).get_tfa(0) & 2) && shnum > 0)
        change_frame(lying_frame + 16 * (std::rand() % 4));
    replace_action(nullptr);
}

void Actor::wake_up() {
    if (schedule_type == sleep_schedule) {
        set_schedule_type(stand_schedule);
        return;
    }
    if ((get_framenum() & 0xf) != lying_frame)
        return;
    if (in_world()) {
        Tile_position t = get_tile();
        // The search starts from the lift rounded down to a multiple of 5, so 7 becomes 5. If no
        // spot is found, the actor stays where it is and still gets frame 0.
        t.tz -= t.tz % 5;
        Tile_position spot = Map_chunk::find_spot(t, 6, get_shapenum(), 0);
        if (spot.tx != -1)
            move(spot.tx, spot.ty, spot.tz);
    }
    change_frame(0);
}

void Actor::set_flag(int flag) {
    Container_game_object::set_flag(flag);
    switch (flag) {
        case invisible:
            get_timers()->start_invisibility();
            if (gwin && gwin->get_clock())
                gwin->get_clock()->set_palette();
            break;
        case asleep:
            lie_down();
            break;
        case cursed:
        case paralyzed:
        case tremor:
            get_timers()->start_flag_timer(flag);
            break;
        case poisoned:
            get_timers()->start_poison();
            break;
        case protection:
            get_timers()->start_protection();
            break;
        case stops_action:
            stop();
            break;
        default:
            break;
    }
    if (any_gump_open(gwin))
        gwin->set_all_dirty();
    pick_body_shape();
}

void Actor::clear_flag(int flag) {
    Container_game_object::clear_flag(flag);
    if (flag == invisible) {
        if (gwin && gwin->get_clock())
            gwin->get_clock()->set_palette();
    } else if (flag == asleep) {
        wake_up();
    }
    pick_body_shape();
}

void Actor::set_extra_flag(int flag) {
    if (flag >= 0 && flag < 32)
        extra_flags |= 1u << flag;
    pick_body_shape();
}

void Actor::clear_extra_flag(int flag) {
    if (flag >= 0 && flag < 32)
        extra_flags &= ~(1u << flag);
    pick_body_shape();
}

void Actor::set_type_flag(int flag) {
    if (flag >= 0 && flag < 16)
        type_flags |= 1u << flag;
    pick_body_shape();
}

void Actor::clear_type_flag(int flag) {
    if (flag >= 0 && flag < 16)
        type_flags &= ~(1u << flag);
    pick_body_shape();
}

// Takes ownership of the new action and deletes the old one. Passing the current action has to be
// caught first, or it would be deleted while still in use.
void Actor::replace_action(Actor_action *a) {
    if (a == action.get())
        return;
    action.reset(a);
    if (!action)
        frame_time = 0;
}

// The action is told to stop but stays in place; replace_action is what removes it.
void Actor::stop() {
    if (action) {
        action->stop(this);
        if (gwin)
            gwin->add_dirty(this);
    }
    frame_time = 0;
}

void Actor::start(int ftime, int delay) {
    frame_time = ftime;
    dormant = false;
    Time_sensitive_queue *tq = gwin ? gwin->get_tqueue() : nullptr;
    if (!tq)
        return;
    // An actor that is already queued keeps its entry when no delay is asked for. With a delay the
    // old entry is taken out first, so the actor isn't queued twice.
    if (in_queue()) {
        if (delay == 0)
            return;
        tq->remove(this);
    }
    tq->add(Ticks::now() + delay, this, reinterpret_cast<intptr_t>(gwin));
}

// Applies to the avatar alone, and not while polymorphed, since it would overwrite the assumed
// shape. A female with skin 1 and the second bodies gets 1026 + 1 + 6 = 1033. Skins outside 0 to 2
// fall back to the plain shapes.
void Actor::pick_body_shape() {
    if (npc_num != 0 || get_flag(polymorphed))
        return;
    bool female = get_type_flag(female_type_flag);
    int x = get_extra_flag(second_bodies_extra_flag) ? 1 : 0;
    Shape_manager *sm = Shape_manager::get_instance();
    bool second = Quarn_Game == SECOND_GAME_PART;
    int shape, file = SF_SHAPES_VGA;
    if (second || (sm && sm->have_qm_shapes())) {
        static const int bodies[3] = {1028, 1026, 1024};
        if (skin_color >= 0 && skin_color <= 2) {
            shape = bodies[skin_color] + female + 6 * x;
            file = second ? SF_SHAPES_VGA : SF_QM_SHAPES_VGA;
        } else if (second) {
            shape = female ? 658 : 747;
        } else {
            shape = female ? 989 : 721;
        }
    } else {
        shape = female ? 989 : 721;
    }
    // Game_object's setter keeps the paint-order record in step.
    int frame = get_framenum();
    Game_object::set_shape(shape, frame);
    set_file(file);
    clear_cached_frame();
}

void Actor::set_polymorph(int shape) {
    if (Quarn_Game != SECOND_GAME_PART)
        return;
    // The two plain avatar shapes stand for the avatar's present looks, so they are replaced by
    // the body that fits its skin, sex and body set.
    if (shape == 721 || shape == 989) {
        Actor *av = gwin ? gwin->get_npc(0) : nullptr;
        if (!av)
            return;
        int skin = av->get_skin_color();
        int base = skin == 0 ? 1028 : skin == 1 ? 1026 : 1024;
        shape = base + av->get_type_flag(female_type_flag) +
                6 * (av->get_extra_flag(second_bodies_extra_flag) ? 1 : 0);
    }
    // Asking for the remembered shape ends the polymorph.
    if (shape == pre_polymorph) {
        Game_object::set_shape(shape);
        clear_cached_frame();
        pre_polymorph = -1;
        Container_game_object::clear_flag(polymorphed);
        return;
    }
    // The shape is remembered at the first change only, so several changes in a row still lead
    // back to the original. The new shape keeps just bits 4 and 5 of the frame: 0x25 becomes 0x20.
    if (pre_polymorph == -1)
        pre_polymorph = static_cast<short>(get_shapenum());
    Game_object::set_shape(shape, get_framenum() & 0x30);
    clear_cached_frame();
    Container_game_object::set_flag(polymorphed);
}

void Actor::refresh_polymorph() {
    if (Quarn_Game != SECOND_GAME_PART || !get_flag(polymorphed) || (npc_num != 0 && npc_num != 28))
        return;
    // The body is picked with the flag off, so that the avatar's own shape
    // is the one remembered.
    Container_game_object::clear_flag(polymorphed);
    pick_body_shape();
    pre_polymorph = static_cast<short>(get_shapenum());
    int shape = npc_num == 28 ? 721 : get_flag(tovrin) ? 658 : 530;
    Game_object::set_shape(shape, get_framenum() & 0x30);
    clear_cached_frame();
    Container_game_object::set_flag(polymorphed);
}

// The avatar is reduced to 989 or 721 by sex, whatever body it wears. Others give the shape from
// before a polymorph, or their present one.
int Actor::base_shape() const {
    if (npc_num > 0)
        return pre_polymorph != -1 ? pre_polymorph : get_shapenum();
    if (npc_num == 0)
        return get_type_flag(female_type_flag) ? 989 : 721;
    return pre_polymorph != -1 ? pre_polymorph : get_shapenum();
}

void Actor::regenerate() {
    if (get_flag(dead))
        return;
    // Adds 1 up to a third of the maximum: with 18 that is 1 to 6. Maxima below 3 get a plain 1,
    // because max / 3 would be 0 and the remainder undefined.
    auto regain = [](int &cur, int max) {
        if (max <= 0 || cur >= max)
            return;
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
    // f keeps the value before set_property limits it to 0. With 2 left and a loss of 3 the
    // property becomes 0 but f is -1, and that is what starts the hunger timer; landing exactly on
    // 0 does not.
    int f = properties[food_level] - std::rand() % 4;
    set_property(food_level, f);
    if (f <= 0) {
        if (std::rand() % 4)
            say_from_range(1147, 1149);
        if (f < 0)
            get_timers()->start_hunger();
    } else if (f <= 4) {
        if (std::rand() % 3)
            say_from_range(1146, 1148);
    } else if (f <= 8) {
        if (std::rand() % 2)
            say_from_range(1143, 1145);
    }
}

// Counts from -75, so bare skin is well below zero. A cap (35), boots of frame 1 (70) and a coat
// of frame 0 (85) come to 115. A frame beyond the listed ones adds nothing.
int Actor::clothing_warmth() const {
    struct Clothing {
        int spot, shape;
        int frames;        // count of listed frames; 0 any frame
        const int *warmth; // per frame, or the one value
    };
    static const int cloak[] = {10, 35, -8, 20, 35};
    static const int fur_cap[] = {35};
    static const int boots[] = {30, 70, 70, 70, 70};
    static const int coat[] = {85, 65, 50, 90, 85, 75, 80};
    static const int gloves[] = {20}, leggings[] = {7}, scarf[] = {10}, wrap[] = {5};
    static const Clothing table[] = {
        {0, 1004, 5, cloak}, {0, 1013, 0, fur_cap},  {15, 227, 5, boots}, {6, 587, 7, coat},
        {9, 569, 0, gloves}, {16, 579, 0, leggings}, {5, 574, 0, scarf},  {5, 686, 0, wrap}};
    int w = -75;
    for (const Clothing &c : table) {
        Game_object *obj = object_in_spot(c.spot);
        if (!obj || obj->get_shapenum() != c.shape)
            continue;
        if (c.frames == 0)
            w += c.warmth[0];
        else if (obj->get_framenum() < c.frames)
            w += c.warmth[obj->get_framenum()];
    }
    return w;
}

void Actor::update_temperature(bool is_freezing) {
    auto say_one = [this](int first, int last) {
        if (std::rand() % 3 == 0)
            say_from_range(first, last);
    };
    if (!is_freezing) {
        if (temperature == 0)
            return;
        temperature = temperature <= 4 ? 0 : temperature - 5;
        say_one(temperature > 29 ? 1218 : 1214, temperature > 29 ? 1221 : 1217);
        return;
    }
    int shnum = get_shapenum();
    if (Quarn_Game == SECOND_GAME_PART && (shnum == 658 || shnum == 734 || shnum == 747))
        return;
    if (schedule_type == wait_schedule)
        return;
    int w = clothing_warmth();
    // Enough clothing warms the actor even in the cold: warmth 115 lowers the temperature value by
    // 15 / 10 + 1 = 2. A higher value means a colder actor.
    if (w > 99) {
        if (temperature == 0)
            return;
        temperature -= std::min<int>(temperature, (w - 100) / 10 + 1);
        say_one(temperature > 29 ? 1201 : 1194, temperature > 29 ? 1205 : 1200);
        return;
    }
    // Warmth 20 adds 80 / 20 + 1 = 5. The limit of 63 is also the most that the six bits of the
    // saved record can hold.
    temperature = static_cast<uint8_t>(std::min(63, temperature + (100 - w) / 20 + 1));
    if (std::rand() % 3)
        return;
    static const int ranges[7][2] = {{1182, 1184}, {1185, 1187}, {1188, 1190}, {1191, 1193},
                                     {1206, 1208}, {1209, 1211}, {1212, 1213}};
    // Each ten points select a band, so 47 gives band 4, and 60 to 63 share band 6. Damage of 1 to
    // 3 happens in that last band and only on the one call in three that gets past the random
    // test.
    int band = std::min(temperature / 10, 6);
    say_from_range(ranges[band][0], ranges[band][1]);
    if (band == 6)
        reduce_health(1 + std::rand() % 3);
}

Npc_actor::Npc_actor(const std::string &nm, int shapenum, int num, int uc)
    : Actor(nm, shapenum, num, uc) {}

Npc_actor::~Npc_actor() = default;
