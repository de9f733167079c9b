/*
 * Exercises path keys, string helpers and the opening, listing, removing and checksumming of game
 * files in a real directory. A name such as <T>/sub/x.dat first has its key replaced; if the
 * result isn't found, a read tries again with more and more of its trailing components in upper
 * case. Writing follows the same search, so that it reuses an existing variant instead of making a
 * second file. The key table is global, so the fixtures clear their keys after each test.
 */
#include "files/utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "files/exceptions.h"
#include "support/archive_builder.h"

namespace {

// Every test starts and ends with an empty key table.
class PathKeys : public ::testing::Test {
protected:
    void SetUp() override { clear_all(); }
    void TearDown() override { clear_all(); }
    static void clear_all() {
        // Keys are cleared by name, so one used by a new test has to be added to this list.
        for (const char *k : {"<STATIC>", "<GAMEDAT>", "<PATCH>", "<A>", "<B>", "<T>"})
            clear_path_key(k);
        // Saves the emptied table as well; otherwise reset_path_keys() could bring back keys
        // stored by an earlier test.
        store_path_keys();
    }
};

} // namespace

// A key counts only when '<' is the first character and a '>' follows. It is replaced with its
// brackets, and the rest of the name stays as it is.
TEST_F(PathKeys, Resolution) {
    add_path_key("<STATIC>", "/g/static");
    struct Case {
        const char *in;
        const char *out;
    } cases[] = {
        {"<STATIC>/shapes.vga", "/g/static/shapes.vga"},
        {"<STATIC>", "/g/static"},
        {"<GAMEDAT>/x", "<GAMEDAT>/x"}, // undefined key
        {"a<STATIC>/x", "a<STATIC>/x"}, // '<' not first
        {"<STATIC/x", "<STATIC/x"},     // no '>'
        {"<static>/x", "<static>/x"},   // keys are case-sensitive
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(resolve_path_key(c.in), c.out) << c.in;
}

TEST_F(PathKeys, AddCloneClear) {
    add_path_key("<A>", "/a");
    EXPECT_TRUE(is_path_key_defined("<A>"));
    add_path_key("<A>", "");
    EXPECT_FALSE(is_path_key_defined("<A>"));

    add_path_key("<A>", "/a");
    // The clone gets the present value of <A>. Cloning from an undefined key undefines the target
    // instead of leaving its old value.
    clone_path_key("<B>", "<A>");
    EXPECT_EQ(resolve_path_key("<B>/f"), "/a/f");
    clone_path_key("<B>", "<undefined>");
    EXPECT_FALSE(is_path_key_defined("<B>"));
    clear_path_key("<A>");
    EXPECT_FALSE(is_path_key_defined("<A>"));
    clear_path_key("<A>"); // twice is harmless
}

TEST_F(PathKeys, StoreAndReset) {
    add_path_key("<A>", "/a");
    store_path_keys();
    add_path_key("<A>", "/changed");
    add_path_key("<B>", "/b");
    // Goes back to the stored table as a whole: <A> regains its value, and <B>, added after the
    // store, is dropped.
    reset_path_keys();
    EXPECT_EQ(resolve_path_key("<A>"), "/a");
    EXPECT_FALSE(is_path_key_defined("<B>"));
}

// Upper-cases the last n components in place. The result is false when the path has fewer than n,
// yet those it has are changed all the same: "a/b/c" with 4 becomes "A/B/C" and gives false. A
// backslash separates components too.
TEST(UppercasePathTail, Table) {
    struct Case {
        const char *in;
        int n;
        const char *out;
        bool result;
    } cases[] = {
        {"a/b/c", 0, "a/b/c", true},
        {"a/b/c", 1, "a/b/C", true},
        {"a/b/c", 2, "a/B/C", true},
        {"a/b/c", 3, "A/B/C", true},
        {"a/b/c", 4, "A/B/C", false},
        {"/g/s.vga", 3, "/G/S.VGA", true}, // the empty first component counts
        {"/g/s.vga", 4, "/G/S.VGA", false},
        {"c:\\dir\\f", 2, "c:\\DIR\\F", true},
        {"plain", 1, "PLAIN", true},
        {"", 1, "", true},
        {"", 2, "", false},
    };
    for (const Case &c : cases) {
        std::string p = c.in;
        EXPECT_EQ(uppercase_path_tail(p, c.n), c.result) << c.in << " " << c.n;
        EXPECT_EQ(p, c.out) << c.in << " " << c.n;
    }
}

// Bytes from 0x80 up are negative where char is signed, and must come through unchanged rather
// than be taken for letters.
TEST(Strings, UppercaseLeavesHighBytesAlone) {
    std::string s = "ab\xE9z\x80";
    to_uppercase(s);
    EXPECT_EQ(s, "AB\xE9Z\x80");
    EXPECT_EQ(to_uppercase_copy("yes"), "YES");
    char c[] = "m\xFFn";
    to_uppercase(c);
    EXPECT_STREQ(c, "M\xFFN");
}

TEST(Strings, NewstrdupAndFloorLog2) {
    std::unique_ptr<char[]> copy(newstrdup("text"));
    EXPECT_STREQ(copy.get(), "text");
    try {
        newstrdup(nullptr);
        FAIL() << "no exception";
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ(e.what(), "NULL pointer passed to newstrdup");
    }
    // 0 has no logarithm and gives 0 here. The result steps up at each power of two: 1023 gives 9,
    // 1024 gives 10.
    struct {
        uint32_t n;
        int k;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {1023, 9}, {1024, 10}, {0xFFFFFFFFu, 31}};
    for (auto c : cases)
        EXPECT_EQ(floor_log2(c.n), c.k) << c.n;
}

// ---- Files on disk ----

namespace {

class GameFiles : public ::testing::Test {
protected:
    void SetUp() override { add_path_key("<T>", dir.path()); }
    void TearDown() override { clear_path_key("<T>"); }

    std::string read_stream(const std::string &name) {
        std::ifstream in;
        open_game_istream(in, name);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    Temp_dir dir;
};

} // namespace

TEST_F(GameFiles, OpenRetriesWithUpperCasedTail) {
    make_dir(dir.file("SUB"));
    write_text_file(dir.file("SUB/X.DAT"), "upper");
    // Tried in turn are sub/x.dat, sub/X.DAT and SUB/X.DAT.
    EXPECT_EQ(read_stream("<T>/sub/x.dat"), "upper"); // third try
    write_text_file(dir.file("SUB/x.dat"), "exact");
    EXPECT_EQ(read_stream("<T>/SUB/x.dat"), "exact"); // first try wins
    // SUB/x.dat is not among the variants tried for this name, since components are upper-cased
    // from the end; SUB/X.DAT is what opens.
    std::FILE *f = open_game_file("<T>/sub/x.dat", "rb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(game_path_exists("<T>/sub/x.dat"));
    EXPECT_TRUE(game_path_exists("<T>/sub"));
    EXPECT_FALSE(game_path_exists("<T>/sub/y.dat"));
}

TEST_F(GameFiles, FailureNamesThePathBeforeUpperCasing) {
    // The key is resolved in the message, but the name keeps the case the caller gave, not that of
    // the last retry.
    const std::string expected = "Error opening file " + dir.path() + "/nothing/here.dat";
    std::ifstream in;
    try {
        open_game_istream(in, "<T>/nothing/here.dat");
        FAIL();
    } catch (const file_open_exception &e) {
        EXPECT_EQ(e.what(), expected);
        EXPECT_EQ(e.get_errno(), ENOENT);
    }
    try {
        open_game_file("<T>/nothing/here.dat", "rb");
        FAIL();
    } catch (const file_open_exception &e) {
        EXPECT_EQ(e.what(), expected);
    }
    std::ofstream out;
    try {
        open_game_ostream(out, "<T>/nothing/here.dat");
        FAIL();
    } catch (const file_open_exception &e) {
        EXPECT_EQ(e.what(), expected);
    }
}

// Writing must never create an upper-cased sibling beside the real file.
TEST_F(GameFiles, OutputOpensAnExistingVariantOrTheExactName) {
    // Only the upper-cased variant exists: it is the one rewritten.
    write_text_file(dir.file("SAVE.DAT"), "old");
    {
        // The inner block closes the stream, so that its bytes are in the file before they are
        // read back.
        std::ofstream out;
        open_game_ostream(out, "<T>/save.dat");
        out << "new";
    }
    EXPECT_EQ(read_bytes_file(dir.file("SAVE.DAT")), Byte_vector({'n', 'e', 'w'}));
    EXPECT_FALSE(file_exists(dir.file("save.dat")));

    // Nothing exists: the name as given is created.
    {
        std::ofstream out;
        open_game_ostream(out, "<T>/fresh.dat");
        out << "x";
    }
    EXPECT_TRUE(file_exists(dir.file("fresh.dat")));
    EXPECT_FALSE(file_exists(dir.file("FRESH.DAT")));

    // Both exist: the exact name wins.
    write_text_file(dir.file("both.dat"), "exact");
    write_text_file(dir.file("BOTH.DAT"), "upper");
    {
        std::ofstream out;
        open_game_ostream(out, "<T>/both.dat");
        out << "new";
    }
    EXPECT_EQ(read_bytes_file(dir.file("both.dat")), Byte_vector({'n', 'e', 'w'}));
    EXPECT_EQ(read_bytes_file(dir.file("BOTH.DAT")).size(), 5u);

    // A new file in a directory stored upper case on disk goes into it, as
    // the case retries of a read would find it.
    make_dir(dir.file("GAMEDAT"));
    {
        std::ofstream out;
        open_game_ostream(out, "<T>/gamedat/new.dat");
        out << "n";
    }
    // The file name is upper-cased along with its directory, because the retry that reaches
    // GAMEDAT changes both components.
    EXPECT_TRUE(file_exists(dir.file("GAMEDAT/NEW.DAT")));
    std::FILE *f = open_game_file("<T>/gamedat/other.dat", "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(file_exists(dir.file("GAMEDAT/OTHER.DAT")));
    EXPECT_EQ(game_output_path("<T>/gamedat/new.dat"), dir.file("GAMEDAT/NEW.DAT"));
    // The exact directory wins when it exists too.
    make_dir(dir.file("gamedat"));
    EXPECT_EQ(game_output_path("<T>/gamedat/third.dat"), dir.file("gamedat/third.dat"));
}

// The exact name exists but cannot be opened for writing (here it is a
// directory): the open fails rather than create an upper-cased sibling.
TEST_F(GameFiles, OutputOpenThatFailsCreatesNoSibling) {
    make_dir(dir.file("taken"));
    std::ofstream out;
    EXPECT_THROW(open_game_ostream(out, "<T>/taken"), file_open_exception);
    EXPECT_THROW(open_game_file("<T>/taken", "wb"), file_open_exception);
    EXPECT_FALSE(file_exists(dir.file("TAKEN")));
}

TEST_F(GameFiles, RemoveTakesEveryFileVariantButNoDirectory) {
    write_text_file(dir.file("a.dat"), "1");
    write_text_file(dir.file("A.DAT"), "2");
    remove_game_file("<T>/a.dat");
    EXPECT_FALSE(file_exists(dir.file("a.dat")));
    EXPECT_FALSE(file_exists(dir.file("A.DAT")));

    make_dir(dir.file("D"));
    make_dir(dir.file("D/E"));
    // The upper-cased name matches D/E, which is a directory and therefore stays.
    remove_game_file("<T>/d/e");
    EXPECT_TRUE(file_exists(dir.file("D/E")));
    remove_game_file("<T>/never/there"); // no error
}

TEST_F(GameFiles, MakeDir) {
    EXPECT_EQ(make_game_dir("<T>/new", 0755), 0);
    EXPECT_TRUE(game_path_exists("<T>/new"));
    // Zeroed first, so that EEXIST must come from the call below.
    errno = 0;
    EXPECT_EQ(make_game_dir("<T>/new", 0755), -1);
    EXPECT_EQ(errno, EEXIST);
}

TEST_F(GameFiles, ListAppendsMatches) {
    write_text_file(dir.file("quarn01.sav"), "");
    write_text_file(dir.file("quarn02.sav"), "");
    write_text_file(dir.file("other.txt"), "");
    std::vector<std::string> names = {"kept"};
    EXPECT_EQ(list_game_files("<T>/quarn*.sav", names), 0);
    // The matches are sorted so the test does not depend on directory order; the sort starts after
    // "kept", which was there before the call and must stay first.
    std::sort(names.begin() + 1, names.end());
    EXPECT_EQ(names,
              std::vector<std::string>({"kept", dir.file("quarn01.sav"), dir.file("quarn02.sav")}));

    std::vector<std::string> none;
    EXPECT_EQ(list_game_files("<T>/*.none", none), 0);
    EXPECT_TRUE(none.empty());
}

TEST_F(GameFiles, Crc32) {
    write_text_file(dir.file("abc"), "abc");
    write_text_file(dir.file("empty"), "");
    EXPECT_EQ(compute_file_crc32("<T>/abc"), 0xCA6598D0u);
    EXPECT_EQ(compute_file_crc32("<T>/empty"), 0u);
    // A missing file gives 0 like an empty one, without an exception, so the result alone cannot
    // tell them apart.
    EXPECT_EQ(compute_file_crc32("<T>/missing"), 0u);
    // Larger than one read block: the register carries across blocks.
    Byte_vector big(20000);
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<unsigned char>(i * 7);
    write_bytes_file(dir.file("big"), big);
    EXPECT_EQ(compute_file_crc32("<T>/big"), crc32_update(0, big.data(), big.size()));
    // Four bytes at a time or one: the same register, in pieces of any length.
    EXPECT_EQ(crc32_update(0, big.data(), 1000), 0x1741C27Fu);
    uint32_t crc = 0;
    std::size_t at = 0;
    // Pieces of 1, 2, 3 and so on up to 44 bytes make 990; 45 more would pass 1000, so the last 10
    // are added below.
    for (std::size_t piece = 1; at + piece <= 1000; at += piece++)
        crc = crc32_update(crc, big.data() + at, piece);
    EXPECT_EQ(crc32_update(crc, big.data() + at, 1000 - at), 0x1741C27Fu);
}

TEST_F(GameFiles, ReadWholeFile) {
    write_text_file(dir.file("W.DAT"), "whole");
    std::size_t len = 99;
    std::unique_ptr<unsigned char[]> b = read_game_file("<T>/w.dat", len);
    ASSERT_EQ(len, 5u);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(b.get()), len), "whole");
    write_text_file(dir.file("empty"), "");
    read_game_file("<T>/empty", len);
    EXPECT_EQ(len, 0u);
    // The last argument caps the size: 5 bytes against a limit of 4 is refused.
    EXPECT_THROW(read_game_file("<T>/w.dat", len, 4), file_read_exception);
    EXPECT_THROW(read_game_file("<T>/missing", len), file_open_exception);
}

TEST_F(GameFiles, ReadRangeInsideTheFileOnly) {
    write_text_file(dir.file("r"), "0123456789");
    struct Case {
        uint64_t offset;
        uint32_t length;
        const char *want; // null: refused
    } cases[] = {
        {0, 10, "0123456789"}, {3, 4, "3456"},   {10, 0, ""},
        {9, 2, nullptr},       {11, 0, nullptr}, {0xFFFFFFFFFFFFFFF0ull, 0x20, nullptr},
    };
    // A range may touch the end: offset 10 with length 0 is fine in ten bytes, but 9 with 2 or 11
    // with 0 is not. In the last row offset + length wraps to 16 in 64 bits, so the sum alone does
    // not show how far out the offset is.
    for (const Case &c : cases) {
        if (!c.want) {
            EXPECT_THROW(read_game_file_range("<T>/r", c.offset, c.length), file_read_exception)
                << c.offset;
            continue;
        }
        std::unique_ptr<unsigned char[]> b = read_game_file_range("<T>/r", c.offset, c.length);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(b.get()), c.length), c.want) << c.offset;
    }
}

TEST_F(GameFiles, PatchOrStatic) {
    make_dir(dir.file("patch"));
    write_text_file(dir.file("patch/p.dat"), "p");
    // This directory isn't created: <STATIC> is the fallback and is returned without checking that
    // the file is there.
    add_path_key("<STATIC>", dir.file("static"));
    EXPECT_EQ(patch_or_static("p.dat"), "<STATIC>/p.dat"); // no <PATCH> key
    add_path_key("<PATCH>", dir.file("patch"));
    EXPECT_EQ(patch_or_static("p.dat"), "<PATCH>/p.dat");
    EXPECT_EQ(patch_or_static("s.dat"), "<STATIC>/s.dat");
    EXPECT_EQ(patch_file("s.dat"), "");
    // TearDown() clears only <T>, so these two must go here or later tests would see them.
    clear_path_key("<PATCH>");
    clear_path_key("<STATIC>");
}
