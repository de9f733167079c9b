/*
 * Carries out the work on script values that the header does not do inline: owning and copying
 * texts and arrays, changing arrays, comparing, adding, printing, and turning values into bytes
 * and back. A value owns its text or element list through a union, and the type tag decides what
 * is freed, so tag and payload have to change together. Arrays carry a running count of values and
 * a bound on nesting. The operations that change an array work out the new count first, refuse if
 * it passes the limit, and store count and contents together.
 */
#include "usecode/useval.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstring>
#include <iomanip>
#include <iterator>
#include <ostream>
#include <utility>

namespace {

// get_elem answers by reference, so its answer for a missing element has to outlive the call.
const Usecode_value shared_zero(0);

// Low byte first whatever the host's own order: 0x1234 is stored as 34 12.
void put_u16(unsigned char *p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v & 0xff);
    p[1] = static_cast<unsigned char>((v >> 8) & 0xff);
}

void put_u32(unsigned char *p, uint32_t v) {
    put_u16(p, v & 0xffff);
    put_u16(p + 2, v >> 16);
}

uint32_t get_u16(const unsigned char *p) {
    return p[0] | (static_cast<uint32_t>(p[1]) << 8);
}

uint32_t get_u32(const unsigned char *p) {
    return get_u16(p) | (get_u16(p + 2) << 16);
}

// Decimal digits after optional blanks and a sign; wraps like 32-bit
// arithmetic instead of overflowing.
int32_t parse_decimal(const char *s) {
    while (std::isspace(static_cast<unsigned char>(*s)))
        ++s;
    bool neg = false;
    if (*s == '-' || *s == '+')
        neg = *s++ == '-';
    // Unsigned, so that too many digits wrap: "4294967297" gives 1. Reading stops at the first
    // character that is no digit, so "-12ab" gives -12 and a text without digits gives 0.
    uint32_t n = 0;
    while (*s >= '0' && *s <= '9')
        n = n * 10u + static_cast<uint32_t>(*s++ - '0');
    return static_cast<int32_t>(neg ? 0u - n : n);
}

} // namespace

Usecode_value::Usecode_value(const char *s) : type(string_type), undefined(false) {
    value.str = nullptr;
    if (s)
        set_text(s, std::strlen(s));
}

Usecode_value::Usecode_value(const std::string &s) : type(string_type), undefined(false) {
    value.str = nullptr;
    set_text(s.data(), s.size());
}

Usecode_value::Usecode_value(int size, const Usecode_value *elem0)
    : type(array_type), undefined(false) {
    // The array itself counts as one value, which leaves room for one element fewer than the
    // limit.
    size = std::min(size, c_max_values - 1);
    value.array = new Elements(size > 0 ? static_cast<size_t>(size) : 0);
    // A new list starts with a total of 1 whatever its size; three zeros make it 4. put_elem below
    // works from this total, so it has to be right first.
    value.array->recount();
    if (elem0 && size > 0)
        put_elem(0, *elem0);
}

// Leaves the integer 0 behind, so a second release or the destructor finds nothing to free. The
// undefined flag is not touched; callers set it themselves.
void Usecode_value::release() {
    if (type == string_type)
        delete[] value.str;
    else if (type == array_type)
        delete value.array;
    type = int_type;
    value.intval = 0;
}

void Usecode_value::copy_from(const Usecode_value &v) {
    // This value holds nothing of its own yet.
    type = v.type;
    // A string without text stays without text rather than becoming an empty one, since has_text()
    // tells the two apart.
    if (v.type == string_type) {
        value.str = nullptr;
        if (v.value.str)
            set_text(v.value.str, std::strlen(v.value.str));
    } else if (v.type == array_type) {
        // Copies the elements deeply and takes total and depth along, so no recount is needed.
        value.array = new Elements(*v.value.array);
    } else {
        value = v.value;
    }
}

// Overwrites the pointer without freeing it: the caller must have released any earlier text. The n
// bytes need no terminator of their own, as one is added.
void Usecode_value::set_text(const char *s, size_t n) {
    char *t = new char[n + 1];
    std::memcpy(t, s, n);
    t[n] = 0;
    value.str = t;
}

Usecode_value &Usecode_value::assign(const Usecode_value &v) {
    if (this == &v)
        return *this;
    // v may live inside this value's own array: it is read before anything
    // is released.
    if (v.type == int_type || v.type == pointer_type) {
        const Val_type t = v.type;
        const auto val = v.value;
        const bool u = v.undefined;
        release();
        type = t;
        value = val;
        undefined = u;
    } else {
        // The copy is complete before the move lets go of the old contents, so v may be an element
        // of this array.
        Usecode_value copy(v);
        *this = std::move(copy);
    }
    return *this;
}

Usecode_value &Usecode_value::move_assign(Usecode_value &&v) noexcept {
    if (this == &v)
        return *this;
    // Holds the old contents until return. If v sits inside this value's own array, that array is
    // now owned by old, and v can still be read and emptied below.
    Usecode_value old(std::move(*this));
    type = v.type;
    value = v.value;
    undefined = v.undefined;
    v.type = int_type;
    v.value.intval = 0;
    return *this;
}

Usecode_value &Usecode_value::operator=(const char *s) {
    // The text is copied before the old one is freed, so s may point into this value's own text.
    Usecode_value t(s);
    // The move brings over the flag of t, which is false, so the old flag is kept aside and put
    // back.
    const bool keep = undefined;
    *this = std::move(t);
    undefined = keep;
    return *this;
}

int32_t Usecode_value::int_view() const {
    switch (type) {
        case int_type:
            return value.intval;
        case string_type:
            return value.str ? parse_decimal(value.str) : 0;
        case array_type:
            // Goes on through nested arrays by way of get_int_value: [["12"]] reads as 12.
            return value.array->empty() ? 0 : value.array->front().get_int_value();
        case pointer_type:
            return static_cast<int32_t>(value.ref & 0x07ffffffu);
        default:
            return 0;
    }
}

bool Usecode_value::falsity() const {
    switch (type) {
        case int_type:
            return value.intval == 0;
        case pointer_type:
            return value.ref == 0;
        case array_type:
            return value.array->empty();
        default:
            // A string counts as true, even one that is empty or has no text.
            return false;
    }
}

const Usecode_value &Usecode_value::get_elem(int i) const {
    if (type != array_type || i < 0 || static_cast<size_t>(i) >= value.array->size())
        return shared_zero;
    // The reference points into the element list and is good only until the array is resized or
    // the element replaced. Being const, it also keeps callers from growing a nested array without
    // the outer total noticing.
    return (*value.array)[static_cast<size_t>(i)];
}

bool Usecode_value::put_elem(int i, const Usecode_value &v) {
    if (type != array_type || i < 0 || static_cast<size_t>(i) >= value.array->size())
        return false;
    Elements &a = *value.array;
    Usecode_value &slot = a[static_cast<size_t>(i)];
    // The old element goes out of the count and the new one comes in. For [1, 2, 3] with total 4,
    // storing [8, 9] over one element gives 4 - 1 + 3 = 6.
    const int64_t total = int64_t(a.total) - slot.count_values() + v.count_values();
    if (v.depth() + 1 > c_max_depth || total > c_max_values)
        return false;
    // The depth is kept as a bound: replacing the deepest element does not
    // lower it, so no store has to look at every element.
    const int depth = std::max<int>(a.depth, v.depth() + 1);
    slot = v; // v may live inside this array; a stays where it is
    a.total = static_cast<int32_t>(total);
    a.depth = depth;
    return true;
}

// Values this value would hold as an array of n elements (the old value as
// element 0 when it is none).
int64_t Usecode_value::total_after_resize(int n) const {
    // The new array, the old value and n - 1 zeros: an integer resized to 3 holds 4 values. With n
    // 0 the old value is dropped and only the array counts.
    if (type != array_type)
        return n == 0 ? 1 : int64_t(n) + count_values();
    const Elements &a = *value.array;
    int64_t t = a.total;
    if (static_cast<size_t>(n) >= a.size())
        return t + (n - static_cast<int64_t>(a.size()));
    // Only the elements about to be cut off are visited, each taking its nested values with it.
    for (size_t k = static_cast<size_t>(n); k < a.size(); ++k)
        t -= a[k].count_values();
    return t;
}

// Must be called on a non-array: the recount then gives total 2 and depth 1.
void Usecode_value::wrap_in_array() {
    Elements *a = new Elements;
    a->push_back(std::move(*this));
    // The move above left an integer 0 that owns nothing, so tag and payload can be overwritten
    // without a release.
    type = array_type;
    value.array = a;
    a->recount();
}

// The count of values is kept up as elements come and go, never counted
// afresh, so that growing an array one element at a time stays cheap.
bool Usecode_value::resize(int n) {
    const int64_t total = n < 0 ? 0 : total_after_resize(n);
    if (n < 0 || total > c_max_values)
        return false;
    if (type != array_type) {
        // The old value is no array, so the result is one level deep.
        if (n == 0) {
            release();
            type = array_type;
            value.array = new Elements;
        } else {
            wrap_in_array();
        }
    }
    value.array->resize(static_cast<size_t>(n));
    // The vector's own resize knows nothing of the total. The depth is left alone: after cutting
    // elements it may be too high, which a bound allows.
    value.array->total = static_cast<int32_t>(total);
    return true;
}

void Usecode_value::append(const int32_t *vals, int count) {
    assert(type == array_type);
    // All or nothing: when the integers do not all fit, none is appended. The sum is taken in 64
    // bits so that a large count cannot overflow it.
    if (type != array_type || count < 0 || int64_t(value.array->total) + count > c_max_values)
        return;
    for (int i = 0; i < count; ++i)
        value.array->emplace_back(vals[i]);
    value.array->total += count;
}

void Usecode_value::push_back(int32_t val) {
    // A non-array needs room for the array around it too: 7 becoming [7, 8] goes from 1 value to
    // 3.
    if (count_values() + 1 + (type != array_type) > c_max_values)
        return;
    if (type != array_type)
        wrap_in_array();
    value.array->emplace_back(val);
    value.array->total += 1;
}

int Usecode_value::add_values(int index, const Usecode_value &v) {
    if (index < 0)
        return 0;
    const int size = get_array_size();
    const int n = v.type == array_type ? v.get_array_size() : 1;
    // What the result holds: the resized array, less the elements stored
    // over, plus what is stored.
    const int new_size = type != array_type ? index + n : std::max(size, index + n);
    int64_t total = total_after_resize(new_size);
    // A non-array has size 0 here, so 1 is taken off per slot. That also fits its old value at
    // element 0, which counts one just as a new zero does.
    for (int k = index; k < index + n; ++k)
        total -= k < size ? (*value.array)[static_cast<size_t>(k)].count_values() : 1;
    total += v.type == array_type ? v.count_values() - 1 : v.count_values();
    if (total > c_max_values)
        return 0;
    // v may be this value or one of its elements, which growing moves: the
    // copy comes first. A non-array v adds one level to an array, which
    // holds no deeper values; a spliced array's elements were one level
    // down already, so neither deepens.
    const int depth = v.type == array_type ? v.depth() : 1;
    if (v.type != array_type) {
        Usecode_value copy(v);
        if (type != array_type || index >= size)
            resize(index + 1);
        (*value.array)[static_cast<size_t>(index)] = std::move(copy);
    } else {
        Elements src = *v.value.array;
        if (type != array_type || size < index + n)
            resize(index + n);
        for (int i = 0; i < n; ++i)
            (*value.array)[static_cast<size_t>(index + i)] = std::move(src[static_cast<size_t>(i)]);
    }
    // Replaces the total that resize may have set, which did not yet know the stored values.
    value.array->total = static_cast<int32_t>(total);
    value.array->depth = std::max(value.array->depth, depth);
    // An empty array v answers 0 as well, though this array may have grown up to index.
    return n;
}

Usecode_value &Usecode_value::concat(const Usecode_value &v) {
    // A spliced array does not count itself, only what it holds. 7 with [8, 9] appended makes 1 +
    // 1 + 2 = 4 values: the array and 7, 8, 9.
    const int64_t added = v.type == array_type ? v.count_values() - 1 : v.count_values();
    const int64_t total = int64_t(count_values()) + (type != array_type) + added;
    if (total > c_max_values)
        return *this;
    const int depth = v.type == array_type ? v.depth() : 1;
    // As in add_values, v may be this value or inside it.
    if (v.type == array_type) {
        Elements src = *v.value.array;
        if (type != array_type)
            wrap_in_array();
        // src is a private copy, so its elements can be moved out instead of being copied a second
        // time.
        value.array->insert(value.array->end(), std::make_move_iterator(src.begin()),
                            std::make_move_iterator(src.end()));
    } else {
        Usecode_value copy(v);
        if (type != array_type)
            wrap_in_array();
        value.array->push_back(std::move(copy));
    }
    value.array->total = static_cast<int32_t>(total);
    value.array->depth = std::max(value.array->depth, depth);
    return *this;
}

// Uses the loose rules of operator==, so searching for the integer 0 also stops at a null
// reference or an empty array.
int Usecode_value::find_elem(const Usecode_value &v) const {
    if (type != array_type)
        return -1;
    for (size_t i = 0; i < value.array->size(); ++i)
        if ((*value.array)[i] == v)
            return static_cast<int>(i);
    return -1;
}

namespace {

// The raw 32 bits an element holds, for comparing with a reference: only
// an integer or a reference has a number to compare.
bool raw_payload(const Usecode_value &v, uint32_t &out) {
    if (v.get_type() == Usecode_value::int_type) {
        out = static_cast<uint32_t>(v.get_int_payload());
        return true;
    }
    if (v.get_type() == Usecode_value::pointer_type) {
        out = v.get_ref();
        return true;
    }
    return false;
}

} // namespace

// The undefined flag plays no part in equality.
bool Usecode_value::operator==(const Usecode_value &v) const {
    if (this == &v)
        return true;
    uint32_t a, b;
    // Integers and references compare by their bits, so the integer 5 equals reference 5, and -1
    // equals reference 0xffffffff.
    if (raw_payload(*this, a) && raw_payload(v, b))
        return a == b;
    // A string equals only another string: "5" is not 5. No text and an empty text compare equal,
    // because text() gives "" for both.
    if (type == string_type || v.type == string_type)
        return type == v.type && text() == v.text();
    if (type == array_type && v.type == array_type) {
        const Elements &x = *value.array, &y = *v.value.array;
        if (x.size() != y.size())
            return false;
        for (size_t i = 0; i < x.size(); ++i)
            if (!(x[i] == y[i]))
                return false;
        return true;
    }
    // One array, one number.
    const Usecode_value &arr = type == array_type ? *this : v;
    const Usecode_value &num = type == array_type ? v : *this;
    // Also turns away pairs without an array, such as two values of end_of_array_type.
    if (arr.type != array_type || !raw_payload(num, a))
        return false;
    // An integer equals an array only as 0 against an empty one. A reference is compared with the
    // first element instead: reference 5 equals [5], but the integer 5 does not.
    if (num.type == int_type)
        return a == 0 && arr.value.array->empty();
    return !arr.value.array->empty() && raw_payload(arr.value.array->front(), b) && a == b;
}

Usecode_value Usecode_value::operator+(const Usecode_value &v) const {
    // Checked before the types, so an undefined value plus an array gives the array, while a
    // defined integer plus an array gives the integer.
    if (undefined)
        return v;
    if (v.undefined)
        return *this;
    const bool left_num = type == int_type, left_text = type == string_type;
    // An array or reference on the left gives the integer 0, whatever defined value is on the
    // right.
    if (!left_num && !left_text)
        return Usecode_value(0);
    if (v.type == array_type || v.type == pointer_type)
        return *this;
    // Added as unsigned numbers so that overflow wraps: 2147483647 + 1 gives -2147483648.
    if (left_num && v.type == int_type)
        return Usecode_value(static_cast<int32_t>(static_cast<uint32_t>(value.intval) +
                                                  static_cast<uint32_t>(v.value.intval)));
    if (v.type != int_type && v.type != string_type)
        return Usecode_value(0);
    // With a text on either side both are joined as text: 5 + "a" gives "5a", and "5" + 3 gives
    // "53".
    std::string sum = left_num ? std::to_string(value.intval) : text();
    sum += v.type == int_type ? std::to_string(v.value.intval) : v.text();
    if (sum.size() > c_max_sum_text)
        sum.resize(c_max_sum_text);
    return Usecode_value(sum);
}

int Usecode_value::save(unsigned char *buf, int len) const {
    switch (type) {
        case int_type:
        case pointer_type:
            if (len < 5)
                return -1;
            buf[0] = static_cast<unsigned char>(type);
            put_u32(buf + 1, type == int_type ? static_cast<uint32_t>(value.intval) : value.ref);
            return 5;
        case string_type: {
            const size_t n = value.str ? std::strlen(value.str) : 0;
            // Kind, length and characters, with no terminator: "abc" takes 6 bytes, 01 03 00 61 62
            // 63.
            if (n > 0xffff || static_cast<long>(n) + 3 > len)
                return -1;
            buf[0] = string_type;
            put_u16(buf + 1, static_cast<uint32_t>(n));
            if (n)
                std::memcpy(buf + 3, value.str, n);
            return static_cast<int>(n) + 3;
        }
        case array_type: {
            const size_t n = value.array->size();
            if (n > 0xffff || len < 3)
                return -1;
            buf[0] = array_type;
            put_u16(buf + 1, static_cast<uint32_t>(n));
            int used = 3;
            for (const Usecode_value &e : *value.array) {
                // Each element gets the room left after those before it. If one does not fit, the
                // whole save answers -1, with the bytes written so far still in buf.
                const int r = e.save(buf + used, len - used);
                if (r < 0)
                    return -1;
                used += r;
            }
            return used;
        }
        default:
            return -1;
    }
}

bool Usecode_value::restore(const unsigned char *&ptr, int len, int depth) {
    if (len < 1)
        return false;
    // len keeps counting from this kind byte, so the checks below include it. After a failure ptr
    // may already have moved, so the caller cannot read on from it.
    const int kind = *ptr++;
    switch (kind) {
        case int_type:
        case pointer_type: {
            if (len < 5)
                return false;
            const uint32_t n = get_u32(ptr);
            ptr += 4;
            // Also sets the type to integer, which is why the integer case only fills in the
            // payload.
            release();
            if (kind == int_type)
                value.intval = static_cast<int32_t>(n);
            else {
                type = pointer_type;
                value.ref = 0;
            }
            break;
        }
        case string_type: {
            if (len < 3)
                return false;
            const uint32_t n = get_u16(ptr);
            ptr += 2;
            if (static_cast<long>(n) + 3 > len)
                return false;
            release();
            type = string_type;
            set_text(reinterpret_cast<const char *>(ptr), n);
            ptr += n;
            break;
        }
        case array_type: {
            // depth is the number of arrays around this one: the outermost has 0, so 64 levels are
            // read and a 65th is refused.
            if (len < 3 || depth >= c_max_depth)
                return false;
            const uint32_t n = get_u16(ptr);
            ptr += 2;
            // Every element takes at least 3 bytes: a count that cannot fit
            // is refused before anything is allocated.
            if (static_cast<long>(n) * 3 > len - 3)
                return false;
            release();
            type = array_type;
            value.array = new Elements(n);
            undefined = false;
            // Back at the kind byte, so ptr - start is what this array has used, header included.
            // With len 13 the first element is offered 10 bytes.
            const unsigned char *start = ptr - 3;
            bool ok = true;
            for (Usecode_value &e : *value.array)
                if (!(ok = e.restore(ptr, len - static_cast<int>(ptr - start), depth + 1)))
                    break;
            // Done even after a failed element: the value keeps what was read, with undefined
            // zeros after it, and its total and depth must match that.
            value.array->recount();
            if (!ok || value.array->total > c_max_values)
                return false;
            break;
        }
        default:
            return false;
    }
    undefined = false;
    return true;
}

void Usecode_value::print(std::ostream &out, bool shortformat) const {
    switch (type) {
        case int_type:
        case pointer_type: {
            const std::ios_base::fmtflags flags = out.flags();
            const char fill = out.fill();
            // Only the low 16 bits are shown: -1 prints as ffff and 70000 as 1170.
            if (type == int_type)
                out << std::hex << std::setfill('0') << std::setw(4)
                    << (static_cast<uint32_t>(value.intval) & 0xffffu);
            else
                out << std::hex << std::setfill('0') << std::setw(8) << value.ref;
            out.flags(flags);
            out.fill(fill);
            // The stream is left in decimal even if it came in with another base.
            out << std::dec;
            break;
        }
        case string_type:
            out << '"' << text() << '"';
            break;
        case array_type: {
            out << "[ ";
            const size_t n = value.array->size();
            // The short form shows two elements: [1, 2, 3] prints as [ 0001, 0002, ... (size 3) ].
            // Nested arrays among those shown are printed in full.
            const size_t shown = shortformat && n > 2 ? 2 : n;
            for (size_t i = 0; i < shown; ++i) {
                if (i)
                    out << ", ";
                (*value.array)[i].print(out, false);
            }
            if (shown < n)
                out << ", ... (size " << n << ")";
            out << " ]";
            break;
        }
        default:
            break;
    }
}

std::ostream &operator<<(std::ostream &out, const Usecode_value &v) {
    v.print(out, true);
    return out;
}
