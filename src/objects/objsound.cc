/*
 * Gives shapes their looping sounds and lets the object nearest the player hold each one. A shape
 * becomes a sound number in get_shape_sfx, and play_object_sfx finds or makes that number's record
 * in a shared map, whose update or stop works the single channel it keeps. Records outlast a stop
 * and are reused until forget_object_sfx drops them.
 */
#include "objects/objsound.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "actors/actors.h"
#include "audio/audio.h"
#include "base/dir.h"
#include "engine/game.h"
#include "engine/gamewin.h"
#include "files/flex.h"
#include "objects/gameobj.h"

namespace {

std::unique_ptr<std::map<int, int>> shape_sounds;
std::unique_ptr<std::map<int, std::unique_ptr<Positional_sfx>>> positional;

void fill_table(std::map<int, int> &table) {
    for (int s : {612, 613, 632, 736, 737, 751, 808, 834, 875, 907, 911, 918, 1012, 1020, 1022})
        table[s] = 49;
    for (int s : {334, 335, 780})
        table[s] = 56;
    table[893] = 36;
    table[776] = table[777] = 77;
    if (Quarn_Game == FIRST_GAME_PART) {
        table[305] = 78;
        table[786] = 79;
    }
    // Shapes 252 and 695 get a sound only if the effects file is there when the table is made;
    // letter case in its name does not matter.
    Audio *audio = Audio::get_ptr();
    if (audio && audio->get_sfx_file()) {
        std::string name = audio->get_sfx_file()->get_filename();
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (name.find("ZWSFX") != std::string::npos)
            table[252] = table[695] = 116;
    }
}

const int world_tiles = c_num_tiles;

// The per-axis distance the short way round the world.
int folded(int a, int b) {
    // Adding the world's width lifts negative remainders: tile 1 against the last tile gives 2,
    // and so does the reverse, through the subtraction below.
    int d = ((a - b) % world_tiles + world_tiles) % world_tiles;
    return d > world_tiles / 2 - 1 ? world_tiles - d : d;
}

} // namespace

int get_shape_sfx(int shapenum) {
    if (!shape_sounds) {
        shape_sounds = std::make_unique<std::map<int, int>>();
        fill_table(*shape_sounds);
    }
    auto it = shape_sounds->find(shapenum);
    if (it == shape_sounds->end())
        return -1;
    return Audio::game_sfx(it->second);
}

Positional_sfx *find_object_sfx(int sound) {
    if (!positional)
        return nullptr;
    auto it = positional->find(sound);
    return it == positional->end() ? nullptr : it->second.get();
}

void forget_object_sfx() {
    shape_sounds.reset();
    positional.reset();
}

void play_object_sfx(Game_object *obj, int sound, bool stop) {
    if (sound < 0)
        return;
    if (!positional)
        positional = std::make_unique<std::map<int, std::unique_ptr<Positional_sfx>>>();
    auto it = positional->find(sound);
    if (it != positional->end()) {
        if (stop)
            it->second->stop(obj);
        else
            it->second->update(obj);
        return;
    }
    if (stop)
        return;
    auto rec = std::make_unique<Positional_sfx>(sound);
    rec->update(obj);
    (*positional)[sound] = std::move(rec);
}

void Positional_sfx::stop(Game_object *object) {
    // A stop from an object that has lost the sound to a nearer one must not silence the new
    // holder.
    if (obj != object || channel < 0)
        return;
    if (Audio *audio = Audio::get_ptr())
        audio->halt_channel(channel);
    channel = -1;
    obj = nullptr; // its holder may be going away
}

void Positional_sfx::update(Game_object *object) {
    Game_window *gwin = Game_window::get_instance();
    Actor *avatar = gwin ? gwin->get_main_actor() : nullptr;
    Audio *audio = Audio::get_ptr();
    if (!avatar || !audio)
        return;
    Tile_position at = object->get_tile(), from = avatar->get_tile();
    int d = std::max(folded(at.tx, from.tx), folded(at.ty, from.ty));
    // The stored distance dates from the holder's own last update. With 10 stored, a rival at 10
    // is turned away and one at 9 takes over the same channel.
    if (channel != -1 && audio->is_channel_playing(channel) && d >= distance && object != obj)
        return;
    obj = object;
    distance = d;
    direction = 0;
    int volume = 128;
    bool near = true;
    if (d != 0) {
        // Full volume lasts up to 8 tiles, 9 tiles give 101, and from 31 the floor of 8 holds.
        // From 91 tiles the quotient is 0, which halts a channel already held.
        int v = 8192 / (d * d);
        if (v == 0) {
            volume = 8;
            near = false;
        } else {
            volume = std::clamp(v, 8, 128);
        }
        direction = direction16_from_delta(from.ty - at.ty, at.tx - from.tx);
    }
    if (channel == -1) {
        // A failed start must leave exactly -1, the value that lets the next update try again.
        channel = audio->play_sound_effect(sound, 128, direction, -1);
        if (channel >= 0)
            audio->set_channel_volume(channel, volume);
        else
            channel = -1;
    } else if (near) {
        audio->set_channel_volume(channel, volume);
        audio->set_channel_position(channel, direction * 22, 0);
    } else {
        audio->halt_channel(channel);
        channel = -1;
    }
}
