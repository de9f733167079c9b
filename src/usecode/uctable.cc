/*
 * Fills the function table from a script file's bytes and settles what happens when a number is
 * already taken. A stream is first gathered into memory and handed to the byte reader, which
 * parses the records into a temporary list and then moves them into the groups in file order, so a
 * later record wins over an earlier one with the same number.
 */
#include "usecode/uctable.h"

#include <iostream>

#include "files/exceptions.h"

void Usecode_function_table::read(const unsigned char *data, size_t size, bool patch,
                                  const std::string &file) {
    std::vector<std::unique_ptr<Usecode_function>> records;
    size_t pos = 0;
    while (pos < size)
        records.push_back(Usecode_function::read(data, size, pos, file));
    for (auto &fn : records) {
        if (fn->get_id() >= c_num_functions) {
            std::cerr << "Usecode: function 0x" << std::hex << fn->get_id() << std::dec << " of "
                      << file << " lies past the function table; skipped" << std::endl;
            continue;
        }
        place(std::move(fn), patch);
    }
}

void Usecode_function_table::read(std::istream &in, bool patch, const std::string &file) {
    // Read in blocks to the end: the stream's own idea of its size is not
    // trusted for the allocation.
    std::vector<unsigned char> bytes;
    char block[1 << 16];
    while (in) {
        in.read(block, sizeof block);
        bytes.insert(bytes.end(), block, block + in.gcount());
    }
    // Running out of data sets eof and fail, which is the normal way out of the loop; bad means a
    // real read error.
    if (in.bad())
        throw file_read_exception(file);
    read(bytes.data(), bytes.size(), patch, file);
}

void Usecode_function_table::place(std::unique_ptr<Usecode_function> fn, bool patch) {
    // Number 0x1a3 (419) goes to group 1, index 163. Entries skipped while the list grows stay
    // null, which find reports as no function.
    auto &group = groups[fn->get_id() / c_group_size];
    const size_t index = static_cast<size_t>(fn->get_id() % c_group_size);
    if (group.size() <= index)
        group.resize(index + 1);
    std::unique_ptr<Usecode_function> &slot = group[index];
    if (slot && patch) {
        // A patch keeps one replaced version: the oldest one there is.
        if (slot->get_replaced())
            fn->set_replaced(slot->take_replaced());
        else
            fn->set_replaced(std::move(slot));
    }
    slot = std::move(fn);
}

void Usecode_function_table::clear() {
    for (auto &group : groups)
        group.clear();
}
