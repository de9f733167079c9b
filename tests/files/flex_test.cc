/*
 * Writes small Flex archives, mostly through the writer, and reads them back with Flex and
 * Stream_flex_reader. An archive is a 128-byte header, then a table of eight bytes for each object
 * (offset, length), then the objects' bytes. The user of Flex_writer puts an object's data into
 * the stream, marks its end with end_object() and completes the file with close(). Damaged
 * archives are made by changing bytes at known places of a good one.
 */
#include "files/flex.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "files/databuf.h"
#include "files/exceptions.h"
#include "support/archive_builder.h"

namespace {

// Counts up from first and wraps at 256: filled(260, 0) is 0 to 255, then 0 to 3.
Byte_vector filled(std::size_t n, unsigned char first) {
    Byte_vector b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<unsigned char>(first + i);
    return b;
}

// Copies the object into a vector and frees the returned array; a length of 0 gives an empty
// vector.
Byte_vector retrieve(J4file &f, uint32_t n) {
    std::size_t len = 0;
    std::unique_ptr<unsigned char[]> bytes(f.retrieve(n, len));
    return Byte_vector(bytes.get(), bytes.get() + len);
}

} // namespace

TEST(FlexWriter, ExactBytes) {
    Temp_dir dir;
    const std::string path = dir.file("w.flx");
    write_flex_file(path, {filled(5, 1), {}, filled(7, 0x40)}, "hello");
    const Byte_vector b = read_bytes_file(path);
    // 128 bytes of header, 3 * 8 of table and 5 + 0 + 7 of data.
    ASSERT_EQ(b.size(), 164u);

    Byte_vector expected(80, 0);
    std::copy_n("hello", 5, expected.begin());
    put_u32le(expected, 0xFFFF1A00); // the bytes 00 1A FF FF
    put_u32le(expected, 3);
    put_u32le(expected, 0xCC);
    expected.resize(128, 0);
    // Offset and length pairs. Data starts at 128 + 24 = 152, the first object ends at 157, and
    // the empty one takes no room, so the third starts at 157 too.
    for (uint32_t v : {152u, 5u, 157u, 0u, 157u, 7u})
        put_u32le(expected, v);
    for (const Byte_vector &part : {filled(5, 1), filled(7, 0x40)})
        expected.insert(expected.end(), part.begin(), part.end());
    EXPECT_EQ(b, expected);

    Flex flex(path);
    EXPECT_EQ(flex.object_count(), 3u);
    EXPECT_STREQ(flex.get_title(), "hello");
    EXPECT_EQ(flex.get_version(), 0xCCu);
    EXPECT_EQ(retrieve(flex, 0), filled(5, 1));
    EXPECT_EQ(retrieve(flex, 1), Byte_vector());
    EXPECT_EQ(retrieve(flex, 2), filled(7, 0x40));
    EXPECT_STREQ(flex.type_name(), "FLEX");
}

TEST(FlexWriter, LongTitleKeepsSeventyNineCharacters) {
    Byte_vector b(128);
    BufferDataSource out(b.data(), b.size());
    Flex::write_header(&out, std::string(100, 'T'), 0);
    EXPECT_EQ(out.position(), 128u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 79), std::string(79, 'T'));
    // The last of the 80 title bytes stays zero, which ends the string.
    EXPECT_EQ(b[79], 0);
}

TEST(FlexWriter, MoreObjectsThanAnnouncedThrow) {
    Temp_dir dir;
    std::ofstream out(dir.file("w.flx"), std::ios::binary);
    Flex_writer writer(out, "t", 1);
    out << "x";
    writer.end_object();
    out << "y";
    // The table has one entry, so the second object is refused, though its byte is already in the
    // stream.
    EXPECT_THROW(writer.end_object(), quarn_exception);
    EXPECT_TRUE(writer.close());
    EXPECT_TRUE(writer.close()); // second close does nothing
    // out is still open here, so close() must have flushed everything to the file.
    Flex flex(dir.file("w.flx"));
    ASSERT_EQ(flex.object_count(), 1u);
    EXPECT_EQ(retrieve(flex, 0), Byte_vector({'x'}));
}

TEST(FlexWriter, FailedWriteIsReported) {
    // This device opens normally and fails writes with a full-disk error.
    std::ofstream out("/dev/full", std::ios::binary);
    if (!out)
        GTEST_SKIP() << "no /dev/full";
    Flex_writer writer(out, "t", 1);
    out << std::string(100000, 'z');
    writer.end_object();
    EXPECT_FALSE(writer.close());
}

TEST(Flex, IsFlexNeedsAWholeHeader) {
    Byte_vector b(128, 0);
    BufferDataSource hdr(b.data(), b.size());
    Flex::write_header(&hdr, "t", 0);

    BufferDataSource full(b.data(), 128);
    full.seek(0);
    EXPECT_TRUE(Flex::is_flex(&full));
    EXPECT_EQ(full.position(), 0u);

    BufferDataSource short_one(b.data(), 127);
    // A position other than 0 shows that it is put back even when the answer is no.
    short_one.seek(5);
    EXPECT_FALSE(Flex::is_flex(&short_one));
    EXPECT_EQ(short_one.position(), 5u);

    b[80] = 1;
    BufferDataSource wrong(b.data(), 128);
    EXPECT_FALSE(Flex::is_flex(&wrong));
}

TEST(Flex, IsFlexFile) {
    Temp_dir dir;
    write_flex_file(dir.file("a.flx"), {{1}});
    // 200 bytes are enough for a header, so it is the contents that are rejected, not the size.
    write_text_file(dir.file("b.txt"), std::string(200, 'b'));
    EXPECT_TRUE(Flex::is_flex_file(dir.file("a.flx")));
    EXPECT_FALSE(Flex::is_flex_file(dir.file("b.txt")));
    EXPECT_THROW(Flex::is_flex_file(dir.file("none")), file_open_exception);
}

TEST(Flex, Errors) {
    Temp_dir dir;
    write_flex_file(dir.file("a.flx"), {{1, 2}, {3}});
    Flex flex(dir.file("a.flx"));
    try {
        retrieve(flex, 2);
        FAIL();
    } catch (const quarn_exception &e) {
        EXPECT_STREQ(e.what(), "objnum too large in Flex::retrieve()");
    }

    Byte_vector bad = read_bytes_file(dir.file("a.flx"));
    // Byte 81 holds the 0x1A of the mark at 80 to 83.
    bad[81] = 0x1B;
    write_bytes_file(dir.file("bad.flx"), bad);
    try {
        Flex f(dir.file("bad.flx"));
        FAIL();
    } catch (const wrong_file_type_exception &e) {
        EXPECT_EQ(std::string(e.what()), "File " + dir.file("bad.flx") + " is not of type FLEX");
    }
    EXPECT_THROW(Flex(dir.file("none.flx")), file_open_exception);
}

TEST(StreamFlexReader, ReadsAndRefuses) {
    Temp_dir dir;
    write_flex_file(dir.file("x.tbl"), {filled(3, 9), {}, filled(260, 0)});
    Stream_flex_reader reader(dir.file("x.tbl"));
    EXPECT_EQ(reader.number_of_objects(), 3u);
    std::size_t len = 0;
    std::unique_ptr<unsigned char[]> last(reader.read_object(2, len));
    EXPECT_EQ(Byte_vector(last.get(), last.get() + len), filled(260, 0));
    std::unique_ptr<unsigned char[]> first(reader.read_object(0, len));
    EXPECT_EQ(Byte_vector(first.get(), first.get() + len), filled(3, 9));

    // The empty object is an error here, while Flex::retrieve() returns it with length 0.
    EXPECT_THROW(reader.read_object(1, len), file_read_exception);
    try {
        reader.read_object(3, len);
        FAIL();
    } catch (const quarn_exception &e) {
        EXPECT_STREQ(e.what(), "objnum too large in read_object()");
    }
    EXPECT_THROW(reader.read_object(-1, len), quarn_exception);
    // Still usable after a refusal.
    std::unique_ptr<unsigned char[]> again(reader.read_object(0, len));
    EXPECT_EQ(len, 3u);
}

TEST(StreamFlexReader, BadFiles) {
    Temp_dir dir;
    write_text_file(dir.file("short"), std::string(50, 's'));
    EXPECT_THROW(Stream_flex_reader(dir.file("short")), file_read_exception);
    EXPECT_THROW(Stream_flex_reader(dir.file("none")), file_open_exception);

    // An entry that reaches past the end is refused before any allocation.
    Byte_vector b = flex_bytes({filled(4, 0)});
    // The first table entry is at 128, its length at 132 to 135. The stated length becomes
    // 0x7F0000FF in a file of 140 bytes.
    b[132] = 0xFF; // length low byte
    b[135] = 0x7F;
    write_bytes_file(dir.file("long"), b);
    Stream_flex_reader reader(dir.file("long"));
    std::size_t len = 0;
    EXPECT_THROW(reader.read_object(0, len), file_read_exception);
    // A count beyond the table that is there.
    Byte_vector c = flex_bytes({filled(4, 0)});
    // The count at byte 84 goes from 1 to 9. Index 8 is then within the count, but its entry would
    // be at 128 + 8 * 8 = 192, past the 140 bytes there are.
    c[84] = 9;
    write_bytes_file(dir.file("count"), c);
    Stream_flex_reader counted(dir.file("count"));
    EXPECT_THROW(counted.read_object(8, len), file_read_exception);
}

// Other writers may fill all 80 title bytes; the title still ends.
TEST(Flex, FullTitleEndsInAZero) {
    Temp_dir dir;
    Byte_vector b = flex_bytes({{7}});
    std::fill_n(b.begin(), 80, 'T');
    write_bytes_file(dir.file("t.flx"), b);
    Flex flex(dir.file("t.flx"));
    EXPECT_EQ(std::string(flex.get_title()), std::string(80, 'T'));
}
