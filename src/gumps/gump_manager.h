// The list of open gumps: the one place where gumps are opened, raised,
// painted, hit-tested and closed, and where modal gumps run their loop.
#pragma once

#include <vector>

#include "gumps/gump.h"

class Game_object;
class Modal_gump;
class Paintable;
struct Input_event;

class Gump_manager : public Game_singletons {
public:
    // Reads its two settings from the configuration.
    Gump_manager();
    // Deletes every gump still open (modal ones belong to their callers).
    ~Gump_manager();
    Gump_manager(const Gump_manager &) = delete;
    Gump_manager &operator=(const Gump_manager &) = delete;

    // "config/gameplay/right_click_closes_gumps".
    bool right_click_closes_gumps() const { return right_click_closes; }
    void set_right_click_closes_gumps(bool tf) { right_click_closes = tf; }
    // "config/gameplay/gumps_dont_pause_game".
    bool gumps_dont_pause_game() const { return dont_pause; }
    // Keeps the time queue's pause balanced with the open gumps.
    void set_dont_pause(bool tf);

    // Appends on top; the manager owns the gump from now on (a modal gump
    // stays its caller's). A non-persistent gump pauses the game.
    void append_gump(Gump *gump);
    // Unlinks the gump without deleting it.
    void remove_gump(Gump *gump);
    // Unlinks and deletes it.
    void close_gump(Gump *gump);
    // Every gump that is not modal, persistent ones only when asked.
    void close_all_gumps(bool pers = false);

    bool any_gump_open(bool no_persistent = false) const;
    Gump *find_gump_at(int x, int y, bool pers = true) const;
    // The gump showing the object's owning container.
    Gump *find_gump_for_object(Game_object *obj) const;
    Gump *find_gump_by_shape(Game_object *obj, int shapenum) const;
    void update_gumps();
    void paint_gumps();
    // The open gumps, the topmost last.
    const std::vector<Gump *> &get_open_gumps() const { return open_gumps; }
    int get_open_count() const { return open_count; }
    int get_modal_depth() const { return modal_count; }

    // Opens the gump of that shape for the object, or raises the one open.
    void open_gump(Game_object *obj, int shapenum);
    // A double click: true when a gump lies at the point; obj is the
    // object it shows there (left alone otherwise).
    bool double_clicked(int x, int y, Game_object *&obj);

    // "Do you really want to quit?": yes sets the quit flag; answers it.
    int confirm_quit();
    // The number slider; 0 when it was escaped.
    int prompt_for_number(int minval, int maxval, int step, int defval, Paintable *paint = nullptr);
    // n in font 2, its right edge at x and its top at y.
    void paint_number(int n, int x, int y);
    bool any_dpad_held() const;

    // Runs a modal gump until it is done (true) or escaped (false). A
    // pointer frame of 1000 keeps the current pointer.
    bool run_modal(Modal_gump *gump, int pointer_frame = 0, Paintable *paint = nullptr);
    // One event of the modal loop; false escapes it.
    bool handle_modal_event(Modal_gump *gump, const Input_event &ev);
    // The direction buttons' pointer step of the modal loop.
    void dpad_pointer_step();

    // The cascade step of the next gump (0 to 7).
    static int get_cascade() { return cascade; }
    static void reset_cascade() { cascade = 0; }

private:
    bool pauses() const { return !dont_pause; }
    void pause_queue();
    void resume_queue();

    std::vector<Gump *> open_gumps; // painting order: the first at the bottom
    int open_count = 0;             // open non-persistent gumps
    int modal_count = 0;            // run_modal calls in progress
    bool right_click_closes = true;
    bool dont_pause = false;
    bool right_pressed = false; // a right press seen by the modal loop
    static inline int cascade = 0;
};
