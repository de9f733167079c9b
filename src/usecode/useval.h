// The script machine's one value: an integer, a text, an array of values or
// an object reference, with a flag for a value never assigned. Stack slots,
// locals, statics, intrinsic arguments and array elements are all values.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

// An object reference as a value holds it: a 32-bit number that the script
// machine maps to its objects; 0 names no object.
struct Usecode_ref {
    uint32_t id = 0;
};

class Usecode_value {
public:
    enum Val_type : int32_t {
        int_type = 0,
        string_type = 1,
        array_type = 2,
        end_of_array_type = 3,
        pointer_type = 4
    };
    // Arrays nest at most this deep (an array of integers is 1 deep). No
    // operation builds a deeper value, so copying, comparing and destroying
    // one stay bounded.
    static constexpr int c_max_depth = 64;
    // A value holds at most this many values, its own and those nested in
    // it: enough for an array of 65535 integers, so no script fills the
    // engine's memory.
    static constexpr int32_t c_max_values = 65536;
    // Results of add, texts included, are cut to this many characters.
    static constexpr size_t c_max_sum_text = 299;

    // The integer 0, undefined.
    Usecode_value() : type(int_type), undefined(true) { value.intval = 0; }
    Usecode_value(int32_t ival) : type(int_type), undefined(false) { value.intval = ival; }
    // A null text makes a string without text, which reads as "" except
    // where a caller asks has_text().
    explicit Usecode_value(const char *s);
    explicit Usecode_value(const std::string &s);
    explicit Usecode_value(Usecode_ref r) : type(pointer_type), undefined(false) {
        value.ref = r.id;
    }
    // An array of size undefined zeros (at most c_max_values - 1); elem0,
    // when given, is copied into element 0 unless it is too deep or too big
    // to nest.
    Usecode_value(int size, const Usecode_value *elem0);

    // Integers and references copy inline: pushes and pops of them never
    // leave the header.
    Usecode_value(const Usecode_value &v) : type(v.type), undefined(v.undefined) {
        if (owns_nothing(v.type))
            value = v.value;
        else
            copy_from(v);
    }
    Usecode_value(Usecode_value &&v) noexcept : type(v.type), undefined(v.undefined) {
        value = v.value;
        v.type = int_type;
        v.value.intval = 0;
    }
    Usecode_value &operator=(const Usecode_value &v) {
        if (owns_nothing(type) && owns_nothing(v.type)) {
            type = v.type;
            value = v.value;
            undefined = v.undefined;
            return *this;
        }
        return assign(v);
    }
    Usecode_value &operator=(Usecode_value &&v) noexcept {
        if (this != &v && owns_nothing(type)) {
            type = v.type;
            value = v.value;
            undefined = v.undefined;
            v.type = int_type;
            v.value.intval = 0;
            return *this;
        }
        return move_assign(std::move(v));
    }
    // Becomes a string; the undefined flag stays as it was.
    Usecode_value &operator=(const char *s);
    ~Usecode_value() {
        if (!owns_nothing(type))
            release();
    }

    Val_type get_type() const { return type; }
    bool is_undefined() const { return undefined; }
    bool is_array() const { return type == array_type; }
    bool is_int() const { return type == int_type; }
    bool is_ptr() const { return type == pointer_type; }
    // The integer view: a string as a decimal number, an array as its
    // element 0, a reference with its top five bits cleared.
    int32_t get_int_value() const { return type == int_type ? value.intval : int_view(); }
    // The integer payload itself: 0 for any other kind.
    int32_t get_int_payload() const { return type == int_type ? value.intval : 0; }
    // The text of a string value; null for other kinds and for no text.
    const char *get_str_value() const { return type == string_type ? value.str : nullptr; }
    bool has_text() const { return type == string_type && value.str; }
    // A reference's raw number; 0 for other kinds.
    uint32_t get_ref() const { return type == pointer_type ? value.ref : 0; }
    bool is_false() const {
        return type == int_type       ? value.intval == 0
               : type == pointer_type ? value.ref == 0
                                      : falsity();
    }

    // Arrays only: 0 for any other kind.
    int get_array_size() const;
    // Element i; a shared integer 0 past the end and for a value that is no
    // array.
    const Usecode_value &get_elem(int i) const;
    const Usecode_value &operator[](int i) const { return get_elem(i); }
    // Stores a copy of v as element i (below the size). False, storing
    // nothing, when this is no array, i is out of range or the result would
    // nest too deep or hold too many values.
    bool put_elem(int i, const Usecode_value &v);
    // Arrays nesting in this value: 0 for a non-array, 1 for a flat array.
    // After elements were replaced it may tell more than there are.
    int depth() const;
    // The values this one holds, itself included.
    int32_t count_values() const;

    // Grows or shrinks an array to n elements (new ones undefined zeros); a
    // non-array becomes an array holding its old value as element 0 (none
    // when n is 0). False, changing nothing, for a negative n or one past
    // the room for values.
    bool resize(int n);
    // Arrays only: appends the integers as defined elements.
    void append(const int32_t *vals, int count);
    void push_back(int32_t val);
    // Stores v at index (growing as needed), splicing v's elements when v is
    // an array; answers the number stored (0 when the result would hold too
    // many values).
    int add_values(int index, const Usecode_value &v);
    // Appends v (v's elements when v is an array); a non-array first
    // becomes a one-element array of its old value. Nothing is appended
    // when the result would hold too many values.
    Usecode_value &concat(const Usecode_value &v);
    // Index of the first element equal to v, or -1 (also for a non-array).
    int find_elem(const Usecode_value &v) const;

    bool operator==(const Usecode_value &v) const;
    bool operator!=(const Usecode_value &v) const { return !(*this == v); }
    Usecode_value operator+(const Usecode_value &v) const;

    // The byte form: answers the bytes written, or -1 when room does not
    // suffice or the value has no byte form.
    int save(unsigned char *buf, int len) const;
    // Reads one value from the byte form and advances ptr over what was
    // read; false on short room, an unknown kind or too deep a nesting. A
    // reference comes back as the null reference: what it named belonged to
    // a world cleared since.
    bool restore(const unsigned char *&ptr, int len) { return restore(ptr, len, 0); }

    void print(std::ostream &out, bool shortformat = false) const;

private:
    struct Elements;

    static bool owns_nothing(Val_type t) { return t != string_type && t != array_type; }
    Usecode_value &assign(const Usecode_value &v);
    Usecode_value &move_assign(Usecode_value &&v) noexcept;
    int32_t int_view() const;
    bool falsity() const;
    void release();
    void copy_from(const Usecode_value &v);
    std::string text() const { return has_text() ? value.str : ""; }
    void set_text(const char *s, size_t n);
    // This value as a one-element array holding what it was.
    void wrap_in_array();
    int64_t total_after_resize(int n) const;
    bool restore(const unsigned char *&ptr, int len, int depth);

    Val_type type;
    bool undefined;
    union {
        int32_t intval;
        uint32_t ref;
        char *str;
        Elements *array;
    } value;
};

// An array's elements, with the count of values they hold (the array
// included) and a bound on their nesting, kept as they change.
struct Usecode_value::Elements : std::vector<Usecode_value> {
    using std::vector<Usecode_value>::vector;
    int32_t total = 1;
    int32_t depth = 1;
    void recount() {
        total = 1;
        depth = 1;
        for (const Usecode_value &e : *this) {
            total += e.count_values();
            if (e.depth() + 1 > depth)
                depth = e.depth() + 1;
        }
    }
};

inline int Usecode_value::get_array_size() const {
    return type == array_type ? static_cast<int>(value.array->size()) : 0;
}

inline int32_t Usecode_value::count_values() const {
    return type == array_type ? value.array->total : 1;
}

inline int Usecode_value::depth() const {
    return type == array_type ? value.array->depth : 0;
}

std::ostream &operator<<(std::ostream &out, const Usecode_value &v);
