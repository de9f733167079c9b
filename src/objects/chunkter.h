// The ground of a chunk: 16 x 16 flats, shared by every chunk using it,
// with a pre-rendered image of its plain tiles.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/singles.h"
#include "shapes/shapeid.h"

class Image_buffer8;

class Chunk_terrain : public Game_singletons {
public:
    enum {
        record_size = 512,
        max_rendered = 6
    };

    // From a 512-byte record of the terrain file.
    explicit Chunk_terrain(const unsigned char *data);
    // A copy of another terrain's flats, marked as modified.
    explicit Chunk_terrain(const Chunk_terrain &c2);
    ~Chunk_terrain();
    Chunk_terrain &operator=(const Chunk_terrain &) = delete;

    void add_client() { num_clients++; }
    void remove_client() { num_clients--; }
    int get_num_clients() const { return num_clients; }
    bool is_modified() const { return modified; }
    void set_modified(bool m = true) { modified = m; }

    ShapeID get_flat(int tx, int ty) const { return flats[16 * ty + tx]; }
    // The cached frame slot of one flat (fetched on first use).
    ShapeID &get_flat_ref(int tx, int ty) { return flats[16 * ty + tx]; }
    void set_flat(int tx, int ty, const ShapeID &flat);
    // Indexes (ty * 16 + tx) of the tiles whose flat is a run-length frame,
    // which chunks turn into objects; found once per terrain.
    const std::vector<uint8_t> &get_rle_tiles();
    void undo_edits();
    bool commit_edits();
    void write_flats(unsigned char *chunk_data) const;

    // The 128 x 128 image of the plain tiles, made on first use.
    Image_buffer8 *render_flats();
    Image_buffer8 *get_rendered_flats() const { return rendered_flats.get(); }
    void free_rendered_flats();
    // Paints the 256 tiles straight into the game window as chunk (cx, cy).
    void paint_tiles(int cx, int cy);

    // The ring of recently painted terrains; the head is the newest. Not to
    // be called for the head itself.
    void mark_recently_used();
    void remove_from_recent();
    bool in_recent() const { return recent_next != nullptr; }
    static Chunk_terrain *get_recent_head() { return recent_head; }
    static int get_recent_count() { return recent_count; }
    Chunk_terrain *get_recent_next() const { return recent_next; }

private:
    ShapeID flats[256];
    std::unique_ptr<ShapeID[]> undo_flats; // copy taken before the first edit
    std::vector<uint8_t> rle_tiles;
    bool rle_tiles_known = false;
    int num_clients = 0;
    bool modified = false;
    std::unique_ptr<Image_buffer8> rendered_flats;
    Chunk_terrain *recent_prev = nullptr, *recent_next = nullptr;

    static Chunk_terrain *recent_head;
    static int recent_count;
};
