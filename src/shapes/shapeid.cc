/*
 * Resolves a shape and frame number to a frame through the shape manager, and works out whether it
 * is painted translucently. fetch_frame stores both results in the object, and paint_shape then
 * uses them. Without a manager, lookups and painting do nothing, but get_info throws.
 */
#include "shapes/shapeid.h"

#include <iostream>

#include "files/exceptions.h"
#include "shapes/shapeman.h"
#include "shapes/shapes.h"
#include "shapes/vgafile.h"

Image_buffer8 *shape_paint_buffer = nullptr;

namespace {

bool valid_file(int file) {
    if (file >= SF_SHAPES_VGA && file < SF_OTHER)
        return true;
    std::cerr << "Error! Wrong ShapeFile!" << std::endl;
    return false;
}

} // namespace

Shape_frame *ShapeID::fetch_frame() {
    if (framenum == -1)
        return nullptr;
    // Drops a guess left from an earlier fetch, but keeps a setting made by the owner.
    if (!trans_known && has_trans != owner_translucent)
        has_trans = opaque;
    if (!valid_file(shapefile))
        return nullptr;
    Shape_manager *sm = Shape_manager::get_instance();
    Vga_file *file = sm ? sm->get_file(shapefile) : nullptr;
    last_frame =
        (file && file->is_open() && shapenum >= 0) ? file->get_shape(shapenum, framenum) : nullptr;
    // Once the shape's info has answered, later fetches skip that lookup.
    if (trans_known)
        return last_frame;
    if (shapefile == SF_SHAPES_VGA) {
        if (has_trans != owner_translucent && sm) {
            try {
                has_trans = sm->get_info(shapenum).is_translucent() ? translucent : opaque;
                trans_known = true;
            } catch (const autoarray<Shape_info>::range_error &) {
                has_trans = opaque; // a shape outside the table has no frame either
            }
        }
    } else if (shapefile == SF_SPRITES_VGA) {
        has_trans = translucent;
    }
    return last_frame;
}

// Answers 0 for a bad file number, a closed file or a negative shape, so callers need no check of
// their own.
int ShapeID::frame_count() const {
    if (!valid_file(shapefile))
        return 0;
    Shape_manager *sm = Shape_manager::get_instance();
    Vga_file *file = sm ? sm->get_file(shapefile) : nullptr;
    if (!file || !file->is_open() || shapenum < 0)
        return 0;
    return file->get_num_frames(shapenum);
}

Shape_info &ShapeID::get_info() const {
    Shape_manager *sm = Shape_manager::get_instance();
    if (!sm)
        throw quarn_exception("No shape manager");
    return sm->get_info(shapenum);
}

void ShapeID::paint_shape(int x, int y) {
    // The frame comes first because fetching it can change has_trans, which is read below.
    Shape_frame *frame = get_shape();
    Shape_manager *sm = Shape_manager::get_instance();
    if (frame && sm)
        sm->paint_shape(x, y, frame, has_trans != opaque);
}
