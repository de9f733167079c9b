// The world shapes file reads its information table through the reader.
#include "shapes/shapeinf_reader.h"
#include "shapes/vgafile.h"

void Shapes_vga_file::read_shape_data(bool first_part, bool editing) {
    if (info_read)
        return;
    Shape_info_reader::read_all(info, num_shapes, first_part, editing);
    // Only a complete read counts: after a failure a later call tries again.
    info_read = true;
}
