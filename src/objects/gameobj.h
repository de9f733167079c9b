// The base of everything that stands in the world or lies in a container.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rect.h"
#include "shapes/shapeid.h"
#include "singles.h"
#include "tiles.h"

class Actor;
class Barge_object;
class Container_game_object;
class DataSource;
class Egg_object;
class Game_object;
class Map_chunk;
class Npc_actor;
class Shape_info;
class Terrain_game_object;

using Object_vector = std::vector<Game_object *>;

// Object and actor flag numbers used by the world.
enum Object_flag {
    invisible_flag = 0,
    asleep_flag = 1,
    dead_flag = 4,
    in_party_flag = 6,
    poisoned_flag = 8,
    okay_to_take_flag = 11,
    tremor_flag = 12,
    is_temporary_flag = 18
};

// What the paint-order comparison knows of an object.
struct Paint_order_record {
    Rectangle area;
    Shape_info *info = nullptr;
    int tx = 0, ty = 0, tz = 0;
    int xs = 0, ys = 0, zs = 0;
    int xleft = 0, xright = 0; // x range
    int yfar = 0, ynear = 0;   // y range
    int zbot = 0, ztop = 0;    // lift range

    Paint_order_record(Game_object *obj, const Rectangle &area);
};

// The shared objects are reached from the world layer, not from the shape
// identifier below it.
class Game_object : public ShapeID, public Game_singletons {
public:
    Game_object(int shapenum, int framenum, unsigned tilex, unsigned tiley, unsigned lft = 0);
    Game_object(const Game_object &) = delete;
    Game_object &operator=(const Game_object &) = delete;

    // --- Virtual operations, in slot order. ---
    // Frees the paint lists only: the object must already be out of the world.
    ~Game_object() override = default;
    virtual int get_quality() const;
    virtual bool set_quality(int q);
    virtual void move(int newtx, int newty, int newlift);
    virtual void paint();
    virtual void paint_terrain() = 0;
    virtual bool is_findable() { return true; }
    virtual void activate(int event = 1);
    virtual std::string get_name();
    virtual void remove_this(bool keep = false);
    virtual Container_game_object *get_owner() const { return nullptr; }
    virtual void set_owner(Container_game_object *) {}
    virtual int get_weight();
    virtual int get_max_weight() const;
    virtual bool is_draggable() const { return false; }
    virtual bool combine_with(Game_object *obj);
    virtual void set_flag(int) {}
    virtual void set_extra_flag(int) {}
    virtual void clear_extra_flag(int) {}
    virtual void clear_flag(int) {}
    virtual bool get_flag(int) const { return false; }
    virtual void set_flag_recursively(int) {}
    virtual bool get_extra_flag(int) const { return false; }
    virtual bool get_type_flag(int) const { return false; }
    virtual Actor *as_actor() { return nullptr; }
    virtual Npc_actor *as_npc() { return nullptr; }
    virtual Barge_object *as_barge() { return nullptr; }
    virtual Terrain_game_object *as_terrain() { return nullptr; }
    virtual Container_game_object *as_container() { return nullptr; }
    virtual Egg_object *as_egg() { return nullptr; }
    virtual bool is_egg() const { return false; }
    virtual int count_objects(int shapenum, int qual = c_any, int framenum = c_any) { return 0; }
    virtual int get_objects(Object_vector &vec, int shapenum, int qual = c_any,
                            int framenum = c_any) {
        return 0;
    }
    virtual bool add(Game_object *obj, bool dont_check = false, bool combine = false);
    virtual bool add_readied(Game_object *obj, int index, bool dont_check = false) {
        return add(obj, dont_check, false);
    }
    virtual int add_quantity(int delta, int shapenum, int qual = c_any, int framenum = c_any,
                             bool dontcreate = false) {
        return delta;
    }
    virtual int create_quantity(int delta, int shapenum, int qual, int framenum,
                                bool temporary = false) {
        return delta;
    }
    virtual int remove_quantity(int delta, int shapenum, int qual, int framenum) { return delta; }
    virtual Game_object *find_item(int shapenum, int qual, int framenum) { return nullptr; }
    virtual Tile_position get_original_tile_position() { return get_tile(); }
    virtual bool move_aside(Actor *for_actor, int dir) { return false; }
    virtual int get_rotated_frame(int quads);
    virtual bool step(Tile_position t, int frame) { return false; }
    virtual bool is_monster() { return false; }
    virtual Game_object *attacked(Game_object *attacker, int weapon_shape = 0, int ammo_shape = 0);
    virtual void write_ireg(DataSource *out) {}
    virtual int get_ireg_size() { return 0; }
    virtual void write_ifix(DataSource *out) {}
    virtual void on_contents_read() {}
    virtual int get_body_npc_num() const { return -1; }
    virtual void delete_contents() {}

    // --- Position. ---
    int get_tx() const { return (tile_in_chunk >> 4) & 0xf; }
    int get_ty() const { return tile_in_chunk & 0xf; }
    int get_lift() const { return lift; }
    int get_cx() const { return cx; }
    int get_cy() const { return cy; }
    bool is_pos_invalid() const { return cx == c_chunk_offscreen || cy == c_chunk_offscreen; }
    bool in_world() const { return cx < c_num_chunks && cy < c_num_chunks; }
    void set_invalid() {
        cx = c_chunk_offscreen;
        cy = c_chunk_offscreen;
    }
    // Tile within the chunk and lift, for readers and containers.
    void set_shape_pos(unsigned tx, unsigned ty) {
        tile_in_chunk = static_cast<uint8_t>(((tx & 0xf) << 4) | (ty & 0xf));
    }
    void set_lift(int l) { lift = static_cast<uint8_t>(l); }
    int get_tile_in_chunk() const { return tile_in_chunk; }
    Tile_position get_tile() const {
        return Tile_position(cx * c_tiles_per_chunk + get_tx(), cy * c_tiles_per_chunk + get_ty(),
                             lift);
    }
    Map_chunk *get_chunk() const;
    Game_object *get_outermost();
    // Footprint in world tiles, wrapped into the world.
    Rectangle get_footprint();
    int get_facing_direction() const;
    // Stores a frame, marking the old and new screen areas dirty.
    void change_frame(int frnum);

    // --- Quality and quantity. ---
    // The quality field itself, whatever the shape.
    int get_raw_quality() const { return quality; }
    void set_raw_quality(int q) { quality = static_cast<int16_t>(q); }
    int get_quantity();
    int get_volume();
    // Applies delta to the quantity; returns the part that could not be applied.
    int modify_quantity(int delta, bool *del = nullptr);
    static bool shape_has_quantity(int shapenum);
    static bool shape_has_quality(int shapenum);
    static int get_shape_weight(int shapenum, int quantity);

    // --- Paint order. ---
    int compare_render_order(const Paint_order_record &r1, Game_object *obj2);
    // Calls of compare_render_order so far (for measurements).
    static inline uint64_t render_order_comparisons = 0;
    // 1 when a is painted before b, 0 after, -1 when it does not matter.
    static int compare_screen_order(Game_object *a, Game_object *b);
    void clear_dependencies();
    void paint_outline(int pix);
    const Object_vector &get_paint_before() const { return paint_before; }
    const Object_vector &get_paint_after() const { return paint_after; }
    uint32_t get_paint_stamp() const { return paint_stamp; }
    void set_paint_stamp(uint32_t s) { paint_stamp = s; }

    Game_object *get_next() const { return next; }
    Game_object *get_prev() const { return prev; }

protected:
    // Shared by move and the Ireg/Ifix variants.
    bool move_in_world(int newtx, int newty, int newlift);
    // Takes the object out of its chunk when it is in the world.
    void remove_from_chunk();

private:
    friend class Map_chunk;
    friend class Object_list;
    uint8_t tile_in_chunk; // tx in bits 4-7, ty in bits 0-3
    uint8_t lift;
    int16_t quality = 0;
    Game_object *next = nullptr, *prev = nullptr;
    Object_vector paint_before; // painted before this one
    Object_vector paint_after;  // painted after this one
    uint32_t paint_stamp = 0;

protected:
    uint8_t cx = c_chunk_offscreen, cy = c_chunk_offscreen;
};
