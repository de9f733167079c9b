// The script machine's functions by number: 16 groups of 256, filled from
// the script file and its patch file.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "usecode/ucfunction.h"

class Usecode_function_table {
public:
    static constexpr int c_num_groups = 16;
    static constexpr int c_group_size = 256;
    static constexpr int c_num_functions = c_num_groups * c_group_size;

    // The function with the number, or null (also for any number outside
    // 0..4095).
    Usecode_function *find(int id) const {
        if (id < 0 || id >= c_num_functions)
            return nullptr;
        const auto &group = groups[id / c_group_size];
        const size_t index = static_cast<size_t>(id % c_group_size);
        return index < group.size() ? group[index].get() : nullptr;
    }
    // Reads every record of a script file's bytes. The whole file is checked
    // before any function is placed, so a damaged one changes nothing and
    // throws file_read_exception naming file, function and offset. Records
    // numbered 4096 and above are skipped with a message. A base record
    // replaces what the number held; a patch record keeps the function it
    // replaces (the base one when there was one) as its replaced version.
    void read(const unsigned char *data, size_t size, bool patch, const std::string &file);
    // The same for a whole stream.
    void read(std::istream &in, bool patch, const std::string &file);

    // Entries a group's list holds (empty ones included).
    size_t group_size(int group) const { return groups[group].size(); }
    void clear();
    // Calls fn for every function in number order.
    template <class Fn>
    void for_each(Fn fn) const {
        for (const auto &group : groups)
            for (const auto &f : group)
                if (f)
                    fn(*f);
    }

private:
    void place(std::unique_ptr<Usecode_function> fn, bool patch);

    std::vector<std::unique_ptr<Usecode_function>> groups[c_num_groups];
};
