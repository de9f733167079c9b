/*
 * Checks how setup_item_text() builds the global table item_names, with its length num_item_names,
 * from a text archive and an optional message file. Helpers make both inputs in memory, and
 * put_u32() overwrites header or table fields to damage an archive. The fixture feeds them in as
 * streams and frees the table after each test, because the table is global and would otherwise
 * carry over. Within one test, a successful setup() replaces the table of the setup() before it.
 */
#include "shapes/items.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "files/exceptions.h"
#include "files/flex.h"
#include "support/archive_builder.h"

namespace {

// The bytes of a text.flx holding `names`, written by Flex_writer.
std::string text_flx(const std::vector<std::string> &names) {
    // The names go in with their exact lengths and no terminator, so an embedded NUL survives into
    // the archive.
    std::vector<Byte_vector> objects;
    for (const std::string &n : names)
        objects.emplace_back(n.begin(), n.end());
    const Byte_vector bytes = flex_bytes(objects, "text");
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> numbered_names(int n) {
    std::vector<std::string> names;
    for (int i = 0; i < n; i++)
        names.push_back("item" + std::to_string(i));
    return names;
}

// One "number:text" line per message, both ends included: messages(3, 4) gives "3:msg3" and
// "4:msg4".
std::string messages(int first, int last) {
    std::string text;
    for (int k = first; k <= last; k++)
        text += std::to_string(k) + ":msg" + std::to_string(k) + "\n";
    return text;
}

// Stores the value low byte first over four bytes that must already exist: 0x10000000 becomes 00
// 00 00 10.
void put_u32(std::string &b, size_t pos, uint32_t v) {
    for (int i = 0; i < 4; i++)
        b[pos + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Numbers past the table and null slots both read as "<null>", so a comparison never makes a
// string from a null pointer.
std::string entry(int i) {
    return (i < num_item_names && item_names[i]) ? item_names[i] : "<null>";
}

class ItemsTest : public ::testing::Test {
protected:
    void TearDown() override { free_item_text(); }
    void setup(const std::string &flx, const std::string *msgs) {
        std::istringstream txt(flx);
        std::istringstream msg(msgs ? *msgs : std::string());
        if (!msgs)
            msg.setstate(std::ios::failbit); // as an unopened stream
        setup_item_text(txt, msg);
    }
};

TEST_F(ItemsTest, MessagesAreNumberedAfterTheItemNames) {
    const std::string flx = text_flx(numbered_names(1024));
    struct Case {
        const char *name;
        int first_msg, last_msg; // first_msg < 0: no message file
        int count;
        int probe;
        const char *probe_text;
        const char *conflict; // expected on the error stream, or null
    } cases[] = {
        {"messages follow the names", 1024, 1100, 1101, 1024, "msg1024", nullptr},
        {"names keep their numbers", 1024, 1100, 1101, 1023, "item1023", nullptr},
        {"no message file", -1, -1, 1024, 1023, "item1023", nullptr},
        {"gap before the messages", 1030, 1040, 1041, 1029, "<null>", nullptr},
        {"messages after a gap", 1030, 1040, 1041, 1030, "msg1030", nullptr},
        {"overlap keeps the names", 1000, 1050, 1051, 1000, "item1000",
         "Quarn msg. # 1000 conflicts with 'text.flx'"},
        {"overlap still uses later messages", 1000, 1050, 1051, 1024, "msg1024", nullptr},
    };
    for (const Case &c : cases) {
        // The table length is the last message number plus one: messages up to 1100 give 1101
        // entries. Numbers between the names and the first message stay null, and where both
        // define a number the name wins. The error stream is captured around setup(), as conflicts
        // are reported there.
        std::string msgs = c.first_msg >= 0 ? messages(c.first_msg, c.last_msg) : "";
        ::testing::internal::CaptureStderr();
        setup(flx, c.first_msg >= 0 ? &msgs : nullptr);
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(num_item_names, c.count) << c.name;
        EXPECT_EQ(entry(c.probe), c.probe_text) << c.name;
        if (c.conflict) {
            EXPECT_NE(err.find(c.conflict), std::string::npos) << c.name << ": " << err;
        }
    }
}

TEST_F(ItemsTest, EntriesEndAtTheirFirstNulAndEmptySlotsStayNull) {
    // The explicit length 8 keeps the text after the NUL; without it the string would end at "axe"
    // and the case would test nothing.
    std::string flx = text_flx({"sword", std::string("axe\0junk", 8), "", "bow"});
    // The slot table follows a 128-byte header, 8 bytes a slot with the offset first, so slot 3
    // starts at 152. Clearing its offset leaves the count at 4 but makes the entry null, unlike
    // slot 2, whose text is merely empty.
    put_u32(flx, 128 + 8 * 3, 0); // slot 3: offset 0
    setup(flx, nullptr);
    ASSERT_EQ(num_item_names, 4);
    EXPECT_STREQ(item_names[0], "sword");
    EXPECT_STREQ(item_names[1], "axe");
    EXPECT_STREQ(item_names[2], ""); // a real slot of length 0
    EXPECT_EQ(item_names[3], nullptr);
}

TEST_F(ItemsTest, EmptyMessageFileAddsNothing) {
    std::string msgs = "# only a comment\n";
    setup(text_flx(numbered_names(3)), &msgs);
    EXPECT_EQ(num_item_names, 3);
}

TEST_F(ItemsTest, DamagedTextFilesAreRefused) {
    const std::string good = text_flx({"sword", "axe"});
    std::string short_header = good.substr(0, 100);
    std::string huge_count = good;
    // At 8 bytes a slot this count asks for a table of 2 GB, which must be refused against the
    // size of the file.
    put_u32(huge_count, 84, 0x10000000);
    std::string table_past_end = good.substr(0, 128 + 8); // room for one slot of two
    std::string entry_past_end = good;
    // As a signed 32-bit number this length would be -256, so a check against the upper limit
    // alone could let it through.
    put_u32(entry_past_end, 128 + 4, 0xFFFFFF00); // length of entry 0
    std::string offset_past_end = good;
    put_u32(offset_past_end, 128 + 8, 0x7FFFFFFF);
    struct Case {
        const char *name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"short header", short_header},
        {"count beyond the file", huge_count},
        {"table past the end", table_past_end},
        {"entry past the end", entry_past_end},
        {"offset past the end", offset_past_end},
    };
    // A table is built first, so that each refused file can also be shown to leave it in place.
    setup(text_flx({"kept"}), nullptr);
    for (const Case &c : cases) {
        EXPECT_THROW(setup(c.bytes, nullptr), file_read_exception) << c.name;
        // The table built before stays as it was.
        ASSERT_EQ(num_item_names, 1) << c.name;
        EXPECT_STREQ(item_names[0], "kept") << c.name;
    }
}

} // namespace
