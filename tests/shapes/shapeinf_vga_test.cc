// The world shapes file reads its shape data files once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "files/databuf.h"
#include "files/exceptions.h"
#include "files/utils.h"
#include "shapes/vgafile.h"
#include "support/archive_builder.h"
#include "support/shapeinfo_builder.h"

namespace {

// A world shapes file without an archive behind it: only its table.
class Table_only_shapes : public Shapes_vga_file {
public:
    explicit Table_only_shapes(int n) {
        num_shapes = n;
        info.set_size(n);
    }
};

class ShapesVgaInfo : public ::testing::Test {
protected:
    void SetUp() override {
        add_path_key("<STATIC>", dir);
        clear_path_key("<PATCH>");
    }
    void TearDown() override {
        clear_path_key("<STATIC>");
        Monster_data::clear_equip();
    }
    Temp_dir tmp;
    const std::string dir = tmp.path();
};

} // namespace

TEST_F(ShapesVgaInfo, SecondReadChangesNothing) {
    Shapeinfo_builder().tfa(1, 0, 6, 0x3F).wgtvol(1, 3, 4).write(dir);
    Table_only_shapes shapes(4);
    EXPECT_FALSE(shapes.is_info_read());
    shapes.read_shape_data(false, false);
    EXPECT_TRUE(shapes.is_info_read());
    Shapeinfo_builder().tfa(1, 0, 2, 0).ready(1, 9).write(dir);
    shapes.read_shape_data(false, false);
    EXPECT_EQ(6, shapes.get_info(1).get_shape_class());
    EXPECT_EQ(8, shapes.get_info(1).get_3d_xtiles());
    EXPECT_EQ(3, shapes.get_info(1).get_weight());
    EXPECT_EQ(255, shapes.get_info(1).get_ready_type());
}

TEST_F(ShapesVgaInfo, FailedReadIsNotMarkedDone) {
    Shapeinfo_builder().tfa(1, 0, 6, 0).omit("occlude.dat").write(dir);
    Table_only_shapes shapes(4);
    EXPECT_THROW(shapes.read_shape_data(false, false), file_open_exception);
    EXPECT_FALSE(shapes.is_info_read());
    Shapeinfo_builder().occlude(2).write_file(dir, "occlude.dat");
    shapes.read_shape_data(false, false);
    EXPECT_TRUE(shapes.is_info_read());
    EXPECT_TRUE(shapes.get_info(2).get_occludes());
    EXPECT_EQ(6, shapes.get_info(1).get_shape_class());
}

// A data file naming a shape the world shapes file does not have is damage
// in that file: the engine's own error, and the read is not marked done.
TEST_F(ShapesVgaInfo, ShapeOutsideTheFileIsAnEngineError) {
    Shapeinfo_builder().ready(9, 1).write(dir);
    Table_only_shapes shapes(4);
    try {
        shapes.read_shape_data(false, false);
        FAIL() << "read without an error";
    } catch (const quarn_exception &e) {
        EXPECT_NE(std::string(e.what()).find("ready.dat"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(shapes.is_info_read());
}
