// Frame decoder: the input is one shape entry. Every frame that decodes is
// painted in every way, hit-tested, reflected, moved and written back.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>

#include "files/databuf.h"
#include "files/exceptions.h"
#include "shapes/shapes.h"
#include "video/ibuf8.h"

// Reads the input in two ways: first frame by frame, running each nonempty one through the paint,
// hit-test and reflect calls, then whole as a Shape_file that may be written to a memory stream.
// No result is compared, so the run exercises the calls and not their output.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 20))
        return 0;
    static Xform_palette xforms[11];
    BufferDataSource src(data, static_cast<uint32_t>(size));
    Image_buffer8 buf(64, 48, true);
    buf.fill_all(0);
    // Clips to x 4 to 53 and y 3 to 42, so the origins (-3, 45) and (60, 2) used below fall
    // outside it.
    buf.set_clip(4, 3, 50, 40);
    Shape_frame probe;
    // Reading frame 0 also returns the frame count that bounds the loop.
    const int count = probe.read(&src, 0, static_cast<uint32_t>(size), 0);
    for (int n = 0; n < count && n < 40; ++n) {
        Shape_frame f;
        f.read(&src, 0, static_cast<uint32_t>(size), n);
        if (f.is_empty())
            continue;
        f.paint(&buf, 20, 20);
        f.paint_rle(&buf, -3, 45);
        f.paint_rle_translucent(&buf, 30, 10, xforms, 11);
        f.paint_rle_transformed(&buf, 60, 2, xforms[3]);
        f.paint_rle_outline(&buf, 10, 30, 7);
        for (int y = -3; y <= 3; ++y)
            f.contains_point(y * 2, y);
        std::unique_ptr<Shape_frame> r(f.reflect());
        if (r)
            r->paint(&buf, 25, 25);
        if (f.is_rle()) {
            f.set_offset(f.get_width() / 2, f.get_height() / 2);
            f.paint(&buf, 32, 24);
        }
    }
    try {
        BufferDataSource whole(data, static_cast<uint32_t>(size));
        Shape_file shape(&whole);
        if (shape.get_num_frames() > 0 && shape.get_frame(0)) {
            std::ostringstream out(std::ios::binary);
            bool complete = true;
            // Writing is tried only when every frame is present and agrees with frame 0 on being
            // RLE.
            for (int i = 0; i < shape.get_num_frames(); ++i)
                if (!shape.get_frame(i) ||
                    shape.get_frame(i)->is_rle() != shape.get_frame(0)->is_rle())
                    complete = false;
            if (complete)
                shape.write(out);
        }
    } catch (const quarn_exception &) {
    }
    return 0;
}
