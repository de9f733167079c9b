// What the pointer does in the world: the object under a point, a single
// click's name, a double click's use or combat target, and the loop's
// default actions that reach the game window.
#include <algorithm>
#include <string>

#include "actors/actors.h"
#include "actors/actors_near.h"
#include "cheats/cheat.h"
#include "effects/effects.h"
#include "engine/gamewin.h"
#include "engine/mainloop.h"
#include "engine/modal_loops.h"
#include "engine/ticks.h"
#include "gumps/gump_manager.h"
#include "input/dragging.h"
#include "input/mouse.h"
#include "map/gamemap.h"
#include "objects/chunks.h"
#include "objects/chunkter.h"
#include "schedules/combat.h"
#include "schedules/paths.h"
#include "shapes/shapeinf.h"
#include "shapes/shapes.h"
#include "usecode/ucmachine.h"
#include "usecode/ucsched.h"
#include "video/imagewin.h"

namespace {

// Seconds the proximity reactions wait after something is used.
constexpr int use_hold_off = 4;

// Shapes a double click uses from anywhere, without the reach test.
bool used_from_afar(int shnum) {
    // These shapes skip only the reach test in double_clicked_at; the combat branch after it still
    // applies to them.
    return shnum == 360 || shnum == 361 || shnum == 379 || shnum == 820;
}

// The object must not be null. One that is no actor gives false, so items and scenery count as
// outside the party.
bool is_party_member(Game_object *obj) {
    Actor *a = obj->as_actor();
    return a && a->get_flag(Actor::in_party);
}

// Whether the open gumps hold the avatar back.
bool gumps_block(Game_window *gw) {
    // Open gumps count only while they pause the game; without a gump manager nothing blocks.
    Gump_manager *gm = gw->get_gump_man();
    return gm && gm->any_gump_open() && !gm->gumps_dont_pause_game();
}

} // namespace

// Walks the chunks that could show something at the point and keeps the best hit so far in best.
// Returns null when nothing is hit.
Game_object *Game_window::find_object(int x, int y) {
    // The lower of the two limits wins, and objects at or above it are passed over below.
    const int maxlift = std::min(skip_lift, skip_above_actor);
    const int start_cx = ((scroll_tx + x / c_tilesize) / c_tiles_per_chunk) % c_num_chunks;
    // Each lift shifts the picture 4 pixels up and left, so what shows at x may stand up to 4 *
    // maxlift pixels further right: 40 pixels for a limit of 10. The end is exclusive, hence the
    // extra chunks.
    const int end_cx =
        ((scroll_tx + (x + 4 * maxlift) / c_tilesize) / c_tiles_per_chunk + 2) % c_num_chunks;
    const int start_cy = ((scroll_ty + y / c_tilesize) / c_tiles_per_chunk) % c_num_chunks;
    const int end_cy =
        ((scroll_ty + (y + 4 * maxlift) / c_tilesize) / c_tiles_per_chunk + 2) % c_num_chunks;
    Game_object *best = nullptr;
    bool best_ranked_last = false;
    // Both ends are wrapped at the world's edge, so the end can be smaller than the start and the
    // test must be != rather than <. From c_num_chunks - 1 to 2 the loop visits the last row, then
    // 0 and 1.
    for (int cy = start_cy; cy != end_cy; cy = (cy + 1) % c_num_chunks)
        for (int cx = start_cx; cx != end_cx; cx = (cx + 1) % c_num_chunks) {
            Map_chunk *chunk = map->get_chunk(cx, cy);
            Object_iterator next(chunk->get_objects());
            while (Game_object *obj = next.get_next()) {
                if (obj->get_lift() >= maxlift)
                    continue;
                // The rectangle is only a first sieve; the frame's own pixels decide below, so a
                // click through a gap in a shape reaches what lies behind.
                if (!get_shape_rect(obj).has_point(x, y) || !obj->is_findable())
                    continue;
                int ox, oy;
                get_shape_location(obj, ox, oy);
                Shape_frame *f = obj->get_shape();
                if (!f || !f->contains_point(x - ox, y - oy))
                    continue;
                // An ordinary best gives way only when the comparison returns 1. A best that ranks
                // last skips this test, so an ordinary hit replaces it whatever their drawing
                // order.
                if (best && !best_ranked_last && Game_object::compare_screen_order(best, obj) != 1)
                    continue;
                bool ranked_last = obj->get_info().is_hidden_from_search();
                // An object hidden from search never displaces an ordinary one; it is returned
                // only when nothing else is hit.
                if (ranked_last && best && !best_ranked_last)
                    continue;
                best = obj;
                best_ranked_last = ranked_last;
            }
        }
    return best;
}

ShapeID Game_window::get_flat(int x, int y) {
    const int tx = (scroll_tx + x / c_tilesize) % c_num_tiles;
    const int ty = (scroll_ty + y / c_tilesize) % c_num_tiles;
    Map_chunk *chunk = map->get_chunk(tx / c_tiles_per_chunk, ty / c_tiles_per_chunk);
    Chunk_terrain *ter = chunk->get_terrain();
    // A chunk without terrain yields shape -1, frame 255, so callers need no null test.
    if (!ter)
        return ShapeID(-1, 255);
    return ter->get_flat(tx % c_tiles_per_chunk, ty % c_tiles_per_chunk);
}

void Game_window::identify_at(int x, int y, bool add_to_selection) {
    Game_object *obj = nullptr;
    // A gump under the point shuts out the world behind it. The search goes from the item in it to
    // an actor shown there, then to the gump's owner, and may still end with null.
    if (Gump *gump = gumps ? gumps->find_gump_at(x, y, true) : nullptr) {
        obj = gump->find_object(x, y);
        if (!obj)
            obj = gump->find_actor_at(x, y);
        if (!obj)
            obj = gump->get_owner();
    } else {
        obj = find_object(x, y);
    }
    // Outside the map editor, or when nothing is hit, the selection is emptied even if
    // add_to_selection is set.
    if (obj && cheat.in_map_editor()) {
        if (add_to_selection) {
            cheat.flip_selected(obj);
        } else {
            cheat.clear_selection();
            cheat.add_to_selection(obj);
        }
    } else {
        cheat.clear_selection();
    }
    Actor *npc = obj ? obj->as_actor() : nullptr;
    // Number 0 counts only for the main actor, so other actors that carry it get the plain name
    // instead.
    const bool numbered = npc && (npc->get_npc_num() > 0 || npc == main_actor);
    if (numbered && cheat.shows_npc_numbers()) {
        std::string text = "(" + std::to_string(npc->get_npc_num()) + ") " + npc->get_npc_name();
        effects->add_item_text(text.c_str(), obj);
    } else if (!obj) {
        if (cheat.in_map_editor() && skip_lift > 0) {
            ShapeID flat = get_flat(x, y);
            std::string text = "Flat " + std::to_string(flat.get_shapenum()) + ":" +
                               std::to_string(flat.get_framenum());
            // Eleven characters just hold a three-digit shape with a two-digit frame, as in "Flat
            // 149:31"; longer text is cut.
            effects->add_text(text.substr(0, 11).c_str(), x, y);
        }
    } else {
        std::string name = obj->get_name();
        if (npc && in_combat && Combat_schedule::pause_mode)
            name += " (" + std::to_string(npc->get_property(Actor::health)) + ")";
        effects->add_item_text(name.c_str(), obj);
    }
    if (numbered && cheat.grabs_actor())
        cheat.set_console_actor(npc);
}

void Game_window::double_clicked_at(int x, int y) {
    if (main_actor_frozen())
        return;
    // The flush comes before the lookups, so no object pointer found below is held across it, and
    // it waits while usecode scripts are still counted.
    if (Usecode_script::get_count() == 0)
        flush_removed_objects();
    Game_object *obj = nullptr;
    bool from_gump = false;
    // A gump that takes the click without giving an object has dealt with it, and only a repaint
    // is left. One that gives an object passes it on to the same tests as an object in the world.
    if (gumps && gumps->double_clicked(x, y, obj)) {
        if (!obj) {
            paint();
            return;
        }
        from_gump = true;
    }
    if (!obj)
        obj = find_object(x, y);
    if (!obj)
        return;
    if (!obj->as_actor() && !cheat.in_hack_mover() && !cheat.in_map_editor() &&
        !used_from_afar(obj->get_shapenum())) {
        // Something inside a container is judged by the tile of the outermost object holding it.
        // Without a main actor nothing is reachable.
        Tile_position to = obj->get_outermost()->get_tile();
        if (!main_actor || !Fast_pathfinder_client::is_reachable(main_actor->get_tile(), to)) {
            Mouse_pointer::flash(49);
            return;
        }
    }
    // In running combat a double click on the world picks a target instead of using the object.
    // Objects from gumps, party members and bodies are still used as usual, as is everything while
    // combat is paused.
    if (in_combat && !from_gump && !Combat_schedule::is_paused() && !gumps_block(this) &&
        !is_party_member(obj) && !is_body_shape(obj->get_shapenum()) && main_actor) {
        // Turning combat on again restarts the party's combat schedules
        // with the new target.
        in_combat = false;
        main_actor->set_target(obj);
        toggle_combat();
        return;
    }
    // Old texts and any conversation end before the activation, which may bring up new ones.
    effects->remove_all_text();
    if (usecode)
        usecode->end_conversation();
    obj->activate(1);
    // The characters' own reactions wait while the player acts.
    if (proximity)
        proximity->wait(use_hold_off);
}

// Works in two steps within one call: the first click names a party member, then the call blocks
// for a second click that gives the target or the place to walk to.
void Game_window::select_combat_target_at(int x, int y) {
    if (gumps && gumps->find_gump_at(x, y, true))
        return;
    Game_object *obj = find_object(x, y);
    Actor *member = obj ? obj->as_actor() : nullptr;
    if (!member || !member->get_flag(Actor::in_party) || member->get_flag(Actor::asleep) ||
        member->get_flag(Actor::dead) || member->get_flag(Actor::paralyzed))
        return;
    // Shows the outline at once and holds it for 100 ticks. It stays in the picture until the
    // caller marks the object dirty and repaints.
    auto outline = [this](Game_object *o, int colour) {
        o->paint_outline(colour);
        if (window)
            window->show();
        clear_painted();
        Ticks::delay(100);
    };
    outline(member, 1);
    add_dirty(member);
    paint_dirty();
    int cx, cy;
    // No second click within the wait leaves the member's present target as it was.
    if (!wait_for_click(cx, cy, 1000))
        return;
    Game_object *target = find_object(cx, cy);
    if (!target) {
        // Undoes the shift for height, so the tile is the one seen under the pointer at the
        // member's own lift. At lift 2 a click at (100, 60) is taken as (108, 68) before the
        // division into tiles.
        const int lift = member->get_lift();
        Tile_position dest((scroll_tx + (cx + 4 * lift) / c_tilesize) % c_num_tiles,
                           (scroll_ty + (cy + 4 * lift) / c_tilesize) % c_num_tiles, lift);
        // The old target is dropped only once a path is found; a failed walk keeps it.
        if (member->walk_path_to_tile(dest, frame_delay, 0, 1, 3))
            member->set_target(nullptr);
        else
            Mouse_pointer::flash(49);
        return;
    }
    if (is_party_member(target) || is_body_shape(target->get_shapenum())) {
        Mouse_pointer::flash(1);
        return;
    }
    member->set_target(target, true);
    outline(target, 3);
    add_dirty(target);
    paint_dirty();
}

// The loop's default actions: what the game window does with the pointer.
bool Loop_actions::begin_drag(int x, int y) {
    // Without a game window the answer is false, as when the window declines the drag.
    Game_window *gw = Game_window::get_instance();
    return gw && gw->begin_drag(x, y);
}

bool Loop_actions::track_drag(int x, int y) {
    Game_window *gw = Game_window::get_instance();
    return gw && gw->track_drag(x, y);
}

bool Loop_actions::end_drag(int x, int y, bool moved) {
    Game_window *gw = Game_window::get_instance();
    return gw && gw->end_drag(x, y, moved);
}

void Loop_actions::double_clicked_at(int x, int y) {
    if (Game_window *gw = Game_window::get_instance())
        gw->double_clicked_at(x, y);
}

void Loop_actions::identify_at(int x, int y, bool ctrl) {
    if (Game_window *gw = Game_window::get_instance())
        gw->identify_at(x, y, ctrl);
}

void Loop_actions::select_combat_target_at(int x, int y) {
    if (Game_window *gw = Game_window::get_instance())
        gw->select_combat_target_at(x, y);
}

bool Loop_actions::gump_at(int x, int y) {
    Game_window *gw = Game_window::get_instance();
    Gump_manager *gm = gw ? gw->get_gump_man() : nullptr;
    // True only when right clicks may close gumps. close_gump_at doesn't check that setting
    // itself, so a caller has to ask here first.
    return gm && gm->right_click_closes_gumps() && gm->find_gump_at(x, y, false);
}

void Loop_actions::close_gump_at(int x, int y) {
    Game_window *gw = Game_window::get_instance();
    Gump_manager *gm = gw ? gw->get_gump_man() : nullptr;
    // A gump found here implies that both the manager and the window exist, so neither is tested
    // again inside.
    if (Gump *g = gm ? gm->find_gump_at(x, y, false) : nullptr) {
        gm->close_gump(g);
        gw->paint();
    }
}
