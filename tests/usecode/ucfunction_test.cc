/*
 * Checks how usecode files are parsed into functions and how the function table stores, replaces
 * and finds them. Most tests assemble a small text, feed the bytes to Usecode_function_table as a
 * base or patch file, and inspect what find returns; the damaged files are spelled out byte by
 * byte. The order of reads matters, since a later record for a number displaces an earlier one.
 * The opcode length table is checked on its own at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "files/exceptions.h"
#include "support/usecode/ucasm.h"
#include "usecode/opcodes.h"
#include "usecode/ucfunction.h"
#include "usecode/uctable.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The assembled bytes die with this call, so what find returns later cannot depend on them.
void read(Usecode_function_table &table, const std::string &text, bool patch) {
    const Bytes b = usecode_assemble(text);
    table.read(b.data(), b.size(), patch, "usecode");
}

// A function told apart from others of its number by its argument count.
std::string tagged(int id, int tag) {
    return "function " + std::to_string(id) + "\n args " + std::to_string(tag) + "\n ret\n";
}

int tag_of(const Usecode_function *f) {
    // Missing functions become -1, which no tag uses, so one comparison covers both presence and
    // identity.
    return f ? static_cast<int>(f->get_layout().num_args) : -1;
}

TEST(UsecodeFunction, RecordForms) {
    // A short header is number and length in two bytes each, 4 + 10 = 14. The long one starts with
    // ff ff, then the number and a four-byte length, 8 + 10 = 18.
    const Bytes shortform = usecode_assemble("function 0x0123 raw\n bytes 0 1 2 3 4 5 6 7 8 9\n");
    ASSERT_EQ(shortform.size(), 14u);
    EXPECT_EQ(Bytes(shortform.begin(), shortform.begin() + 4), (Bytes{0x23, 0x01, 10, 0}));
    const Bytes longform =
        usecode_assemble("function 0x0123 extended raw\n bytes 0 1 2 3 4 5 6 7 8 9\n");
    ASSERT_EQ(longform.size(), 18u);
    EXPECT_EQ(Bytes(longform.begin(), longform.begin() + 8),
              (Bytes{0xff, 0xff, 0x23, 0x01, 10, 0, 0, 0}));
}

TEST(UsecodeFunction, BodyLayout) {
    for (const char *form : {"", " extended"}) {
        Usecode_function_table table;
        read(table,
             std::string("function 0x0205") + form +
                 "\n args 2\n locals 3\n extern 0x0401\n extern 0x0fff\n"
                 " data hi \"hi\"\n pushs hi\n ret\n",
             false);
        const Usecode_function *f = table.find(0x205);
        ASSERT_NE(f, nullptr);
        const bool ext = *form != 0;
        EXPECT_EQ(f->is_extended(), ext);
        const Usecode_function::Layout &l = f->get_layout();
        // The data length field is four bytes wide in an extended record and two otherwise, and it
        // shifts everything after it.
        const uint32_t d = ext ? 4 : 2;
        EXPECT_EQ(l.data, d);
        EXPECT_EQ(l.data_size, 3u);
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(f->get_body() + l.data)), "hi");
        EXPECT_EQ(l.num_args, 2u);
        EXPECT_EQ(l.num_locals, 3u);
        EXPECT_EQ(l.num_externs, 2u);
        EXPECT_EQ(f->get_extern(0), 0x401);
        EXPECT_EQ(f->get_extern(1), 0xfff);
        // After the 3 data bytes come three 16-bit counts (6) and two 16-bit extern numbers (4),
        // so the code starts at 15 in the short form and 17 in the extended one.
        EXPECT_EQ(l.code, d + 3 + 6 + 4);
        EXPECT_EQ(f->get_length(), l.code + 4); // pushs (3), ret (1)
        EXPECT_EQ(f->get_body()[l.code], UC_PUSHS);
        EXPECT_EQ(f->get_replaced(), nullptr);
        EXPECT_TRUE(f->get_statics().empty());
    }
}

TEST(UsecodeFunction, PatchRules) {
    struct Step {
        bool patch;
        std::string text;
    };
    // The steps are read in order into one table. Base records discard what was there; patches
    // keep the oldest version still held, so after tags 1, 2 and 3 with two patches the current
    // one is 3 and the replaced one is 1.
    struct Case {
        const char *what;
        std::vector<Step> steps;
        int current, replaced; // tags; -1 none
    } cases[] = {
        {"a second base record replaces the first entirely",
         {{false, tagged(0x123, 1) + tagged(0x123, 2)}},
         2,
         -1},
        {"a patch over a base function keeps it",
         {{false, tagged(0x123, 1)}, {true, tagged(0x123, 2)}},
         2,
         1},
        {"a patch for a new number", {{false, tagged(0x124, 1)}, {true, tagged(0x123, 2)}}, 2, -1},
        {"a second patch keeps the first patch when there was no base",
         {{true, tagged(0x123, 1) + tagged(0x123, 2)}},
         2,
         1},
        {"a second patch keeps the base function",
         {{false, tagged(0x123, 1)}, {true, tagged(0x123, 2)}, {true, tagged(0x123, 3)}},
         3,
         1},
        {"a base record after a patch drops both",
         {{false, tagged(0x123, 1)}, {true, tagged(0x123, 2)}, {false, tagged(0x123, 3)}},
         3,
         -1},
    };
    for (const Case &c : cases) {
        Usecode_function_table table;
        for (const Step &s : c.steps)
            read(table, s.text, s.patch);
        const Usecode_function *f = table.find(0x123);
        EXPECT_EQ(tag_of(f), c.current) << c.what;
        EXPECT_EQ(tag_of(f ? f->get_replaced() : nullptr), c.replaced) << c.what;
        if (f && f->get_replaced()) {
            // Replaced versions do not form a chain: the middle patch is dropped.
            EXPECT_EQ(f->get_replaced()->get_replaced(), nullptr) << c.what;
        }
    }
}

TEST(UsecodeFunction, LookupOutsideTheTableFindsNothing) {
    Usecode_function_table table;
    read(table, tagged(0x300, 1) + tagged(0x303, 2) + tagged(0xfff, 3), false);
    EXPECT_EQ(tag_of(table.find(0x303)), 2);
    EXPECT_EQ(tag_of(table.find(0xfff)), 3);
    // The high byte of a number picks the group, and 0x303 as its highest entry makes group 3 four
    // long. The ids below hit a hole, the space past the group, the space past the table,
    // negatives, and 0x10300, which would pass for 0x300 if cut to 16 bits.
    EXPECT_EQ(table.group_size(3), 4u);
    for (int id : {0x301, 0x305, 0x3ff, 0x1000, -1, -0x300, 0x10300})
        EXPECT_EQ(table.find(id), nullptr) << id;
    // A failed lookup must not grow the group.
    EXPECT_EQ(table.group_size(3), 4u);
}

TEST(UsecodeFunction, NumbersPastTheTableAreSkipped) {
    Usecode_function_table table;
    testing::internal::CaptureStderr();
    read(table, tagged(0x1000, 1) + tagged(0x12, 2) + "function 0xffff extended\n args 3\n ret\n",
         false);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(tag_of(table.find(0x12)), 2);
    // Number 0x1000 must not wrap round to 0 when the table has no place for it.
    EXPECT_EQ(table.find(0), nullptr);
    EXPECT_NE(err.find("0x1000"), std::string::npos) << err;
    EXPECT_NE(err.find("0xffff"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
}

TEST(UsecodeFunction, ReadsAStream) {
    const Bytes b = usecode_assemble(tagged(0x40, 5));
    std::istringstream in(std::string(b.begin(), b.end()));
    Usecode_function_table table;
    table.read(in, false, "usecode");
    EXPECT_EQ(tag_of(table.find(0x40)), 5);
}

// Damaged files are refused whole: the table keeps what it held.
TEST(UsecodeFunction, DamagedFilesFailCleanly) {
    const Bytes good = usecode_assemble(tagged(0x10, 1));
    // Prepends function 0x10, whose record is 4 header bytes and 9 body bytes. The bad record
    // behind it therefore starts at offset 13.
    auto with_good = [&](Bytes b) {
        b.insert(b.begin(), good.begin(), good.end());
        return b;
    };
    // The sizes miss by little. "Counts missing" has a body of 7: 2 for the data length leave 5
    // where the counts need 6. "Externs past the body" has 10: after 2 + 6 there is room for one
    // extern, not the two announced. The data length 0xffffffff would wrap to 3 if 4 were added in
    // 32 bits.
    struct Case {
        const char *what;
        Bytes bytes;
        const char *names; // function and offset in the message
    } cases[] = {
        {"header cut short", {0x10, 0x00, 0x05}, "offset 0"},
        {"long header cut short", {0xff, 0xff, 0x10, 0x00, 0x05, 0x00}, "offset 0"},
        {"body past the end", {0x11, 0x00, 0x10, 0x00, 0x00, 0x00}, "0x0011 at offset 0"},
        {"long body past the end",
         {0xff, 0xff, 0x11, 0x00, 0xff, 0xff, 0xff, 0xff, 0},
         "0x0011 at offset 0"},
        {"no data length", {0x11, 0x00, 0x01, 0x00, 0x00}, "0x0011"},
        {"data past the body", {0x11, 0x00, 0x04, 0x00, 0x09, 0x00, 'a', 'b'}, "0x0011"},
        {"huge long data length",
         {0xff, 0xff, 0x11, 0x00, 0x0a, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0, 0, 0},
         "0x0011"},
        {"counts missing", {0x11, 0x00, 0x07, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0}, "0x0011"},
        {"externs past the body",
         {0x11, 0x00, 0x0a, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0x02, 0x00, 0x01, 0x00},
         "0x0011"},
        {"a bad record after a good one",
         with_good({0x11, 0x00, 0x0a, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0x02, 0x00, 0x01, 0x00}),
         "0x0011 at offset 13"},
        {"a stray byte after a good one", with_good({0x07}), "offset 13"},
    };
    for (const Case &c : cases) {
        for (bool patch : {false, true}) {
            Usecode_function_table table;
            // Most of the bad records carry this same number, so a premature replacement would
            // show up as another tag or, for a patch, as a replaced version.
            read(table, tagged(0x11, 7), false);
            try {
                table.read(c.bytes.data(), c.bytes.size(), patch, "static/usecode");
                ADD_FAILURE() << c.what << ": no exception";
            } catch (const file_read_exception &e) {
                const std::string msg = e.what();
                EXPECT_NE(msg.find("static/usecode"), std::string::npos) << msg;
                EXPECT_NE(msg.find(c.names), std::string::npos) << c.what << ": " << msg;
            }
            EXPECT_EQ(tag_of(table.find(0x11)), 7) << c.what;
            EXPECT_EQ(table.find(0x11)->get_replaced(), nullptr) << c.what;
            // The good record ahead of the bad one must not have been entered either, so a file is
            // checked to its end before the table changes.
            EXPECT_EQ(table.find(0x10), nullptr) << c.what;
        }
    }
}

TEST(UsecodeFunction, EmptyCodeAndEmptyFileAreFine) {
    Usecode_function_table table;
    // A null pointer is accepted together with size 0.
    table.read(nullptr, 0, false, "usecode");
    read(table, "function 0x20\n", false);
    const Usecode_function *f = table.find(0x20);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->get_layout().code, f->get_length());
}

TEST(UsecodeOpcodes, Lengths) {
    // Lengths include the opcode byte. An unknown opcode inside the table, such as 0x03, counts 1
    // so that it can be stepped over; numbers outside the table give 0.
    struct Case {
        int opcode, length;
    } cases[] = {
        {0x1f, 3}, {0x09, 1}, {0x00, 1},  {0x03, 1}, {0x02, 11}, {0x38, 4},
        {0x44, 2}, {0x4d, 5}, {0x82, 13}, {0x87, 7}, {0xae, 14}, {0xcd, 9},
        {0xcc, 1}, {0xce, 0}, {0xff, 0},  {-1, 0},   {0x100, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(get_opcode_length(c.opcode), c.length) << std::hex << c.opcode;
}

} // namespace
