// A double-ended queue whose reads of an empty queue throw instead of
// reading past the end.
#pragma once

#include <list>

#include "files/exceptions.h"

// Wraps a std::list and tests for emptiness before front, back and both pops, which the list
// itself leaves undefined when empty. Iterators come straight from the list, so callers can walk
// the queue and erase as they go.
template <class T>
class Quarn_queue {
public:
    // Each element type has its own exception class; catching quarn_exception covers them all.
    class empty_queue_exception : public quarn_exception {
    public:
        empty_queue_exception() : quarn_exception("attempt to read an empty queue") {}
    };

    bool empty() const { return items.empty(); }
    size_t size() const { return items.size(); }
    void clear() { items.clear(); }
    void push_back(const T &t) { items.push_back(t); }
    void push_front(const T &t) { items.push_front(t); }
    // The reference stays good until this element is removed, even when others are pushed or
    // popped.
    T &front() {
        check();
        return items.front();
    }
    T &back() {
        check();
        return items.back();
    }
    void pop_front() {
        check();
        items.pop_front();
    }
    void pop_back() {
        check();
        items.pop_back();
    }
    // Removes every element for which pred holds.
    template <class Pred>
    void remove_if(Pred pred) {
        items.remove_if(pred);
    }
    typename std::list<T>::iterator begin() { return items.begin(); }
    typename std::list<T>::iterator end() { return items.end(); }
    typename std::list<T>::const_iterator begin() const { return items.begin(); }
    typename std::list<T>::const_iterator end() const { return items.end(); }
    // Not checked: the iterator must point at an element. The one after it is returned, for use in
    // loops.
    typename std::list<T>::iterator erase(typename std::list<T>::iterator it) {
        return items.erase(it);
    }

private:
    void check() const {
        if (items.empty())
            throw empty_queue_exception();
    }
    std::list<T> items;
};
