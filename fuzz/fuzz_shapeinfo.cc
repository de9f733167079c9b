// The shape data file readers over arbitrary bytes. The first byte picks
// the file (low four bits, 11 and up: every file in turn) and the game part
// (bit 7); the rest is the file.
#include <cstddef>
#include <cstdint>

#include "files/databuf.h"
#include "files/exceptions.h"
#include "shapes/shapeinf_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    const int pick = data[0] & 15;
    const bool first_part = (data[0] & 0x80) != 0;
    // Enough shapes for the 1024 of wihh.dat and occlude.dat and a few more.
    const int num_shapes = 1100;
    autoarray<Shape_info> info(num_shapes);
    for (int k = 0; k < Shape_info_reader::num_files; k++) {
        if (pick < Shape_info_reader::num_files && k != pick)
            continue;
        BufferDataSource src(data + 1, static_cast<uint32_t>(size - 1));
        try {
            Shape_info_reader::read_file(static_cast<Shape_info_reader::File_kind>(k), info,
                                         num_shapes, src, first_part);
        } catch (const quarn_exception &) {
            // A record for a shape outside the table: the documented answer.
        }
    }
    Monster_data::clear_equip();
    return 0;
}
