/*
 * Holds the 256 ground tiles of a chunk and draws the plain ones into an image that can be reused.
 * Terrains marked as recently used hang in a ring shared by the class, and render_flats takes the
 * image from the oldest of them before it makes a new one. Edits change the tiles directly after a
 * copy has been put aside: set_flat comes first, then commit_edits drops the copy and redraws, or
 * undo_edits puts the copy back.
 */
#include "objects/chunkter.h"

#include "engine/gamewin.h"
#include "objects/objrecords.h"
#include "shapes/shapeman.h"
#include "shapes/shapes.h"
#include "video/ibuf8.h"

Chunk_terrain *Chunk_terrain::recent_head = nullptr;
int Chunk_terrain::recent_count = 0;

Chunk_terrain::Chunk_terrain(const unsigned char *data) {
    for (int i = 0; i < 256; i++, data += Flat_record::length) {
        Flat_record r;
        decode_record(data, r);
        flats[i] = ShapeID(r.shape, r.frame);
    }
}

// Takes over the tiles alone: the new terrain starts with no clients, no undo copy, no image and
// no place in the ring.
Chunk_terrain::Chunk_terrain(const Chunk_terrain &c2) : Game_singletons() {
    for (int i = 0; i < 256; i++)
        flats[i] = c2.flats[i];
    modified = true;
}

// The ring links terrains by plain pointers, so a dying terrain has to unlink itself or its
// neighbours would point at freed memory.
Chunk_terrain::~Chunk_terrain() {
    remove_from_recent();
}

// The first edit after a commit or undo saves the tiles, so that undo_edits goes back over a whole
// series of edits. Tile (3, 2) is entry 16 * 2 + 3 = 35. The rendered image is not touched here.
void Chunk_terrain::set_flat(int tx, int ty, const ShapeID &flat) {
    if (!undo_flats) {
        undo_flats.reset(new ShapeID[256]);
        for (int i = 0; i < 256; i++)
            undo_flats[i] = flats[i];
    }
    flats[16 * ty + tx] = flat;
    modified = true;
    rle_tiles_known = false;
}

const std::vector<uint8_t> &Chunk_terrain::get_rle_tiles() {
    if (!rle_tiles_known) {
        rle_tiles.clear();
        for (int i = 0; i < 256; i++) {
            Shape_frame *frame = flats[i].fetch_frame();
            if (frame && frame->is_rle())
                rle_tiles.push_back(static_cast<uint8_t>(i));
        }
        // Without shapes nothing could be looked at: ask again later.
        rle_tiles_known = Shape_manager::get_instance() != nullptr;
    }
    return rle_tiles;
}

void Chunk_terrain::undo_edits() {
    if (!undo_flats)
        return;
    for (int i = 0; i < 256; i++)
        flats[i] = undo_flats[i];
    undo_flats.reset();
    rle_tiles_known = false;
}

bool Chunk_terrain::commit_edits() {
    if (!undo_flats)
        return false;
    undo_flats.reset();
    render_flats();
    return true;
}

void Chunk_terrain::write_flats(unsigned char *chunk_data) const {
    for (int i = 0; i < 256; i++, chunk_data += Flat_record::length) {
        Flat_record r;
        r.shape = flats[i].get_shapenum();
        r.frame = flats[i].get_framenum();
        encode_record(r, chunk_data);
    }
}

Image_buffer8 *Chunk_terrain::render_flats() {
    if (!rendered_flats) {
        // The count must exceed 6, so the seventh terrain in the ring is the first to cause an
        // eviction. The ring runs from the newest straight on to the oldest, which is why the
        // head's next is the one to drop.
        if (recent_count > max_rendered && recent_head) {
            // The least recently painted terrain gives up its image.
            Chunk_terrain *old = recent_head->recent_next;
            old->free_rendered_flats();
            recent_head->recent_next = old->recent_next;
            old->recent_next->recent_prev = recent_head;
            // Null links are what marks a terrain as outside the ring.
            old->recent_next = old->recent_prev = nullptr;
            recent_count--;
        }
        rendered_flats.reset(new Image_buffer8(8 * 16, 8 * 16, true));
        // Run-length tiles are left to the terrain objects; start from a
        // cleared block so nothing undefined shows beneath them.
        rendered_flats->fill_all(0);
    }
    // Runs even when the image already exists; commit_edits relies on this to bring changed tiles
    // into it.
    for (int ty = 0; ty < 16; ty++) {
        for (int tx = 0; tx < 16; tx++) {
            Shape_frame *shape = flats[16 * ty + tx].get_shape();
            if (shape && !shape->is_rle() && shape->get_data())
                rendered_flats->copy8(shape->get_data(), c_tilesize, c_tilesize, tx * c_tilesize,
                                      ty * c_tilesize);
        }
    }
    return rendered_flats.get();
}

void Chunk_terrain::free_rendered_flats() {
    rendered_flats.reset();
}

void Chunk_terrain::paint_tiles(int cx, int cy) {
    Image_buffer8 *ib = gwin ? gwin->get_win_ib8() : nullptr;
    if (!ib)
        return;
    int sx = gwin->get_scrolltx(), sy = gwin->get_scrollty();
    for (int ty = 0; ty < 16; ty++) {
        for (int tx = 0; tx < 16; tx++) {
            Shape_frame *shape = flats[16 * ty + tx].get_shape();
            if (!shape)
                continue;
            // World tile of this flat: column 5 of chunk 2 is 2 * 16 + 5 = 37, and with the window
            // scrolled to tile 30 it is drawn 7 tiles from the left edge.
            int wx = cx * c_tiles_per_chunk + tx, wy = cy * c_tiles_per_chunk + ty;
            if (!shape->is_rle()) {
                if (shape->get_data())
                    ib->copy8(shape->get_data(), c_tilesize, c_tilesize, (wx - sx) * c_tilesize,
                              (wy - sy) * c_tilesize);
            } else {
                int x, y;
                gwin->get_tile_location(Tile_position(wx, wy, 0), x, y);
                shape->paint_rle(ib, x, y);
            }
        }
    }
}

void Chunk_terrain::mark_recently_used() {
    // A terrain already in the ring is unlinked and put in again, so the count grows for newcomers
    // alone.
    if (recent_next) {
        recent_prev->recent_next = recent_next;
        recent_next->recent_prev = recent_prev;
        if (recent_head == this)
            recent_head = recent_prev;
    } else {
        recent_count++;
    }
    if (recent_head && recent_head != this) {
        recent_prev = recent_head;
        recent_next = recent_head->recent_next;
        // The old neighbour must be linked back before the head's next is overwritten, since it is
        // reached through that pointer.
        recent_head->recent_next->recent_prev = this;
        recent_head->recent_next = this;
    } else {
        recent_prev = recent_next = this;
    }
    recent_head = this;
}

void Chunk_terrain::remove_from_recent() {
    if (!recent_next)
        return;
    recent_count--;
    if (recent_next == this) {
        recent_head = nullptr;
    } else {
        // The previous entry is the next newest, so it takes over as head.
        if (recent_head == this)
            recent_head = recent_prev;
        recent_prev->recent_next = recent_next;
        recent_next->recent_prev = recent_prev;
    }
    recent_next = recent_prev = nullptr;
}
