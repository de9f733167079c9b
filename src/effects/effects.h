// The effects manager, the base of the special effects it runs (sprites,
// missiles, weather: src/effects/) and the floating texts shown over objects
// or at a place of the screen.
#pragma once

#include <cstdint>
#include <string>

#include "base/tiles.h"
#include "engine/singles.h"
#include "engine/tqueue.h"

class Game_object;
class Game_window;
class Shape_frame;

// A short-lived animation over the world. Its constructor queues it; the
// manager owns it once added, and it removes itself when it ends.
class Special_effect : public Time_sensitive, public Game_singletons {
public:
    Special_effect() = default;
    ~Special_effect() override = default;
    Special_effect(const Special_effect &) = delete;
    Special_effect &operator=(const Special_effect &) = delete;
    virtual void paint() {}
    virtual bool is_weather() { return false; }
    // The object is about to be deleted: the effect lets go of it.
    virtual void object_gone(Game_object *) {}
    Special_effect *next_effect() const { return next; }

protected:
    // Adds the rectangle, clipped to the window, to the dirty area.
    static void add_dirty_clipped(int x, int y, int w, int h);
    // The frame drawn with its origin at (x, y), with a few pixels' margin.
    static void add_dirty_frame(Shape_frame *shape, int x, int y);

private:
    friend class Effects_manager;
    Special_effect *next = nullptr, *prev = nullptr;
};

// A message shown for ten steps of the frame delay, over an object (which
// it follows) or at a tile. Runs while the time queue is paused.
class Text_effect : public Time_sensitive, public Game_singletons {
public:
    Text_effect(const std::string &m, int tx, int ty);
    Text_effect(const std::string &m, Game_object *it);
    void handle_event(uint32_t curtime, intptr_t udata) override;
    virtual void paint();

    const std::string &get_msg() const { return msg; }
    Game_object *get_item() const { return item; }
    const Tile_position &get_pos() const { return pos; }
    int get_num_ticks() const { return num_ticks; }
    Text_effect *next_text() const { return next; }
    // The tile at the top-left corner of the object's picture.
    static Tile_position text_tile(Game_object *obj);

private:
    friend class Effects_manager;
    void init();
    void add_dirty();
    Text_effect *next = nullptr, *prev = nullptr;
    std::string msg;
    Game_object *item = nullptr; // borrowed
    Tile_position pos;
    int16_t width = 0, height = 0;
    int32_t num_ticks = 0;
};

class Effects_manager : public Game_singletons {
public:
    explicit Effects_manager(Game_window *g) : owner(g) {}
    ~Effects_manager();
    Effects_manager(const Effects_manager &) = delete;
    Effects_manager &operator=(const Effects_manager &) = delete;

    // Takes the effect over, at the head of the list; its constructor has
    // queued it already.
    void add_effect(Special_effect *effect);
    // Takes the effect out of the time queue and the list and deletes it;
    // one never added is only taken out of the queue.
    void remove_effect(Special_effect *effect);
    // Weather started by an egg at least dist tiles from the avatar; every
    // weather effect when dist is 0.
    void remove_weather_effects(int dist = 0);
    // The number of the newest weather effect that has one; 0 for none.
    int get_weather();
    // An object is being deleted: no effect or text may use it afterwards.
    void object_gone(Game_object *obj);
    Special_effect *get_effects() const { return effects; }
    void paint();

    // Takes the text over, at the head of the list.
    void add_text(Text_effect *txt);
    // A text at screen pixel (x, y).
    void add_text(const char *msg, int x, int y);
    // A short notice in the middle of the view, in place of every other
    // floating text.
    void center_text(const char *msg);
    // Shows the text over the object; nothing when the text is null or the
    // object already shows one.
    void add_item_text(const char *msg, Game_object *item);
    // Takes the text out of the time queue and the list and deletes it.
    void remove_text(Text_effect *txt);
    // Takes away the text shown over the object, then repaints.
    void remove_item_text(Game_object *item);
    void remove_all_text();
    // Every effect and text; with repaint the whole window is repainted
    // when anything went.
    void remove_all_effects(bool repaint);
    // The text shown over the object, or null.
    Text_effect *find_item_text(Game_object *item) const;
    Text_effect *get_texts() const { return texts; }
    void paint_text();

private:
    Game_window *owner;
    Special_effect *effects = nullptr; // newest first
    Text_effect *texts = nullptr;      // newest first
};
