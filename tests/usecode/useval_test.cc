/*
 * Exercises Usecode_value from construction through arithmetic, comparison, array editing, size
 * limits, byte forms and printing. Small builders make the operands, and shape() renders a value
 * as text so that kind, payload and undefined flag can be compared in one string check. Most tests
 * walk a table of cases, apply one operation to each row and compare the outcome with the expected
 * text or number. The tests share no state, since the values are built inside the test that uses
 * them.
 */
#include "usecode/useval.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

Usecode_value U() {
    return Usecode_value();
}
Usecode_value I(int32_t v) {
    return Usecode_value(v);
}
Usecode_value S(const char *s) {
    return Usecode_value(s);
}
Usecode_value R(uint32_t r) {
    return Usecode_value(Usecode_ref{r});
}
Usecode_value A(std::initializer_list<Usecode_value> elems) {
    // The null fill leaves undefined zeros in the slots, which put_elem() then replaces one by
    // one. It can refuse a value that is too deep or too large, so its answer is checked here;
    // otherwise a wrongly built operand could pass unnoticed into a test. An empty list gives an
    // empty array.
    Usecode_value a(static_cast<int>(elems.size()), nullptr);
    int i = 0;
    for (const Usecode_value &e : elems)
        EXPECT_TRUE(a.put_elem(i++, e));
    return a;
}
// An array nested n deep around the integer 1.
Usecode_value nested(int n) {
    // The depth equals n: nested(0) is the bare integer, and nested(2) is [[1]].
    Usecode_value v = I(1);
    for (int i = 0; i < n; ++i)
        v = A({v});
    return v;
}

// The value's exact shape: kinds, payloads and undefined flags.
std::string shape(const Usecode_value &v) {
    // The flag is written apart from the payload because == ignores it. An undefined zero reads
    // "?0" and a defined one "0". The recursion below marks undefined array elements the same way.
    std::string s = v.is_undefined() ? "?" : "";
    switch (v.get_type()) {
        case Usecode_value::int_type:
            return s + std::to_string(v.get_int_payload());
        case Usecode_value::string_type:
            // A string with no text at all is kept distinct from an empty one here, although ==
            // treats the two as equal.
            return s + (v.has_text() ? "'" + std::string(v.get_str_value()) + "'" : "'(none)'");
        case Usecode_value::pointer_type:
            return s + "&" + std::to_string(v.get_ref());
        case Usecode_value::array_type: {
            s += "[";
            for (int i = 0; i < v.get_array_size(); ++i)
                s += (i ? "," : "") + shape(v.get_elem(i));
            return s + "]";
        }
        default:
            return s + "end";
    }
}

// The values a value holds, counted by walking it.
int32_t walked_count(const Usecode_value &v) {
    // An array counts itself as well as its contents, so [1,[2],2] gives 1 + 1 + 2 + 1 = 5. The
    // recursion ends only because get_array_size() gives no positive number for a non-array.
    int32_t n = 1;
    for (int i = 0; i < v.get_array_size(); ++i)
        n += walked_count(v.get_elem(i));
    return n;
}

TEST(UsecodeValue, ConstructionSetsKindAndFlag) {
    EXPECT_EQ(shape(U()), "?0");
    EXPECT_EQ(shape(I(-4)), "-4");
    EXPECT_EQ(shape(S("hi")), "'hi'");
    EXPECT_EQ(shape(Usecode_value(static_cast<const char *>(nullptr))), "'(none)'");
    EXPECT_EQ(shape(R(7)), "&7");
    const Usecode_value five = I(5);
    // The given element goes into the first slot only; the other two stay undefined zeros.
    EXPECT_EQ(shape(Usecode_value(3, &five)), "[5,?0,?0]");
    EXPECT_EQ(shape(Usecode_value(0, nullptr)), "[]");
}

// An undefined operand yields the other one, and a string on either side of an integer makes the
// sum text. An array or reference on the right leaves the left operand as it was, while one on the
// left gives 0. INT_MAX + 1 must wrap to INT_MIN, which plain signed addition in C++ does not
// promise.
TEST(UsecodeValue, Addition) {
    // With 290 characters here and 16 more in the other operand, the limit leaves room for nine
    // digits, so the sum ends in "012345678".
    const std::string long_text(290, 'a');
    struct Case {
        Usecode_value a, b;
        std::string sum;
    } cases[] = {
        {U(), I(3), "3"},
        {I(3), U(), "3"},
        {U(), U(), "?0"},
        {I(2), I(3), "5"},
        {I(INT_MAX), I(1), std::to_string(INT_MIN)},
        {I(7), S("abc"), "'7abc'"},
        {S("abc"), I(7), "'abc7'"},
        {I(-7), S("x"), "'-7x'"},
        {S("ab"), S("cd"), "'abcd'"},
        {I(7), A({I(1)}), "7"},
        {S("t"), R(5), "'t'"},
        {A({I(1)}), I(7), "0"},
        {R(5), I(7), "0"},
        // A string without text adds as "".
        {Usecode_value(static_cast<const char *>(nullptr)), I(4), "'4'"},
        {S("q"), Usecode_value(static_cast<const char *>(nullptr)), "'q'"},
        // Texts are cut at 299 characters.
        {S(long_text.c_str()), S("0123456789abcdef"), "'" + long_text + "012345678'"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shape(c.a + c.b), c.sum) << shape(c.a) << " + " << shape(c.b);
}

// An integer equals an array only in the case of 0 and an empty one, so 0 differs from [0]. A
// reference is instead compared with the array's first element: 9 matches [9,1], but nothing
// matches in an empty array.
TEST(UsecodeValue, Equality) {
    struct Case {
        Usecode_value a, b;
        bool equal;
    } cases[] = {
        {I(5), I(5), true},
        {I(5), I(6), false},
        {U(), I(0), true}, // the flag plays no part
        {I(0), A({}), true},
        {I(0), A({I(0)}), false},
        {I(5), A({I(5)}), false},
        {S("5"), I(5), false},
        {S("ab"), S("ab"), true},
        {S("ab"), S("abc"), false},
        {S(""), Usecode_value(static_cast<const char *>(nullptr)), true},
        {I(9), R(9), true},
        {R(9), R(9), true},
        {R(9), A({I(9), I(1)}), true},
        {R(9), A({R(9)}), true},
        {R(9), A({}), false},
        {R(0), A({S("x")}), false},
        {A({I(1), S("x")}), A({I(1), S("x")}), true},
        {A({I(1), S("x")}), A({I(1), S("y")}), false},
        {A({I(1)}), A({I(1), I(2)}), false},
        {A({A({I(1)})}), A({A({I(1)})}), true},
    };
    // Both orders are tried because mixed kinds must compare alike whichever side they stand on.
    for (const Case &c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << shape(c.a) << " == " << shape(c.b);
        EXPECT_EQ(c.b == c.a, c.equal) << shape(c.b) << " == " << shape(c.a);
    }
    const Usecode_value v = A({I(1)});
    EXPECT_TRUE(v == v);
}

// Text is never false, not even "" or "x", although both have the integer view 0. An array takes
// the view of its first element, through further nesting if need be, so [[7]] gives 7. Digits too
// large for 32 bits wrap: 99999999999 becomes 1215752191.
TEST(UsecodeValue, IntegerViewAndTruth) {
    struct Case {
        Usecode_value v;
        int32_t view;
        bool is_false;
    } cases[] = {
        {I(-3), -3, false},
        {I(0), 0, true},
        {S(" 42x"), 42, false},
        {S("\t-17"), -17, false},
        {S("+8"), 8, false},
        {S("x"), 0, false},
        {S(""), 0, false},
        {Usecode_value(static_cast<const char *>(nullptr)), 0, false},
        {S("99999999999"), static_cast<int32_t>(99999999999LL & 0xffffffff), false},
        {A({A({I(7)})}), 7, false},
        {A({}), 0, true},
        {R(0xf8000005u), 5, false},
        {R(0), 0, true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.v.get_int_value(), c.view) << shape(c.v);
        EXPECT_EQ(c.v.is_false(), c.is_false) << shape(c.v);
    }
}

// These cases fix how the array operations treat non-arrays, gaps and arguments that belong to the
// changed value. resize() and concat() keep a non-array as the first element, while add_values()
// at index 0 overwrites it. Storing past the end fills the gap with undefined zeros.
TEST(UsecodeValue, ArrayOperations) {
    struct Case {
        const char *what;
        Usecode_value start;
        std::function<int(Usecode_value &)> op;
        std::string after;
        // For add_values() this is the number of elements stored, for find_elem() the index of the
        // first match or -1, and for resize() 1 or 0. Rows whose operation returns nothing use 0.
        int answer;
    } cases[] = {
        {"resize shorter", A({I(1), I(2), I(3)}), [](Usecode_value &v) { return v.resize(2); },
         "[1,2]", 1},
        {"resize longer", A({I(1), I(2), I(3)}), [](Usecode_value &v) { return v.resize(5); },
         "[1,2,3,?0,?0]", 1},
        {"resize a non-array", I(9), [](Usecode_value &v) { return v.resize(3); }, "[9,?0,?0]", 1},
        {"resize a non-array to 0", I(9), [](Usecode_value &v) { return v.resize(0); }, "[]", 1},
        {"resize to a negative size", I(9), [](Usecode_value &v) { return v.resize(-1); }, "9", 0},
        {"splice an array", A({I(5)}),
         [](Usecode_value &v) {
             return v.add_values(1, A({I(7), I(8)}));
         },
         "[5,7,8]", 2},
        {"add past the end", A({I(5)}), [](Usecode_value &v) { return v.add_values(3, I(9)); },
         "[5,?0,?0,9]", 1},
        {"add over an element", A({I(5), I(6)}),
         [](Usecode_value &v) { return v.add_values(0, S("a")); }, "['a',6]", 1},
        {"add an empty array", A({I(5)}), [](Usecode_value &v) { return v.add_values(1, A({})); },
         "[5]", 0},
        {"add to a non-array", I(4), [](Usecode_value &v) { return v.add_values(0, I(1)); }, "[1]",
         1},
        {"concat an array", A({I(1)}),
         [](Usecode_value &v) {
             v.concat(A({I(2), I(3)}));
             return 0;
         },
         "[1,2,3]", 0},
        {"concat to a non-array", I(1),
         [](Usecode_value &v) {
             v.concat(S("x"));
             return 0;
         },
         "[1,'x']", 0},
        {"concat itself", A({I(1), I(2)}),
         [](Usecode_value &v) {
             // The source grows along with the target here, so the number of elements to copy has
             // to be settled before the first one is added.
             v.concat(v);
             return 0;
         },
         "[1,2,1,2]", 0},
        {"concat its own element", A({I(1), A({I(2)})}),
         [](Usecode_value &v) {
             // The argument comes out of the array being extended, so it must stay readable while
             // that array's storage changes. Its element is lifted out, giving a plain 2 at the
             // end.
             v.concat(v.get_elem(1));
             return 0;
         },
         "[1,[2],2]", 0},
        {"add itself", A({I(1), I(2)}), [](Usecode_value &v) { return v.add_values(1, v); },
         "[1,1,2]", 2},
        {"push_back", A({I(1)}),
         [](Usecode_value &v) {
             v.push_back(4);
             return 0;
         },
         "[1,4]", 0},
        {"append", A({}),
         [](Usecode_value &v) {
             const int32_t vals[] = {3, 4};
             v.append(vals, 2);
             return 0;
         },
         "[3,4]", 0},
        {"find", A({I(1), S("x"), I(1)}), [](Usecode_value &v) { return v.find_elem(I(1)); },
         "[1,'x',1]", 0},
        {"find a text", A({I(1), S("x")}), [](Usecode_value &v) { return v.find_elem(S("x")); },
         "[1,'x']", 1},
        {"find nothing", A({I(1)}), [](Usecode_value &v) { return v.find_elem(I(2)); }, "[1]", -1},
        {"find in a non-array", I(1), [](Usecode_value &v) { return v.find_elem(I(1)); }, "1", -1},
        {"assign an own element", A({A({I(3), I(4)})}),
         [](Usecode_value &v) {
             // Assignment discards the outer array, which holds the very element being assigned.
             v = v.get_elem(0);
             return 0;
         },
         "[3,4]", 0},
    };
    for (Case &c : cases) {
        // The operation works on a copy, leaving the table row as it was.
        Usecode_value v = c.start;
        EXPECT_EQ(c.op(v), c.answer) << c.what;
        EXPECT_EQ(shape(v), c.after) << c.what;
        // The kept count of values follows every change.
        EXPECT_EQ(v.count_values(), walked_count(v)) << c.what;
    }
}

// Reading outside the range gives a defined 0, not an undefined one. put_elem() refuses an index
// equal to the size and never extends the array, unlike add_values().
TEST(UsecodeValue, ElementAccessOutsideAnArrayAnswersZero) {
    const Usecode_value a = A({I(4)});
    EXPECT_EQ(shape(a.get_elem(1)), "0");
    EXPECT_EQ(shape(a.get_elem(-1)), "0");
    EXPECT_EQ(shape(a[5]), "0");
    EXPECT_EQ(shape(I(4).get_elem(0)), "0");
    Usecode_value b = A({I(4)});
    EXPECT_FALSE(b.put_elem(1, I(1)));
    EXPECT_EQ(shape(b), "[4]");
}

TEST(UsecodeValue, AssignTextKeepsTheFlag) {
    Usecode_value u;
    // Assigning text replaces the payload but not the flag, so a default-constructed value stays
    // undefined while holding 't'.
    u = "t";
    EXPECT_EQ(shape(u), "?'t'");
    Usecode_value a = A({S("abc")});
    a = a.get_elem(0).get_str_value(); // a text held by the value itself
    EXPECT_EQ(shape(a), "'abc'");
}

TEST(UsecodeValue, NestingIsCapped) {
    const int max = Usecode_value::c_max_depth;
    const Usecode_value deepest = nested(max);
    EXPECT_EQ(deepest.depth(), max);
    const Usecode_value almost = nested(max - 1);
    Usecode_value holder = A({I(0)});
    // The holder adds one level to its element, so max - 1 just fits and max does not.
    EXPECT_TRUE(holder.put_elem(0, almost));
    EXPECT_EQ(holder.depth(), max);
    EXPECT_FALSE(holder.put_elem(0, deepest));
    EXPECT_EQ(holder.depth(), max); // unchanged
    // A constructor has no result to report a refusal with, so the element that is too deep is
    // left out and its slot stays an undefined zero.
    const Usecode_value made(1, &deepest);
    EXPECT_EQ(shape(made), "[?0]");
    // Splicing and appending lift elements, so an array stays as deep.
    Usecode_value spliced = A({});
    // The elements of the deepest array are themselves max - 1 deep, so placing them in another
    // array reaches max and no further.
    spliced.concat(deepest);
    EXPECT_EQ(spliced.depth(), max);
    EXPECT_EQ(spliced.add_values(1, deepest), 1);
    EXPECT_EQ(spliced.depth(), max);
}

// No operation builds a value holding more than c_max_values values, so a
// script that doubles an array again and again stops growing it.
TEST(UsecodeValue, SizeIsCapped) {
    const Usecode_value big(40000, nullptr); // 40001 values
    Usecode_value v = big;
    // Joining the two would need 1 + 40000 + 40000 = 80001 values. The operation is refused as a
    // whole, with no partial copy.
    v.concat(big);
    EXPECT_EQ(v.get_array_size(), 40000);
    v.concat(I(1));
    EXPECT_EQ(v.get_array_size(), 40001);
    EXPECT_FALSE(v.resize(70000));
    EXPECT_EQ(v.get_array_size(), 40001);
    EXPECT_EQ(v.add_values(40001, big), 0);
    EXPECT_EQ(v.count_values(), 40002);
    // Stored over the undefined elements it fits exactly.
    Usecode_value slots(40000, nullptr);
    EXPECT_EQ(slots.add_values(0, big), 40000);
    EXPECT_EQ(slots.count_values(), 40001);
    Usecode_value pair(2, nullptr);
    // The pair now holds 1 + 40001 + 1 = 40003 values; a second big element would bring it to
    // 80003.
    EXPECT_TRUE(pair.put_elem(0, big));
    EXPECT_FALSE(pair.put_elem(1, big));
    EXPECT_EQ(pair.count_values(), 40003);
    EXPECT_TRUE(pair.put_elem(0, I(1))); // replacing frees room
    EXPECT_TRUE(pair.put_elem(1, big));
    Usecode_value grow = A({I(1)});
    // The first 15 passes double one element up to 32768. The next would need 65536 elements plus
    // the array itself, 65537 values, so the remaining passes change nothing.
    for (int i = 0; i < 20; ++i)
        grow.concat(grow);
    EXPECT_LE(grow.count_values(), Usecode_value::c_max_values);
    EXPECT_EQ(grow.get_array_size(), 32768); // one more doubling would not fit
    // A byte form holding more values than that is refused.
    Bytes form{0x02, 0x02, 0x00};
    for (int k = 0; k < 2; ++k) {
        form.insert(form.end(), {0x02, 0x40, 0x9c}); // 40000 integers
        for (int i = 0; i < 40000; ++i)
            form.insert(form.end(), {0x00, 0, 0, 0, 0});
    }
    Usecode_value back;
    const unsigned char *p = form.data();
    EXPECT_FALSE(back.restore(p, static_cast<int>(form.size())));
}

// Saving loses some detail: the undefined flag is not stored, and a string without text comes back
// as an empty one. Counts, lengths and numbers are written low byte first, so -2 becomes fe ff ff
// ff after its kind byte.
TEST(UsecodeValue, ByteForms) {
    struct Case {
        Usecode_value v;
        Bytes bytes;
        std::string back; // what restoring gives
    } cases[] = {
        {I(-2), {0x00, 0xfe, 0xff, 0xff, 0xff}, "-2"},
        {U(), {0x00, 0, 0, 0, 0}, "0"},
        {S("hi"), {0x01, 0x02, 0x00, 'h', 'i'}, "'hi'"},
        {S(""), {0x01, 0x00, 0x00}, "''"},
        {Usecode_value(static_cast<const char *>(nullptr)), {0x01, 0x00, 0x00}, "''"},
        {A({I(1), S("a")}),
         {0x02, 0x02, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 'a'},
         "[1,'a']"},
        {A({}), {0x02, 0x00, 0x00}, "[]"},
        {A({U(), A({})}), {0x02, 0x02, 0x00, 0x00, 0, 0, 0, 0, 0x02, 0x00, 0x00}, "[0,[]]"},
        // A reference names nothing once read back.
        {R(0x12345678), {0x04, 0x78, 0x56, 0x34, 0x12}, "&0"},
    };
    for (const Case &c : cases) {
        // The spare bytes show that save() returns the length used rather than the room given. The
        // filler makes a byte that was skipped inside the form show up in the comparison.
        Bytes buf(c.bytes.size() + 8, 0xee);
        const int n = c.v.save(buf.data(), static_cast<int>(buf.size()));
        // This check must stop the test on failure: a result of -1 cast to size_t would ask the
        // resize below for an enormous buffer.
        ASSERT_EQ(n, static_cast<int>(c.bytes.size())) << shape(c.v);
        buf.resize(static_cast<size_t>(n));
        EXPECT_EQ(buf, c.bytes) << shape(c.v);
        Usecode_value back;
        const unsigned char *p = c.bytes.data();
        ASSERT_TRUE(back.restore(p, static_cast<int>(c.bytes.size()))) << shape(c.v);
        // restore() moves the pointer just past what it read, so a caller can go on with the next
        // value from there.
        EXPECT_EQ(p, c.bytes.data() + c.bytes.size());
        EXPECT_EQ(shape(back), c.back);
    }
}

// A string or array needs three bytes before its contents and an integer five in all, so [1,2]
// takes 3 + 5 + 5 = 13. The text of 65536 characters fails despite ample room because its length
// does not fit in two bytes.
TEST(UsecodeValue, SaveNeedsRoom) {
    struct Case {
        Usecode_value v;
        int room;
        int answer;
    } cases[] = {
        {S("abcdef"), 8, -1},
        {S("abcdef"), 9, 9},
        {I(1), 4, -1},
        {I(1), 5, 5},
        {A({}), 2, -1},
        {A({}), 3, 3},
        {A({I(1), I(2)}), 12, -1},
        {A({I(1), I(2)}), 13, 13},
        {S(std::string(65536, 'x').c_str()), 70000, -1},
    };
    for (const Case &c : cases) {
        Bytes buf(static_cast<size_t>(c.room));
        EXPECT_EQ(c.v.save(buf.data(), c.room), c.answer) << shape(c.v) << " in " << c.room;
    }
    // The largest array there can be still has a byte form.
    Usecode_value big(70000, nullptr);
    EXPECT_EQ(big.get_array_size(), 65535);
    Bytes buf(65535 * 5 + 3);
    EXPECT_EQ(big.save(buf.data(), static_cast<int>(buf.size())), 65535 * 5 + 3);
}

// Byte forms that must fail cleanly, with how far the read got.
TEST(UsecodeValue, DamagedByteFormsFail) {
    Bytes deep;
    // The <= makes one array header more than the permitted depth.
    for (int i = 0; i <= Usecode_value::c_max_depth; ++i)
        deep.insert(deep.end(), {0x02, 0x01, 0x00});
    deep.insert(deep.end(), {0x00, 1, 0, 0, 0});
    struct Case {
        const char *what;
        Bytes bytes;
        int room;
        // The pointer stops after the last part that was read whole. A cut integer leaves it after
        // the kind byte, and a string or array whose count exceeds the room leaves it after the
        // three header bytes. For excessive nesting, c_max_depth headers are read and then the
        // kind byte of one more.
        size_t read;
    } cases[] = {
        {"no room at all", {0x00}, 0, 0},
        {"integer cut short", {0x00, 1, 2, 3}, 4, 1},
        {"reference cut short", {0x04, 1}, 2, 1},
        {"unknown kind", {0x03, 0, 0, 0, 0}, 5, 1},
        {"kind 5", {0x05, 0, 0, 0, 0}, 5, 1},
        {"string length missing", {0x01, 0x05}, 2, 1},
        {"string longer than room", {0x01, 0x05, 0x00, 'a', 'b'}, 5, 3},
        {"array count missing", {0x02, 0x01}, 2, 1},
        {"count past the room", {0x02, 0xff, 0xff, 0, 0, 0}, 6, 3},
        {"element fails", {0x02, 0x02, 0x00, 0x00, 1, 0, 0, 0, 0x07}, 9, 9},
        {"element cut short", {0x02, 0x01, 0x00, 0x01, 0x03, 0x00, 'a'}, 7, 6},
        {"nesting too deep", deep, static_cast<int>(deep.size()),
         3u * Usecode_value::c_max_depth + 1},
    };
    for (const Case &c : cases) {
        Usecode_value v;
        const unsigned char *p = c.bytes.data();
        EXPECT_FALSE(v.restore(p, c.room)) << c.what;
        EXPECT_EQ(static_cast<size_t>(p - c.bytes.data()), c.read) << c.what;
    }
    // The deepest form that is allowed still restores.
    Bytes ok(deep.begin() + 3, deep.end());
    Usecode_value v;
    const unsigned char *p = ok.data();
    EXPECT_TRUE(v.restore(p, static_cast<int>(ok.size())));
    EXPECT_EQ(v.depth(), Usecode_value::c_max_depth);
}

// Integers print as four hex digits, so -1 shows just its low 16 bits, and references print as
// eight. The short form stops after two elements and gives the size if there are more, but an
// array inside it is printed in full.
TEST(UsecodeValue, Printing) {
    struct Case {
        Usecode_value v;
        bool short_form;
        const char *text;
    } cases[] = {
        {I(1), false, "0001"},
        {I(-1), false, "ffff"},
        {R(0xab), false, "000000ab"},
        {S("hi"), false, "\"hi\""},
        {A({I(1), I(2), I(3)}), true, "[ 0001, 0002, ... (size 3) ]"},
        {A({I(1), I(2), I(3)}), false, "[ 0001, 0002, 0003 ]"},
        {A({I(1), A({I(2), I(3), I(4)})}), true, "[ 0001, [ 0002, 0003, 0004 ] ]"},
        {A({}), false, "[  ]"},
    };
    for (const Case &c : cases) {
        std::ostringstream out;
        c.v.print(out, c.short_form);
        // If print() left the stream in hex, this would come out as "a".
        out << 10; // decimal again afterwards
        EXPECT_EQ(out.str(), std::string(c.text) + "10");
    }
    std::ostringstream out;
    // The stream operator uses the short form.
    out << A({I(1), I(2), I(3)});
    EXPECT_EQ(out.str(), "[ 0001, 0002, ... (size 3) ]");
}

} // namespace
