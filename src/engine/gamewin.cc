/*
 * Builds, empties and tears down the game window, and holds back the deletion of objects taken off
 * the map. Both constructors make the helper objects, publish them through Game_singletons and
 * read the settings; one opens a video window, the other paints into a plain buffer. clear_world
 * drops whatever refers to objects before the objects themselves go, and the destructor runs it
 * while the helpers it needs still exist. Objects filed for deletion wait in Removed_objects until
 * a flush finds them overdue or back in use.
 */
#include "engine/gamewin.h"

#include <string>

#include "actors/actors.h"
#include "actors/actors_near.h"
#include "actors/monsters.h"
#include "actors/party.h"
#include "audio/bgnoise.h"
#include "config/configuration.h"
#include "effects/effects.h"
#include "engine/gameclk.h"
#include "engine/ticks.h"
#include "engine/tqueue.h"
#include "gumps/gump_manager.h"
#include "input/dragging.h"
#include "input/keys.h"
#include "map/gamemap.h"
#include "objects/barge.h"
#include "objects/gameobj.h"
#include "schedules/combat.h"
#include "shapes/items.h"
#include "shapes/shapeid.h"
#include "shapes/shapeman.h"
#include "usecode/ucmachine.h"
#include "usecode/ucsched.h"
#include "video/game_video.h"
#include "video/ibuf8.h"
#include "video/palette.h"

Game_window *Game_window::game_window = nullptr;

// --- Deferred deletion ---

Removed_objects::~Removed_objects() {
    // Whatever is still filed is deleted here, due or not.
    for (auto &e : objects)
        delete e.first;
}

// The map is keyed by the pointer, so filing an object twice only moves its due time and cannot
// lead to a second delete.
void Removed_objects::insert(Game_object *obj, uint32_t now) {
    objects[obj] = now + delete_delay;
}

uint32_t Removed_objects::due_time(Game_object *obj) const {
    auto it = objects.find(obj);
    return it == objects.end() ? 0 : it->second;
}

// An entry is released undeleted, kept or deleted. An object filed at tick 1000 is due at 181000;
// a flush at 181000 still keeps it, one at 181001 deletes it.
void Removed_objects::flush(uint32_t now) {
    if (objects.empty())
        return;
    std::vector<std::pair<Game_object *, uint32_t>> kept;
    kept.reserve(100);
    for (auto &e : objects) {
        // An object placed back in the world or in a container belongs to
        // that list again; deleting it would leave the list dangling.
        if (e.first->in_world() || e.first->get_owner())
            continue;
        // Compared as a difference, so a due time past the wrap of the tick
        // count is still in the future.
        if (static_cast<int32_t>(e.second - now) >= 0)
            kept.push_back(e);
        else
            delete e.first;
    }
    objects.clear();
    objects.insert(kept.begin(), kept.end());
}

void Game_window::file_for_deletion(Game_object *obj) {
    obj->set_invalid();
    if (obj->is_monster())
        return; // the monster list owns it
    removed->insert(obj, Ticks::now());
}

// Naming the barge that already moves, or clearing when none does, has no effect. The barge's done
// is called only on clearing, not when another barge takes its place.
void Game_window::set_moving_barge(Barge_object *b) {
    if (b && b != moving_barge) {
        b->collect_riders();
        moving_barge = b;
    } else if (!b && moving_barge) {
        // Cleared first: the barge's done may run a script that asks.
        Barge_object *old = moving_barge;
        moving_barge = nullptr;
        old->done();
    }
}

void Game_window::flush_removed_objects() {
    removed->flush(Ticks::now());
}

// --- Construction ---

Game_window::Game_window(int width, int height, int scale, int scaler)
    : map(new Game_map()), render_state(new Render_state()), gumps(new Gump_manager()),
      time_queue(new Time_sensitive_queue()), removed(new Removed_objects()) {
    // Set before the helpers are made, so get_instance already answers with this window while
    // their constructors run.
    game_window = this;
    party = std::make_unique<Party_roster>();
    proximity = std::make_unique<Npc_proximity_handler>(this);
    effects = std::make_unique<Effects_manager>(this);
    clock.reset(new Game_clock(time_queue.get()));
    background_noise = std::make_unique<Background_noise>(this);
    // The first argument is a tick count, as in the clock's own add, not a delay. The entry lasts
    // until clear_world empties the queue.
    time_queue->add(5000, background_noise.get(), reinterpret_cast<intptr_t>(this));
    own_shapes = std::make_unique<Shape_manager>();
    shapes = own_shapes.get();
    std::string fullscreen;
    if (config)
        config->value("config/video/fullscreen", fullscreen, "no");
    else
        fullscreen = "no";
    if (config)
        config->set("config/video/fullscreen", fullscreen, true);
    window.reset(
        open_game_video(width, height, scale, fullscreen == "yes", scaler, "Quarn Kaldri7 Engine"));
    palette = std::make_unique<Game_palette>(window.get());
    // A lightning flash repaints the whole world on the next pass.
    palette->set_flash_notify([this] { set_painted(); });
    Game_singletons::init(this);
    shape_paint_buffer = game_video_buffer(window.get());
    read_gameplay_settings();
}

Game_window::Game_window(int width, int height)
    : map(new Game_map()), render_state(new Render_state()), gumps(new Gump_manager()),
      time_queue(new Time_sensitive_queue()), removed(new Removed_objects()),
      headless_buffer(new Image_buffer8(width, height, true)) {
    // This form makes neither a video window nor a palette, so get_pal answers null and the
    // clock's set_palette chooses a number without selecting it.
    headless_buffer->fill_all(0);
    game_window = this;
    party = std::make_unique<Party_roster>();
    proximity = std::make_unique<Npc_proximity_handler>(this);
    clock.reset(new Game_clock(time_queue.get()));
    effects = std::make_unique<Effects_manager>(this);
    // Made here too, but queued only from the first re-read of a game.
    background_noise = std::make_unique<Background_noise>(this);
    // Without a display the window borrows whatever shape manager exists.
    shapes = Shape_manager::get_instance();
    Game_singletons::init(this);
    shape_paint_buffer = headless_buffer.get();
    read_gameplay_settings();
}

void Game_window::read_gameplay_settings() {
    // Without a configuration the fields keep the defaults given in the class.
    if (!config)
        return;
    // A text option is on only for exactly "yes"; it is stored back as read.
    auto text_option = [](const char *key, const char *defval) {
        std::string v;
        config->value(key, v, defval);
        config->set(key, v, true);
        return v == "yes";
    };
    config->value_int("config/gameplay/textbackground", text_background, -1);
    mouse3rd = text_option("config/gameplay/mouse3rd", "no");
    fastmouse = text_option("config/gameplay/fastmouse", "no");
    double_click_closes_gumps = text_option("config/gameplay/double_click_closes_gumps", "no");
    // Combat keeps its settings itself; the options dialog writes them there.
    int diff;
    config->value_int("config/gameplay/combat/difficulty", diff, 0);
    Combat_schedule::difficulty = diff;
    config->set_int("config/gameplay/combat/difficulty", diff, true);
    std::string mode;
    config->value("config/gameplay/combat/mode", mode, "original");
    // Any text but "keypause" means no pause mode, yet it is stored back unchanged.
    Combat_schedule::pause_mode = mode == "keypause";
    config->set("config/gameplay/combat/mode", mode, true);
    Combat_schedule::show_hits = text_option("config/gameplay/combat/show_hits", "no");
    // Called only to store the option back, with "no" when it is absent; the answer is not used
    // here.
    text_option("config/audio/disablepause", "no");
    int delta;
    config->value_int("config/gameplay/step_tile_delta", delta, 8);
    // A step below 1 is raised to 1, and the corrected number is what gets stored.
    step_tile_delta = delta < 1 ? 1 : delta;
    config->set_int("config/gameplay/step_tile_delta", step_tile_delta, true);
    std::string dbl;
    config->value("config/gameplay/allow_double_right_move", dbl, "yes");
    // Unlike text_option, this stores the decision rather than the text: "maybe" is written back
    // as "no".
    allow_double_right_move = dbl == "yes";
    config->set("config/gameplay/allow_double_right_move", allow_double_right_move ? "yes" : "no",
                true);
    // Formation walking cannot be turned off.
    walk_in_formation = true;
    config->set("config/gameplay/formation", "yes", true);
}

// The order matters: windows, the drag, queued events and scripts may refer to objects, so they
// end before the map and the characters are deleted.
void Game_window::clear_world() {
    // Windows show objects about to be deleted: they go first.
    if (gumps)
        gumps->close_all_gumps(true);
    dragging.reset();
    Combat_schedule::resume();
    time_queue->clear();
    clear_dirty();
    // Must come before the map is cleared: the flush lets go of filed objects that are back in the
    // world. Left in the list, they would be deleted by the map and then touched again by a later
    // flush. Objects not yet due stay filed.
    flush_removed_objects();
    Usecode_script::clear();
    // Clearing the map deletes every object but the actors; the monsters
    // go with their list.
    map->clear();
    Monster_actor::delete_all();
    // These and the npcs list are plain pointers that own nothing, so they are emptied before
    // npc_owners deletes the actors.
    main_actor = camera_actor = nullptr;
    num_story_npcs = 0;
    theft_cx = theft_cy = -1;
    in_combat = false;
    npcs.resize(0);
    // After the queue is cleared nothing runs that could still reach them.
    npc_owners.clear();
    bodies.resize(0);
    moving_barge = nullptr;
    special_light_end = 0;
    effects->remove_all_effects(false);
}

// clear_world uses the queue, the map, the removed list and the effects without checking for null,
// so it has to run before any of them is reset.
Game_window::~Game_window() {
    dragging.reset();
    clear_world();
    // An engine-wide pointer is compared first, here and for most others below, so that one
    // already replaced by another window's object is left alone.
    if (Game_singletons::ucmachine == usecode.get())
        Game_singletons::ucmachine = nullptr;
    usecode.reset();
    background_noise.reset();
    if (keybinder == keys.get())
        keybinder = nullptr;
    keys.reset();
    // The borrowed shape manager of a window without a display is not in own_shapes, so it is
    // neither deleted nor unpublished.
    if (own_shapes && Shape_manager::get_instance() == own_shapes.get())
        Game_singletons::sman = nullptr;
    own_shapes.reset();
    shapes = nullptr;
    if (read_item_text)
        free_item_text();
    gumps.reset();
    Game_singletons::gumpman = nullptr;
    if (Game_singletons::eman == effects.get())
        Game_singletons::eman = nullptr;
    effects.reset(); // takes its texts out of the time queue
    if (Game_singletons::partyman == party.get())
        Game_singletons::partyman = nullptr;
    party.reset();
    proximity.reset();
    time_queue.reset();
    // Compared while the window still exists, because get_win_ib8 finds the buffer through it.
    // After the reset the test would fail and leave the pointer dangling.
    if (shape_paint_buffer == get_win_ib8())
        shape_paint_buffer = nullptr;
    window.reset();
    if (palette && Game_singletons::pal == palette.get())
        Game_singletons::pal = nullptr;
    palette.reset();
    map.reset();
    // Goes after the map; its destructor deletes the objects that clear_world left waiting for
    // their time.
    removed.reset();
    if (Game_singletons::gclock == clock.get())
        Game_singletons::gclock = nullptr;
    clock.reset();
    if (game_window == this)
        game_window = nullptr;
    if (Game_singletons::gwin == this) {
        Game_singletons::gwin = nullptr;
        Game_singletons::gmap = nullptr;
    }
}

bool Game_window::showing_gumps() const {
    return gumps && gumps->any_gump_open();
}

// Each constructor sets up one of the two buffers, which is why the size getters use the answer
// without a null check.
Image_buffer8 *Game_window::get_win_ib8() const {
    return window ? game_video_buffer(window.get()) : headless_buffer.get();
}

int Game_window::get_width() const {
    return get_win_ib8()->get_width();
}

int Game_window::get_height() const {
    return get_win_ib8()->get_height();
}

Rectangle Game_window::get_win_rect() const {
    const Image_buffer8 *ib = get_win_ib8();
    return Rectangle(0, 0, ib->get_width(), ib->get_height());
}

// unique_ptr calls this only for a non-null window, so no check is needed.
void Game_window::Video_closer::operator()(Image_window8 *win) const {
    close_game_video(win);
}

// The empty string is static so that the reference stays valid for a slot out of range. For a real
// slot the reference is to the table's entry and shows later renames.
const std::string &Game_window::get_save_name(int slot) const {
    static const std::string none;
    return slot >= 0 && slot < static_cast<int>(save_names.size()) ? save_names[slot] : none;
}

void Game_window::set_save_name(int slot, const std::string &name) {
    if (slot >= 0 && slot < static_cast<int>(save_names.size()))
        save_names[slot] = name;
}

// With two entries, n = 5 grows the list to six and leaves 2 to 4 null. A null body empties an
// entry, and a negative number is ignored.
void Game_window::set_body(int n, Dead_body *body) {
    if (n < 0)
        return;
    if (n >= static_cast<int>(bodies.size()))
        bodies.resize(n + 1, nullptr);
    bodies[n] = body;
}
