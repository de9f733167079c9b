/*
 * Checks what the exception classes carry, which is a message, an error number and their place in
 * the class tree, and how autoarray reports a bad index. File errors take their number from errno
 * as they are constructed and put the resolved path into the message. The tests therefore set
 * errno and path keys, both global, to known values.
 */
#include "files/exceptions.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "files/autoarray.h"
#include "files/utils.h"

TEST(Exceptions, MessagesNameTheFile) {
    EXPECT_STREQ(file_open_exception("a/b").what(), "Error opening file a/b");
    EXPECT_STREQ(file_read_exception("a/b").what(), "Error reading from file a/b");
    EXPECT_STREQ(file_write_exception("a/b").what(), "Error writing to file a/b");
    EXPECT_STREQ(wrong_file_type_exception("x.flx", "FLEX").what(),
                 "File x.flx is not of type FLEX");
    EXPECT_STREQ(quit_exception(1).what(), "Quit");
    // The code is kept with its sign and does not show in the message.
    EXPECT_EQ(quit_exception(-1).get_code(), -1);
}

TEST(Exceptions, SavesErrnoAtConstruction) {
    errno = 0;
    EXPECT_EQ(quarn_exception("x").get_errno(), 0);
    errno = ENOENT;
    file_open_exception e("missing");
    // Cleared after construction: get_errno() must give the saved copy, not the current value.
    errno = 0;
    EXPECT_EQ(e.get_errno(), ENOENT);
}

// An error of the data carries no error number left over from some earlier
// failed call; a file error names the file with its path key resolved.
TEST(Exceptions, DataErrorsCarryNoStaleErrnoAndFileErrorsTheRealPath) {
    errno = ENOENT;
    EXPECT_EQ(quarn_exception("Shape data too short").get_errno(), 0);
    EXPECT_EQ(wrong_file_type_exception("x.flx", "FLEX").get_errno(), 0);
    EXPECT_EQ(file_read_exception("x.flx").get_errno(), ENOENT);
    // A number passed in wins over errno, which is still ENOENT here.
    EXPECT_EQ(quarn_exception("copy", EACCES).get_errno(), EACCES);
    errno = 0;
    add_path_key("<STATIC>", "/g/static");
    EXPECT_STREQ(file_read_exception("<STATIC>/shapes.vga").what(),
                 "Error reading from file /g/static/shapes.vga");
    EXPECT_STREQ(wrong_file_type_exception("<STATIC>/x.flx", "FLEX").what(),
                 "File /g/static/x.flx is not of type FLEX");
    clear_path_key("<STATIC>");
}

// A handler that rethrows a copy of what it caught by base keeps only the
// base class.
TEST(Exceptions, RethrownCopyIsOfTheCatchingClass) {
    bool caught_as_file = false, caught_as_base = false;
    try {
        try {
            throw file_read_exception("f");
        } catch (const quarn_exception &e) {
            throw quarn_exception(e.what());
        }
    } catch (const file_exception &) {
        // Listed before the base class, whose handler would otherwise take a file exception too.
        caught_as_file = true;
    } catch (const quarn_exception &e) {
        caught_as_base = true;
        EXPECT_STREQ(e.what(), "Error reading from file f");
    }
    EXPECT_FALSE(caught_as_file);
    EXPECT_TRUE(caught_as_base);
}

namespace {

// Gives the text of the range error for index i. An exception of another type passes through and
// fails the test.
std::string range_message(autoarray<int> &a, int i) {
    try {
        a[i];
    } catch (const autoarray<int>::range_error &e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(Autoarray, IndexChecksBounds) {
    autoarray<int> a(3);
    a[0] = 7;
    a[2] = 9;
    EXPECT_EQ(a[0], 7);
    EXPECT_EQ(a[1], 0); // value-initialised
    EXPECT_EQ(a[2], 9);
    // 3 is the first index past three elements, and -1 tests the lower side.
    for (int i : {3, -1, 1000})
        EXPECT_EQ(range_message(a, i), "out of bounds") << i;

    // Index 0 was valid with three elements and is refused after the shrink.
    a.set_size(0);
    for (int i : {0, 1, -1})
        EXPECT_EQ(range_message(a, i), "out of bounds") << i;

    autoarray<int> empty;
    EXPECT_EQ(range_message(empty, 0), "out of bounds");
}

TEST(Autoarray, RangeErrorIsNotAnEngineException) {
    autoarray<int> a;
    bool engine = false, standard = false;
    try {
        a[0];
    } catch (const quarn_exception &) {
        engine = true;
    } catch (const std::exception &) {
        standard = true;
    }
    EXPECT_FALSE(engine);
    EXPECT_TRUE(standard);
}
