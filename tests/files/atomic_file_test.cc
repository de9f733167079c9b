/*
 * Drives the replacement of whole files against a real temporary directory, which the path key <T>
 * names. New contents go into a temporary file, and a commit puts that in place of the target;
 * replace_game_file() does both in one call, while Atomic_file leaves the commit to its user.
 * Armed faults make a chosen file operation fail part-way. Faults and path keys are state outside
 * the fixture, so it sets them up and clears them for each test.
 */
#include "files/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "files/exceptions.h"
#include "files/flex.h"
#include "files/utils.h"
#include "support/archive_builder.h"

namespace {

std::string read_text(const std::string &path) {
    Byte_vector b = read_bytes_file(path);
    return std::string(b.begin(), b.end());
}

class AtomicFile : public ::testing::Test {
protected:
    void SetUp() override {
        clear_file_faults();
        add_path_key("<T>", dir.path());
    }
    // Faults are cleared here as well, so one that was armed but did not fire cannot hit a later
    // test.
    void TearDown() override {
        clear_file_faults();
        clear_path_key("<T>");
    }
    Temp_dir dir;
};

} // namespace

TEST_F(AtomicFile, ReplacesAndLeavesNoTemporary) {
    // The old text is longer than the new: writing over it without cutting it would leave "new
    // contents".
    write_text_file(dir.file("f.dat"), "old contents");
    replace_game_file("<T>/f.dat", std::string("new"));
    EXPECT_EQ(read_text(dir.file("f.dat")), "new");
    EXPECT_EQ(dir_entries(dir.path()), std::vector<std::string>{"f.dat"});

    replace_game_file("<T>/fresh.dat", std::string());
    EXPECT_TRUE(file_exists(dir.file("fresh.dat")));
    EXPECT_TRUE(read_bytes_file(dir.file("fresh.dat")).empty());
}

TEST_F(AtomicFile, KeepsPermissionsOfTheOldFile) {
    write_text_file(dir.file("private.cfg"), "x");
    // Mode 0600 is narrower than the 0644 a new file gets under a common umask, so it has to be
    // copied from the old file.
    chmod(dir.file("private.cfg").c_str(), 0600);
    replace_game_file("<T>/private.cfg", std::string("y"));
    struct stat st;
    ASSERT_EQ(stat(dir.file("private.cfg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Writes into the existing upper-case file rather than beside it.
TEST_F(AtomicFile, TargetIsTheExistingCaseVariant) {
    write_text_file(dir.file("SAVE.DAT"), "old");
    replace_game_file("<T>/save.dat", std::string("new"));
    EXPECT_EQ(read_text(dir.file("SAVE.DAT")), "new");
    // Holds on a case-sensitive file system, where the two names are different files.
    EXPECT_FALSE(file_exists(dir.file("save.dat")));
}

// Each failing step leaves the old file whole and no temporary file.
TEST_F(AtomicFile, AnyFailedStepKeepsTheOldFile) {
    struct Case {
        File_op op;
        // Which call of op fails, counted from 1: {write, 2} lets the first write through, so the
        // temporary file is already partly filled.
        int n;
    } cases[] = {
        {File_op::write, 1}, {File_op::write, 2},  {File_op::fsync, 1},
        {File_op::close, 1}, {File_op::rename, 1},
    };
    // Larger than the stream's buffer, so it takes several writes.
    const std::string big(200 * 1024, 'n');
    for (const Case &c : cases) {
        write_text_file(dir.file("f.dat"), "old");
        clear_file_faults();
        fail_file_op(c.op, c.n);
        EXPECT_THROW(replace_game_file("<T>/f.dat", big), file_write_exception)
            << static_cast<int>(c.op) << " " << c.n;
        EXPECT_EQ(read_text(dir.file("f.dat")), "old");
        EXPECT_EQ(dir_entries(dir.path()), std::vector<std::string>{"f.dat"});
    }
    // Disarmed after it fired: the next replace succeeds.
    replace_game_file("<T>/f.dat", big);
    EXPECT_EQ(read_text(dir.file("f.dat")), big);
}

TEST_F(AtomicFile, FaultCountsRunAcrossFiles) {
    // a.dat uses up the first rename, b.dat meets the second and fails, and c.dat passes because
    // the fault fires once.
    fail_file_op(File_op::rename, 2);
    replace_game_file("<T>/a.dat", std::string("a"));
    EXPECT_THROW(replace_game_file("<T>/b.dat", std::string("b")), file_write_exception);
    replace_game_file("<T>/c.dat", std::string("c"));
    EXPECT_TRUE(file_exists(dir.file("a.dat")));
    EXPECT_FALSE(file_exists(dir.file("b.dat")));
    EXPECT_TRUE(file_exists(dir.file("c.dat")));
}

TEST_F(AtomicFile, UncommittedFileChangesNothing) {
    write_text_file(dir.file("f.dat"), "old");
    {
        // The block ends without commit(), so the destructor has to remove the temporary file.
        Atomic_file out("<T>/f.dat");
        out.stream() << "half written";
        EXPECT_TRUE(file_exists(out.temp_path()));
        EXPECT_EQ(out.target_path(), dir.file("f.dat"));
    }
    EXPECT_EQ(read_text(dir.file("f.dat")), "old");
    EXPECT_EQ(dir_entries(dir.path()), std::vector<std::string>{"f.dat"});
}

// Two writers of the same file at once each get their own temporary file.
TEST_F(AtomicFile, TemporaryNamesAreUnique) {
    Atomic_file a("<T>/f.dat");
    Atomic_file b("<T>/f.dat");
    EXPECT_NE(a.temp_path(), b.temp_path());
    a.stream() << "a";
    b.stream() << "b";
    a.commit();
    b.commit();
    // Both were committed, and the later one replaced the file of the earlier. A second commit of
    // the same object throws.
    EXPECT_EQ(read_text(dir.file("f.dat")), "b");
    EXPECT_THROW(b.commit(), file_write_exception);
}

// A writer that writes the temporary file by name.
TEST_F(AtomicFile, WritingTheTemporaryByName) {
    Atomic_file out("<T>/z.dat");
    // The object's own stream stays unused; commit() must keep what another handle put under
    // temp_path().
    write_text_file(out.temp_path(), "by name");
    out.commit();
    EXPECT_EQ(read_text(dir.file("z.dat")), "by name");
}

TEST_F(AtomicFile, MissingDirectoryIsAnOpenError) {
    EXPECT_THROW(Atomic_file("<T>/no/such/dir/f.dat"), file_open_exception);
}

// A Flex written through an Atomic_file: the writer seeks back to fill its
// table, and the archive reads back.
TEST_F(AtomicFile, CarriesAFlexWriter) {
    Atomic_file out("<T>/a.flx");
    {
        // The writer completes its table in close(), which has to come before commit() puts the
        // file into place.
        Flex_writer writer(out.stream(), "t", 2);
        out.stream() << "12345";
        writer.end_object();
        out.stream() << "67";
        writer.end_object();
        EXPECT_TRUE(writer.close());
    }
    out.commit();
    Flex flex("<T>/a.flx");
    ASSERT_EQ(flex.object_count(), 2u);
    std::size_t len = 0;
    std::unique_ptr<unsigned char[]> b(flex.retrieve(1, len));
    EXPECT_EQ(std::string(reinterpret_cast<char *>(b.get()), len), "67");
}
