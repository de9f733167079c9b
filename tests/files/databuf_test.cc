#include "files/databuf.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "support/archive_builder.h"

namespace {

const Byte_vector sample = {0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xAB, 0xCD};

// Each kind of source over the same bytes, so one set of reads checks all
// three.
class Sources : public ::testing::TestWithParam<int> {
protected:
    void TearDown() override {
        if (file)
            std::fclose(file);
    }

    std::unique_ptr<DataSource> make(const Byte_vector &bytes) {
        switch (GetParam()) {
            case 0:
                return std::unique_ptr<DataSource>(
                    new BufferDataSource(bytes.data(), bytes.size()));
            case 1:
                write_bytes_file(dir.file("s"), bytes);
                stream.open(dir.file("s"), std::ios::binary);
                return std::unique_ptr<DataSource>(new StreamDataSource(&stream));
            default:
                write_bytes_file(dir.file("f"), bytes);
                file = std::fopen(dir.file("f").c_str(), "rb");
                return std::unique_ptr<DataSource>(new FileDataSource(file));
        }
    }

    Temp_dir dir;
    std::ifstream stream;
    std::FILE *file = nullptr;
};

} // namespace

TEST_P(Sources, ReadsInBothByteOrders) {
    auto in = make(sample);
    EXPECT_EQ(in->peek_u8(), 0x34u);
    EXPECT_EQ(in->read_u16le(), 0x1234u);
    EXPECT_EQ(in->read_u32le(), 0x12345678u);
    EXPECT_EQ(in->position(), 6u);
    in->seek(0);
    EXPECT_EQ(in->read_u16be(), 0x3412u);
    EXPECT_EQ(in->read_u32be(), 0x78563412u);
    in->skip(-2);
    EXPECT_EQ(in->read_u8(), 0x34u);
    in->skip(1);
    char two[2] = {0, 0};
    in->read_bytes(two, 2);
    EXPECT_EQ(static_cast<unsigned char>(two[0]), 0xABu);
    EXPECT_EQ(static_cast<unsigned char>(two[1]), 0xCDu);
}

TEST_P(Sources, SizeKeepsThePosition) {
    auto in = make(sample);
    in->seek(3);
    EXPECT_EQ(in->size(), sample.size());
    EXPECT_EQ(in->position(), 3u);
    EXPECT_EQ(in->read_u8(), 0x56u);
}

TEST_P(Sources, AtEndAfterTheLastByte) {
    const Byte_vector bytes = {1, 2, 3, 4};
    auto in = make(bytes);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(in->at_end()) << i;
        in->read_u8();
    }
    // A stream only learns of its end when a read runs into it.
    if (GetParam() != 0)
        in->read_u8();
    EXPECT_TRUE(in->at_end());
}

namespace {
std::string kind_name(const ::testing::TestParamInfo<int> &info) {
    const char *names[] = {"Buffer", "Stream", "File"};
    return names[info.param];
}
} // namespace

INSTANTIATE_TEST_SUITE_P(AllKinds, Sources, ::testing::Values(0, 1, 2), kind_name);

TEST(FileDataSource, ReadsPastTheEndAsAllOnes) {
    Temp_dir dir;
    write_bytes_file(dir.file("f"), {0x01});
    std::FILE *f = std::fopen(dir.file("f").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    FileDataSource in(f);
    EXPECT_EQ(in.read_u8(), 0x01u);
    EXPECT_EQ(in.peek_u8(), 0xFFu);
    EXPECT_EQ(in.read_u8(), 0xFFu);
    EXPECT_EQ(in.read_u32le(), 0xFFFFFFFFu);
    EXPECT_TRUE(in.at_end());
    std::fclose(f);
}

TEST(StreamDataSource, PeekAtTheEndGivesTheEndValue) {
    std::istringstream s(std::string("\x05", 1));
    StreamDataSource in(&s);
    EXPECT_EQ(in.read_u8(), 5u);
    EXPECT_EQ(in.peek_u8(), 0xFFFFFFFFu);
    EXPECT_EQ(in.read_u8(), 0xFFu);
    EXPECT_TRUE(in.at_end());
}

// A wide value that runs past the end keeps the bytes there, the rest read
// as 0xFF, and leaves the source at its end; one that ends on the last byte
// does not.
TEST(StreamDataSource, WideValuesPastTheEnd) {
    const struct {
        std::string bytes;
        bool wide;
        uint32_t value;
    } cases[] = {
        {std::string("\x01\x02\x03", 3), true, 0xFF030201u},
        {std::string("\x01", 1), false, 0xFF01u},
        {std::string(), true, 0xFFFFFFFFu},
        {std::string("\x01\x02\x03\x04", 4), true, 0x04030201u},
    };
    for (const auto &c : cases) {
        std::istringstream s(c.bytes);
        StreamDataSource in(&s);
        EXPECT_EQ(c.wide ? in.read_u32le() : in.read_u16le(), c.value) << c.bytes.size();
        EXPECT_EQ(in.at_end(), c.bytes.size() < (c.wide ? 4u : 2u)) << c.bytes.size();
        EXPECT_EQ(in.read_u8(), 0xFFu);
        EXPECT_TRUE(in.at_end());
    }
}

TEST(StreamDataSource, WritesBothByteOrders) {
    std::ostringstream s;
    StreamDataSource out(&s);
    out.write_u16le(0x1234);
    out.write_u32be(0x12345678);
    out.write_u8(0x1FF);
    out.write_bytes("ab", 2);
    EXPECT_EQ(out.position(), 9u);
    EXPECT_EQ(s.str(), std::string("\x34\x12\x12\x34\x56\x78\xFF"
                                   "ab",
                                   9));
    // An output source steps over bytes it leaves alone.
    out.skip(-3);
    out.write_u8('Z');
    out.skip(1);
    out.write_u8('!');
    EXPECT_EQ(s.str().substr(6), "Za!");
}

TEST(BufferDataSource, WriteThenReadBack) {
    unsigned char block[12] = {};
    BufferDataSource ds(block, sizeof(block));
    ds.write_u32be(0xA1B2C3D4);
    ds.write_u32le(0xA1B2C3D4);
    ds.write_u16be(0xBEEF);
    ds.write_u16le(0xBEEF);
    EXPECT_EQ(block[0], 0xA1);
    EXPECT_EQ(block[4], 0xD4);
    EXPECT_EQ(block[8], 0xBE);
    EXPECT_EQ(block[10], 0xEF);
    ds.seek(0);
    EXPECT_EQ(ds.read_u32be(), 0xA1B2C3D4u);
    EXPECT_EQ(ds.read_u32le(), 0xA1B2C3D4u);
}

TEST(BufferDataSource, NullIsEmptyWhateverTheLength) {
    // A length with no block (a failed read whose stated size was kept) is
    // taken as empty in every build.
    for (uint32_t len : {0u, 1u, 100u}) {
        BufferDataSource ds(nullptr, len);
        EXPECT_EQ(ds.size(), 0u) << len;
        EXPECT_TRUE(ds.at_end());
        EXPECT_EQ(ds.read_u32le(), 0u);
        ds.write_u8(1);
        ds.skip(5);
        EXPECT_EQ(ds.position(), 0u);
    }
}

// Misbehaving callers cannot walk the source out of its block.
TEST(BufferDataSource, StaysInsideItsBlock) {
    unsigned char block[4] = {1, 2, 3, 4};
    BufferDataSource ds(block, 3); // the fourth byte is not part of it
    ds.seek(2);
    EXPECT_EQ(ds.read_u16le(), 3u); // one real byte, one missing
    EXPECT_TRUE(ds.at_end());
    ds.write_u32le(0xFFFFFFFF);
    EXPECT_EQ(block[3], 4);
    ds.seek(1000);
    EXPECT_EQ(ds.position(), 3u);
    ds.skip(-1000);
    EXPECT_EQ(ds.position(), 0u);
    char out[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    ds.seek(1);
    ds.read_bytes(out, 8);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[1], 3);
    EXPECT_EQ(out[2], 9); // untouched
}
