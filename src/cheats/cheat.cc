/*
 * Carries out the cheat and map-editing actions on the running game's window, which gw() looks up
 * at each use, and reports many of them as centred text. The mode toggles and the party actions do
 * nothing while cheats are off. The selection holds bare pointers, so an object leaving the world
 * has to be taken out through on_object_removed. The clipboard owns objects that are off the map,
 * and clip_tiles gives the former tile of each at the same index. Cutting or copying fills both
 * lists in one sorted order; pasting builds new objects placed relative to the first entry and
 * leaves the clipboard as it was.
 */
#include "cheats/cheat.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "actors/party.h"
#include "config/configuration.h"
#include "effects/effects.h"
#include "engine/game.h"
#include "engine/gameclk.h"
#include "engine/gamewin.h"
#include "engine/mainloop.h"
#include "engine/modal_loops.h"
#include "gumps/gump_manager.h"
#include "input/dragging.h"
#include "map/gamemap.h"
#include "objects/ifixobj.h"
#include "objects/iregobj.h"
#include "shapes/shapeinf.h"
#include "shapes/shapeman.h"
#include "video/input.h"
#include "video/palette.h"

Cheat_tools cheat;

Cheat_tools::Cheat_tools() = default;

Game_window *Cheat_tools::gw() const {
    return Game_window::get_instance();
}
Cheat_tools::~Cheat_tools() = default;

void Cheat_tools::clear_clipboard() {
    // Off the map, nothing else holds them.
    clipboard.clear();
    // Has to be emptied together with the clipboard, because pasting reads both lists with one
    // index.
    clip_tiles.clear();
}

// Cheats stay off without a configuration, and any value other than exactly "yes" also leaves them
// off.
void Cheat_tools::load_setting() {
    cheats_enabled = false;
    std::string value = "no";
    if (config)
        config->value("config/gameplay/cheat", value, "no");
    cheats_enabled = value == "yes";
}

// The window passed in is not kept, so binding again after a change of window is not needed for
// the actions to find it.
void Cheat_tools::bind(Game_window *) {
    if (cheats_enabled)
        std::cout << "Cheats enabled." << std::endl;
}

// Silent without a window or its effects, so a plain mode flag can still be flipped before either
// exists.
void Cheat_tools::center(const char *msg) {
    if (gw() && gw()->get_effects())
        gw()->get_effects()->center_text(msg);
}

void Cheat_tools::flip_and_tell(bool &flag, const char *on, const char *off) {
    if (!cheats_enabled)
        return;
    flag = !flag;
    center(flag ? on : off);
}

namespace {

// The party, the avatar first.
int party_of(Game_window *gw, Actor **list) {
    // With no window the count is 0 and the callers' loops do not run. The list must have room for
    // the whole party; callers give it nine places.
    return gw ? gw->get_party(list, true) : 0;
}

} // namespace

void Cheat_tools::flip_god_mode() {
    if (!cheats_enabled)
        return;
    god_mode = !god_mode;
    // Switching on resets each member's attack mode and marks it as not chosen by the player. The
    // earlier modes are not saved, so switching off does not bring them back.
    if (god_mode) {
        Actor *party[9];
        int n = party_of(gw(), party);
        for (int i = 0; i < n; i++) {
            party[i]->set_attack_mode(0);
            party[i]->set_attack_mode_chosen(false);
        }
    }
    center(god_mode ? "God Mode Enabled" : "God Mode Disabled");
}

void Cheat_tools::flip_archwizard_mode() {
    flip_and_tell(wizard_mode, "Archwizard Mode Enabled", "Archwizard Mode Disabled");
}

// Without a clock, switching on selects palette 0 directly, while switching off leaves the palette
// as it is.
void Cheat_tools::flip_infravision() {
    if (!cheats_enabled)
        return;
    infravision = !infravision;
    // The clock chooses the light again, daylight or that of the hour.
    if (gw() && gw()->get_clock())
        gw()->get_clock()->reset_palette();
    else if (infravision && gw() && gw()->get_pal())
        gw()->get_pal()->select(0);
    center(infravision ? "Infravision Enabled" : "Infravision Disabled");
}

void Cheat_tools::flip_pickpocket() {
    flip_and_tell(pickpocket, "Pick Pocket Enabled", "Pick Pocket Disabled");
}

void Cheat_tools::flip_hack_mover() {
    flip_and_tell(hack_mover, "Hack mover Enabled", "Hack mover Disabled");
}

void Cheat_tools::flip_map_editor() {
    if (!cheats_enabled)
        return;
    map_editor = !map_editor;
    if (gw()) {
        if (map_editor) {
            gw()->set_time_stopped(-1);
        } else {
            // The selection belongs to the editor, so it is dropped on leaving; clear_selection
            // also marks its objects for repainting.
            clear_selection();
            gw()->set_time_stopped(0);
        }
    }
    center(map_editor ? "Map Editor Mode Enabled" : "Map Editor Mode Disabled");
}

void Cheat_tools::flip_npc_numbers() {
    flip_and_tell(npc_numbers, "NPC Numbers Enabled", "NPC Numbers Disabled");
}

void Cheat_tools::flip_grab_actor() {
    flip_and_tell(grab_actor, "NPC Tool Actor Grabbing Enabled",
                  "NPC Tool Actor Grabbing Disabled");
}

void Cheat_tools::flip_avatar_gender() {
    if (!cheats_enabled || !gw() || !gw()->get_main_actor())
        return;
    Actor *av = gw()->get_main_actor();
    if (av->get_type_flag(Actor::female_type_flag))
        av->clear_type_flag(Actor::female_type_flag);
    else
        av->set_type_flag(Actor::female_type_flag);
    gw()->set_all_dirty();
    center(av->get_type_flag(Actor::female_type_flag) ? "Avatar is now female"
                                                      : "Avatar is now male");
}

void Cheat_tools::flip_eggs_display() {
    if (!cheats_enabled || !gw())
        return;
    gw()->set_paint_eggs(!gw()->get_paint_eggs());
    gw()->paint();
    center(gw()->get_paint_eggs() ? "Eggs display enabled" : "Eggs display disabled");
}

// Gathers the tests shared by flip_tovrin_mode and flip_naked, so a result that is not null also
// tells them that gw() can be used.
Actor *Cheat_tools::second_part_avatar() const {
    if (!cheats_enabled || !gw() || Quarn_Game != SECOND_GAME_PART)
        return nullptr;
    return gw()->get_main_actor();
}

void Cheat_tools::flip_tovrin_mode() {
    Actor *av = second_part_avatar();
    if (!av)
        return;
    if (av->get_flag(Actor::tovrin))
        av->clear_flag(Actor::tovrin);
    else
        av->set_flag(Actor::tovrin);
    gw()->set_all_dirty();
}

void Cheat_tools::flip_naked() {
    Actor *av = second_part_avatar();
    if (!av)
        return;
    if (av->get_extra_flag(Actor::second_bodies_extra_flag))
        av->clear_extra_flag(Actor::second_bodies_extra_flag);
    else
        av->set_extra_flag(Actor::second_bodies_extra_flag);
    gw()->set_all_dirty();
}

void Cheat_tools::cycle_skin() {
    if (!cheats_enabled || !gw() || !gw()->get_main_actor())
        return;
    Shape_manager *sm = gw()->get_shape_man();
    // The first part offers other skins only when paperdolls can be used and the qm shapes are
    // present; the second part needs neither.
    const bool multiracial =
        Quarn_Game == FIRST_GAME_PART && sm && sm->can_use_paperdolls() && sm->have_qm_shapes();
    if (Quarn_Game != SECOND_GAME_PART && !multiracial)
        return;
    Actor *av = gw()->get_main_actor();
    const int kinds = Quarn_Game == FIRST_GAME_PART ? 4 : 3;
    // Steps round the kinds: with 3 of them, colour 2 gives (2 + 1 + 3) % 3 = 0. Adding kinds
    // keeps the remainder from going negative for a colour slightly below 0.
    av->set_skin_color((av->get_skin_color() + 1 + kinds) % kinds);
    gw()->set_all_dirty();
}

// The level is worked out from experience, doubling from 100 for level 2. With 450 points, 450 /
// 50 is 9, whose log2 rounds down to 3, so the level is 4 and experience becomes 50 << 4 = 800,
// the start of level 5. Level 10 starts at 25600 and is not raised further. One member rising is
// enough for the "Level up!" message.
void Cheat_tools::level_up_party() {
    if (!cheats_enabled)
        return;
    Actor *party[9];
    int n = party_of(gw(), party);
    bool raised = false;
    for (int i = 0; i < n; i++) {
        int exp = party[i]->get_property(Actor::exp);
        int level = 1;
        // Quotients 0 and 1 stay at level 1; this also keeps log2 away from 0.
        if (exp / 50 > 1)
            level = static_cast<int>(std::floor(std::log2(exp / 50))) + 1;
        if (level <= 9) {
            party[i]->set_property(Actor::exp, 50 << level);
            raised = true;
        }
    }
    center(raised ? "Level up!" : "Maximum level reached");
}

void Cheat_tools::restore_party() {
    if (!cheats_enabled || !gw())
        return;
    // The dead the party keeps rise at the avatar's feet; a copy of the
    // list, as each rising takes its number off it.
    Actor *av = gw()->get_main_actor();
    if (Party_roster *roster = gw()->get_party_man(); roster && av) {
        std::vector<int> dead;
        for (int i = 0; i < roster->get_dead_count(); i++)
            dead.push_back(roster->get_dead_member(i));
        const Tile_position at = av->get_tile();
        for (int num : dead) {
            Actor *npc = gw()->get_npc(num);
            Dead_body *body = gw()->get_body(num);
            if (!npc || !body)
                continue;
            // A body lying inside a container is taken out of it before being moved to the
            // avatar's tile.
            if (Container_game_object *owner = body->get_owner())
                owner->remove(body);
            body->move(at.tx, at.ty, at.tz);
            npc->resurrect(body);
        }
    }
    Actor *party[9];
    // The party is fetched only after the raising, so that members who have come back to it are
    // healed in the same call.
    int n = party_of(gw(), party);
    for (int i = 0; i < n; i++) {
        Actor *a = party[i];
        if (a->get_flag(Actor::dead))
            continue;
        a->set_property(Actor::health, a->get_property(Actor::strength));
        a->clear_flag(Actor::poisoned);
        a->set_property(Actor::food_level, 30);
    }
    // Mana is refilled for the avatar alone, the loop above having dealt with health, poison and
    // food.
    if (av)
        av->set_property(Actor::mana, av->get_property(Actor::magic));
    center("Party healed");
    gw()->paint();
}

void Cheat_tools::advance_time_period() {
    if (!cheats_enabled || !gw() || !gw()->get_clock())
        return;
    gw()->get_clock()->advance_to_next_period();
    center("Game clock incremented");
}

void Cheat_tools::lower_skip_lift() {
    if (!cheats_enabled || !gw())
        return;
    int lift = gw()->get_skip_lift();
    // Runs 16, 11, 10 and so on down to 0, then back to 16; 12 to 15 are skipped.
    lift = lift == 16 ? 11 : lift == 0 ? 16 : lift - 1;
    gw()->set_skip_lift(lift);
    gw()->paint();
}

void Cheat_tools::set_skip_lift(int lift) {
    if (!cheats_enabled || !gw())
        return;
    // Any other lift is ignored and the present one kept, though the view is painted again either
    // way.
    if (lift == 16 || (lift >= 1 && lift <= 11))
        gw()->set_skip_lift(lift);
    gw()->paint();
}

void Cheat_tools::spawn_browsed_shape() {
    if (!cheats_enabled)
        return;
    // TODO(cheats): the shape browser; until it exists no
    // shape has been chosen in it.
    std::cerr << "The shape browser is not available yet" << std::endl;
}

void Cheat_tools::delete_object_at_pointer() {
    if (!cheats_enabled || !gw())
        return;
    int x, y;
    input_source().get_mouse(x, y);
    x /= pointer_scale();
    y /= pointer_scale();
    Game_object *obj = nullptr;
    Gump_manager *gm = gw()->get_gump_man();
    // A gump under the pointer takes the whole search: if it has no object there, nothing is
    // deleted, and the map behind it is not tried.
    if (Gump *g = gm ? gm->find_gump_at(x, y, true) : nullptr)
        obj = g->find_object(x, y);
    else
        obj = gw()->find_object(x, y);
    if (!obj)
        return;
    // Done while the object still exists, since clear_selection reads the owner of each selected
    // object, and this one may be among them.
    clear_selection();
    obj->remove_this(false);
    center("Object deleted");
    gw()->paint();
}

// Pointer pixels become tiles counted from the view's scroll position, at lift 0. With the scroll
// at 3070 and x at 40, 3070 + 5 = 3075 wraps to tile 3.
void Cheat_tools::teleport_to_pointer() {
    if (!cheats_enabled || !gw())
        return;
    int x, y;
    input_source().get_mouse(x, y);
    x /= pointer_scale();
    y /= pointer_scale();
    // The view may straddle the world's seam.
    const int tx = (gw()->get_scrolltx() + x / c_tilesize) % c_num_tiles;
    const int ty = (gw()->get_scrollty() + y / c_tilesize) % c_num_tiles;
    gw()->teleport_party(Tile_position(tx, ty, 0));
    center("Teleport!!!");
}

bool Cheat_tools::is_selected(Game_object *obj) const {
    return std::find(selected.begin(), selected.end(), obj) != selected.end();
}

void Cheat_tools::mark_dirty(Game_object *obj) {
    if (!gw())
        return;
    // An object in a container is not shown at a map place of its own, so the whole window is
    // repainted for it.
    if (obj->get_owner())
        gw()->set_all_dirty();
    else
        gw()->add_dirty(obj);
}

void Cheat_tools::clear_selection() {
    for (Game_object *obj : selected)
        mark_dirty(obj);
    selected.clear();
}

// The object must not be selected already, as no check is made here; flip_selected is the one that
// looks first.
void Cheat_tools::add_to_selection(Game_object *obj) {
    mark_dirty(obj);
    selected.push_back(obj);
}

void Cheat_tools::flip_selected(Game_object *obj) {
    mark_dirty(obj);
    auto it = std::find(selected.begin(), selected.end(), obj);
    if (it != selected.end())
        selected.erase(it);
    else
        selected.push_back(obj);
}

// Compares pointers without reading the object, so this may be called while it is being destroyed.
// Nothing is marked for repainting here.
void Cheat_tools::on_object_removed(Game_object *obj) {
    selected.erase(std::remove(selected.begin(), selected.end(), obj), selected.end());
}

void Cheat_tools::delete_selection() {
    if (!cheats_enabled)
        return;
    while (!selected.empty()) {
        // Taken off the list before removal, so the loop ends whether or not the removal calls
        // on_object_removed. It is marked dirty first, while its owner can still be read.
        Game_object *obj = selected.back();
        selected.pop_back();
        mark_dirty(obj);
        obj->remove_this(false);
    }
}

// Works in two passes: all objects are first taken off the map with their tiles noted, then put
// back shifted. The loop over the selection relies on remove_this(true) keeping the objects alive
// and leaving the selected list alone.
void Cheat_tools::move_selection(int dx, int dy, int dlift) {
    if (!cheats_enabled || selected.empty())
        return;
    std::vector<Tile_position> from;
    int lowest = 31, highest = 0;
    for (Game_object *obj : selected) {
        // A contained object counts as lying at the tile of its outermost container, so moving it
        // brings it out onto the map.
        Tile_position t = obj->get_outermost()->get_tile();
        from.push_back(t);
        lowest = std::min(lowest, static_cast<int>(t.tz));
        highest = std::max(highest, static_cast<int>(t.tz));
        mark_dirty(obj);
        obj->remove_this(true);
    }
    // The shift in lift is cut for the whole group, which keeps its objects' heights relative to
    // each other. Lifts 2 and 5 moved by -3 go by -2 to 0 and 3; lifts 2 and 14 moved by 4 go by 1
    // to 3 and 15.
    if (lowest + dlift < 0)
        dlift = -lowest;
    if (highest + dlift >= 16)
        dlift = 15 - highest;
    for (size_t i = 0; i < selected.size(); i++) {
        const Tile_position &t = from[i];
        selected[i]->set_invalid();
        selected[i]->move(wrap_tile(t.tx + dx), wrap_tile(t.ty + dy), (t.tz + dlift + 16) % 16);
        mark_dirty(selected[i]);
    }
}

void Cheat_tools::clip_selection(bool copy) {
    if (!cheats_enabled || selected.empty() || !gw())
        return;
    // The old contents go to the window for deletion instead of being destroyed here; release()
    // leaves empty pointers for clear() to drop.
    for (auto &obj : clipboard)
        gw()->file_for_deletion(obj.release());
    clipboard.clear();
    clip_tiles.clear();
    if (!copy)
        gw()->set_all_dirty();
    for (Game_object *obj : selected) {
        Tile_position t = obj->get_outermost()->get_tile();
        std::unique_ptr<Game_object> clip;
        if (copy) {
            // A copy takes over the shape and frame numbers only, and the original stays where it
            // is.
            clip = gw()->get_map()->create_ireg_object(obj->get_shapenum(), obj->get_framenum());
        } else {
            obj->remove_this(true);
            // From here the clipboard owns the cut object, which remove_this(true) has taken out
            // of the world without deleting.
            clip.reset(obj);
        }
        clip->set_invalid();
        clip_tiles.push_back(t);
        clipboard.push_back(std::move(clip));
    }
    // Lowest lift first; then south before north, east before west.
    std::vector<size_t> order(clipboard.size());
    // Indices are sorted instead of the objects, so that one order can be applied to both parallel
    // lists. The entry that comes first is the anchor for pasting.
    for (size_t i = 0; i < order.size(); i++)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
        const Tile_position &ta = clip_tiles[a], &tb = clip_tiles[b];
        if (ta.tz != tb.tz)
            return ta.tz < tb.tz;
        if (ta.ty != tb.ty)
            return ta.ty > tb.ty;
        return ta.tx > tb.tx;
    });
    std::vector<std::unique_ptr<Game_object>> sorted;
    std::vector<Tile_position> sorted_tiles;
    for (size_t i : order) {
        sorted.push_back(std::move(clipboard[i]));
        sorted_tiles.push_back(clip_tiles[i]);
    }
    clipboard.swap(sorted);
    clip_tiles.swap(sorted_tiles);
    // After a cut these pointers refer to objects the clipboard owns, so they must not stay
    // selected. After a copy the originals remain selected.
    if (!copy)
        selected.clear();
}

void Cheat_tools::paste_clipboard() {
    if (clipboard.empty())
        return;
    int cx, cy;
    // When the wait ends without a click, nothing is pasted and the clipboard is kept.
    if (wait_for_click(cx, cy, 2, nullptr, true))
        paste_clipboard_at(cx, cy);
}

void Cheat_tools::paste_clipboard_at(int cx, int cy) {
    if (clipboard.empty() || !gw())
        return;
    // Emptied first, so that afterwards the selection is just the objects this paste has dropped,
    // ready to be moved or deleted together.
    clear_selection();
    const Tile_position &t0 = clip_tiles[0];
    for (size_t i = 0; i < clipboard.size(); i++) {
        const Tile_position &t = clip_tiles[i];
        // The first entry lands on the clicked point and the others keep their offsets from it,
        // each lift shifting 4 pixels left and up. An entry 2 tiles east and 3 lifts higher goes
        // to cx + 16 - 12 = cx + 4 and cy - 12.
        int sx = cx + (t.tx - t0.tx) * c_tilesize - (t.tz - t0.tz) * 4;
        int sy = cy + (t.ty - t0.ty) * c_tilesize - (t.tz - t0.tz) * 4;
        Game_object *clip = clipboard[i].get();
        int shnum = clip->get_shapenum(), frnum = clip->get_framenum();
        int cls = clip->get_info().get_shape_class();
        std::unique_ptr<Game_object> made;
        // Class 0 and buildings become fixed objects, the rest movable ones. Only shape and frame
        // are carried over, even when the clipboard holds an object that was cut.
        if (cls == 0 || cls == Shape_info::building_class)
            made = gw()->get_map()->create_ifix_object(shnum, frnum);
        else
            made = gw()->get_map()->create_ireg_object(shnum, frnum);
        Game_object *obj = made.release(); // the drag gives it to the world
        Drag_state drag(obj);
        drag.finish(sx, sy, true);
        // An object that found no place is left out of the selection and is not used again here.
        if (drag.was_dropped())
            add_to_selection(obj);
    }
    gw()->set_all_dirty();
}
