// The circular list of objects of a chunk or of a container's contents.
#pragma once

#include <cstdint>

#include "objects/gameobj.h"

class Object_list {
public:
    Object_list() = default;
    explicit Object_list(Game_object *f) : first(f) {}
    Object_list(const Object_list &) = delete;
    Object_list &operator=(const Object_list &) = delete;

    Game_object *get_first() const { return first; }
    bool is_empty() const { return first == nullptr; }
    int get_iter_count() const { return iter_count; }
    // Appends at the end of the ring.
    void append(Game_object *obj);
    // Links obj just before `before`, which must be in the list; obj becomes
    // the first when `before` was.
    void insert_before(Game_object *obj, Game_object *before);
    // Unlinks obj; the first moves on when obj was the first.
    void remove(Game_object *obj);
    // Drops every link without touching the objects (they are gone).
    void forget() { first = nullptr; }

private:
    friend class Object_iterator;
    friend class Object_iterator_backward;
    void report_change() const;
    void link_before(Game_object *obj, Game_object *before);
    Game_object *first = nullptr;
    uint16_t iter_count = 0; // live iterators; changes meanwhile are reported
};

// Walks a list from the first object; raises the list's count while alive.
class Object_iterator {
public:
    explicit Object_iterator(Object_list &l) : list(l), cur(l.first) { list.iter_count++; }
    // From `start`, an object of the list (or null), to the end.
    Object_iterator(Object_list &l, Game_object *start) : list(l), cur(start) { list.iter_count++; }
    ~Object_iterator() { list.iter_count--; }
    Object_iterator(const Object_iterator &) = delete;
    Object_iterator &operator=(const Object_iterator &) = delete;
    Game_object *get_next() {
        if (!cur)
            return nullptr;
        Game_object *ret = cur;
        cur = cur->get_next();
        if (cur == list.first)
            cur = nullptr;
        return ret;
    }

private:
    Object_list &list;
    Game_object *cur;
};

// Walks a list from the last object to the first.
class Object_iterator_backward {
public:
    explicit Object_iterator_backward(Object_list &l)
        : list(l), cur(l.first ? l.first->get_prev() : nullptr) {
        list.iter_count++;
    }
    ~Object_iterator_backward() { list.iter_count--; }
    Object_iterator_backward(const Object_iterator_backward &) = delete;
    Object_iterator_backward &operator=(const Object_iterator_backward &) = delete;
    Game_object *get_next() {
        if (!cur)
            return nullptr;
        Game_object *ret = cur;
        cur = (cur == list.first) ? nullptr : cur->get_prev();
        return ret;
    }

private:
    Object_list &list;
    Game_object *cur;
};
