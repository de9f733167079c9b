// The engine's one timer: a list of client callbacks ordered by due time.
#pragma once

#include <cstdint>
#include <list>

// Base of every client of the time queue.
class Time_sensitive_queue;

class Time_sensitive {
public:
    Time_sensitive() = default;
    // A client deleted while queued takes its entries out, so the queue
    // never calls or counts a freed object.
    virtual ~Time_sensitive();
    Time_sensitive(const Time_sensitive &) = delete;
    Time_sensitive &operator=(const Time_sensitive &) = delete;
    virtual void handle_event(uint32_t curtime, intptr_t udata) = 0;
    // Called by the queue's clear once this client has no entry left: a
    // client that owns itself, and would have ended at its last step,
    // frees itself here.
    virtual void dropped_from_queue() {}

    bool in_queue() const { return queue_count > 0; }
    int get_queue_count() const { return queue_count; }
    bool is_always() const { return always; }
    void set_always(bool a) { always = a; }

private:
    friend class Time_sensitive_queue;
    int32_t queue_count = 0;                   // entries of this object in the queue
    Time_sensitive_queue *queued_in = nullptr; // the queue of the last add
    bool always = false;                       // runs while the queue is paused, never shifted
};

struct Time_queue_entry {
    Time_sensitive *object;
    intptr_t user_datum;
    uint32_t due_time;
};

class Time_sensitive_queue_iterator;

class Time_sensitive_queue {
public:
    Time_sensitive_queue();
    // Leaves the clients alone: at the end of the run they may be gone.
    ~Time_sensitive_queue();
    Time_sensitive_queue(const Time_sensitive_queue &) = delete;
    Time_sensitive_queue &operator=(const Time_sensitive_queue &) = delete;

    // Queues obj; equal due times keep the order of adding.
    void add(uint32_t due_time, Time_sensitive *obj, intptr_t udata);
    // Takes out the object's first (earliest) entry; false when it had none.
    bool remove(Time_sensitive *obj);
    bool remove(Time_sensitive *obj, intptr_t udata);
    // Takes out every entry of the object.
    void remove_all(Time_sensitive *obj);
    // Milliseconds until the object's first entry is due; -1 when unqueued.
    int32_t time_left(const Time_sensitive *obj, uint32_t curtime) const;
    // Runs every entry that is due.
    void activate(uint32_t curtime);
    // While paused: runs only the due entries of `always` objects.
    void activate_always(uint32_t curtime);
    void pause(uint32_t curtime);
    void end_pause(uint32_t curtime);
    bool paused() const { return pause_count > 0; }
    int get_pause_count() const { return pause_count; }
    uint32_t get_pause_start() const { return pause_start; }
    // Empties the queue; only clients that own themselves are deleted
    // (see dropped_from_queue).
    void clear();
    bool empty() const { return entries.empty(); }
    // Due time of the first entry; only meaningful when not empty.
    uint32_t first_due() const { return entries.front().due_time; }

private:
    friend class Time_sensitive_queue_iterator;
    std::list<Time_queue_entry> entries;
    uint32_t pause_start = 0;
    int32_t pause_count = 0;
};

// Walks the queue in order, optionally only the entries of one object.
class Time_sensitive_queue_iterator {
public:
    explicit Time_sensitive_queue_iterator(const Time_sensitive_queue *q,
                                           const Time_sensitive *only = nullptr)
        : cur(q->entries.begin()), end(q->entries.end()), only(only) {}
    bool next(Time_sensitive *&obj, intptr_t &udata);

private:
    std::list<Time_queue_entry>::const_iterator cur, end;
    const Time_sensitive *only;
};
