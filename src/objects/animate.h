// Time-queue clients that animate world objects while they can be seen:
// frame cycles, sounds, fields' frames and wiggles.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/singles.h"
#include "engine/tqueue.h"

class Game_object;

class Animator : public Time_sensitive, public Game_singletons {
public:
    Animator(Game_object *o, int sfx);
    // Leaves the time queue and silences the object's sound.
    ~Animator() override;
    Animator(const Animator &) = delete;
    Animator &operator=(const Animator &) = delete;

    // A frame animator for animated shapes of several frames, a wiggle for
    // one frame, else a sound animator.
    static std::unique_ptr<Animator> create(Game_object *obj);
    // Queued 20 ms from now.
    void start_animation();
    // Out of the queue and silent until the next start.
    void stop_animation();
    virtual int get_next_frame();

    bool is_animating() const { return animating; }
    int get_deltax() const { return deltax; }
    int get_deltay() const { return deltay; }
    int get_sfx() const { return sfx; }
    Game_object *get_object() const { return obj; }

protected:
    // False, after stopping, when the object has left the map: an animator
    // never acts on an object inside a container or removed.
    bool object_on_map();
    void requeue(uint32_t when, intptr_t udata);
    void leave_queue();

    Game_object *obj;
    unsigned char deltax = 0, deltay = 0;
    bool animating = false;
    int sfx;
};

class Frame_animator : public Animator {
public:
    enum Mode {
        by_time = 0,
        by_hour = 1,
        one_shot = 2
    };
    explicit Frame_animator(Game_object *o);
    void handle_event(uint32_t curtime, intptr_t udata) override;
    int get_next_frame() override;
    // The cycle for the object's shape and frame now.
    void init_frames();

    int get_first_frame() const { return first_frame; }
    int get_frame_count() const { return frame_count; }
    int get_mode() const { return mode; }

private:
    unsigned char first_frame = 0;
    unsigned char frame_count = 1;
    uint32_t phase = 0;
    uint32_t delay = 100;
    uint16_t last_shape = 0, last_frame = 0;
    int mode = by_time;
};

// The shape's sound follows the object while it shows.
class Sfx_animator : public Animator {
public:
    explicit Sfx_animator(Game_object *o);
    void handle_event(uint32_t curtime, intptr_t udata) override;
};

// Steps through the frames and now and then lets the field act.
class Field_frame_animator : public Animator {
public:
    Field_frame_animator(Game_object *o, int recycle);
    void handle_event(uint32_t curtime, intptr_t udata) override;
    void set_activated(bool a) { activated = a; }

private:
    unsigned char frame_count;
    unsigned char recycle;
    bool activated = true;
};

// Moves the object about within two tiles east and south of its place.
class Wiggle_animator : public Animator {
public:
    explicit Wiggle_animator(Game_object *o);
    void handle_event(uint32_t curtime, intptr_t udata) override;
};
