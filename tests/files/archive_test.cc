/*
 * Writes small archives into a temporary directory and checks how Flex, IFF, Table and Flat index
 * and retrieve them. Some tests construct a reader directly; others go through J4FileManager,
 * which picks the kind from the contents and caches the opened file by name. That manager is a
 * singleton, so the fixture resets it around each test to keep cached indexes from leaking into
 * the next. J4object and QuarnDataSource are tested on top of it, and damaged input must end in a
 * smaller kind of reading, normally flat, or in an engine exception.
 */
#include "files/j4file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "files/atomic_file.h"
#include "files/exceptions.h"
#include "files/flat.h"
#include "files/flex.h"
#include "files/iff.h"
#include "files/table.h"
#include "files/utils.h"
#include "support/archive_builder.h"

namespace {

class Archives : public ::testing::Test {
protected:
    void SetUp() override { J4FileManager::get_ptr()->reset(); }
    void TearDown() override { J4FileManager::get_ptr()->reset(); }

    // Returns the full path, which is also the name the manager caches under. Putting the same
    // name again replaces the bytes on disk but not a cached index.
    std::string put(const std::string &name, const Byte_vector &bytes) {
        write_bytes_file(dir.file(name), bytes);
        return dir.file(name);
    }

    static Byte_vector retrieve(J4file &f, uint32_t n) {
        std::size_t len = 0;
        std::unique_ptr<unsigned char[]> bytes(f.retrieve(n, len));
        return Byte_vector(bytes.get(), bytes.get() + len);
    }

    // Goes through J4object and therefore the manager's cache, unlike the overload above, which
    // asks a reader that is already open.
    static Byte_vector retrieve(const std::string &name, int n) {
        J4object obj(name, n);
        std::size_t len = 0;
        std::unique_ptr<unsigned char[]> bytes(obj.retrieve(len));
        return Byte_vector(bytes.get(), bytes.get() + len);
    }

    static std::string kind(const std::string &name) {
        return J4FileManager::get_ptr()->file_object(name)->type_name();
    }

    Temp_dir dir;
};

const Byte_vector four = {'d', 'a', 't', 'a'};

// Works on a copy, so the caller's bytes stay whole. n must not exceed the size, or the
// subtraction wraps.
Byte_vector cut(Byte_vector b, std::size_t n) {
    b.resize(b.size() - n);
    return b;
}

} // namespace

TEST_F(Archives, TableCountsButNeverReads) {
    // One record, little-endian: length 05 00 is 5 and offset 08 00 00 00 is 8. FF FF ends the
    // records, and the five data bytes start right after it at 8.
    Byte_vector b = {0x05, 0x00, 0x08, 0x00, 0x00, 0x00, 0xFF, 0xFF, 1, 2, 3, 4, 5};
    const std::string name = put("t.dat", b);
    Table table(name);
    EXPECT_EQ(table.object_count(), 1u);
    EXPECT_EQ(table.get_entry(0).length, 5);
    EXPECT_EQ(table.get_entry(0).offset, 8u);
    EXPECT_STREQ(table.type_name(), "TABLE");
    std::size_t len = 0;
    try {
        // Throws even though entry 0 is valid: a Table offers its index only.
        table.retrieve(0, len);
        FAIL();
    } catch (const quarn_exception &e) {
        EXPECT_STREQ(e.what(), "Illegal call to Table::retrieve()");
    }
    EXPECT_EQ(kind(name), "TABLE");
}

TEST_F(Archives, IffChunks) {
    const std::string one = put("one.iff", iff_bytes({{"ABCD", four}}));
    IFF iff(one);
    ASSERT_EQ(iff.object_count(), 1u);
    // 12 bytes of form header plus 8 of chunk header put the data at 20; four data bytes then make
    // the file 24 long.
    EXPECT_EQ(iff.get_entry(0).offset, 20u);
    EXPECT_EQ(retrieve(iff, 0), four);
    EXPECT_EQ(read_bytes_file(one).size(), 24u);

    // Odd length with a pad byte, then a chunk of length 0 ends the scan.
    const std::string padded = put(
        "pad.iff", iff_bytes({{"ODD1", {1, 2, 3}}, {"NEXT", four}, {"ZERO", {}}, {"LOST", four}}));
    IFF p(padded);
    // ODD1 takes four bytes on disk for its three. Without skipping the pad, the header of NEXT
    // would be read one byte early. LOST sits behind the empty chunk and is not indexed, so 2 is
    // already out of range.
    ASSERT_EQ(p.object_count(), 2u);
    EXPECT_EQ(retrieve(p, 0), Byte_vector({1, 2, 3}));
    EXPECT_EQ(retrieve(p, 1), four);
    std::size_t len;
    try {
        p.retrieve(2, len);
        FAIL();
    } catch (const quarn_exception &e) {
        EXPECT_STREQ(e.what(), "objnum too large in IFF::retrieve()");
    }
}

TEST_F(Archives, FlatIsTheWholeFile) {
    const std::string name = put("x.txt", {'h', 'i', '!'});
    Flat flat(name);
    EXPECT_EQ(flat.object_count(), 1u);
    // The object number is ignored; 7 returns the same bytes as 0 would.
    EXPECT_EQ(retrieve(flat, 7), Byte_vector({'h', 'i', '!'}));
}

// Every kind reports a missing file with the engine's exception; none of
// them ends the program.
TEST_F(Archives, MissingFileThrowsForEveryKind) {
    const std::string name = dir.file("none");
    // Lambdas delay construction until the loop, so each constructor throws inside the try block.
    const std::function<void()> opens[] = {[&] { Flex f(name); }, [&] { IFF f(name); },
                                           [&] { Table f(name); }, [&] { Flat f(name); }};
    for (const auto &open : opens) {
        try {
            open();
            ADD_FAILURE() << "no exception";
        } catch (const file_open_exception &e) {
            EXPECT_EQ(std::string(e.what()), "Error opening file " + name);
        }
    }
}

// IFF is tried before Flex, Flex before Table, Table before flat.
TEST_F(Archives, IdentificationOrder) {
    // A sound IFF whose one chunk puts the Flex magic at offset 80.
    Byte_vector both = iff_bytes({{"DATA", Byte_vector(120, 0x55)}});
    const unsigned char magic[] = {0x00, 0x1A, 0xFF, 0xFF};
    // The chunk's data covers 20 to 139, so the magic lands inside it and the file carries both
    // signatures. Only the order of the checks makes it an IFF.
    std::copy_n(magic, 4, both.begin() + 80);
    // In the table cases the record's offset decides: 8 points at the data, while 200 lies past
    // the end, so that file is not accepted as a table and falls through to flat.
    struct Case {
        const char *file;
        Byte_vector bytes;
        const char *type;
    } cases[] = {
        {"both", both, "IFF"},
        {"flex", flex_bytes({four, four}), "FLEX"},
        {"table", table_bytes({{4, 8}}, four), "TABLE"},
        {"table_past_end", table_bytes({{4, 200}}, four), "FLAT"},
        {"one_byte", {'a'}, "FLAT"},
        {"empty", {}, "FLAT"},
    };
    for (const Case &c : cases) {
        const std::string name = put(c.file, c.bytes);
        EXPECT_EQ(kind(name), c.type) << c.file;
    }
    EXPECT_EQ(retrieve(dir.file("one_byte"), 0), Byte_vector({'a'}));
}

TEST_F(Archives, CacheKeepsTheIndexUntilReset) {
    const std::string name = put("c.flx", flex_bytes({four}));
    J4object a(name, 0), b(name, 0);
    EXPECT_EQ(a.object_count(), 1u);
    J4file *first = J4FileManager::get_ptr()->file_object(name);

    put("c.flx", flex_bytes({four, four, four}));
    EXPECT_EQ(b.object_count(), 1u); // the index was read once
    EXPECT_EQ(J4FileManager::get_ptr()->file_object(name), first);

    J4FileManager::get_ptr()->reset();
    // The object made before the reset sees the new count, because a J4object looks its file up
    // through the manager instead of holding on to the old reader.
    EXPECT_EQ(a.object_count(), 3u);
}

TEST_F(Archives, MissingFileLeavesTheCacheAlone) {
    const std::size_t before = J4FileManager::get_ptr()->cached_count();
    const std::string name = dir.file("missing.flx");
    try {
        retrieve(name, 0);
        FAIL();
    } catch (const file_open_exception &e) {
        EXPECT_EQ(std::string(e.what()), "Error opening file " + name);
    }
    EXPECT_EQ(J4FileManager::get_ptr()->cached_count(), before);
    // A failed open must leave no entry behind, or the retry below would be answered from the
    // cache instead of the new file.
    EXPECT_FALSE(J4FileManager::get_ptr()->is_cached(name));
    put("missing.flx", flex_bytes({four})); // a later request tries again
    EXPECT_EQ(retrieve(name, 0), four);
}

TEST_F(Archives, ManagerIsExclusive) {
    J4FileManager::get_ptr();
    EXPECT_THROW(J4FileManager(), J4FileManager::exclusive);
}

TEST_F(Archives, QuarnDataSourceOwnsTheObject) {
    const std::string name = put("q.flx", flex_bytes({{}, {0x34, 0x12}}));
    // An empty object is a valid source that is at its end from the start; an object number past
    // the last one throws instead.
    QuarnDataSource empty(name, 0);
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_TRUE(empty.at_end());
    QuarnDataSource two(name, 1);
    // Low byte first: 0x34, 0x12 reads as 0x1234.
    EXPECT_EQ(two.read_u16le(), 0x1234u);
    EXPECT_THROW(QuarnDataSource(name, 2), quarn_exception);
}

TEST_F(Archives, SaveToFileReplacesWholeOrNothing) {
    const std::string name = put("s.flx", flex_bytes({four, {}}));
    const std::string dest = dir.file("out.raw");
    write_text_file(dest, "previous");

    EXPECT_TRUE(J4object(name, 0).save_to_file(dest));
    EXPECT_EQ(read_bytes_file(dest), four);

    // An empty object, a failed write or a failed retrieval leaves the old
    // file, and no temporary file.
    write_text_file(dest, "previous");
    EXPECT_FALSE(J4object(name, 1).save_to_file(dest));
    // A failing close counts as a failed save, even though the data was handed over by then.
    fail_file_op(File_op::close, 1);
    EXPECT_FALSE(J4object(name, 0).save_to_file(dest));
    EXPECT_EQ(dir_entries(dir.path()), (std::vector<std::string>{"out.raw", "s.flx"}));
    // A retrieval error passes through as an exception, whereas an empty object or a failed write
    // returns false.
    EXPECT_THROW(J4object(name, 5).save_to_file(dest), quarn_exception);
    // "previous" has eight letters and the object four bytes, so the size alone shows that the old
    // file survived all three attempts.
    EXPECT_EQ(read_bytes_file(dest).size(), 8u);

    // A directory that does not exist: nothing is written anywhere, and the
    // report names the destination that was asked for.
    try {
        J4object(name, 0).save_to_file(dir.file("no/such/dir"));
        FAIL();
    } catch (const file_open_exception &e) {
        EXPECT_EQ(std::string(e.what()), "Error opening file " + dir.file("no/such/dir"));
    }
}

// Damaged archives: each must either open as the named kind and hand out
// its first object, or fail with an engine exception; never crash, hang
// or read past what is there.
TEST_F(Archives, CorruptInputsFailCleanly) {
    enum Outcome {
        kOpens,
        kThrows
    };
    // Damages a sound archive of two objects in place. The count is at 84 and the index starts at
    // 128, with four bytes of offset and four of length per entry, so 128 and 132 belong to object
    // 0.
    auto flex_with = [](std::function<void(Byte_vector &)> damage) {
        Byte_vector b = flex_bytes({four, four});
        damage(b);
        return b;
    };
    // Stores v low byte first: 5000, or 0x1388, becomes 88 13 00 00.
    auto set32 = [](Byte_vector &b, std::size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    // The form claims 100 bytes but the file stops at 80, with nothing but zeros after the header.
    // The scan must end there and find no object.
    Byte_vector pads = {'F', 'O', 'R', 'M', 0, 0, 0, 100, 'T', 'E', 'S', 'T'};
    pads.resize(80, 0);

    // The two bad counts fail on opening. At eight bytes per entry, 0x20000000 entries need
    // 0x100000000 bytes, which is 0 in 32 bits, so a size check in that width would let it pass.
    // Bad offsets and lengths still open as FLEX and fail when the object is retrieved.
    struct Case {
        const char *file;
        Byte_vector bytes;
        const char *type; // kind it opens as, or null when opening throws
        Outcome first_object;
    } cases[] = {
        {"flex_huge_count", flex_with([&](Byte_vector &b) { set32(b, 84, 0x20000000); }), nullptr,
         kThrows},
        {"flex_count_past_table", flex_with([&](Byte_vector &b) { set32(b, 84, 4); }), nullptr,
         kThrows},
        {"flex_offset_past_end", flex_with([&](Byte_vector &b) { set32(b, 128, 5000); }), "FLEX",
         kThrows},
        {"flex_length_past_end", flex_with([&](Byte_vector &b) { set32(b, 132, 0x7FFFFFFF); }),
         "FLEX", kThrows},
        {"flex_offset_wraps", flex_with([&](Byte_vector &b) {
             // In 32 bits 0xFFFFFFF0 + 0x20 is 0x10, which looks like an end inside the file. The
             // range check must not rely on that sum.
             set32(b, 128, 0xFFFFFFF0);
             set32(b, 132, 0x20);
         }),
         "FLEX", kThrows},
        {"flex_truncated_data", cut(flex_bytes({four}), 1), "FLEX", kThrows},
        {"flex_127_bytes", cut(flex_bytes({}), 1), "FLAT", kOpens},
        {"iff_chunk_past_end",
         [] {
             Byte_vector b = iff_bytes({{"ABCD", four}});
             // Low byte of the chunk's big-endian length, raised from 4 to 50: the data would run
             // from 20 to 70 in a file of 24 bytes.
             b[19] = 50;
             return b;
         }(),
         "FLAT", kOpens},
        {"iff_form_length_past_end", iff_bytes({{"ABCD", four}}, true, 0x7FFFFFFF), "IFF", kOpens},
        {"iff_only_pad_bytes", pads, "IFF", kThrows},
        {"iff_partial_chunk_header",
         [] {
             Byte_vector b = iff_bytes({{"ABCD", four}}, true, 18 + 8);
             // Two bytes are too few for an eight-byte chunk header, and the form length given
             // above reaches over them.
             b.insert(b.end(), {'E', 'F'});
             return b;
         }(),
         "FLAT", kOpens},
        {"iff_header_only", Byte_vector({'F', 'O', 'R', 'M', 0, 0}), "FLAT", kOpens},
        {"table_no_end_record", Byte_vector({4, 0, 6, 0, 0, 0, 1, 2, 3, 4}), "FLAT", kOpens},
        {"table_cut_in_offset", Byte_vector({4, 0, 6}), "FLAT", kOpens},
        {"table_length_past_end", table_bytes({{0x7FFF, 8}}, four), "FLAT", kOpens},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const std::string name = put(c.file, c.bytes);
        J4file *f = nullptr;
        // first_object plays no part here, since there is no reader to ask. The failed open must
        // not be cached either.
        if (!c.type) {
            EXPECT_THROW(J4FileManager::get_ptr()->file_object(name), file_read_exception);
            EXPECT_FALSE(J4FileManager::get_ptr()->is_cached(name));
            continue;
        }
        // Must stop the test on a throw, because f would still be null on the next line.
        ASSERT_NO_THROW(f = J4FileManager::get_ptr()->file_object(name));
        EXPECT_STREQ(f->type_name(), c.type);
        std::size_t len = 0;
        if (c.first_object == kOpens) {
            std::unique_ptr<unsigned char[]> bytes;
            EXPECT_NO_THROW(bytes = f->retrieve(0, len));
            // A length taken unchecked from a damaged field could exceed the whole file.
            EXPECT_LE(len, c.bytes.size());
        } else {
            EXPECT_THROW(f->retrieve(0, len), quarn_exception);
        }
    }
}
