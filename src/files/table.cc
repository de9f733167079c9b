/*
 * Reads the records one by one until the end marker and rejects the file as soon as one does not
 * fit, which lets J4FileManager try it as a flat file.
 */
#include "files/table.h"

#include "files/databuf.h"
#include "files/exceptions.h"
#include "files/file_handle.h"
#include "files/utils.h"

Table::Table(const std::string &name) : J4file(name) {
    File_handle file(open_game_file(name, "rb"));
    const uint64_t file_size = file.size();
    FileDataSource in(file.get());
    uint64_t pos = 0;
    for (;;) {
        // pos grows only by bytes already checked to be there, so this subtraction cannot wrap.
        if (file_size - pos < 2)
            throw wrong_file_type_exception(name, "Table");
        const uint32_t length = in.read_u16le();
        pos += 2;
        // The end record is the two length bytes alone, so a file starting with them is a table of
        // no entries.
        if (length == 0xffff)
            break;
        if (file_size - pos < 4)
            throw wrong_file_type_exception(name, "Table");
        const uint32_t offset = in.read_u32le();
        pos += 4;
        if (length > file_size || offset > file_size)
            throw wrong_file_type_exception(name, "Table");
        entries.push_back({static_cast<uint16_t>(length), offset});
    }
    if (std::ferror(file.get()))
        throw file_read_exception(name);
}

std::unique_ptr<unsigned char[]> Table::retrieve(uint32_t, std::size_t &) {
    throw quarn_exception("Illegal call to Table::retrieve()");
}
