// The world's owner: the 192 x 192 chunk grid, the terrains, the read
// state of the 144 superchunks and the kept records of released ones.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/tiles.h"
#include "engine/singles.h"

class Chunk_terrain;
class Container_game_object;
class DataSource;
class Egg_object;
class Game_object;
class Ifix_game_object;
class Ireg_game_object;
class Map_chunk;
class Map_patch_collection;
class Shape_info;

const int c_num_superchunks = c_num_schunks * c_num_schunks; // 144

// The base name followed by the superchunk number as two lowercase hex
// digits ("00" to "8f").
std::string superchunk_file_name(const std::string &base, int schunk);
// The same into a caller's buffer, which must hold the base and three more.
char *superchunk_file_name(const char *base, int schunk, char *buf);

class Game_map : public Game_singletons {
public:
    Game_map();
    ~Game_map();
    Game_map(const Game_map &) = delete;
    Game_map &operator=(const Game_map &) = delete;

    // Opens the terrain file and reads the map file.
    void init();
    // Deletes every chunk (with its objects) and every terrain, and forgets
    // the read state and kept records.
    void clear();

    // --- Terrains and superchunks. ---
    Chunk_terrain *read_terrain(int chunk_num);
    void attach_chunk_terrain(int cx, int cy);
    void attach_superchunk_terrains(int schunk);
    // Terrain, fixed objects, movable objects, then the patches.
    void read_superchunk(int schunk);
    // Every superchunk that the view (with a border) touches.
    void read_superchunks_in_view();
    // Keeps the movable objects as raw records and takes the superchunk out
    // of memory; does nothing while one of its objects must not be written.
    void cache_out_superchunk(int schunk);
    // Releases every read superchunk outside the 3 x 3 around chunk (cx, cy).
    void cache_out_far_superchunks(int cx, int cy);
    // The next object of the shape after `start` (from the world's first or
    // last chunk without one), reading superchunks as the search reaches
    // them; null past the last chunk.
    Game_object *locate_shape(int shapenum, bool upwards, Game_object *start);
    Map_patch_collection *get_map_patches() { return map_patches.get(); }

    // --- Map editing. ---
    // Writes the edited fixed-object files, the terrain file when a terrain
    // changed, and the map file into <PATCH>, each replacing the old one
    // only when written whole.
    void write_static();
    void read_all_terrains();
    void set_chunk_terrain(int cx, int cy, int terrain);
    // t may be -1 (a new terrain 0); duplicate copies terrain t.
    bool insert_terrain(int t, bool duplicate);
    // Chunks that used the terrain are given the one before it (terrain 0:
    // the one after it); the last terrain is never deleted.
    bool delete_terrain(int t);
    // Exchanges terrains t and t + 1.
    bool swap_terrains(int t);
    void commit_terrain_edits();
    void undo_terrain_edits();
    // The next chunk (from (cx, cy), or from the world's end when cx is -1)
    // using the terrain; centres the view on it.
    bool locate_terrain(int tnum, int &cx, int &cy, bool upwards);

    // Reads every superchunk, then sets bit n of the buffer for every shape
    // n found in the world (contents too), monster shapes and weapons'
    // projectiles, and lists the shapes from 150 up that are not found.
    void find_used_shapes(unsigned char *bits, int size);

    // --- Movable-object files. ---
    void get_ireg_objects(int schunk);
    // Reads entries up to the end of the list; chunk offsets in the entries
    // are added to (scx, scy).
    void read_ireg_objects(DataSource *in, int scx, int scy, Game_object *container = nullptr,
                           unsigned long flags = 1ul << 11);
    // The special entries behind an actor record, up to the end mark.
    void read_special_ireg_entries(DataSource *in, Game_object *obj);
    // The two readers above run without placing anything: the source ends
    // where theirs would and what they would throw is thrown (a restore's
    // check before the world is cleared).
    void check_ireg_objects(DataSource *in, int scx, int scy);
    void check_special_ireg_entries(DataSource *in);
    // A superchunk's movable-object file in the work directory, checked the
    // same way; no file is no fault.
    void check_ireg_file(int schunk);
    // An egg from the entry bytes after the length byte (12 of them).
    std::unique_ptr<Egg_object> create_egg(const unsigned char *entry, bool animated);
    void write_superchunk_objects(int schunk, DataSource *out);
    void write_ireg_objects(int schunk);
    // Every movable-object file of superchunks in memory or kept.
    void write_ireg();

    // --- Fixed-object files. ---
    void get_ifix_objects(int schunk);
    void read_ifix_objects(DataSource *in, uint32_t offset, uint32_t count, int cx, int cy);
    void write_ifix(int schunk);

    // The kept raw records of a released superchunk (null, -1 when none).
    const unsigned char *get_kept_ireg_data(int s) const {
        return kept_ireg[s] ? kept_ireg[s]->data() : nullptr;
    }
    int get_kept_ireg_size(int s) const {
        return kept_ireg[s] ? static_cast<int>(kept_ireg[s]->size()) : -1;
    }

    static bool is_chunk_in_world(int cx, int cy) {
        return static_cast<unsigned>(cx) < c_num_chunks && static_cast<unsigned>(cy) < c_num_chunks;
    }
    // The chunk, created when missing. Coordinates outside the world (an
    // off-map object's 255, 255) throw quarn_exception in every build.
    Map_chunk *get_chunk(int cx, int cy) {
        if (!is_chunk_in_world(cx, cy))
            refuse_chunk(cx, cy);
        Map_chunk *chunk = chunk_grid[cx * c_num_chunks + cy].get();
        return chunk ? chunk : create_chunk(cx, cy);
    }
    // The chunk when it exists, else null (also outside the world).
    Map_chunk *peek_chunk(int cx, int cy) const {
        return is_chunk_in_world(cx, cy) ? chunk_grid[cx * c_num_chunks + cy].get() : nullptr;
    }
    // Wraps the coordinates into the world first.
    Map_chunk *get_chunk_safely(int cx, int cy) {
        cx = ((cx % c_num_chunks) + c_num_chunks) % c_num_chunks;
        cy = ((cy % c_num_chunks) + c_num_chunks) % c_num_chunks;
        return get_chunk(cx, cy);
    }
    Map_chunk *create_chunk(int cx, int cy);

    bool is_map_changed() const { return map_changed; }
    void set_map_changed(bool tf = true) { map_changed = tf; }
    bool is_superchunk_read(int s) const { return superchunk_read[s]; }
    void set_superchunk_read(int s, bool tf) { superchunk_read[s] = tf; }
    bool is_fixed_changed(int s) const { return fixed_changed[s]; }
    void set_fixed_changed(int s, bool tf) { fixed_changed[s] = tf; }
    // Marks the superchunk of chunk (cx, cy) as holding edited fixed objects.
    void set_ifix_changed(int cx, int cy) {
        fixed_changed[(cy / c_chunks_per_schunk) * c_num_schunks + cx / c_chunks_per_schunk] = true;
        map_changed = true;
    }
    int get_num_terrains() const { return static_cast<int>(chunk_terrains.size()); }
    // The terrain when it has been read, else null.
    Chunk_terrain *peek_terrain(int n) const {
        return is_terrain_num(n) ? chunk_terrains[n].get() : nullptr;
    }
    // Terrain numbers are the map file's unsigned 16 bits; whether one names
    // a terrain is checked where it is used, by is_terrain_num.
    int get_terrain_num(int cx, int cy) const { return terrain_numbers[cx * c_num_chunks + cy]; }
    void set_terrain_num(int cx, int cy, int n) {
        terrain_numbers[cx * c_num_chunks + cy] = static_cast<Terrain_num>(n);
    }
    bool is_terrain_num(int n) const {
        return n >= 0 && static_cast<size_t>(n) < chunk_terrains.size();
    }

    // New objects chosen by shape; they are off the map until placed.
    std::unique_ptr<Ireg_game_object> create_ireg_object(Shape_info &info, int shnum, int frnum,
                                                         int tilex, int tiley, int lift);
    std::unique_ptr<Ireg_game_object> create_ireg_object(int shnum, int frnum);
    std::unique_ptr<Ifix_game_object> create_ifix_object(int shnum, int frnum);

    // Writes the object's scheduled scripts as special entries; the end
    // mark is for actor records only.
    static void write_scheduled_scripts(DataSource *out, Game_object *obj, bool write_mark = false);

private:
    struct Pending;
    class Ireg_reader;
    // Says once, by terrain, that its flats name shapes without a picture
    // (painted black): a damaged terrain file.
    void report_flats_without_pictures(int n);
    // Takes the object and every body inside it off the game window's body
    // list, before they are deleted.
    void unlist_bodies(Game_object *obj);
    // Reading a superchunk comes in two steps: each stage_ function reads
    // and checks its file into `p` without touching the world; place then
    // puts everything in at once.
    void stage_superchunk_terrains(int schunk, Pending &p);
    void stage_ifix_objects(int schunk, Pending &p);
    void stage_ifix_records(DataSource *in, uint32_t offset, uint32_t count, int cx, int cy,
                            Pending &p);
    // True when the superchunk's kept records were read.
    bool stage_ireg_objects(int schunk, Pending &p);
    void stage_ireg_list(DataSource *in, int scx, int scy, Game_object *container,
                         unsigned long flags, Pending &p);
    void place(Pending &p);
    // The terrain of the chunk's number, read when first needed.
    Chunk_terrain *chunk_terrain_of(int cx, int cy);
    [[noreturn]] static void refuse_chunk(int cx, int cy);
    // After a superchunk's movable objects are placed: the second part's
    // correction and the kept records used up.
    void finish_ireg_objects(int schunk, bool from_kept);
    // The shape information of a shape named by an object record; a number
    // past the table is damaged data and throws quarn_exception.
    Shape_info &record_info(int shnum);

    std::vector<std::unique_ptr<Chunk_terrain>> chunk_terrains; // null until read
    bool all_terrains_read = false;
    bool map_changed = false;
    using Terrain_num = uint16_t;
    std::vector<Terrain_num> terrain_numbers;           // [cx][cy]
    std::vector<std::unique_ptr<Map_chunk>> chunk_grid; // [cx][cy]
    std::array<bool, c_num_superchunks> superchunk_read{};
    std::array<bool, c_num_superchunks> fixed_changed{};
    // The movable-object records of released superchunks, in the layout of
    // their files.
    std::array<std::optional<std::vector<unsigned char>>, c_num_superchunks> kept_ireg;
    std::unique_ptr<std::ifstream> terrain_stream;
    std::unique_ptr<Map_patch_collection> map_patches;
};
