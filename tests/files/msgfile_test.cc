/*
 * Feeds short texts to read_text_msg_file() and checks the table it fills, the number it returns
 * and what it prints to stderr. A line "number:text" stores its text at that index, and the result
 * is the lowest number stored, or -1 when there is none or the read was broken off. read_text()
 * wraps one such call, and entries() turns the table into a map that can be compared.
 */
#include "files/msgfile.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

namespace {

struct Read_result {
    int lowest;
    Text_msg_table table;
    std::string err;
};

Read_result read_text(const std::string &text) {
    std::istringstream in(text);
    Read_result r;
    // Capture has to begin before the call and end after it, since googletest allows one stderr
    // capture at a time.
    testing::internal::CaptureStderr();
    r.lowest = read_text_msg_file(in, r.table);
    r.err = testing::internal::GetCapturedStderr();
    return r;
}

// The non-null entries of a table.
std::map<size_t, std::string> entries(const Text_msg_table &t) {
    // A null entry is left out, while an empty text stays in, so the two can be told apart.
    std::map<size_t, std::string> m;
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i])
            m[i] = t[i].get();
    return m;
}

using Entries = std::map<size_t, std::string>;

} // namespace

TEST(MsgFileTest, ReadsNumberedLines) {
    struct Case {
        const char *text;
        int lowest;
        Entries expected;
    };
    // The prefix sets the base: 0x10 is 16, and 010 is octal, 8. Blanks before the number are
    // skipped, but text after the first colon is kept as it stands, with blanks, a carriage return
    // and further colons. Of two lines with the same number the later one wins.
    const Case cases[] = {
        {"5:five\n# comment\n3:three\n", 3, {{3, "three"}, {5, "five"}}},
        {"0x10:sixteen\n010:eight\n0X1f:hex\n", 8, {{8, "eight"}, {16, "sixteen"}, {31, "hex"}}},
        {"1:a\n\n\n2:b", 1, {{1, "a"}, {2, "b"}}}, // last line without line end
        {"4:\n", 4, {{4, ""}}},                    // empty text
        {"  6: keep  blanks \r\n", 6, {{6, " keep  blanks \r"}}},
        {"+2:plus\n", 2, {{2, "plus"}}},
        {"9:first\n9:second\n", 9, {{9, "second"}}},
        {"0:zero:with:colons\n", 0, {{0, "zero:with:colons"}}},
        {"1:caf\xC3\xA9\n", 1, {{1, "caf\xC3\xA9"}}},
    };
    for (const Case &k : cases) {
        Read_result r = read_text(k.text);
        EXPECT_EQ(r.lowest, k.lowest) << k.text;
        EXPECT_EQ(entries(r.table), k.expected) << k.text;
        EXPECT_EQ(r.err, "") << k.text;
    }
}

TEST(MsgFileTest, UnsetEntriesAreNull) {
    Read_result r = read_text("5:five\n3:three\n");
    // The highest number is 5, so the table has 5 + 1 entries.
    ASSERT_EQ(r.table.size(), 6u);
    for (size_t i : {0, 1, 2, 4})
        EXPECT_EQ(r.table[i], nullptr) << i;
    EXPECT_GE(r.table.capacity(), 2000u);
}

TEST(MsgFileTest, NothingNumberedGivesMinusOne) {
    const char *texts[] = {"", "# only\n#comments\n", "\n\n", "7\n"};
    for (const char *t : texts) {
        Read_result r = read_text(t);
        EXPECT_EQ(r.lowest, -1) << t;
        EXPECT_TRUE(entries(r.table).empty()) << t;
    }
}

TEST(MsgFileTest, LineErrors) {
    struct Case {
        const char *text;
        int lowest;
        Entries expected;
        const char *err;
    };
    // A line that doesn't start with a number ends the read: the result is -1 and 2:two is not
    // stored, though entries before it stay. A missing colon or a number outside 0 to 65535 costs
    // just that line. Comments and blank lines count in the line numbers, and '#' starts a comment
    // only in the first column.
    const Case cases[] = {
        {"1:one\n #not a comment\n2:two\n",
         -1,
         {{1, "one"}},
         "Line 2 doesn't start with a number\n"},
        {"text\n", -1, {}, "Line 1 doesn't start with a number\n"},
        {"#c\n\n7\n8:eight\n", 8, {{8, "eight"}}, "Missing ':' in line 3.  Ignoring line\n"},
        {"7 :x\n", -1, {}, "Missing ':' in line 1.  Ignoring line\n"},
        // Numbers outside the table's sane range are skipped, not stored.
        {"-1:neg\n3:three\n",
         3,
         {{3, "three"}},
         "Message number -1 in line 1 is out of range.  Ignoring line\n"},
        {"65536:big\n65535:top\n",
         65535,
         {{65535, "top"}},
         "Message number 65536 in line 1 is out of range.  Ignoring line\n"},
        {"99999999999999999999999:huge\n",
         -1,
         {},
         "Message number 99999999999999999999999 in line 1 is out of range.  Ignoring line\n"},
    };
    for (const Case &k : cases) {
        Read_result r = read_text(k.text);
        EXPECT_EQ(r.lowest, k.lowest) << k.text;
        EXPECT_EQ(entries(r.table), k.expected) << k.text;
        EXPECT_EQ(r.err, k.err) << k.text;
    }
}

TEST(MsgFileTest, LineLengthLimit) {
    const std::string ok = "1:" + std::string(1021, 'x'); // 1023 characters
    Read_result r = read_text(ok + "\n2:y\n");
    EXPECT_EQ(r.lowest, 1);
    ASSERT_EQ(r.table.size(), 3u);
    EXPECT_EQ(std::string(r.table[1].get()), ok.substr(2));
    EXPECT_EQ(r.err, "");

    r = read_text(ok); // at the end of the stream, no line end
    EXPECT_EQ(r.lowest, 1);

    // One character more, 1024, breaks off the read; the entry stored before it stays.
    r = read_text("3:z\n" + ok + "x\n");
    EXPECT_EQ(r.lowest, -1);
    EXPECT_EQ(r.err, "Line #2 is too long\n");
    EXPECT_EQ(entries(r.table), (Entries{{3, "z"}}));
}

TEST(MsgFileTest, SecondReadReplacesTheTable) {
    Text_msg_table table;
    std::istringstream first("1:one\n500:five hundred\n");
    EXPECT_EQ(read_text_msg_file(first, table), 1);
    std::istringstream second("2:two\n");
    EXPECT_EQ(read_text_msg_file(second, table), 2);
    // Entry 500 of the first read is gone, not merged.
    EXPECT_EQ(entries(table), (Entries{{2, "two"}}));
    std::istringstream empty("");
    EXPECT_EQ(read_text_msg_file(empty, table), -1);
    EXPECT_TRUE(table.empty());
}

TEST(MsgFileTest, StreamInBadStateReadsNothing) {
    std::istringstream in("1:one\n");
    in.setstate(std::ios::failbit);
    Text_msg_table table;
    EXPECT_EQ(read_text_msg_file(in, table), -1);
    EXPECT_TRUE(table.empty());
}
