// The movable-object files: reading entries into objects and writing the
// superchunks' objects back.
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "actors.h"
#include "files/atomic_file.h"
#include "files/databuf.h"
#include "files/exceptions.h"
#include "files/utils.h"
#include "game.h"
#include "gamemap.h"
#include "gamewin.h"
#include "objects/barge.h"
#include "objects/chunks.h"
#include "objects/contain.h"
#include "objects/egg.h"
#include "objects/jawbone.h"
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

// The second addition and modulo are needed because % keeps the sign of a negative number: -1
// stays -1 after the first step and ends as c_num_chunks - 1.
int wrap_chunk(int c) {
    return ((c % c_num_chunks) + c_num_chunks) % c_num_chunks;
}

} // namespace

// Kept records in memory take precedence over the superchunk's file and are dropped once read,
// since the live objects then replace them.
void Game_map::get_ireg_objects(int schunk) {
    std::unique_ptr<DataSource> in;
    std::unique_ptr<unsigned char[]> bytes;
    // A kept block of size 0 still counts: the superchunk then has no movable objects, and its
    // file is not consulted.
    bool from_kept = kept_ireg_data[schunk] && kept_ireg_size[schunk] >= 0;
    if (from_kept) {
        in.reset(new BufferDataSource(kept_ireg_data[schunk].get(),
                                      static_cast<uint32_t>(kept_ireg_size[schunk])));
    } else {
        std::size_t len = 0;
        try {
            // Read whole: the reader asks for its position at every entry,
            // which a file would answer with a system call each time.
            bytes = read_game_file(superchunk_file_name(ireg_base, schunk), len);
        } catch (const file_open_exception &) {
            return; // no file: no movable objects
        }
        in.reset(new BufferDataSource(bytes.get(), static_cast<uint32_t>(len)));
    }
    const auto [scx, scy] = schunk_origin(schunk);
    // Objects start out as okay to take; an entry's own bytes can withdraw that.
    read_ireg_objects(in.get(), scx, scy, nullptr, 1ul << okay_to_take_flag);
    if (Quarn_Game == SECOND_GAME_PART && schunk == 131) {
        // A misplaced object of the second part's data.
        const Tile_position at(2936, 2726, 0);
        Map_chunk *chunk = get_chunk(at.get_cx(), at.get_cy());
        Game_object *found = nullptr;
        {
            // The iterator ends with this block, so that move, which may change the chunk's list,
            // runs after the walk is over.
            Object_iterator next(chunk->get_objects());
            while (Game_object *obj = next.get_next()) {
                if (obj->get_shapenum() != c_shape_misplaced || obj->get_framenum() != 5 ||
                    obj->get_tx() != at.tx % c_tiles_per_chunk ||
                    obj->get_ty() != at.ty % c_tiles_per_chunk)
                    continue;
                // What a plain search (mask 0) passes over: invisible
                // objects, eggs and their kin, and shapes kept out of
                // searches.
                const Shape_info &info = obj->get_info();
                if (obj->get_flag(invisible_flag) || info.is_egg_class() || info.is_barge_class() ||
                    info.is_hidden_from_search())
                    continue;
                found = obj;
                break;
            }
        }
        // The new tile differs from the one searched for, so an object already moved and saved
        // there is not matched on a later read.
        if (found)
            found->move(2937, 2727, 2);
    }
    // The reader goes before the block it was built over is freed.
    in.reset();
    // The kept records are used up, an empty block as much as a full one.
    if (from_kept || kept_ireg_data[schunk]) {
        kept_ireg_data[schunk].reset();
        kept_ireg_size[schunk] = -1;
    }
}

void Game_map::read_ireg_objects(DataSource *in, int scx, int scy, Game_object *container,
                                 unsigned long flags) {
    read_ireg_list(in, in->size(), scx, scy, container, flags, 0);
}

// Needs at least 12 readable bytes; read_ireg_list passes a zero-filled buffer of 18. Shape and
// frame share byte 3: bytes 2 and 3 of 0x34 and 0x0A give shape 52 + 256 * 2 = 564 and frame 2.
// The lift is the high half of byte 9.
Egg_object *Game_map::create_egg(const unsigned char *entry, bool animated) {
    int shnum = entry[2] + 256 * (entry[3] & 3);
    int frnum = entry[3] >> 2;
    unsigned tx = entry[0] & 15, ty = entry[1] & 15;
    unsigned lift = entry[9] >> 4;
    unsigned short type = static_cast<unsigned short>(entry[4] | (entry[5] << 8));
    short data1 = static_cast<short>(entry[7] | (entry[8] << 8));
    short data2 = static_cast<short>(entry[10] | (entry[11] << 8));
    if (animated)
        return new Animated_egg_object(shnum, frnum, tx, ty, lift, type, entry[6], data1, data2);
    return new Egg_object(shnum, frnum, tx, ty, lift, type, entry[6], data1, data2);
}

// Reads one list of entries, each led by its length byte, and calls itself for a container's
// contents. With a container the list stops at length 0 or 1, otherwise at the end of the data.
// The flags are the starting value for each object, and last_obj is the one a following script
// entry belongs to.
void Game_map::read_ireg_list(DataSource *in, uint32_t size, int scx, int scy,
                              Game_object *container, unsigned long flags, int depth) {
    const bool second_part = Quarn_Game == SECOND_GAME_PART;
    int index_id = -1;
    Game_object *last_obj = nullptr;
    for (;;) {
        unsigned entlen = in->read_u8();
        if (in->at_end())
            break;
        // At world level these are the zero bytes that write_superchunk_objects puts after each
        // chunk, so reading goes on.
        if (entlen == 0 || entlen == 1) {
            if (container)
                break; // end of the content list
            continue;
        }
        if (entlen == 2) {
            // The low byte is a signed index, with 255 for none: 200 becomes -56. It applies to
            // the later objects of this list until another such entry changes it.
            unsigned v = in->read_u16le() & 0xff;
            index_id = v == 255 ? -1 : static_cast<signed char>(v);
            continue;
        }
        if (entlen == 255) {
            read_special_ireg_entry(in, last_obj);
            continue;
        }
        // Starts afresh from the list's flags, so one entry's changes do not leak into the next.
        // The temporary flag is not inherited; the entry has to set it itself.
        unsigned long oflags = flags & ~(1ul << is_temporary_flag);
        uint32_t pos = in->position();
        // An entry that runs past the data ends it: its missing bytes would
        // make an object of nothing, and a seek there would leave some
        // sources stuck in a failed state, never at their end.
        const bool cut_short = pos > size || entlen > size - pos;
        if (entlen != 6 && entlen != 10 && entlen != 12 && entlen != 18) {
            std::cout << "Unknown entlen " << entlen << " at pos. " << pos << std::endl;
            if (cut_short)
                break;
            // Stepping over the unknown entry brings the reader to the next length byte.
            in->seek(pos + entlen);
            continue;
        }
        if (cut_short)
            break;
        // Bytes an entry does not have read as 0 (an egg in a short entry).
        unsigned char entry[18] = {};
        in->read_bytes(reinterpret_cast<char *>(entry), entlen);
        // The high half of each byte is the chunk within the superchunk, the low half the tile:
        // 0x5A is chunk 5, tile 10.
        int chunkx = wrap_chunk(scx + (entry[0] >> 4));
        int chunky = wrap_chunk(scy + (entry[1] >> 4));
        unsigned tilex = entry[0] & 15, tiley = entry[1] & 15;
        int shnum = entry[2] + 256 * (entry[3] & 3);
        int frnum = entry[3] >> 2;
        Shape_info &info = record_info(shnum);
        if (entlen == 10 && (entry[6] & 1))
            oflags |= 1ul << is_temporary_flag;
        if (info.is_egg_class()) {
            Egg_object *egg = create_egg(entry, info.needs_animator());
            // Eggs go straight into the chunk, even when met in a content list.
            get_chunk(chunkx, chunky)->add_egg(egg);
            last_obj = egg;
            continue;
        }
        Ireg_game_object *obj = nullptr;
        bool is_egg = false;
        int quality = 0;
        Barge_object *new_moving_barge = nullptr;
        if (entlen == 6 || entlen == 10) {
            // The lift is the high half of byte 4 in these short entries, but of byte 9 in the
            // longer ones.
            obj = create_ireg_object(info, shnum, frnum, tilex, tiley, entry[4] >> 4);
            is_egg = obj->is_egg();
            if (info.has_quantity()) {
                // Bit 7 is the okay-to-take flag and never part of the
                // quantity.
                quality = entry[5] & 0x7f;
                // The bit can withdraw the inherited flag but not grant it: 0x85 is quantity 5
                // with the flag as inherited, 0x05 is quantity 5 without it.
                if (!(entry[5] & 0x80))
                    oflags &= ~(1ul << okay_to_take_flag);
            } else if (info.has_quality_flags()) {
                // Replaces the inherited flags altogether: a byte of 9 sets both invisible and
                // okay to take, 0 sets neither.
                oflags = ((entry[5] & 1) ? 1ul << invisible_flag : 0) |
                         ((entry[5] & 8) ? 1ul << okay_to_take_flag : 0);
                quality = 0;
            } else {
                quality = entry[5];
            }
        } else if (entlen == 12) {
            // For containers a value other than 0 says that a content list follows this entry. A
            // virtue stone uses the same bytes for its target position and has no list.
            unsigned marker = entry[4] | (entry[5] << 8);
            oflags = ((entry[11] & 1) ? 1ul << invisible_flag : 0) |
                     ((entry[11] & 8) ? 1ul << okay_to_take_flag : 0);
            unsigned lift = entry[9] >> 4;
            quality = entry[7];
            if (shnum == c_shape_virtue_stone) {
                auto *stone = new Virtue_stone_object(shnum, frnum, tilex, tiley, lift);
                stone->set_target_pos(entry[4], entry[5], entry[6], entry[7]);
                obj = stone;
            } else {
                Container_game_object *cont;
                int body_npc = -1;
                if (shnum == c_shape_barge) {
                    // The quality byte is split: bits 1 and 2 go to the constructor and bit 3
                    // marks the moving barge. A quality of 12 passes 2 and sets the mark, which
                    // counts just while the game window has no moving barge.
                    auto *barge = new Barge_object(shnum, frnum, tilex, tiley, lift, entry[4],
                                                   entry[5], (quality >> 1) & 3);
                    if (!gwin->get_moving_barge() && (quality & 8))
                        new_moving_barge = barge;
                    cont = barge;
                } else if (second_part && shnum == c_shape_jawbone) {
                    cont = new Jawbone_object(shnum, frnum, tilex, tiley, lift,
                                              static_cast<signed char>(entry[10]));
                } else if (second_part && shnum == c_shape_body && frnum == 8 && quality == 1) {
                    body_npc = 149;
                    cont = new Dead_body(shnum, frnum, tilex, tiley, lift, body_npc);
                } else if (quality == 1 && ((entry[8] & 0x80) || second_part)) {
                    // Takes 128 off, modulo 256: 0x85 gives 5. In the second part the top bit may
                    // be clear, and then 5 gives 133.
                    body_npc = (entry[8] - 128) & 0xff;
                    cont = new Dead_body(shnum, frnum, tilex, tiley, lift, body_npc);
                } else if (is_body_shape(shnum)) {
                    // With -1 the body belongs to no numbered character, and set_body is not
                    // called for it.
                    cont = new Dead_body(shnum, frnum, tilex, tiley, lift, -1);
                } else {
                    cont = new Container_game_object(shnum, frnum, tilex, tiley, lift,
                                                     static_cast<signed char>(entry[10]));
                }
                if (marker != 0) {
                    try {
                        if (depth >= max_ireg_depth)
                            throw quarn_exception("Movable objects nested more than " +
                                                  std::to_string(max_ireg_depth) + " deep");
                        // Contents inherit the container's flags except invisibility. The size
                        // stays that of the whole source, because positions are counted from its
                        // start.
                        read_ireg_list(in, size, scx, scy, cont, oflags & ~(1ul << invisible_flag),
                                       depth + 1);
                    } catch (...) {
                        // The container is not in the world yet, so it and the contents read so
                        // far have to be freed here before the error goes on.
                        cont->delete_contents();
                        delete cont;
                        throw;
                    }
                    cont->on_contents_read();
                }
                // The cast holds because body_npc is set to a number just in the branches that
                // make a Dead_body.
                if (body_npc >= 0)
                    gwin->set_body(body_npc, static_cast<Dead_body *>(cont));
                obj = cont;
            }
        } else { // 18: spellbook
            // Byte 9 is left out of the circles because it carries the lift.
            const unsigned char circles[9] = {entry[4],  entry[5],  entry[6],  entry[7], entry[8],
                                              entry[10], entry[11], entry[12], entry[13]};
            obj =
                new Spellbook_object(shnum, frnum, tilex, tiley, entry[9] >> 4, circles, entry[17]);
            quality = 0;
        }
        obj->set_flags_low(static_cast<uint32_t>(oflags));
        obj->set_raw_quality(quality);
        last_obj = obj;
        if (container) {
            // The readied place is tried first; if that is refused, the object is added as
            // ordinary contents.
            if (index_id != -1 && container->add_readied(obj, index_id, true))
                continue;
            if (container->add(obj, true))
                continue;
            // Refused: it goes into the world at its own chunk and tile.
        }
        Map_chunk *chunk = get_chunk(chunkx, chunky);
        if (is_egg)
            chunk->add_egg(obj->as_egg());
        else
            chunk->add(obj);
        // Set after the barge is in its chunk. A barge accepted by a container has already left
        // through continue and does not become the moving one.
        if (new_moving_barge)
            gwin->set_moving_barge(new_moving_barge);
    }
}

// The caller has already read the leading 255. The payload is read whatever the type, so the
// reader ends up behind the entry even when nothing is made of it.
void Game_map::read_special_ireg_entry(DataSource *in, Game_object *obj) {
    unsigned type = in->read_u8();
    uint32_t len = in->read_u16le();
    uint32_t pos = in->position(), size = in->size();
    uint32_t avail = size > pos ? size - pos : 0;
    // A damaged length is held to the bytes that are there.
    bool whole = len <= avail;
    // With a length of 500 and 120 bytes left, 120 are read and the script is dropped, as whole is
    // false.
    uint32_t n = whole ? len : avail;
    std::unique_ptr<unsigned char[]> data(new unsigned char[n ? n : 1]());
    in->read_bytes(reinterpret_cast<char *>(data.get()), n);
    if (type == 1) {
        if (whole && obj) {
            Usecode_script *scr = Usecode_script::restore(obj, data.get(), static_cast<int>(n));
            // The script carries on with the delay that was restored with it.
            if (scr)
                scr->start(scr->get_delay());
        }
    } else {
        std::cerr << "Unknown special IREG entry: " << type << std::endl;
    }
}

// Reads the scripts that write_scheduled_scripts wrote for one object. A first byte other than 255
// also ends the list and stays unread for the caller.
void Game_map::read_special_ireg_entries(DataSource *in, Game_object *obj) {
    while (in->peek_u8() == 255 && !in->at_end()) {
        in->read_u8();
        if (in->peek_u8() == 2) {
            in->read_u8();
            break;
        }
        read_special_ireg_entry(in, obj);
    }
}

// On reading, an object's chunk comes from its entry's position bytes and not from its place in
// the stream; the two zero bytes after each chunk are skipped.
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

// The records are built in memory first, so an error while writing them is thrown before the
// existing file is touched.
void Game_map::write_ireg_objects(int schunk) {
    std::string name = superchunk_file_name(ireg_base, schunk);
    std::ostringstream bytes;
    {
        // This source is gone before the stream's state is tested and its text taken.
        StreamDataSource out(&bytes);
        write_superchunk_objects(schunk, &out);
    }
    if (!bytes)
        throw file_write_exception(name);
    replace_game_file(name, bytes.str());
}

// Kept records go back unchanged, and superchunks that were read are written from their live
// objects. One that is neither is skipped, which leaves its file as it is; writing it from the
// empty chunks would lose its objects.
void Game_map::write_ireg() {
    for (int s = 0; s < c_num_superchunks; s++) {
        if (kept_ireg_data[s] && kept_ireg_size[s] >= 0)
            replace_game_file(superchunk_file_name(ireg_base, s), kept_ireg_data[s].get(),
                              static_cast<size_t>(kept_ireg_size[s]));
        else if (superchunk_read[s])
            write_ireg_objects(s);
    }
}
