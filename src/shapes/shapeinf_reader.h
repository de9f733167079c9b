#pragma once

#include "files/autoarray.h"
#include "shapes/shapeinf.h"

class DataSource;

// Fills a shape-information table from the eleven shape data files.
// Every reader stops at the end of its bytes; a shape number outside the
// table is a quarn_exception naming the file.
class Shape_info_reader {
public:
    using Table = autoarray<Shape_info>;

    // The data files in the order they are read.
    enum File_kind {
        shpdims,
        wgtvol,
        tfa,
        ready,
        armor,
        weapons,
        ammo,
        wihh,
        monsters,
        equip,
        occlude,
        num_files
    };
    static const char *file_name(File_kind kind);

    // Reads every file from <PATCH> when present there, else <STATIC>.
    // A file that cannot be opened throws, unless editing is set: then
    // it is skipped.
    static void read_all(Table &info, int num_shapes, bool first_part, bool editing);

    // Reads one file's bytes into the table.
    static void read_file(File_kind kind, Table &info, int num_shapes, DataSource &in,
                          bool first_part);
};
