#include "engine/tqueue.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "engine/ticks.h"

namespace {
// The queues alive now: a client outliving its queue must not reach it.
std::vector<const Time_sensitive_queue *> &live_queues() {
    static std::vector<const Time_sensitive_queue *> queues;
    return queues;
}
} // namespace

Time_sensitive::~Time_sensitive() {
    if (queue_count <= 0 || !queued_in)
        return;
    const auto &live = live_queues();
    if (std::find(live.begin(), live.end(), queued_in) != live.end())
        queued_in->remove_all(this);
}

Time_sensitive_queue::Time_sensitive_queue() {
    live_queues().push_back(this);
}

Time_sensitive_queue::~Time_sensitive_queue() {
    auto &live = live_queues();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

void Time_sensitive_queue::add(uint32_t due_time, Time_sensitive *obj, intptr_t udata) {
    obj->queue_count++;
    obj->queued_in = this;
    // Delays asked for during a pause count from its end, once end_pause
    // shifts the entry by the pause length.
    if (pause_count > 0 && !obj->always)
        due_time -= Ticks::now() - pause_start;
    // New entries are mostly due later than those queued, so look for the
    // place from the back: after the last entry due at or before this one.
    auto it = entries.end();
    while (it != entries.begin() && std::prev(it)->due_time > due_time)
        --it;
    entries.insert(it, Time_queue_entry{obj, udata, due_time});
}

bool Time_sensitive_queue::remove(Time_sensitive *obj) {
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->object == obj) {
            entries.erase(it);
            obj->queue_count--;
            return true;
        }
    }
    return false;
}

bool Time_sensitive_queue::remove(Time_sensitive *obj, intptr_t udata) {
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->object == obj && it->user_datum == udata) {
            entries.erase(it);
            obj->queue_count--;
            return true;
        }
    }
    return false;
}

void Time_sensitive_queue::remove_all(Time_sensitive *obj) {
    for (auto it = entries.begin(); it != entries.end();) {
        if (it->object == obj) {
            it = entries.erase(it);
            obj->queue_count--;
        } else {
            ++it;
        }
    }
}

int32_t Time_sensitive_queue::time_left(const Time_sensitive *obj, uint32_t curtime) const {
    uint32_t base = pause_count > 0 ? pause_start : curtime;
    for (const auto &e : entries) {
        if (e.object == obj) {
            int32_t left = static_cast<int32_t>(e.due_time - base);
            return left < 0 ? 0 : left;
        }
    }
    return -1;
}

void Time_sensitive_queue::activate(uint32_t curtime) {
    while (!entries.empty() && entries.front().due_time <= curtime) {
        Time_queue_entry e = entries.front();
        entries.pop_front();
        // Lowered before the call so the client may queue itself again.
        e.object->queue_count--;
        e.object->handle_event(curtime, e.user_datum);
    }
}

void Time_sensitive_queue::activate_always(uint32_t curtime) {
    // A callback may add or remove any entry, so after each call the walk
    // starts again from the front; entries left in place are skipped.
    bool ran = true;
    while (ran) {
        ran = false;
        for (auto it = entries.begin(); it != entries.end() && it->due_time <= curtime; ++it) {
            if (!it->object->always)
                continue;
            Time_queue_entry e = *it;
            entries.erase(it);
            e.object->queue_count--;
            e.object->handle_event(curtime, e.user_datum);
            ran = true;
            break;
        }
    }
}

void Time_sensitive_queue::pause(uint32_t curtime) {
    if (++pause_count == 1)
        pause_start = curtime;
}

void Time_sensitive_queue::end_pause(uint32_t curtime) {
    if (pause_count <= 0)
        return;
    if (--pause_count > 0)
        return;
    int32_t length = static_cast<int32_t>(curtime - pause_start);
    pause_start = 0;
    if (length < 0)
        return;
    bool moved_past_always = false;
    uint32_t last = 0;
    for (auto &e : entries) {
        if (!e.object->always)
            e.due_time += static_cast<uint32_t>(length);
        moved_past_always = moved_past_always || e.due_time < last;
        last = e.due_time;
    }
    // An `always` entry not yet due when the pause ended keeps its time,
    // so shifted entries may now stand before it: restore the order (the
    // sort is stable, so equal times keep their order of adding).
    if (moved_past_always)
        entries.sort([](const Time_queue_entry &a, const Time_queue_entry &b) {
            return a.due_time < b.due_time;
        });
}

void Time_sensitive_queue::clear() {
    std::list<Time_queue_entry> dropped;
    dropped.swap(entries);
    std::vector<Time_sensitive *> unqueued;
    for (auto &e : dropped)
        if (--e.object->queue_count == 0)
            unqueued.push_back(e.object);
    // Told once the queue is empty, as a client may delete itself.
    for (Time_sensitive *obj : unqueued)
        obj->dropped_from_queue();
}

bool Time_sensitive_queue_iterator::next(Time_sensitive *&obj, intptr_t &udata) {
    while (cur != end && only && cur->object != only)
        ++cur;
    if (cur == end)
        return false;
    obj = cur->object;
    udata = cur->user_datum;
    ++cur;
    return true;
}
