/*
 * Builds the object index of an IFF file by walking its chunks from just behind the 12-byte FORM
 * header. Only data offsets and lengths are kept; the base class reads the bytes later.
 */
#include "files/iff.h"

#include <cstring>
#include <memory>

#include "files/databuf.h"
#include "files/exceptions.h"
#include "files/file_handle.h"
#include "files/utils.h"

IFF::IFF(const std::string &name) : Indexed_file(name, "IFF") {
    File_handle file(open_game_file(name, "rb"));
    const uint64_t file_size = file.size();
    FileDataSource in(file.get());

    char id[4] = {0, 0, 0, 0};
    if (file_size < 12)
        throw wrong_file_type_exception(name, "IFF");
    in.read_bytes(id, 4);
    if (std::memcmp(id, "FORM", 4) != 0)
        throw wrong_file_type_exception(name, "IFF");
    const uint64_t form_length = in.read_u32be();
    in.skip(4);

    // The scan ends at the form length or at the real end of the file,
    // whichever comes first; every step moves forward.
    const uint64_t end = form_length < file_size ? form_length : file_size;
    uint64_t pos = 12;
    while (pos < end) {
        in.seek(static_cast<uint32_t>(pos));
        const int first = static_cast<int>(in.peek_u8());
        // Ids start with a printable character. A chunk at 12 with 5 data bytes ends at 25, so a
        // zero there is stepped over and the next id is read at 26.
        if (first < 0x20) { // pad byte
            ++pos;
            continue;
        }
        // pos is below end, which is at most file_size, so the subtraction cannot wrap.
        if (file_size - pos < 8)
            throw wrong_file_type_exception(name, "IFF");
        in.read_bytes(id, 4);
        const uint32_t chunk_length = in.read_u32be();
        const uint64_t data_offset = pos + 8;
        // A chunk of length 0 ends the scan without an error; the entries found so far stand.
        if (chunk_length == 0)
            break;
        if (chunk_length > file_size - data_offset)
            throw wrong_file_type_exception(name, "IFF");
        entries.push_back({static_cast<uint32_t>(data_offset), chunk_length});
        pos = data_offset + chunk_length;
    }
    if (std::ferror(file.get()))
        throw file_read_exception(name);
}
