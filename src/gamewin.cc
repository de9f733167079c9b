/*
 * Builds and tears down the game window, and delays the deletion of objects taken out of the game.
 * Objects filed for deletion get a due time and are destroyed by a later flush, so pointers to
 * them stay usable for a while. The window also publishes itself through global pointers, which
 * the constructor sets and the destructor clears. Without a display, an owned memory buffer takes
 * the place of the screen for painting and for the size.
 */
#include "gamewin.h"

#include "gamemap.h"
#include "objects/gameobj.h"
#include "shapes/shapeid.h"
#include "shapes/shapeman.h"
#include "ticks.h"
#include "tqueue.h"
#include "usecode/ucsched.h"
#include "video/ibuf8.h"
#include "video/imagewin.h"

Game_window *Game_window::game_window = nullptr;

// --- Deferred deletion ---

Removed_objects::~Removed_objects() {
    // Whatever is still waiting is destroyed here regardless of its due time, since the list owns
    // its objects.
    for (auto &e : objects)
        delete e.first;
}

// Filing an object a second time overwrites its due time, so the delay starts again and the object
// is still deleted only once.
void Removed_objects::insert(Game_object *obj, uint32_t now) {
    objects[obj] = now + delete_delay;
}

// Zero means that the object is not waiting for deletion.
uint32_t Removed_objects::due_time(Game_object *obj) const {
    auto it = objects.find(obj);
    return it == objects.end() ? 0 : it->second;
}

// Deletes the objects whose time has passed. The comparison is strict: an object due at 5000
// survives a flush at 5000 and goes at 5001. The survivors are collected aside and put back, so
// the map is never changed while the loop walks it.
void Removed_objects::flush(uint32_t now) {
    if (objects.empty())
        return;
    std::vector<std::pair<Game_object *, uint32_t>> kept;
    kept.reserve(100);
    for (auto &e : objects) {
        if (e.second >= now)
            kept.push_back(e);
        else
            delete e.first;
    }
    objects.clear();
    objects.insert(kept.begin(), kept.end());
}

// The object is marked invalid at once, even though its memory stays until a later flush.
void Game_window::file_for_deletion(Game_object *obj) {
    obj->set_invalid();
    if (obj->is_monster())
        return;  // the monster list owns it
    removed->insert(obj, Ticks::now());
}

void Game_window::set_moving_barge(Barge_object *b) {
    // Gathering and dropping the riders come with the barges' travel.
    if (b != moving_barge)
        moving_barge = b;
}

void Game_window::flush_removed_objects() { removed->flush(Ticks::now()); }

// --- Construction ---

Game_window::Game_window(int width, int height)
    : map(new Game_map()),
      render_state(new Render_state()),
      time_queue(new Time_sensitive_queue()),
      removed(new Removed_objects()),
      headless_buffer(new Image_buffer8(width, height, true)) {
    headless_buffer->fill_all(0);
    // Set before the singletons are initialised, so code reached from there can already find the
    // window.
    game_window = this;
    // Without a display the window borrows whatever shape manager exists.
    shapes = Shape_manager::get_instance();
    Game_singletons::init(this);
    shape_paint_buffer = headless_buffer.get();
}

// The queue, scripts and map go before the removal list, because file_for_deletion uses that list
// without a null check. An object filed while they are torn down therefore still finds it.
Game_window::~Game_window() {
    time_queue->clear();
    dirty.w = 0;
    Usecode_script::clear();
    map.reset();
    removed.reset();
    for (char *&name : save_names) {
        delete[] name;
        name = nullptr;
    }
    // This global is a plain pointer into the buffer owned by the window, so it must not outlive
    // it. It is left alone if it has been pointed at another buffer.
    if (shape_paint_buffer == headless_buffer.get())
        shape_paint_buffer = nullptr;
    // Compared first, so that destroying an older window does not clear the pointers of one
    // created after it.
    if (game_window == this)
        game_window = nullptr;
    if (Game_singletons::gwin == this) {
        Game_singletons::gwin = nullptr;
        Game_singletons::gmap = nullptr;
    }
}

// The width and height below are read from this buffer, so they follow the real window when there
// is one and the memory buffer otherwise.
Image_buffer8 *Game_window::get_win_ib8() const {
    return window ? window->get_ib8() : headless_buffer.get();
}

int Game_window::get_width() const { return get_win_ib8()->get_width(); }

int Game_window::get_height() const { return get_win_ib8()->get_height(); }

// Grows the table on demand: with three entries, setting number 5 resizes it to six and leaves 3
// and 4 null. A negative number is ignored, and a body already stored there is replaced without
// being deleted.
void Game_window::set_body(int n, Dead_body *body) {
    if (n < 0)
        return;
    if (n >= static_cast<int>(bodies.size()))
        bodies.resize(n + 1, nullptr);
    bodies[n] = body;
}
