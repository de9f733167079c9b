#include "files/flat.h"

#include <memory>

#include "files/exceptions.h"
#include "files/file_handle.h"
#include "files/utils.h"

Flat::Flat(const std::string &name) : J4file(name) {
    File_handle file(open_game_file(name, "rb"));
}

unsigned char *Flat::retrieve(uint32_t, std::size_t &len) {
    File_handle file(open_game_file(filename, "rb"));
    const uint64_t size = file.size();
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[size]);
    if (size && std::fread(bytes.get(), 1, size, file.get()) != size)
        throw file_read_exception(filename);
    len = static_cast<std::size_t>(size);
    return bytes.release();
}
