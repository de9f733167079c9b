// One script function as the script file stores it: a record holding the
// function's number and its body (data segment, argument and local counts,
// extern list, code), with the static variables it gains while it runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "usecode/useval.h"

class Usecode_function {
public:
    // Where the parts of a body lie, as offsets into it.
    struct Layout {
        uint32_t data = 0;        // the data segment's first byte
        uint32_t data_size = 0;   // D
        uint32_t num_args = 0;    // A
        uint32_t num_locals = 0;  // L, the locals beyond the arguments
        uint32_t externs = 0;     // the extern list's first byte
        uint32_t num_externs = 0; // E
        uint32_t code = 0;        // the code's first byte; it runs to the end
    };

    // Finds the parts of a body; answers what is wrong when they do not fit
    // inside its len bytes, else null.
    static const char *parse_body(const unsigned char *body, uint32_t len, bool extended,
                                  Layout &out);
    // Reads the record at pos of a script file's bytes and advances pos
    // past it. A short record or a body whose parts do not fit throws
    // file_read_exception naming the file, the function and the offset.
    static std::unique_ptr<Usecode_function> read(const unsigned char *data, size_t size,
                                                  size_t &pos, const std::string &file);

    Usecode_function(int id, bool extended, const unsigned char *body, uint32_t len,
                     const Layout &layout);
    Usecode_function(const Usecode_function &) = delete;
    Usecode_function &operator=(const Usecode_function &) = delete;

    int get_id() const { return id; }
    bool is_extended() const { return extended; }
    uint32_t get_length() const { return len; }
    const unsigned char *get_body() const { return body.get(); }
    const Layout &get_layout() const { return layout; }
    // Function number at an extern index (below the extern count).
    int get_extern(uint32_t i) const {
        const unsigned char *p = body.get() + layout.externs + 2 * i;
        return p[0] | (p[1] << 8);
    }

    // The function this one replaced when it came from a patch file.
    Usecode_function *get_replaced() const { return replaced.get(); }
    void set_replaced(std::unique_ptr<Usecode_function> f) { replaced = std::move(f); }
    std::unique_ptr<Usecode_function> take_replaced() { return std::move(replaced); }

    std::vector<Usecode_value> &get_statics() { return statics; }
    const std::vector<Usecode_value> &get_statics() const { return statics; }

private:
    int id;
    std::unique_ptr<Usecode_function> replaced;
    uint32_t len;
    bool extended;
    std::unique_ptr<unsigned char[]> body;
    Layout layout;
    std::vector<Usecode_value> statics;
};
