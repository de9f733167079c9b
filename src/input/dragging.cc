/*
 * Follows one press of the left button until its release. The press only looks up what lies under
 * the point; the first real motion takes it out of the world or its gump and gives rect a width,
 * which the other methods read as the sign that something is out of its place. While it is
 * carried, paint saves the pixels beneath it and the next motion restores them. The release drops
 * the thing or puts it back. Game_window owns the single Drag_state, and resetting it half way
 * also returns whatever was taken.
 */
#include "input/dragging.h"

#include <algorithm>
#include <iostream>

#include "actors/actors.h"
#include "audio/audio.h"
#include "cheats/cheat.h"
#include "engine/gamewin.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_widget.h"
#include "input/mouse.h"
#include "map/gamemap.h"
#include "objects/barge.h"
#include "objects/chunkcache.h"
#include "objects/chunks.h"
#include "objects/contain.h"
#include "schedules/paths.h"
#include "shapes/shapeinf.h"
#include "shapes/shapeman.h"
#include "shapes/shapes.h"
#include "video/ibuf8.h"

namespace {

// Either mode lifts the checks of draggability, reach and weight, and changes the height limits of
// a drop.
bool free_moving() {
    return cheat.in_hack_mover() || cheat.in_map_editor();
}

// Sounds of the engine's own numbering, translated for the second part.
void play_sfx(int num) {
    if (Audio *audio = Audio::get_ptr())
        audio->play_sound_effect(Audio::game_sfx(num), 128);
}

// The eggs of the tile's chunk that react to the object there.
void hatch_eggs_at(Game_object *obj, const Tile_position &t) {
    // The quotient names the chunk, the remainder the tile inside it.
    Map_chunk *chunk = Game_window::get_instance()->get_map()->get_chunk(t.tx / c_tiles_per_chunk,
                                                                         t.ty / c_tiles_per_chunk);
    Chunk_blocking_cache *cache = chunk->need_cache();
    unsigned bits = cache->get_egg_bits(t.tx % c_tiles_per_chunk, t.ty % c_tiles_per_chunk);
    if (bits)
        cache->activate_eggs(obj, chunk, t.tx, t.ty, t.tz, t.tx, t.ty, bits, false);
}

// The receiver a gump hands a drop to: its actor at the point, else its
// container.
Container_game_object *receiver_at(Gump *g, int x, int y) {
    if (Actor *a = g->find_actor_at(x, y))
        return a;
    return g->get_container();
}

} // namespace

Drag_state::Drag_state(int x, int y) : gwin(Game_window::get_instance()), mousex(x), mousey(y) {
    Gump_manager *gm = gwin->get_gump_man();
    // Gumps lie over the world, so they are asked first, and a point on one does not fall through
    // to the world behind it.
    if (Gump *g = gm ? gm->find_gump_at(x, y, true) : nullptr) {
        gump = g;
        if ((obj = g->find_object(x, y)) != nullptr) {
            g->get_object_screen_pos(obj, paintx, painty);
            // For a gump's object old_pos holds the place inside the gump, not a world tile;
            // put_back reads it the same way.
            old_pos = Tile_position(obj->get_gump_x(), obj->get_gump_y(), 0);
        } else if ((button = g->on_button(x, y)) != nullptr) {
            // Without gump and obj, track_motion does nothing, so a held button cannot drag its
            // gump along.
            gump = nullptr;
            // Returning with ok still false makes begin_drag refuse the press.
            if (!button->is_pushable())
                return;
            button->push();
            play_sfx(96);
            gwin->set_painted();
        } else if (g->is_draggable()) {
            paintx = g->get_x();
            painty = g->get_y();
            std::cout << "(x,y) rel. to gump is (" << (x - g->get_x()) << ", " << (y - g->get_y())
                      << ")" << std::endl;
        } else {
            return;
        }
    } else {
        obj = gwin->find_object(x, y);
        if (!obj)
            return;
        gwin->get_shape_location(obj, paintx, painty);
        old_pos = obj->get_tile();
        // Kept for drop, which needs the old footprint after the object has moved away.
        old_foot = obj->get_footprint();
    }
    if (obj) {
        quantity = obj->get_quantity();
        // For a contained object this is the lift of the thing that holds it; drop_on_map starts
        // its search for a landing height here.
        start_lift = obj->get_outermost()->get_lift();
    }
    ok = true;
}

// A new object has no press point, so paintx and painty stay at -1000 and drop_on_map uses the
// pointer instead. Setting rect here lets finish run without any motion before it.
Drag_state::Drag_state(Game_object *newobj)
    : gwin(Game_window::get_instance()), obj(newobj), is_new(true),
      quantity(newobj->get_quantity()), ok(true) {
    rect = gwin->get_shape_rect(obj);
    rect.enlarge(8);
    save = std::make_unique<Image_buffer8>(std::max(rect.w, 1), std::max(rect.h, 1), true);
}

Drag_state::~Drag_state() {
    // A drag given up half way (a new press, the world cleared) leaves
    // nothing out of its place.
    if (button)
        button->unpush();
    // No width means that nothing was taken out, so there is nothing to return.
    if (rect.w <= 0)
        return;
    if (obj)
        put_back();
    else if (gump && gwin->get_gump_man())
        gwin->get_gump_man()->append_gump(gump);
}

void Drag_state::restore_under() {
    if (save && rect.w > 0)
        gwin->get_win_ib8()->put_buffer(save.get(), rect.x, rect.y);
}

bool Drag_state::begin_motion(int x, int y) {
    // Up to 2 pixels on both axes still counts as a click. The press point is kept until then:
    // from 100 to 102 nothing moves, and at 103 the image shifts by the full 3.
    if (std::abs(x - mousex) <= 2 && std::abs(y - mousey) <= 2)
        return false;
    if (obj && !free_moving()) {
        if (!obj->is_draggable() && !obj->get_owner()) {
            Mouse_pointer::flash(3);
            ok = false;
            // With obj cleared but gump left, the next motion would start dragging the whole gump.
            obj = nullptr;
            gump = nullptr;
            return false;
        }
        // Only an object that lies free has to be reachable; one inside a container has another
        // outermost object and skips the test.
        if (obj->get_outermost() == obj) {
            Actor *av = gwin->get_main_actor();
            if (!av || !Fast_pathfinder_client::is_reachable(av->get_tile(), obj->get_tile())) {
                Mouse_pointer::flash(49);
                ok = false;
                obj = nullptr;
                return false;
            }
        }
    }
    // Measured while the thing is still in its place, before the removal below.
    if (obj)
        rect = gump ? gump->get_object_rect(obj) : gwin->get_shape_rect(obj);
    else
        rect = gump->get_covered_rect();
    if (obj && !gump) {
        obj->remove_this(true);
    } else if (obj) {
        // Asked before the removal, while the object is still in its spot; drop needs the answer
        // for the usecode call.
        if (Container_game_object *owner = receiver_at(gump, x, y))
            readied_spot = owner->find_readied(obj);
        gump->remove_object(obj);
    } else {
        gwin->get_gump_man()->remove_gump(gump);
    }
    rect.enlarge(obj ? 8 : 12);
    // Painted without the thing, so that the pixels paint saves next are those that lay beneath
    // it.
    Rectangle shown = rect.intersect(gwin->get_win_rect());
    if (!shown.is_empty())
        gwin->paint(shown);
    save = std::make_unique<Image_buffer8>(std::max(rect.w, 1), std::max(rect.h, 1), true);
    return true;
}

bool Drag_state::track_motion(int x, int y) {
    if (!obj && !gump)
        return false;
    // The old place must be restored before rect shifts, as restore_under writes to where rect
    // stands.
    if (rect.w > 0)
        restore_under();
    else if (!begin_motion(x, y))
        return false;
    int dx = x - mousex, dy = y - mousey;
    mousex = x;
    mousey = y;
    rect.shift(dx, dy);
    paintx += dx;
    painty += dy;
    // An object is painted at paintx and painty by this class, but a gump paints itself and has to
    // be told its position.
    if (!obj)
        gump->set_pos(paintx, painty);
    gwin->set_painted();
    gwin->add_dirty(rect);
    return true;
}

void Drag_state::paint() {
    if (rect.w <= 0)
        return;
    // Saved before the image is drawn; the other way round the copy would hold the image itself
    // and leave a trail.
    if (save)
        gwin->get_win_ib8()->get_block(save.get(), rect.x, rect.y);
    if (!obj) {
        if (gump)
            gump->paint();
        return;
    }
    // An invisible thing shows the ground through it, as in the world.
    Shape_frame *frame = obj->get_shape();
    Shape_manager *sm = Shape_manager::get_instance();
    if (obj->get_flag(invisible_flag) && sm && frame && frame->is_rle() && frame->get_data())
        frame->paint_rle_transformed(shape_paint_buffer, paintx, painty, sm->get_invis_xform());
    else
        obj->paint_shape(paintx, painty);
}

bool Drag_state::finish(int x, int y, bool moved) {
    dropped = false;
    if (button) {
        button->unpush();
        // A button acts only when released over itself; sliding off it cancels the press.
        if (button->on_button(x, y))
            button->activate();
        button = nullptr;
        gwin->paint();
        return true;
    }
    bool result;
    if (obj) {
        if (rect.w == 0)
            return false; // never taken out
        // False covers a refusal and a split pile alike: in both cases obj still holds something
        // that must go back.
        if (!drop(x, y))
            put_back();
        result = true;
    } else if (gump) {
        Gump_manager *gm = gwin->get_gump_man();
        // A gump that was not moved is still in the manager's list, so it is taken out before
        // being appended again.
        if (!moved)
            gm->remove_gump(gump);
        gm->append_gump(gump);
        result = moved;
    } else {
        return moved;
    }
    gump = nullptr;
    obj = nullptr;
    gwin->paint();
    return result;
}

// Returns true only when the dragged object itself found a new place. Taking 3 from a pile of 10
// places a separate piece of 3, lowers obj to 7 and returns false, so finish puts the 7 back;
// dropped is true all the same.
bool Drag_state::drop(int x, int y) {
    const bool okay_to_take = obj->get_flag(okay_to_take_flag);
    const int height = obj->get_info().get_3d_height();
    Gump_manager *gm = gwin->get_gump_man();
    Gump *on_gump = gm ? gm->find_gump_at(x, y, true) : nullptr;
    // A pile moved within its own gump goes whole, without a question. An answer of 0 gives the
    // drop up.
    if (quantity > 1 && (!on_gump || on_gump != gump))
        quantity = gm ? gm->prompt_for_number(0, quantity, 1, quantity) : quantity;
    if (quantity < 1)
        return false;
    // Owns the split-off piece until it is placed, so a refused piece is deleted on return.
    std::unique_ptr<Game_object> piece;
    Game_object *to_drop = obj;
    if (quantity < obj->get_quantity()) {
        piece = gwin->get_map()->create_ireg_object(obj->get_shapenum(), obj->get_framenum());
        // A new object already counts as one, hence one less is added.
        piece->modify_quantity(quantity - 1);
        if (okay_to_take)
            piece->set_flag(okay_to_take_flag);
        to_drop = piece.get();
    }
    bool placed = on_gump ? drop_on_gump(x, y, to_drop, on_gump) : drop_on_map(x, y, to_drop);
    if (!placed) {
        if (piece) {
            // Pieces a stack took before the refusal stay there and leave
            // the dragged pile; the rest goes back with it.
            int taken = quantity - piece->get_quantity();
            if (taken > 0) {
                obj->modify_quantity(-taken);
                dropped = true;
            }
        }
        return false;
    }
    dropped = true;
    if (piece)
        piece.release(); // the world or a container holds it now
    play_sfx(74);
    // For a thing from the world, old_pos is the tile it left, whose eggs react too; drop_at_lift
    // has already seen to the new tile.
    if (!is_new && !gump && old_pos.tx >= 0)
        hatch_eggs_at(obj, old_pos);
    if (gump && readied_spot >= 0 && obj->get_shapenum() == 806)
        if (Container_game_object *owner = gump->get_container())
            owner->call_readied_usecode(readied_spot, obj, 6);
    if (on_gump)
        if (Container_game_object *owner = receiver_at(on_gump, x, y)) {
            int spot = owner->find_readied(to_drop);
            if (spot >= 0 && to_drop == obj)
                owner->call_readied_usecode(spot, obj, 5);
        }
    if (Barge_object *barge = gwin->get_moving_barge())
        barge->regather();
    // possible_theft is set by a move to another gump, by combining with a thing in the world, or
    // by a shift of more than 2 tiles on the map.
    if (!okay_to_take && !cheat.in_hack_mover() && !cheat.in_map_editor() && possible_theft &&
        gwin->get_in_dungeon() == 0)
        gwin->theft();
    if (to_drop == obj) {
        // Things that stood on the object rested at its old lift plus its height; a thing from a
        // gump has an empty old_foot and skips this.
        if (!old_foot.is_empty())
            Map_chunk::drop_unsupported_objects(old_foot, old_pos.tz + height);
        return true;
    }
    obj->modify_quantity(-quantity);
    return false;
}

bool Drag_state::drop_on_gump(int x, int y, Game_object *to_drop, Gump *on_gump) {
    Container_game_object *owner = receiver_at(on_gump, x, y);
    if (!gwin->check_weight(to_drop, owner))
        return false;
    if (on_gump != gump)
        possible_theft = true;
    if (on_gump->add_object(to_drop, x, y, paintx, painty, false, true))
        return true;
    Mouse_pointer::flash(6);
    return false;
}

bool Drag_state::drop_on_map(int x, int y, Game_object *to_drop) {
    int max_lift;
    if (free_moving()) {
        max_lift = 13;
    } else {
        Actor *av = gwin->get_main_actor();
        // With the avatar at lift 0 the limit is 5; if things are hidden from lift 4 up, it
        // becomes 3, so nothing lands where it cannot be seen.
        max_lift = (av ? av->get_lift() : 0) + 5;
        int cover = std::min(gwin->get_skip_lift(), gwin->get_skip_above_actor());
        if (max_lift >= cover)
            max_lift = cover - 1;
    }
    int px = paintx == -1000 ? x : paintx;
    int py = painty == -1000 ? y : painty;
    bool placed = false;
    Game_object *onto = gwin->find_object(x, y);
    if (onto && onto != obj && onto != to_drop) {
        if (!gwin->check_weight(to_drop, onto))
            return false;
        if (onto->combine_with(to_drop)) {
            possible_theft = true;
            placed = true;
        } else {
            // The top of the thing below: at lift 2 with height 3 the drop goes to 5. No other
            // height is tried here.
            int lift = onto->get_lift() + onto->get_info().get_3d_height();
            if (lift > max_lift) {
                Mouse_pointer::flash(1);
                play_sfx(76);
                return false;
            }
            if (!gwin->drop_at_lift(to_drop, px, py, lift))
                return false;
            placed = true;
        }
    }
    if (!placed) {
        // Climbs from the old lift until a height fits. A new object's start_lift of -1 counts as
        // 0, and a start above max_lift is refused at once.
        int lift = std::max(start_lift, 0);
        for (; lift <= max_lift; lift++)
            if (gwin->drop_at_lift(to_drop, px, py, lift))
                break;
        if (lift > max_lift) {
            Mouse_pointer::flash(49);
            play_sfx(76);
            return false;
        }
    }
    // Without an old world tile there is no distance to measure.
    if (gump || is_new)
        return true;
    if (to_drop->in_world()) {
        Tile_position t = to_drop->get_tile();
        // Measured across the map's edge: a shift of 2 tiles passes, 3 may be theft.
        if (wrapped_tile_delta(t.tx, old_pos.tx) > 2 || wrapped_tile_delta(t.ty, old_pos.ty) > 2)
            possible_theft = true;
    }
    return true;
}

void Drag_state::put_back() {
    if (gump) {
        obj->set_gump_pos(old_pos.tx, old_pos.ty);
        gump->add_object(obj, -2, -2, -2, -2, true, false);
    } else if (is_new) {
        obj->remove_this(false);
    } else {
        obj->move(old_pos.tx, old_pos.ty, old_pos.tz);
    }
    // With obj cleared, the destructor cannot put it back a second time.
    is_new = false;
    obj = nullptr;
}

// --- The game window's side. ---

bool Game_window::begin_drag(int x, int y) {
    // Ends an unfinished drag first, so its object is back in place before the new press looks for
    // one.
    dragging.reset();
    auto d = std::make_unique<Drag_state>(x, y);
    if (!d->okay())
        return false;
    dragging = std::move(d);
    return true;
}

bool Game_window::track_drag(int x, int y) {
    return dragging && dragging->track_motion(x, y);
}

bool Game_window::end_drag(int x, int y, bool moved) {
    if (!dragging)
        return false;
    bool result = dragging->finish(x, y, moved);
    dragging.reset();
    return result;
}

Gump *Game_window::get_dragging_gump() const {
    return dragging ? dragging->get_gump() : nullptr;
}

bool Game_window::check_weight(Game_object *obj, Game_object *receiver) {
    if (free_moving() || !receiver)
        return true;
    // The carrier counts, not the bag: a drop into a bag in a member's pack weighs on that member.
    // Receivers outside the party have no limit.
    Game_object *owner = receiver->get_outermost();
    if (!owner->get_flag(in_party_flag))
        return true;
    int total = owner->get_weight() + obj->get_weight();
    // Weights are summed in tenths of the limit's unit and rounded down: with a limit of 30 a
    // total of 309 passes and 310 is refused.
    if (total / 10 <= owner->get_max_weight())
        return true;
    Mouse_pointer::flash(3);
    return false;
}

bool Game_window::drop_at_lift(Game_object *obj, int x, int y, int lift) {
    // Undoes the shift of 4 pixels up and left that each lift gives an image; at lift 5 the point
    // moves by 19.
    x += lift * 4 - 1;
    y += lift * 4 - 1;
    const int tx = wrap_tile(scroll_tx + x / c_tilesize);
    const int ty = wrap_tile(scroll_ty + y / c_tilesize);
    map->get_chunk(tx / c_tiles_per_chunk, ty / c_tiles_per_chunk);
    const Shape_info &info = obj->get_info();
    const int frame = obj->get_framenum();
    const int xtiles = info.get_3d_xtiles(frame), ytiles = info.get_3d_ytiles(frame);
    int max_drop, mask;
    if (free_moving()) {
        // The object may fall as far as the edit lift and no further: from lift 6 with an edit
        // lift of 2 that is 4. A start below the edit lift is refused.
        max_drop = lift - cheat.get_edit_lift();
        if (max_drop < 0)
            return false;
        mask = 0x120;
    } else {
        max_drop = 5;
        mask = 0x20;
    }
    // Filled in by the test below with the lift where the object comes to rest, which can be lower
    // than the one asked for.
    int new_lift;
    // The footprint ends at the tile (its south-east corner).
    if (Map_chunk::is_volume_blocked(info.get_3d_height(), lift, tx - xtiles + 1, ty - ytiles + 1,
                                     xtiles, ytiles, new_lift, mask, max_drop))
        return false;
    Tile_position to(tx, ty, new_lift);
    if (!free_moving()) {
        if (!main_actor || !Fast_pathfinder_client::is_reachable(main_actor->get_tile(), to))
            return false;
    }
    obj->set_invalid();
    obj->move(tx, ty, new_lift);
    hatch_eggs_at(obj, to);
    // Moving the avatar moves the view with it.
    if (obj == main_actor) {
        center_view(to.get_packed());
        paint();
    }
    return true;
}
