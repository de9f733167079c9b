// The base of everything that stands in the world or lies in a container.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/rect.h"
#include "base/tiles.h"
#include "engine/singles.h"
#include "objects/objhandle.h"
#include "shapes/shapeid.h"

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
using Egg_vector = std::vector<Egg_object *>;
using Actor_vector = std::vector<Actor *>;

// A stored name "article/stem/singular/plural" in the singular, appended to
// output; a name without its three slashes gives "?".
void make_singular_name(const char *name, std::string &output);
// The same name counted: "3 loaves"; "?" without the slashes.
void make_plural_name(const char *name, int quantity, std::string &output);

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

// Orders objects nearest first by wrapped tile distance to a tile.
class Object_distance_less {
public:
    explicit Object_distance_less(const Tile_position &p) : pos(p) {}
    bool operator()(Game_object *a, Game_object *b) const;

private:
    Tile_position pos;
};

// What the paint-order comparison knows of an object. The area is the
// frame's screen rectangle as seen from the world's north-west corner, so
// that it does not change when the view scrolls; comparisons take the
// difference of two areas the short way round the world.
struct Paint_order_record {
    Rectangle area;
    Shape_info *info = nullptr;
    int tx = 0, ty = 0, tz = 0;
    int xs = 0, ys = 0, zs = 0;
    int xleft = 0, xright = 0; // x range
    int yfar = 0, ynear = 0;   // y range
    int zbot = 0, ztop = 0;    // lift range

    int shapenum = -1; // whose information `info` is

    Paint_order_record() = default;
    explicit Paint_order_record(Game_object *obj) : Paint_order_record(obj, nullptr) {}
    // With the shape's information when the caller knows it already.
    Paint_order_record(Game_object *obj, Shape_info *known_info);
    void fill(Game_object *obj, Shape_info *known_info);

    // Whether the two areas share a pixel, taken the short way round the
    // world.
    bool area_meets(const Paint_order_record &r2) const { return areas_meet(area, r2.area); }
    static bool areas_meet(const Rectangle &a1, const Rectangle &a2) {
        const int world = c_num_tiles * c_tilesize;
        int dx = a2.x - a1.x, dy = a2.y - a1.y;
        if (dx >= world / 2)
            dx -= world;
        else if (dx < -world / 2)
            dx += world;
        if (dy >= world / 2)
            dy -= world;
        else if (dy < -world / 2)
            dy += world;
        return dx < a1.w && -dx < a2.w && dy < a1.h && -dy < a2.h;
    }
};

// The shared objects are reached from the world layer, not from the shape
// identifier below it.
class Game_object : public ShapeID, public Game_singletons {
public:
    Game_object(int shapenum, int framenum, unsigned tilex, unsigned tiley, unsigned lft = 0);
    Game_object(const Game_object &) = delete;
    Game_object &operator=(const Game_object &) = delete;

    // --- Virtual operations, in slot order. ---
    // The object must already be out of the world; effects that point at it
    // let it go.
    ~Game_object() override;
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
                             bool dontcreate = false, bool temporary = false) {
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
        order_valid = false;
    }
    // Tile within the chunk and lift, for readers and containers.
    void set_shape_pos(unsigned tx, unsigned ty) {
        tile_in_chunk = static_cast<uint8_t>(((tx & 0xf) << 4) | (ty & 0xf));
        order_changed();
    }
    void set_lift(int l) {
        lift = static_cast<uint8_t>(l);
        order_changed();
    }
    int get_tile_in_chunk() const { return tile_in_chunk; }
    Tile_position get_tile() const {
        return Tile_position(cx * c_tiles_per_chunk + get_tx(), cy * c_tiles_per_chunk + get_ty(),
                             lift);
    }
    // The chunk it lies in; null when it is off the map.
    Map_chunk *get_chunk() const;
    Game_object *get_outermost();
    // Footprint in world tiles, wrapped into the world.
    Rectangle get_footprint();
    int get_facing_direction() const;
    // Direction 0-7 (0 north, clockwise) toward another object or a tile,
    // on the unwrapped tile coordinates.
    int get_direction(Game_object *o2) const;
    int get_direction_to_tile(const Tile_position &t2) const;
    // Whether the object's solid volume holds the tile (no wrap at the
    // world's edge).
    bool blocks_tile(const Tile_position &tile) const;
    // A door is closed when the tiles beyond both its ends are blocked.
    bool is_closed_door() const;
    // The first object of the tile's chunk that blocks the tile, or null.
    static Game_object *find_blocking(const Tile_position &tile);
    // Exchanges the tiles of two objects of equal extents; false (and
    // nothing moves) when the extents differ.
    static bool swap_positions(Game_object *obj1, Game_object *obj2);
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

    // --- Searches (never inside containers). ---
    static bool check_search_mask(Game_object *obj, int mask);
    // The objects within distance tiles of a tile (negative: 24), the
    // square cut at the world's edges; appended to vec in chunk order.
    // A negative shape means any; -359 any quality or frame. Answers how
    // many were appended.
    static int find_nearby_at(Object_vector &vec, const Tile_position &pos, int shapenum, int delta,
                              int mask, int qual = c_any, int framenum = c_any);
    static int find_nearby_eggs_at(Egg_vector &vec, const Tile_position &pos, int shapenum,
                                   int delta, int mask, int qual = c_any, int framenum = c_any);
    static int find_nearby_actors_at(Actor_vector &vec, const Tile_position &pos, int shapenum,
                                     int delta, int mask, int qual = c_any, int framenum = c_any);
    int find_nearby(Object_vector &vec, int shapenum, int delta, int mask, int qual = c_any,
                    int framenum = c_any);
    int find_nearby_eggs(Egg_vector &vec, int shapenum, int delta, int qual = c_any,
                         int framenum = c_any);
    int find_nearby_actors(Actor_vector &vec, int shapenum, int delta);
    // The nearest object of any of the shapes; the first found wins a tie.
    Game_object *find_closest(const int *shapenums, int num_shapes, int dist = 24);
    // Appends the objects of the shapes and sorts the whole vector nearest
    // first; answers its first entry, null when it stays empty.
    Game_object *find_closest_list(Object_vector &vec, const int *shapenums, int num_shapes,
                                   int dist = 24);

    // --- Speech and damage. ---
    // Shows the text over the object, unless it already shows one.
    void say(const char *text);
    // Says one item text of first..last, drawn at random.
    void say_from_range(int first, int last);
    // Hit points of a blow at target; runs the weapon's effects.
    static int get_attack_damage(Game_object *target, Game_object *attacker, int weapon_shape,
                                 int ammo_shape);

    // --- Paint order. ---
    // The frame's screen rectangle with the view at the world's corner; all
    // zero without a frame.
    Rectangle get_world_shape_rect();
    // The object's ordering record, rebuilt when its shape, frame or place
    // changed since it was last made.
    const Paint_order_record &get_order_record() {
        if (!order_valid)
            refresh_order_record();
        return order;
    }
    // The ordering record when it fits the object as it is now, else null.
    const Paint_order_record *peek_order_record() const { return order_valid ? &order : nullptr; }
    // These hide the shape identifier's own so that the ordering record
    // follows every change of shape or frame.
    void set_shape(int shnum) {
        ShapeID::set_shape(shnum);
        order_changed();
    }
    void set_shape(int shnum, int frnum) {
        ShapeID::set_shape(shnum, frnum);
        order_changed();
    }
    void set_frame(int frnum) {
        ShapeID::set_frame(frnum);
        order_changed();
    }
    int compare_render_order(const Paint_order_record &r1, Game_object *obj2) {
        render_order_comparisons++;
        const Paint_order_record &r2 = obj2->get_order_record();
        return r1.area_meets(r2) ? compare_overlapping_areas(r1, r2) : 0;
    }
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

    // --- Place inside a gump's object area; 255, 255 until placed. ---
    int get_gump_x() const { return gump_x; }
    int get_gump_y() const { return gump_y; }
    void set_gump_pos(int x, int y) {
        gump_x = static_cast<uint8_t>(x);
        gump_y = static_cast<uint8_t>(y);
    }

protected:
    // Shared by move and the Ireg/Ifix variants.
    bool move_in_world(int newtx, int newty, int newlift);
    // Takes the object out of its chunk when it is in the world.
    void remove_from_chunk();

private:
    friend class Map_chunk;
    friend class Object_list;
    void refresh_order_record();
    // The ordering record no longer fits; nor does the screen area that the
    // object's chunk keeps of it.
    void order_changed() {
        order_valid = false;
        if (in_world())
            note_order_change();
    }
    void note_order_change();
    // The rules of compare_render_order for two objects whose areas meet.
    static int compare_overlapping_areas(const Paint_order_record &r1,
                                         const Paint_order_record &r2);
    // What the paint-order walk reads of every object is kept together.
    uint8_t tile_in_chunk; // tx in bits 4-7, ty in bits 0-3
    uint8_t lift;

protected:
    uint8_t cx = c_chunk_offscreen, cy = c_chunk_offscreen;

private:
    int16_t quality = 0;
    bool order_valid = false; // `order` fits the shape, frame and place
    Game_object *next = nullptr, *prev = nullptr;
    Paint_order_record order;   // cached for the comparisons of Map_chunk::add
    Object_vector paint_before; // painted before this one
    Object_vector paint_after;  // painted after this one
    uint32_t paint_stamp = 0;
    uint8_t gump_x = 255, gump_y = 255;

    // Handles learn of the deletion through this.
    friend class Object_handle_base;
    void release_liveness();
    Object_liveness *liveness = nullptr;
};
