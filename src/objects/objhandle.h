// A reference to a world object that knows when the object is gone.
//
// Monsters and the objects of a released superchunk are deleted at once, not
// through the deferred-deletion list, so anything that keeps an object across
// passes (a schedule's bed, a fighter's opponent, an action's target) holds a
// handle and checks it at each use.
#pragma once

class Game_object;

// Shared by an object and its handles; freed with the last of them.
struct Object_liveness {
    Game_object *obj;
    unsigned refs;
};

class Object_handle_base {
public:
    Object_handle_base() = default;
    explicit Object_handle_base(Game_object *obj);
    Object_handle_base(const Object_handle_base &o);
    Object_handle_base(Object_handle_base &&o) noexcept : cell(o.cell) { o.cell = nullptr; }
    Object_handle_base &operator=(const Object_handle_base &o);
    Object_handle_base &operator=(Object_handle_base &&o) noexcept;
    ~Object_handle_base() { release(); }

    // Null once the object was deleted.
    Game_object *get_object() const { return cell ? cell->obj : nullptr; }
    void reset() { release(); }

private:
    void release();
    Object_liveness *cell = nullptr;
};

// The typed form: T is Game_object or a class derived from it.
template <class T = Game_object>
class Object_handle : public Object_handle_base {
public:
    Object_handle() = default;
    Object_handle(T *obj) : Object_handle_base(obj) {}
    T *get() const { return static_cast<T *>(get_object()); }
    T *operator->() const { return get(); }
    explicit operator bool() const { return get_object() != nullptr; }
    Object_handle &operator=(T *obj) {
        Object_handle_base::operator=(Object_handle_base(obj));
        return *this;
    }
};
