// The characters' files: "npc.dat" (the avatar and every other character,
// one actor record after another behind two counts), "monsnpcs.dat" (the
// live monsters) and "schedule.dat" (the NPCs' daily lists).
#include <iostream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "actors/monsters.h"
#include "engine/game.h"
#include "engine/gamewin.h"
#include "files/atomic_file.h"
#include "files/databuf.h"
#include "files/exceptions.h"
#include "files/utils.h"
#include "objects/barge.h"
#include "schedules/schedule.h"
#include "shapes/shapeman.h"

namespace {
const char npc_file[] = "<GAMEDAT>/npc.dat";
const char monster_file[] = "<GAMEDAT>/monsnpcs.dat";
const char schedule_file[] = "<GAMEDAT>/schedule.dat";
const char static_schedule_file[] = "<STATIC>/schedule.dat";

const uint64_t max_file_size = 64u << 20;

// The index and entries of a schedule file, checked against its bytes.
// Every fault found is told once, naming the file; what is kept is
// what the bytes really hold.
class Schedule_file {
public:
    Schedule_file(const unsigned char *d, size_t l, const std::string &nm)
        : data(d), len(l), name(nm) {
        if (len < 4) {
            complain("is shorter than its count");
            return;
        }
        BufferDataSource in(data, 4);
        uint64_t n = in.read_u32le();
        if (4 + 2 * n > len) {
            n = (len - 4) / 2;
            complain("has fewer index entries than its count says");
        }
        num = static_cast<int>(n);
        first_entry = 4 + 2 * static_cast<size_t>(num);
        available = (len - first_entry) / Schedule_entry::file_size;
    }
    int count() const { return num; }
    uint32_t index(int i) const {
        const unsigned char *p = data + 4 + 2 * i;
        return p[0] | (p[1] << 8);
    }
    // The entries of NPC n (1 to count - 1); count is at most 255.
    std::unique_ptr<Schedule_entry[]> entries_of(int n, int &count) {
        count = 0;
        if (n < 1 || n >= num)
            return nullptr;
        size_t start = index(n - 1), end = index(n);
        if (end < start) {
            complain("has falling end indexes");
            return nullptr;
        }
        if (end > available) {
            complain("ends inside its entries");
            end = available;
            if (start > end)
                start = end;
        }
        if (end - start > 255) {
            complain("gives an NPC more than 255 entries");
            end = start + 255;
        }
        std::unique_ptr<Schedule_entry[]> list(new Schedule_entry[end - start]);
        for (size_t k = start; k < end; k++) {
            Schedule_entry e;
            e.read(data + first_entry + Schedule_entry::file_size * k);
            if (e.superchunk >= c_num_schunks * c_num_schunks) {
                complain("has places outside the world");
                continue;
            }
            list[count++] = e;
        }
        return count ? std::move(list) : nullptr;
    }

private:
    void complain(const char *what) {
        if (told.insert(what).second)
            std::cerr << "Schedule file " << name << ' ' << what << "; kept what is sound"
                      << std::endl;
    }
    const unsigned char *data;
    size_t len;
    std::string name;
    int num = 0;
    size_t first_entry = 0, available = 0;
    std::set<std::string> told;
};

} // namespace

void Game_window::load_npcs() {
    for (Actor *npc : npcs)
        if (npc)
            npc->remove_this(true);
    npcs.clear();
    npc_owners.clear();
    auto avatar = std::make_unique<Main_actor>("", 0, -1, -1);
    avatar->use_three_frames();
    Main_actor *av = avatar.get();
    npc_owners.push_back(std::move(avatar));
    npcs.push_back(av);
    main_actor = av;
    camera_actor = av;

    size_t len = 0;
    std::unique_ptr<unsigned char[]> data;
    int first_group = 1, total = 1;
    int fix = 0;
    std::unique_ptr<BufferDataSource> in;
    try {
        data = read_game_file(npc_file, len, max_file_size);
        if (len < 4)
            throw file_read_exception(npc_file);
        in = std::make_unique<BufferDataSource>(data.get(), static_cast<uint32_t>(len));
        first_group = static_cast<int>(in->read_u16le());
        total = first_group + static_cast<int>(in->read_u16le());
        // An empty count still has the avatar.
        if (total < 1)
            total = 1;
        try {
            Actor::load_record(av, in.get(), 0, false, fix);
        } catch (const quarn_exception &e) {
            throw file_read_exception(std::string(npc_file) + ": the avatar: " + e.what());
        }
    } catch (const quarn_exception &) {
        if (!Game::is_editing())
            throw;
        first_group = total = 1;
        in.reset();
        if (const char *name = Game::get_avatar_name())
            av->set_npc_name(name);
        av->remove_this(true);
        av->set_shape(721);
        av->move(1536, 1536, 0);
    }
    npcs.resize(static_cast<size_t>(total), nullptr);
    if (bodies.size() < npcs.size())
        bodies.resize(npcs.size(), nullptr);
    num_story_npcs = first_group;
    set_camera_actor(av);
    for (int i = 1; i < total && in; i++) {
        auto npc = std::make_unique<Npc_actor>("", 0, -1, -1);
        Npc_actor *n = npc.get();
        npc_owners.push_back(std::move(npc));
        npcs[static_cast<size_t>(i)] = n;
        try {
            Actor::load_record(n, in.get(), i, i < first_group, fix);
        } catch (const quarn_exception &e) {
            throw file_read_exception(std::string(npc_file) + ": NPC " + std::to_string(i) + ": " +
                                      e.what());
        }
        if (n->is_unused()) {
            n->remove_this(true);
            n->set_schedule_type(Actor::wait_schedule);
        } else {
            n->resume_schedule();
        }
        animate_loading_screen();
    }
    av->pick_body_shape();
    load_monsters();
    // A barge read moving before the characters were placed gathers them
    // as its riders: it is registered again.
    if (Barge_object *barge = moving_barge) {
        moving_barge = nullptr;
        set_moving_barge(barge);
    }
    load_schedules();
    set_camera_actor(av);
}

void Game_window::load_monsters() {
    size_t len = 0;
    std::unique_ptr<unsigned char[]> data;
    try {
        data = read_game_file(monster_file, len, max_file_size);
    } catch (const quarn_exception &) {
        return; // no monsters
    }
    if (len < 3)
        return;
    BufferDataSource in(data.get(), static_cast<uint32_t>(len));
    const int count = static_cast<int>(in.read_u16le());
    Shape_manager *sm = Shape_manager::get_instance();
    int fix = 0;
    for (int i = 0; i < count; i++) {
        if (in.remaining() < 4)
            break;
        const unsigned char *rec = in.get_ptr();
        const int shape = (rec[2] | (rec[3] << 8)) & 0x3ff;
        if (!sm || shape >= sm->get_shapes().get_info_table().size() ||
            sm->get_shapes().get_num_frames(shape) < 16)
            break;
        Monster_actor *m = Monster_actor::make_for_shape(shape).release();
        // Listed before reading, so that the list owns it whatever the
        // record says; a record that fails takes only its own monster.
        m->chain_add();
        try {
            Actor::load_record(m, &in, -1, false, fix);
        } catch (const quarn_exception &e) {
            std::cerr << monster_file << ": monster " << i << ": " << e.what() << std::endl;
            m->remove_this(false);
            break;
        }
        m->chain_add(); // a move while reading may have unlinked it
        if (m->in_world())
            m->restart_schedule();
        animate_loading_screen();
    }
}

void Game_window::save_npcs() {
    std::ostringstream bytes;
    {
        StreamDataSource out(&bytes);
        const int count = static_cast<int>(npcs.size());
        out.write_u16le(static_cast<uint32_t>(num_story_npcs));
        out.write_u16le(static_cast<uint32_t>(count - num_story_npcs));
        for (int i = 0; i < count; i++) {
            if (npcs[i]) {
                Actor::save_record(npcs[i], &out);
                continue;
            }
            // A hole keeps the numbers of the later NPCs: an NPC out of
            // the game stands in for it.
            Npc_actor none("", 0, i);
            none.set_unused(true);
            Actor::save_record(&none, &out);
        }
    }
    replace_game_file(npc_file, bytes.str());
    // The actor file is in the saved form from now on: a later re-read must
    // not take it for the initial game's.
    Game::set_new_game_from_static(false);
    save_schedules();
    std::ostringstream mons;
    int count = 0;
    {
        StreamDataSource out(&mons);
        out.write_u16le(0);
        // Oldest first: the reader lists each monster in front of the ones
        // before it, so the list and the file keep their order.
        std::vector<Monster_actor *> live;
        for (Monster_actor *m = Monster_actor::first_monster(); m; m = m->next_monster())
            if (!m->get_flag(Actor::dead))
                live.push_back(m);
        int written = 0;
        for (auto it = live.rbegin(); it != live.rend(); ++it) {
            Actor::save_record_if_used(*it, &out);
            written++;
        }
        if (written > 0xffff)
            throw file_write_exception(monster_file);
        count = written;
    }
    // The count, known only now, goes over the placeholder.
    std::string mbytes = mons.str();
    mbytes[0] = static_cast<char>(count & 0xff);
    mbytes[1] = static_cast<char>((count >> 8) & 0xff);
    replace_game_file(monster_file, mbytes);
}

void Game_window::save_schedules() {
    const int n = static_cast<int>(npcs.size());
    std::string bytes;
    bytes.reserve(4 + 2 * static_cast<size_t>(n));
    auto put = [&bytes](uint32_t v, int size) {
        for (int b = 0; b < size; b++)
            bytes.push_back(static_cast<char>((v >> (8 * b)) & 0xff));
    };
    put(static_cast<uint32_t>(n), 4);
    put(0, 2);
    uint32_t total = 0;
    for (int i = 1; i < n; i++) {
        int count = 0;
        if (Npc_actor *npc = npcs[i] ? npcs[i]->as_npc() : nullptr)
            npc->schedule_list(count);
        total += static_cast<uint32_t>(count);
        // The index is 16 bits: a longer file could not be read back.
        if (total > 0xffff)
            throw file_write_exception(schedule_file);
        put(total, 2);
    }
    for (int i = 1; i < n; i++) {
        int count = 0;
        const Schedule_entry *list = nullptr;
        if (Npc_actor *npc = npcs[i] ? npcs[i]->as_npc() : nullptr)
            list = npc->schedule_list(count);
        for (int k = 0; k < count; k++) {
            unsigned char b[Schedule_entry::file_size];
            list[k].write(b);
            bytes.append(reinterpret_cast<const char *>(b), sizeof(b));
        }
    }
    replace_game_file(schedule_file, bytes);
}

void Game_window::load_schedules() {
    size_t len = 0;
    std::unique_ptr<unsigned char[]> data;
    std::string name = schedule_file;
    try {
        data = read_game_file(schedule_file, len, max_file_size);
    } catch (const quarn_exception &) {
        name = static_schedule_file;
        try {
            data = read_game_file(static_schedule_file, len, max_file_size);
        } catch (const quarn_exception &) {
            if (Game::is_editing())
                return;
            throw;
        }
    }
    Schedule_file file(data.get(), len, name);
    const int num = file.count();
    if (num > static_cast<int>(npcs.size()))
        std::cerr << "Schedule file " << name << " lists " << num << " NPCs, the game has "
                  << npcs.size() << "; the others are ignored" << std::endl;
    for (int i = 1; i < num && i < static_cast<int>(npcs.size()); i++) {
        int count = 0;
        std::unique_ptr<Schedule_entry[]> list = file.entries_of(i, count);
        if (Npc_actor *npc = npcs[i] ? npcs[i]->as_npc() : nullptr)
            npc->install_schedule_list(std::move(list), count);
        animate_loading_screen();
    }
}

void Game_window::revert_npc_schedule(Actor *npc) {
    Npc_actor *n = npc ? npc->as_npc() : nullptr;
    if (!n || n->get_npc_num() <= 0)
        return;
    size_t len = 0;
    std::unique_ptr<unsigned char[]> data =
        read_game_file(static_schedule_file, len, max_file_size);
    Schedule_file file(data.get(), len, static_schedule_file);
    // An NPC past the file's table has no list there: it keeps its own.
    if (n->get_npc_num() >= file.count())
        return;
    int count = 0;
    std::unique_ptr<Schedule_entry[]> list = file.entries_of(n->get_npc_num(), count);
    n->install_schedule_list(std::move(list), count);
}
