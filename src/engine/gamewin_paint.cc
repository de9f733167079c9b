// Painting the world into the video window's buffer.
#include "engine/gamewin.h"

#include <algorithm>
#include <cstdio>

#include "actors/actors.h"
#include "cheats/cheat.h"
#include "effects/effects.h"
#include "engine/gameclk.h"
#include "gumps/gump_manager.h"
#include "input/dragging.h"
#include "map/gamemap.h"
#include "objects/chunks.h"
#include "objects/chunkter.h"
#include "objects/gameobj.h"
#include "shapes/shapeinf.h"
#include "shapes/shapeman.h"
#include "video/ibuf8.h"

namespace {
// First and stop (exclusive) chunk of a pixel span; the stop reaches half a
// chunk further, for tall objects standing there.
int first_chunk(int scroll, int pos) {
    return ((scroll + pos / c_tilesize - 1) / c_tiles_per_chunk + c_num_chunks) % c_num_chunks;
}
int stop_chunk(int scroll, int pos, int len) {
    return ((scroll + (pos + len + 6) / c_tilesize + 8) / c_tiles_per_chunk + c_num_chunks + 1) %
           c_num_chunks;
}
int next_chunk(int c) {
    return (c + 1) % c_num_chunks;
}

// The translucency table the editor's grid lines lighten through.
const int grid_xform = 8;

// The editor's marks on a chunk: lines along its top and left edges and
// its column, row and terrain number.
void paint_chunk_marks(Image_buffer8 *ib, Shape_manager *sman, int cx, int cy, int terrain, int sx,
                       int sy) {
    const int size = c_tiles_per_chunk * c_tilesize;
    // The editor draws in the curse marker's yellow, which no ground uses.
    const unsigned char colour = sman ? sman->get_special_pixel(Shape_manager::CURSED_PIXEL) : 1;
    ib->fill_line8(colour, size, sx, sy);
    ib->fill8(colour, 1, size, sx, sy);
    if (!sman)
        return;
    char label[40];
    std::snprintf(label, sizeof(label), "(%d,%d)T%d", cx, cy, terrain);
    sman->paint_text(2, label, sx + 2, sy + 2);
}

// The editor's tile grid over the whole window, at the edit lift.
void paint_grid(Image_buffer8 *ib, Shape_manager *sman, int w, int h) {
    if (!sman)
        return;
    const Xform_palette &xform = sman->get_xform(grid_xform);
    const int off = cheat.get_edit_lift() * 4 + 1;
    const int cols = w / c_tilesize, rows = h / c_tilesize;
    for (int r = 0; r < rows; r++)
        ib->fill_line_translucent8(0, cols * c_tilesize, -off, r * c_tilesize - off, xform);
    for (int c = 0; c < cols; c++)
        ib->fill_translucent8(0, 1, rows * c_tilesize, c * c_tilesize - off, -off, xform);
}
} // namespace

std::vector<Rectangle> separate_parts(const std::vector<Rectangle> &parts, const Rectangle &box) {
    std::vector<Rectangle> out;
    for (const Rectangle &p : parts) {
        const Rectangle c = p.intersect(box);
        if (!c.is_empty())
            out.push_back(c);
    }
    auto area = [](const Rectangle &r) { return static_cast<long>(r.w) * r.h; };
    // Overlapping parts, and parts whose union is no larger than the two,
    // become that union until none is left to join: no pixel is painted
    // twice.
    for (bool joined = true; joined;) {
        joined = false;
        for (size_t i = 0; i < out.size() && !joined; ++i)
            for (size_t j = i + 1; j < out.size() && !joined; ++j) {
                const Rectangle u = out[i].add(out[j]);
                if (out[i].intersects(out[j]) || area(u) <= area(out[i]) + area(out[j])) {
                    out[i] = u;
                    out.erase(out.begin() + static_cast<long>(j));
                    joined = true;
                }
            }
    }
    long in_parts = 0;
    for (const Rectangle &p : out)
        in_parts += area(p);
    if (out.empty() || in_parts >= area(box))
        return {box};
    return out;
}

bool Game_window::get_infravision() const {
    return cheat.in_infravision();
}

int Game_window::chunk_screen_pos(int chunk, int scroll) {
    int d = chunk * c_tiles_per_chunk - scroll;
    if (d < -c_num_tiles / 2)
        d += c_num_tiles;
    return (d % c_num_tiles) * c_tilesize;
}

void Game_window::paint_with_dependencies(Render_state &rs, Game_object *obj) {
    if (obj->get_lift() >= rs.max_lift)
        return;
    obj->set_paint_stamp(static_cast<uint32_t>(rs.paint_pass));
    for (Game_object *dep : obj->get_paint_before())
        if (dep && dep->get_paint_stamp() != static_cast<uint32_t>(rs.paint_pass))
            paint_with_dependencies(rs, dep);
    obj->paint();
}

namespace {
// Light sources of a chunk, counted apart for its dungeon and the open.
void count_lights(Map_chunk *chunk, int &in_dungeon, int &outside) {
    in_dungeon = outside = 0;
    Object_iterator next(chunk->get_objects());
    while (Game_object *obj = next.get_next()) {
        if (!obj->get_info().is_light_source())
            continue;
        if (chunk->is_dungeon(obj->get_tx(), obj->get_ty()))
            in_dungeon++;
        else
            outside++;
    }
}
} // namespace

int Game_window::paint_map_area(Render_state &rs, int x, int y, int w, int h) {
    int cx0 = first_chunk(scroll_tx, x), cy0 = first_chunk(scroll_ty, y);
    int cx_stop = stop_chunk(scroll_tx, x, w), cy_stop = stop_chunk(scroll_ty, y, h);
    rs.paint_pass++;
    painted = true;
    Image_buffer8 *ib = get_win_ib8();
    Shape_manager *sman = Shape_manager::get_instance();
    const bool editing = cheat.in_map_editor();
    auto marks = [&](int cx, int cy) {
        if (editing)
            paint_chunk_marks(ib, sman, cx, cy, map->get_terrain_num(cx, cy),
                              chunk_screen_pos(cx, scroll_tx), chunk_screen_pos(cy, scroll_ty));
    };
    auto grid = [&] {
        if (editing && cheat.shows_tile_grid())
            paint_grid(ib, sman, ib->get_width(), ib->get_height());
    };
    if (skip_lift == 0) {
        // Only the ground, tile by tile.
        for (int cy = cy0; cy != cy_stop; cy = next_chunk(cy))
            for (int cx = cx0; cx != cx_stop; cx = next_chunk(cx)) {
                Chunk_terrain *ter = map->get_chunk(cx, cy)->get_terrain();
                if (ter)
                    ter->paint_tiles(cx, cy);
                marks(cx, cy);
            }
        grid();
        return 10;
    }
    // Ground images.
    for (int cy = cy0; cy != cy_stop; cy = next_chunk(cy)) {
        int sy = chunk_screen_pos(cy, scroll_ty);
        for (int cx = cx0; cx != cx_stop; cx = next_chunk(cx)) {
            Chunk_terrain *ter = map->get_chunk(cx, cy)->get_terrain();
            if (!ter)
                continue;
            if (Chunk_terrain::get_recent_head() != ter)
                ter->mark_recently_used();
            Image_buffer8 *img = ter->get_rendered_flats();
            if (!img)
                img = ter->render_flats();
            ib->copy8(img->get_bits(), img->get_width(), img->get_height(),
                      chunk_screen_pos(cx, scroll_tx), sy);
            marks(cx, cy);
        }
    }
    // Flat objects: those ahead of the first non-flat one.
    for (int cy = cy0; cy != cy_stop; cy = next_chunk(cy))
        for (int cx = cx0; cx != cx_stop; cx = next_chunk(cx)) {
            Map_chunk *chunk = map->get_chunk(cx, cy);
            Game_object *stop = chunk->get_first_nonflat();
            Object_iterator next(chunk->get_objects());
            Game_object *obj;
            while ((obj = next.get_next()) != nullptr && obj != stop)
                obj->paint();
            // Flats may cover the editor's marks: they go on top again.
            marks(cx, cy);
        }
    // Objects, diagonal by diagonal so nearer chunks come later.
    int light = 0;
    bool dungeon_view = in_dungeon != 0;
    int row_before_first = (cy0 + c_num_chunks - 1) % c_num_chunks;
    auto paint_chunk = [&](int cx, int cy) {
        Map_chunk *chunk = map->get_chunk(cx, cy);
        rs.max_lift = skip_above_actor < skip_lift ? skip_above_actor : skip_lift;
        Game_object *first = chunk->get_first_nonflat();
        if (first) {
            Object_iterator next(chunk->get_objects(), first);
            while (Game_object *obj = next.get_next())
                if (obj->get_paint_stamp() != static_cast<uint32_t>(rs.paint_pass))
                    paint_with_dependencies(rs, obj);
        }
        rs.max_lift = 31;
        int lights_dungeon, lights_outside;
        count_lights(chunk, lights_dungeon, lights_outside);
        light += dungeon_view ? lights_dungeon : lights_outside;
    };
    auto walk = [&](int cx, int cy) {
        while (cx != cx_stop && cy != row_before_first) {
            paint_chunk(cx, cy);
            cx = next_chunk(cx);
            cy = (cy + c_num_chunks - 1) % c_num_chunks;
        }
    };
    for (int cy = cy0; cy != cy_stop; cy = next_chunk(cy))
        walk(cx0, cy);
    int last_row = (cy_stop + c_num_chunks - 1) % c_num_chunks;
    for (int cx = next_chunk(cx0); cx != cx_stop; cx = next_chunk(cx))
        walk(cx, last_row);
    // Outside the dungeon everything is dark while the camera is in one;
    // the editor sees it all.
    if (in_dungeon >= skip_above_actor && !editing) {
        unsigned char dark = ice_dungeon ? 73 : 0;
        int off = 4 * in_dungeon;
        for (int cy = cy0; cy != cy_stop; cy = next_chunk(cy)) {
            int sy = chunk_screen_pos(cy, scroll_ty) - off;
            for (int cx = cx0; cx != cx_stop; cx = next_chunk(cx)) {
                int sx = chunk_screen_pos(cx, scroll_tx) - off;
                Map_chunk *chunk = map->get_chunk(cx, cy);
                if (!chunk->has_dungeon()) {
                    ib->fill8(dark, c_tiles_per_chunk * c_tilesize, c_tiles_per_chunk * c_tilesize,
                              sx, sy);
                    continue;
                }
                for (int ty = 0; ty < c_tiles_per_chunk; ty++) {
                    int tx = 0;
                    while (tx < c_tiles_per_chunk) {
                        if (chunk->is_dungeon(tx, ty)) {
                            tx++;
                            continue;
                        }
                        int start = tx;
                        while (tx < c_tiles_per_chunk && !chunk->is_dungeon(tx, ty))
                            tx++;
                        ib->fill8(dark, (tx - start) * c_tilesize, c_tilesize,
                                  sx + start * c_tilesize, sy + ty * c_tilesize);
                    }
                }
            }
        }
    }
    if (editing) {
        const int below = std::min(skip_lift, skip_above_actor);
        for (Game_object *obj : cheat.get_selected())
            if (!obj->get_owner() && obj->get_lift() < below)
                obj->paint_outline(Shape_manager::HIT_PIXEL);
    }
    grid();
    return light;
}

void Game_window::paint(int x, int y, int w, int h) {
    Image_buffer8 *ib = get_win_ib8();
    if (!ib || !ib->get_bits())
        return;
    ib->set_clip(x, y, w, h);
    int light = paint_map_area(*render_state, x, y, w, h);
    // The effects cover the world's objects; a running dialog lies over the
    // floating texts, which otherwise lie over the gumps; the dragged thing
    // is on top of all.
    if (effects)
        effects->paint();
    if (gumps && gumps->get_modal_depth() > 0) {
        if (effects)
            effects->paint_text();
        gumps->paint_gumps();
    } else {
        if (gumps && !main_actor_frozen())
            gumps->paint_gumps();
        if (effects)
            effects->paint_text();
    }
    if (dragging)
        dragging->paint();
    ib->clear_clip();
    const Rectangle area = Rectangle(x, y, w, h).intersect(get_win_rect());
    if (!area.is_empty())
        add_painted_area(area);
    if (x == 0 && y == 0 && w == get_width() && h == get_height() && main_actor && clock) {
        Actor *party[9];
        const int members = get_party(party, true);
        int carried = 0;
        for (int i = 0; i < members && !carried; i++)
            if (party[i]->get_light_sources() > 0)
                carried = 1;
        if (special_light_end && clock->get_total_minutes() > special_light_end) {
            special_light_end = 0;
            clock->set_palette();
        }
        int lights = light > 0 ? carried + 1 : carried;
        if (clock->get_light_sources() != lights || clock->get_dungeon() != in_dungeon)
            clock->set_light_sources(lights);
    }
}

void Game_window::paint_dirty() {
    if (gumps && !main_actor_frozen())
        gumps->update_gumps();
    Rectangle box = dirty.intersect(get_win_rect());
    if (box.w > 0 && box.h > 0) {
        // Changes far apart are painted one by one: the box between them
        // holds nothing new. A whole window is painted whole, which also
        // counts the lights in view.
        if (!(box == get_win_rect())) {
            std::vector<Rectangle> parts = separate_parts(dirty_parts, box);
            if (parts.size() > 1) {
                for (const Rectangle &p : parts)
                    paint(p);
                clear_dirty();
                return;
            }
        }
        const size_t before = painted_parts.size();
        paint(box.x, box.y, box.w, box.h);
        // Only the dirty parts changed: the rest of the box was painted
        // again as it stood.
        if (painted_parts.size() == before + 1 && !dirty_parts.empty()) {
            painted_parts.pop_back();
            for (const Rectangle &p : dirty_parts) {
                const Rectangle c = p.intersect(box);
                if (!c.is_empty())
                    add_part(painted_parts, c, painted_area);
            }
        }
    }
    clear_dirty();
}

void Game_window::paint() {
    map->read_superchunks_in_view();
    set_all_dirty();
    paint_dirty();
}

void Game_window::paint_map_at_tile(int x, int y, int w, int h, int toptx, int topty,
                                    int skip_above) {
    int save_tx = scroll_tx, save_ty = scroll_ty, save_skip = skip_lift;
    set_scroll_corner(toptx, topty);
    skip_lift = skip_above;
    map->read_superchunks_in_view();
    Image_buffer8 *ib = get_win_ib8();
    ib->set_clip(x, y, w, h);
    paint_map_area(*render_state, 0, 0, ib->get_width(), ib->get_height());
    ib->clear_clip();
    skip_lift = save_skip;
    set_scroll_corner(save_tx, save_ty);
}
