// The characters' file: the avatar and every other character, one actor
// record after another behind two counts.
#include <sstream>

#include "actors.h"
#include "files/atomic_file.h"
#include "files/databuf.h"
#include "files/exceptions.h"
#include "files/utils.h"
#include "game.h"
#include "gamewin.h"

namespace {
const char npc_file[] = "<GAMEDAT>/npc.dat";
} // namespace

// Replaces every character with those in the file. npc_owners owns the actors while npcs holds
// plain pointers indexed by character number, so remove_this has to run on the old ones before the
// owners are cleared. The avatar is created before the file is opened and takes number 0, so it
// exists even if reading fails.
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
    // Declared before the reader, which is built on this memory, so it is destroyed after it. Both
    // sit outside the try block because the loop further down goes on reading from them.
    std::unique_ptr<unsigned char[]> data;
    int first_group = 1, total = 1;
    int fix = 0;
    std::unique_ptr<BufferDataSource> in;
    try {
        data = read_game_file(npc_file, len, 64u << 20);
        // The two 16-bit counts need four bytes.
        if (len < 4)
            throw file_read_exception(npc_file);
        in = std::make_unique<BufferDataSource>(data.get(), static_cast<uint32_t>(len));
        first_group = static_cast<int>(in->read_u16le());
        total = first_group + static_cast<int>(in->read_u16le());
        // Two zero counts still leave room for the avatar's slot.
        if (total < 1)
            total = 1;
        Actor::load_record(av, in.get(), 0, false, fix);
    } catch (const quarn_exception &) {
        // Only an editing session carries on after a failure, with a default avatar and nobody
        // else. This covers the counts and the avatar's record; an exception from a later record
        // is raised outside this block and reaches the caller.
        if (!Game::is_editing())
            throw;
        first_group = total = 1;
        // An empty reader also stops the character loop below from running.
        in.reset();
        if (const char *name = Game::get_avatar_name())
            av->set_npc_name(name);
        // The failed read may have got part of the way through the avatar's record, so the avatar
        // is removed before it gets its default shape and place.
        av->remove_this(true);
        av->set_shape(721);
        av->move(1536, 1536, 0);
    }
    // Slot 0 keeps the avatar and the others stay null until their record is read. The table of
    // bodies uses the same numbers and is only ever enlarged here.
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
        // Counts of 3 and 2 give a total of 5: characters 1 and 2 are passed as members of the
        // first group, 3 and 4 are not.
        Actor::load_record(n, in.get(), i, i < first_group, fix);
        // An unused character keeps its slot, because dropping it would shift the numbers of all
        // that follow.
        if (n->is_unused()) {
            n->remove_this(true);
            n->set_schedule_type(Actor::wait_schedule);
        } else {
            n->resume_schedule();
        }
        animate_loading_screen();
    }
    av->pick_body_shape();
    set_camera_actor(av);
}

// Writes the two counts and then the records in slot order, the layout load_npcs reads. Five slots
// with three in the first group are written as 3 and 2. Everything is collected in memory first,
// so an exception while saving a record leaves before the existing file is replaced.
void Game_window::save_npcs() {
    std::ostringstream bytes;
    {
        StreamDataSource out(&bytes);
        const int count = static_cast<int>(npcs.size());
        out.write_u16le(static_cast<uint32_t>(num_story_npcs));
        out.write_u16le(static_cast<uint32_t>(count - num_story_npcs));
        for (Actor *npc : npcs)
            if (npc)
                Actor::save_record(npc, &out);
    }
    replace_game_file(npc_file, bytes.str());
    // The actor file is in the saved form from now on: a later re-read must
    // not take it for the initial game's.
    Game::set_new_game_from_static(false);
}
