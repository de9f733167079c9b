/*
 * Opens the file once to prove it can be opened, then reads it whole at each retrieval.
 */
#include "files/flat.h"

#include "files/file_handle.h"
#include "files/utils.h"

Flat::Flat(const std::string &name) : J4file(name) {
    File_handle file(open_game_file(name, "rb"));
}

std::unique_ptr<unsigned char[]> Flat::retrieve(uint32_t, std::size_t &len) {
    return read_game_file(filename, len);
}
