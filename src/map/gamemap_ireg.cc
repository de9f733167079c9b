// The movable-object files: reading entries into objects and writing the
// superchunks' objects back.
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "actors/actors.h"
#include "engine/game.h"
#include "engine/gamewin.h"
#include "files/atomic_file.h"
#include "files/databuf.h"
#include "files/exceptions.h"
#include "files/utils.h"
#include "map/gamemap.h"
#include "map/gamemap_pending.h"
#include "objects/barge.h"
#include "objects/chunks.h"
#include "objects/contain.h"
#include "objects/egg.h"
#include "objects/jawbone.h"
#include "objects/objrecords.h"
#include "objects/spellbook.h"
#include "objects/virstone.h"
#include "shapes/shapeinf.h"
#include "shapes/shapeman.h"
#include "shapes/shapenums.h"
#include "usecode/ucsched.h"

namespace {

const char *const ireg_base = "<GAMEDAT>/j4ireg";
// Content lists inside content lists; far beyond what any game stores,
// and well inside the stack.
const int max_ireg_depth = 64;

int wrap_chunk(int c) {
    return ((c % c_num_chunks) + c_num_chunks) % c_num_chunks;
}

// Restores a saved script for the object and starts it with its delay.
void start_script(Game_object *obj, const std::vector<unsigned char> &saved) {
    Usecode_script *scr =
        Usecode_script::restore(obj, saved.data(), static_cast<int>(saved.size()));
    if (scr)
        scr->start(scr->get_delay());
}

} // namespace

// Reads the entries of one list into pending objects. No object enters the
// world while the read goes on: a list's owner is the caller's container
// (asked only when the read is placed), a container being read (it takes
// its contents at once) or nobody (the world, when placed).
class Game_map::Ireg_reader {
public:
    Ireg_reader(Game_map &map, DataSource &in, int scx, int scy, Pending &out)
        : map(map), in(in), size(in.size()), scx(scx), scy(scy), out(out) {}

    // The caller's list: its owner is the caller's container or null.
    void read_outer_list(Game_object *owner, unsigned long flags) {
        List list{owner, false, flags, 0};
        read_list(list);
    }
    // The special entries behind an actor record, up to the end mark.
    void read_specials(Game_object *obj) {
        while (in.peek_u8() == special_entry_mark && !in.at_end()) {
            in.read_u8();
            if (in.peek_u8() == special_end) {
                in.read_u8();
                break;
            }
            read_special(obj);
        }
    }

private:
    struct List {
        Game_object *owner;
        bool owner_is_new; // a container being read, not yet anywhere
        unsigned long flags;
        int depth;
        int ready_spot = -1;
        Game_object *last = nullptr; // the object read last, for special entries
    };
    // One object entry after its length byte.
    struct Entry {
        unsigned len = 0;
        unsigned char e[Spellbook_record::length] = {}; // bytes it does not have read as 0
        Ireg_common c;
        int cx = 0, cy = 0; // its chunk in the world
        Shape_info *info = nullptr;
    };
    enum class Step {
        next,
        end_of_list,
        end_of_data
    };

    void read_list(List &list) {
        while (read_step(list) == Step::next)
            ;
    }
    Step read_step(List &list);
    // Reads an object entry of a known length or skips an unknown one;
    // false when the entry runs past the data.
    bool read_entry(unsigned len, Entry &ent);
    void read_object(List &list, const Entry &ent);
    std::unique_ptr<Game_object> make_plain(const Entry &ent, unsigned long &flags, int &quality,
                                            bool &is_egg);
    std::unique_ptr<Game_object> make_container_kind(const Entry &ent, unsigned long &flags,
                                                     int &quality, int depth, bool &moving);
    std::unique_ptr<Game_object> make_spellbook(const Entry &ent);
    void read_contents(Container_game_object *cont, unsigned long flags, int depth);
    // Puts the object into the list's owner, or files it for the world.
    void put(std::unique_ptr<Game_object> obj, const Entry &ent, const List &list, bool is_egg,
             bool moving);
    void read_special(Game_object *obj);

    Game_map &map;
    DataSource &in;
    // The source's length, taken once, against which every entry is checked.
    const uint32_t size;
    const int scx, scy;
    Pending &out;
};

Game_map::Ireg_reader::Step Game_map::Ireg_reader::read_step(List &list) {
    unsigned len = in.read_u8();
    if (in.at_end())
        return Step::end_of_data;
    if (len == 0 || len == 1) // the end of a content list; skipped outside one
        return list.owner ? Step::end_of_list : Step::next;
    if (len == 2) {
        unsigned v = in.read_u16le() & 0xff;
        list.ready_spot = v == 255 ? -1 : static_cast<signed char>(v);
        return Step::next;
    }
    if (len == special_entry_mark) {
        read_special(list.last);
        return Step::next;
    }
    Entry ent;
    if (!read_entry(len, ent))
        return Step::end_of_data;
    if (ent.info)
        read_object(list, ent);
    return Step::next;
}

bool Game_map::Ireg_reader::read_entry(unsigned len, Entry &ent) {
    uint32_t pos = in.position();
    // An entry that runs past the data ends it: its missing bytes would
    // make an object of nothing, and a seek there would leave some sources
    // stuck in a failed state, never at their end.
    const bool cut_short = pos > size || len > size - pos;
    if (len != Plain_record::short_length && len != Plain_record::length &&
        len != Container_record::length && len != Spellbook_record::length) {
        std::cout << "Unknown entlen " << len << " at pos. " << pos << std::endl;
        if (cut_short)
            return false;
        in.seek(pos + len);
        return true; // ent.info stays null: nothing to make
    }
    if (cut_short)
        return false;
    ent.len = len;
    in.read_bytes(reinterpret_cast<char *>(ent.e), len);
    Record_io io(Record_io::reading, ent.e, Spellbook_record::length);
    layout(io, ent.c);
    ent.cx = wrap_chunk(scx + ent.c.cx16);
    ent.cy = wrap_chunk(scy + ent.c.cy16);
    ent.info = &map.record_info(ent.c.shape);
    return true;
}

void Game_map::Ireg_reader::read_object(List &list, const Entry &ent) {
    unsigned long flags = list.flags & ~(1ul << is_temporary_flag);
    if (ent.info->is_egg_class()) {
        // Eggs are never put into the container.
        std::unique_ptr<Game_object> egg = map.create_egg(ent.e, ent.info->needs_animator());
        list.last = egg.get();
        List world{nullptr, false, 0, list.depth};
        put(std::move(egg), ent, world, true, false);
        return;
    }
    std::unique_ptr<Game_object> obj;
    int quality = 0;
    bool is_egg = false, moving = false;
    if (ent.len == Plain_record::short_length || ent.len == Plain_record::length)
        obj = make_plain(ent, flags, quality, is_egg);
    else if (ent.len == Container_record::length)
        obj = make_container_kind(ent, flags, quality, list.depth, moving);
    else
        obj = make_spellbook(ent);
    auto *iobj = static_cast<Ireg_game_object *>(obj.get());
    iobj->set_flags_low(static_cast<uint32_t>(flags));
    iobj->set_raw_quality(quality);
    list.last = obj.get();
    put(std::move(obj), ent, list, is_egg, moving);
}

std::unique_ptr<Game_object> Game_map::Ireg_reader::make_plain(const Entry &ent,
                                                               unsigned long &flags, int &quality,
                                                               bool &is_egg) {
    Plain_record r;
    r.kind = quality_kind(*ent.info);
    decode_record(ent.e, r);
    // Only the long form has the temporary bit.
    if (ent.len == Plain_record::length && r.temporary)
        flags |= 1ul << is_temporary_flag;
    std::unique_ptr<Game_object> obj =
        map.create_ireg_object(*ent.info, r.c.shape, r.c.frame, r.c.tx, r.c.ty, r.lift);
    is_egg = obj->is_egg();
    quality = r.q.quality;
    switch (r.kind) {
        case Quality_kind::quantity:
            if (!r.q.okay_to_take)
                flags &= ~(1ul << okay_to_take_flag);
            break;
        case Quality_kind::flags:
            flags = (r.q.invisible ? 1ul << invisible_flag : 0) |
                    (r.q.okay_to_take ? 1ul << okay_to_take_flag : 0);
            break;
        case Quality_kind::plain:
            break;
    }
    return obj;
}

std::unique_ptr<Game_object> Game_map::Ireg_reader::make_container_kind(const Entry &ent,
                                                                        unsigned long &flags,
                                                                        int &quality, int depth,
                                                                        bool &moving) {
    Container_record r;
    decode_record(ent.e, r);
    const bool second_part = Quarn_Game == SECOND_GAME_PART;
    const int shnum = r.c.shape, frnum = r.c.frame;
    const unsigned tx = r.c.tx, ty = r.c.ty, lift = r.lift;
    const auto own_quality = static_cast<unsigned char>(r.resistance);
    flags =
        (r.invisible ? 1ul << invisible_flag : 0) | (r.okay_to_take ? 1ul << okay_to_take_flag : 0);
    quality = r.quality;
    if (shnum == c_shape_virtue_stone) {
        Virtue_stone_record v;
        decode_record(ent.e, v);
        auto stone = std::make_unique<Virtue_stone_object>(shnum, frnum, tx, ty, lift);
        stone->set_target_pos(v.x, v.y, v.schunk, v.tlift);
        return stone;
    }
    std::unique_ptr<Container_game_object> cont;
    int body_npc = -1;
    if (shnum == c_shape_barge) {
        Barge_record b;
        decode_record(ent.e, b);
        cont =
            std::make_unique<Barge_object>(shnum, frnum, tx, ty, lift, b.xtiles, b.ytiles, b.dir);
        moving = b.moving;
    } else if (second_part && shnum == c_shape_jawbone) {
        cont = std::make_unique<Jawbone_object>(shnum, frnum, tx, ty, lift, own_quality);
    } else if (second_part && shnum == c_shape_body && frnum == 8 && quality == 1) {
        body_npc = 149;
        cont = std::make_unique<Dead_body>(shnum, frnum, tx, ty, lift, body_npc);
    } else if (quality == 1 && ((r.body & 0x80) || second_part)) {
        body_npc = body_npc_of(r.body);
        cont = std::make_unique<Dead_body>(shnum, frnum, tx, ty, lift, body_npc);
    } else if (is_body_shape(shnum)) {
        cont = std::make_unique<Dead_body>(shnum, frnum, tx, ty, lift, -1);
    } else {
        cont = std::make_unique<Container_game_object>(shnum, frnum, tx, ty, lift, own_quality);
    }
    if (r.marker != 0) {
        // A failure inside deletes the container with what it holds; none
        // of it was registered anywhere yet.
        read_contents(cont.get(), flags & ~(1ul << invisible_flag), depth + 1);
        cont->on_contents_read();
    }
    if (body_npc >= 0)
        out.bodies.emplace_back(body_npc, static_cast<Dead_body *>(cont.get()));
    return cont;
}

std::unique_ptr<Game_object> Game_map::Ireg_reader::make_spellbook(const Entry &ent) {
    Spellbook_record r;
    decode_record(ent.e, r);
    unsigned char circles[9];
    for (int i = 0; i < 9; i++)
        circles[i] = static_cast<unsigned char>(r.spells[i]);
    return std::make_unique<Spellbook_object>(r.c.shape, r.c.frame, r.c.tx, r.c.ty, r.lift, circles,
                                              static_cast<unsigned char>(r.bookmark));
}

void Game_map::Ireg_reader::read_contents(Container_game_object *cont, unsigned long flags,
                                          int depth) {
    if (depth > max_ireg_depth)
        throw quarn_exception("Movable objects nested more than " + std::to_string(max_ireg_depth) +
                              " deep");
    List list{cont, true, flags, depth};
    read_list(list);
}

void Game_map::Ireg_reader::put(std::unique_ptr<Game_object> obj, const Entry &ent,
                                const List &list, bool is_egg, bool moving) {
    if (list.owner && list.owner_is_new) {
        if (list.ready_spot != -1 && list.owner->add_readied(obj.get(), list.ready_spot, true)) {
            obj.release();
            return;
        }
        if (list.owner->add(obj.get(), true)) {
            obj.release();
            return;
        }
        // Refused: it goes into the world at its own chunk and tile.
    }
    // The frame is fetched now, so that placing reads no shape data.
    obj->get_shape();
    Pending::Movable m;
    m.obj = std::move(obj);
    m.cx = ent.cx;
    m.cy = ent.cy;
    if (!list.owner_is_new) {
        m.container = list.owner;
        m.ready_spot = list.ready_spot;
    }
    m.egg = is_egg;
    m.moving_barge = moving;
    out.movables.push_back(std::move(m));
}

void Game_map::Ireg_reader::read_special(Game_object *obj) {
    Special_entry sp = read_special_entry(&in);
    if (sp.type == special_script) {
        if (sp.whole && obj)
            out.scripts.push_back({obj, std::move(sp.data)});
    } else {
        std::cerr << "Unknown special IREG entry: " << sp.type << std::endl;
    }
}

bool Game_map::stage_ireg_objects(int schunk, Pending &p) {
    std::unique_ptr<DataSource> in;
    std::unique_ptr<unsigned char[]> bytes;
    bool from_kept = kept_ireg[schunk].has_value();
    if (from_kept) {
        in.reset(new BufferDataSource(kept_ireg[schunk]->data(),
                                      static_cast<uint32_t>(kept_ireg[schunk]->size())));
    } else {
        std::size_t len = 0;
        try {
            // Read whole: the reader asks for its position at every entry,
            // which a file would answer with a system call each time.
            bytes = read_game_file(superchunk_file_name(ireg_base, schunk), len);
        } catch (const file_open_exception &) {
            return false; // no file: no movable objects
        }
        in.reset(new BufferDataSource(bytes.get(), static_cast<uint32_t>(len)));
    }
    const auto [scx, scy] = schunk_origin(schunk);
    // Room for as many plain entries as the data could hold, so that the
    // list is not moved again and again as it grows.
    p.movables.reserve(p.movables.size() + in->size() / (1 + Plain_record::length));
    stage_ireg_list(in.get(), scx, scy, nullptr, 1ul << okay_to_take_flag, p);
    return from_kept;
}

void Game_map::stage_ireg_list(DataSource *in, int scx, int scy, Game_object *container,
                               unsigned long flags, Pending &p) {
    Ireg_reader(*this, *in, scx, scy, p).read_outer_list(container, flags);
}

void Game_map::finish_ireg_objects(int schunk, bool from_kept) {
    if (Quarn_Game == SECOND_GAME_PART && schunk == 131) {
        // A misplaced object of the second part's data.
        Object_vector found;
        Game_object::find_nearby_at(found, Tile_position(2936, 2726, 0), c_shape_misplaced, 0, 0,
                                    c_any, 5);
        if (!found.empty())
            found[0]->move(2937, 2727, 2);
    }
    // The kept records are used up, an empty block as much as a full one.
    if (from_kept)
        kept_ireg[schunk].reset();
}

void Game_map::get_ireg_objects(int schunk) {
    Pending p;
    bool from_kept = stage_ireg_objects(schunk, p);
    place(p);
    finish_ireg_objects(schunk, from_kept);
}

void Game_map::read_ireg_objects(DataSource *in, int scx, int scy, Game_object *container,
                                 unsigned long flags) {
    Pending p;
    stage_ireg_list(in, scx, scy, container, flags, p);
    place(p);
}

void Game_map::place(Pending &p) {
    for (const Pending::Terrain &t : p.terrains)
        get_chunk(t.cx, t.cy)->create_terrain_objects(t.terrain);
    for (Pending::Fixed_chunk &f : p.fixed) {
        Map_chunk *chunk = get_chunk(f.cx, f.cy);
        for (auto &obj : f.objects)
            chunk->add(obj.release());
        chunk->setup_dungeon_levels();
    }
    // The moving barge gathers its riders once they all stand on the map.
    Barge_object *moving = nullptr;
    for (Pending::Movable &m : p.movables) {
        Game_object *obj = m.obj.release();
        if (m.container) {
            if (m.ready_spot != -1 && m.container->add_readied(obj, m.ready_spot, true))
                continue;
            if (m.container->add(obj, true))
                continue;
        }
        Map_chunk *chunk = get_chunk(m.cx, m.cy);
        if (m.egg)
            chunk->add_egg(obj->as_egg());
        else
            chunk->add(obj);
        if (m.moving_barge && !moving)
            moving = obj->as_barge();
    }
    if (moving && !gwin->get_moving_barge())
        gwin->set_moving_barge(moving);
    for (const auto &b : p.bodies)
        gwin->set_body(b.first, b.second);
    // An object's scripts are written newest first: started from the last
    // one back they run in their old order again, and one that halts the
    // others halts only those that were older.
    for (size_t i = 0; i < p.scripts.size();) {
        size_t end = i;
        while (end < p.scripts.size() && p.scripts[end].obj == p.scripts[i].obj)
            end++;
        for (size_t k = end; k-- > i;)
            start_script(p.scripts[k].obj, p.scripts[k].saved);
        i = end;
    }
    p = Pending();
}

std::unique_ptr<Egg_object> Game_map::create_egg(const unsigned char *entry, bool animated) {
    Egg_record r;
    decode_record(entry, r);
    if (animated)
        return std::make_unique<Animated_egg_object>(r.c.shape, r.c.frame, r.c.tx, r.c.ty, r.lift,
                                                     r.word, r.probability, r.data1, r.data2);
    return std::make_unique<Egg_object>(r.c.shape, r.c.frame, r.c.tx, r.c.ty, r.lift, r.word,
                                        r.probability, r.data1, r.data2);
}

void Game_map::read_special_ireg_entries(DataSource *in, Game_object *obj) {
    Pending p;
    Ireg_reader(*this, *in, 0, 0, p).read_specials(obj);
    place(p); // starts the scripts
}

void Game_map::check_ireg_objects(DataSource *in, int scx, int scy) {
    // Stands for the actor whose contents these are: the list ends at its
    // end mark, as an actor's does. Nothing is put into it.
    Container_game_object owner(0, 0, 0, 0, 0, 0);
    Pending p;
    stage_ireg_list(in, scx, scy, &owner, 0x800, p);
}

void Game_map::check_special_ireg_entries(DataSource *in) {
    Pending p;
    Ireg_reader(*this, *in, 0, 0, p).read_specials(nullptr);
}

void Game_map::check_ireg_file(int schunk) {
    std::size_t len = 0;
    std::unique_ptr<unsigned char[]> bytes;
    try {
        bytes = read_game_file(superchunk_file_name(ireg_base, schunk), len);
    } catch (const file_open_exception &) {
        return;
    }
    BufferDataSource in(bytes.get(), static_cast<uint32_t>(len));
    const auto [scx, scy] = schunk_origin(schunk);
    Pending p;
    stage_ireg_list(&in, scx, scy, nullptr, 1ul << okay_to_take_flag, p);
}

void Game_map::write_superchunk_objects(int schunk, DataSource *out) {
    const auto [scx, scy] = schunk_origin(schunk);
    for (int cy = scy; cy < scy + c_chunks_per_schunk; cy++)
        for (int cx = scx; cx < scx + c_chunks_per_schunk; cx++) {
            Map_chunk *chunk = get_chunk(cx, cy);
            {
                Object_iterator_backward next(chunk->get_objects());
                while (Game_object *obj = next.get_next())
                    obj->write_ireg(out);
            }
            out->write_u16le(0);
        }
}

void Game_map::write_ireg_objects(int schunk) {
    std::string name = superchunk_file_name(ireg_base, schunk);
    std::ostringstream bytes;
    {
        StreamDataSource out(&bytes);
        write_superchunk_objects(schunk, &out);
    }
    if (!bytes)
        throw file_write_exception(name);
    replace_game_file(name, bytes.str());
}

void Game_map::write_ireg() {
    for (int s = 0; s < c_num_superchunks; s++) {
        if (kept_ireg[s])
            replace_game_file(superchunk_file_name(ireg_base, s), kept_ireg[s]->data(),
                              kept_ireg[s]->size());
        else if (superchunk_read[s])
            write_ireg_objects(s);
    }
}
