// Script values from their byte form: a restored value saves back to a form
// that restores to an equal value, and the value operations stay bounded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "usecode/useval.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 20))
        return 0;
    Usecode_value v;
    const unsigned char *p = data;
    const bool ok = v.restore(p, static_cast<int>(size));
    if (p < data || p > data + size)
        abort();
    if (!ok)
        return 0;
    if (v.is_undefined() || v.depth() > Usecode_value::c_max_depth)
        abort();
    // A text holds what comes before a NUL in its bytes, so the saved form
    // may be shorter than the one read, never longer.
    const size_t used = static_cast<size_t>(p - data);
    std::vector<unsigned char> out(used);
    const int saved = v.save(out.data(), static_cast<int>(out.size()));
    if (saved < 0 || static_cast<size_t>(saved) > used)
        abort();
    Usecode_value back;
    const unsigned char *q = out.data();
    if (!back.restore(q, saved) || !(back == v) || !(v == back))
        abort();

    Usecode_value w = v;
    w.concat(v);
    w.add_values(1, v);
    w.push_back(1);
    if (w.depth() > Usecode_value::c_max_depth ||
        w.put_elem(0, v) != (v.depth() < Usecode_value::c_max_depth))
        abort();
    const Usecode_value sum = v + w;
    (void)sum;
    (void)v.get_int_value();
    (void)w.find_elem(v);
    std::ostringstream text;
    w.print(text, false);
    text << v;
    return 0;
}
